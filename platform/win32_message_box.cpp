// MessageBoxA of the Win32 layer: a modal SDL message box with one OK button
// (Return and Escape press it), or, when no box can be shown, the caption and
// text on standard error. Tests may answer boxes through a hook instead.
#include <cstdio>

#include "platform/layer_internal.h"
#include "platform/test_seam.h"

static PlatformMessageBoxHook messageBoxHook = nullptr;  // answers boxes instead of a person

// Public: shows `text` under `caption` and waits for OK; returns IDOK (0
// only when a fault is injected). The icon follows MB_ICONERROR,
// MB_ICONEXCLAMATION, otherwise information. owner may be NULL.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (layer::ShouldFail("MessageBoxA")) {
        layer::SetError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (messageBoxHook != nullptr) {
        return messageBoxHook(owner, text, caption, type);
    }
    const char* shownText = text != nullptr ? text : "";
    const char* shownCaption = caption != nullptr ? caption : "Error";
    if (layer::DisplayNamed()) {
        const UINT iconMask = 0xF0;
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        if ((type & iconMask) == MB_ICONERROR) {
            flags = SDL_MESSAGEBOX_ERROR;
        } else if ((type & iconMask) == MB_ICONEXCLAMATION) {
            flags = SDL_MESSAGEBOX_WARNING;
        }
        SDL_MessageBoxButtonData okButton = {};
        okButton.flags =
            SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        okButton.buttonid = IDOK;
        okButton.text = "OK";
        SDL_MessageBoxData box = {};
        box.flags = flags;
        PlatformWindow* ownerRecord = layer::FindWindowRecord(owner);
        box.window = ownerRecord != nullptr ? ownerRecord->sdlWindow : nullptr;
        box.title = shownCaption;
        box.message = shownText;
        box.numbuttons = 1;
        box.buttons = &okButton;
        int pressed = 0;
        if (SDL_ShowMessageBox(&box, &pressed) == 0) {
            return IDOK;
        }
    }
    std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
    std::fflush(stderr);
    return IDOK;
}

void PlatformSetMessageBoxHook(PlatformMessageBoxHook hook) {
    messageBoxHook = hook;
}
