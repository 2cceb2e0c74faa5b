// MessageBoxA of the Win32 layer: a modal SDL message box with one OK button
// (Return and Escape press it). When SDL cannot show one (its X11 box needs
// the X core fonts, which a new machine may lack), the box is shown by
// zenity or xmessage when either is installed; when no box can be shown at
// all, the caption and text go to standard error. Tests may answer boxes
// through a hook instead.
//
// On a scaled desktop (200 %, say) zenity and xmessage come first, with text
// of the desktop's size: zenity through GDK_SCALE, xmessage in an X core font
// of the scaled pixel size. SDL's box draws in a font of a fixed size, too
// small to read there; it comes last.
//
// A box counts as answered only when it was seen: without a display that
// answers, no box is tried at all; a helper that could not open the display
// (zenity says so, and ends with the status of a dismissed box) or a display
// that broke while the box was up is no answer, and the text goes to
// standard error. SDL's own fallback to zenity, which counts zenity's
// failure as an answer, is not taken: zenity is run here instead.
//
// A program that draws in another program's window (a screen saver's host)
// shows no box once that window has gone: the text goes to standard error.
//
// Every box is shown from a child process (SDL's own fork on X11, zenity or
// xmessage) that the program waits for, watched by the POSIX backend: such a
// child never outlives the program, and a termination signal ends it at
// once, so that the program can go on to close.
#include "platform/win32_message_box.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix_environment.h"
#include "platform/posix_process.h"
#include "platform/test_seam.h"
#include "platform/win32_faults.h"
#include "platform/win32_video.h"
#include "platform/win32_window_records.h"
#include "platform/x11_connection.h"
#include "platform/x11_window.h"

// Who answers boxes.
static struct {
    PlatformMessageBoxHook hook = nullptr;  // answers boxes instead of a person, when set
} boxState;

// Exit status xmessage gives when its OK button is pressed (or Return).
static const int xmessageOkStatus = 101;

// The widest a character of the boxes' X core fonts is at 100 %, px (SDL's
// box and xmessage's "fixed" draw 6 to 8).
static const int boxCharacterWidth = 8;
// The share of the screen's width a box's text may take.
static const double boxShareOfScreen = 0.75;
// The fewest characters a line of a box is cut to, however narrow the screen.
static const size_t boxFewestColumns = 30;

std::string layer::WrapBoxText(const std::string& text, size_t columns) {
    std::string wrapped;
    size_t lineStart = 0;
    while (lineStart <= text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) {
            lineEnd = text.size();
        }
        size_t start = lineStart;
        while (lineEnd - start > columns) {
            size_t cut = text.rfind(' ', start + columns);
            if (cut == std::string::npos || cut <= start) {
                cut = text.find(' ', start + columns);  // one long word: cut after it
                if (cut == std::string::npos || cut >= lineEnd) {
                    break;
                }
            }
            wrapped.append(text, start, cut - start);
            wrapped += '\n';
            start = cut + 1;
        }
        wrapped.append(text, start, lineEnd - start);
        if (lineEnd == text.size()) {
            break;
        }
        wrapped += '\n';
        lineStart = lineEnd + 1;
    }
    return wrapped;
}

// How many characters a line of a box may have on the screen the box opens
// on (the owner's, else the first), at the desktop's scale.
static size_t BoxColumns(HWND owner) {
    PlatformWindow* ownerRecord = layer::FindWindowRecord(owner);
    int display = ownerRecord != nullptr && ownerRecord->sdlWindow != nullptr
                      ? SDL_GetWindowDisplayIndex(ownerRecord->sdlWindow)
                      : 0;
    SDL_Rect bounds = {};
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) {
        display = 0;
        if (SDL_GetDisplayBounds(display, &bounds) != 0) {
            return static_cast<size_t>(-1);  // the screen is unknown: as written
        }
    }
    // SDL counts the bounds in the desktop's units where it scales (Wayland),
    // in pixels on X11; the boxes' fonts grow with the scale on X11 only.
    const bool x11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
    const double scale = x11 ? layer::BoxScale() : 1.0;
    const double columns = bounds.w * boxShareOfScreen / (boxCharacterWidth * std::max(1.0, scale));
    return std::max(boxFewestColumns, static_cast<size_t>(columns));
}

// The kind of box Windows shows for the icon flags of `type`.
enum BoxKind { informationBox, warningBox, errorBox };

static BoxKind KindOf(UINT type) {
    const UINT iconMask = 0xF0;
    if ((type & iconMask) == MB_ICONERROR) {
        return errorBox;
    }
    if ((type & iconMask) == MB_ICONEXCLAMATION) {
        return warningBox;
    }
    return informationBox;
}

// SDL's own box; false when SDL could not show it.
static bool ShowSdlBox(HWND owner, const char* text, const char* caption, BoxKind kind) {
    const Uint32 flags[] = {SDL_MESSAGEBOX_INFORMATION, SDL_MESSAGEBOX_WARNING,
                            SDL_MESSAGEBOX_ERROR};
    SDL_MessageBoxButtonData okButton = {};
    okButton.flags =
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    okButton.buttonid = IDOK;
    okButton.text = "OK";
    SDL_MessageBoxData box = {};
    box.flags = flags[kind];
    PlatformWindow* ownerRecord = layer::FindWindowRecord(owner);
    box.window = ownerRecord != nullptr ? ownerRecord->sdlWindow : nullptr;
    box.title = caption;
    box.message = text;
    box.numbuttons = 1;
    box.buttons = &okButton;
    // While SDL runs, PATH names no folder of programs, so that SDL's
    // fallback to zenity finds none.
    auto show = [](void* data) {
        int pressed = 0;
        return SDL_ShowMessageBox(static_cast<const SDL_MessageBoxData*>(data), &pressed) == 0;
    };
    const bool shown = layer::posix::CallWithoutPath(show, &box);
    return shown;
}

// The box through zenity; false when zenity is missing or could not show it.
// It ends with 1 both when its box was dismissed and when it could not open
// the display, which it says on standard error.
static bool ShowZenityBox(const char* text, const char* caption, BoxKind kind) {
    const std::string zenity = layer::posix::FindOnPath("zenity");
    if (zenity.empty()) {
        return false;
    }
    const char* const kindOptions[] = {"--info", "--warning", "--error"};
    // GTK scales by whole numbers (GDK_SCALE) and its text by the rest.
    std::vector<std::string> settings;
    const double scale = layer::BoxScale();
    if (scale > 1.0 && std::getenv("GDK_SCALE") == nullptr) {
        const long whole = std::lround(scale);
        settings = {"GDK_SCALE=" + std::to_string(whole),
                    "GDK_DPI_SCALE=" + std::to_string(scale / whole)};
    }
    std::string errors;
    const int status =
        layer::posix::RunAndWait(zenity,
                                 {"zenity", kindOptions[kind], "--no-markup",
                                  std::string("--title=") + caption, std::string("--text=") + text},
                                 settings, &errors);
    if (errors.find("cannot open display") != std::string::npos) {
        return false;
    }
    std::fputs(errors.c_str(), stderr);  // what it said while it showed the box
    return status == 0 || status == 1;   // OK; Escape or closed, which answers a box with only OK
}

// The box through xmessage; false when xmessage is missing or the box was
// not answered with OK (it ends with 1 both when it cannot open the display
// and when its window is closed).
static bool ShowXmessageBox(const char* text, const char* caption) {
    const std::string xmessage = layer::posix::FindOnPath("xmessage");
    if (xmessage.empty()) {
        return false;
    }
    std::vector<std::string> arguments = {"xmessage", "-title",
                                          caption,    "-center",
                                          "-buttons", "OK:" + std::to_string(xmessageOkStatus),
                                          "-default", "OK"};
    // Its own font, "fixed", is 13 pixels high.
    const double scale = layer::BoxScale();
    const std::string font =
        scale > 1.0 ? layer::x11::FontOfPixelSize(static_cast<int>(std::lround(13 * scale))) : "";
    if (!font.empty()) {
        arguments.insert(arguments.end(), {"-fn", font});
    }
    arguments.push_back(text);
    std::string errors;
    return layer::posix::RunAndWait(xmessage, arguments, {}, &errors) == xmessageOkStatus;
}

// Whether a box can be seen at all: a display is named, the layer's video
// reached it, and it still answers.
static bool DisplayUsable(void) {
    return layer::DisplayNamed() && layer::EnsureVideo() && layer::DisplayAnswers();
}

// Public: shows `text` under `caption` and waits for OK; returns IDOK (0
// only when a fault is injected). The icon follows MB_ICONERROR,
// MB_ICONEXCLAMATION, otherwise information. owner may be NULL.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    LAYER_FAIL_IF_ASKED(0, ERROR_NOT_ENOUGH_MEMORY);
    if (boxState.hook != nullptr) {
        return boxState.hook(owner, text, caption, type);
    }
    const char* shownText = text != nullptr ? text : "";
    const char* shownCaption = caption != nullptr ? caption : "Error";
    const BoxKind kind = KindOf(type);
    // Once a termination signal came, a box would only hold the ending up;
    // once the foreign window the program drew in has gone (a screen saver
    // dismissed, a preview switched), nobody is there to see one.
    if (!layer::posix::BoxesEnded() && !layer::x11::ForeignHostGone() && DisplayUsable()) {
        const bool watched = layer::posix::BeginBox();
        // SDL's box and xmessage's are as wide as the longest line: lines
        // are cut to fit the screen (zenity wraps by itself).
        const std::string fitted = layer::WrapBoxText(shownText, BoxColumns(owner));
        // Each way is tried while the display answers; a box that ended as
        // the display broke was not seen.
        const bool scaled = layer::BoxScale() > 1.0;
        bool shown =
            !scaled && ShowSdlBox(owner, fitted.c_str(), shownCaption, kind) && DisplayUsable();
        if (!shown && !layer::posix::BoxesEnded() && DisplayUsable()) {
            shown = ShowZenityBox(shownText, shownCaption, kind) && DisplayUsable();
        }
        if (!shown && !layer::posix::BoxesEnded() && DisplayUsable()) {
            shown = ShowXmessageBox(fitted.c_str(), shownCaption) && DisplayUsable();
        }
        if (!shown && !layer::posix::BoxesEnded() && scaled && DisplayUsable()) {
            shown = ShowSdlBox(owner, fitted.c_str(), shownCaption, kind) && DisplayUsable();
        }
        layer::posix::EndBox(watched);
        // A box ended by a termination signal was not answered (whatever its
        // child's end looked like): its text still has to reach someone.
        if (shown && !layer::posix::BoxesEnded()) {
            return IDOK;
        }
    }
    std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
    std::fflush(stderr);
    return IDOK;
}

void PlatformSetMessageBoxHook(PlatformMessageBoxHook hook) {
    boxState.hook = hook;
}
