// MessageBoxA on the page: a dialog over the canvas with the caption, the
// text and an OK button, written to the browser's console as well. The
// program waits for the answer, as it does for a box on the desktop, while
// the browser goes on.
#include <emscripten.h>

#include "platform/test_seam.h"
#include "platform/win32_faults.h"

static struct {
    PlatformMessageBoxHook hook = nullptr;  // answers boxes instead of a person, when set
} boxState;

// Shows the page's dialog (or, on a page without one, the browser's alert)
// and waits until it is closed.
// clang-format off
EM_ASYNC_JS(void, WebShowBox, (const char* caption, const char* text, int isError), {
    const captionText = UTF8ToString(caption);
    const bodyText = UTF8ToString(text);
    (isError ? console.error : console.log)(captionText + ': ' + bodyText);
    const dialog = document.getElementById('box');
    if (!dialog || typeof dialog.showModal !== 'function') {
        alert(captionText + '\n\n' + bodyText);
        return;
    }
    document.getElementById('box-caption').textContent = captionText;
    document.getElementById('box-text').textContent = bodyText;
    dialog.classList.toggle('error', !!isError);
    Module['boxesShown'] = (Module['boxesShown'] || 0) + 1;
    await new Promise(resolve => {
        dialog.addEventListener('close', () => resolve(), {once: true});
        dialog.showModal();
        document.getElementById('box-ok').focus();
    });
});
// clang-format on

// Public: shows the box and returns IDOK once the user closes it (the page
// offers only OK); 0 after a failure.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    LAYER_FAIL_IF_ASKED(0, ERROR_NOT_ENOUGH_MEMORY);
    if (boxState.hook != nullptr) {
        return boxState.hook(owner, text, caption, type);
    }
    WebShowBox(caption != nullptr ? caption : "Error", text != nullptr ? text : "",
               (type & 0xF0) == MB_ICONERROR ? 1 : 0);
    return IDOK;
}

void PlatformSetMessageBoxHook(PlatformMessageBoxHook hook) {
    boxState.hook = hook;
}
