// The page's keyboard, mouse and wheel events as the program's input
// messages, the mouse capture and the pointer's position.
//
// Keys are listened to on the whole page, the mouse's presses and wheel on
// the canvas, its moves and releases on the whole page: while a window holds
// the capture, a drag that leaves the canvas goes on (the browser keeps
// sending a pressed mouse's moves to the page), and otherwise only moves over
// the canvas count. Positions are in CSS pixels, as the desktop gives them
// in 96-dpi units.
#include "platform/web/web_input.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/web/web_queue.h"
#include "platform/web/web_window.h"
#include "platform/win32_faults.h"

static struct {
    bool listening = false;  // the page's events are listened to
    HWND capture = nullptr;  // the window holding the mouse capture
    POINT screen = {};       // the pointer's last place on the screen, CSS px
    bool keyDown[256] = {};  // by virtual-key code: down as the program was told
} inputState;

// clang-format off
EM_JS(double, WebCanvasLeft, (void), {
    const canvas = document.getElementById('canvas');
    return canvas ? canvas.getBoundingClientRect().left : 0;
});
// clang-format on

// clang-format off
EM_JS(double, WebCanvasTop, (void), {
    const canvas = document.getElementById('canvas');
    return canvas ? canvas.getBoundingClientRect().top : 0;
});
// clang-format on

// The keys named by their KeyboardEvent code that are neither letters,
// digits nor F-keys.
struct NamedKey {
    const char* code;
    int virtualKey;
};
static const NamedKey namedKeys[] = {
    {"Escape", VK_ESCAPE},        {"Enter", VK_RETURN},     {"NumpadEnter", VK_RETURN},
    {"Space", VK_SPACE},          {"Tab", VK_TAB},          {"Backspace", VK_BACK},
    {"ShiftLeft", VK_SHIFT},      {"ShiftRight", VK_SHIFT}, {"ControlLeft", VK_CONTROL},
    {"ControlRight", VK_CONTROL}, {"AltLeft", VK_MENU},     {"AltRight", VK_MENU},
    {"Pause", VK_PAUSE},          {"CapsLock", VK_CAPITAL}, {"PageUp", VK_PRIOR},
    {"PageDown", VK_NEXT},        {"End", VK_END},          {"Home", VK_HOME},
    {"ArrowLeft", VK_LEFT},       {"ArrowUp", VK_UP},       {"ArrowRight", VK_RIGHT},
    {"ArrowDown", VK_DOWN},       {"Insert", VK_INSERT},    {"Delete", VK_DELETE},
};

int layer::web::VirtualKeyOf(const char* code, const char* key) {
    if (code == nullptr) {
        return 0;
    }
    // A key labelled with one Latin letter is that letter, wherever the
    // layout puts it; the digit row and the keypad keep their places.
    const bool latinLabel = key != nullptr && key[0] != '\0' && key[1] == '\0' &&
                            ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= 'A' && key[0] <= 'Z'));
    if (latinLabel && std::strncmp(code, "Digit", 5) != 0 && std::strncmp(code, "Numpad", 6) != 0) {
        return key[0] >= 'a' ? key[0] - 'a' + 'A' : key[0];
    }
    // Otherwise the key at the place a US keyboard has it.
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0') {
        return code[3];
    }
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' &&
        code[6] == '\0') {
        return code[5];
    }
    if (code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
        const int number = std::atoi(code + 1);
        if (number >= 1 && number <= 12) {
            return VK_F1 + number - 1;
        }
    }
    for (const NamedKey& named : namedKeys) {
        if (std::strcmp(named.code, code) == 0) {
            return named.virtualKey;
        }
    }
    return 0;
}

// A key went down or up on the page: WM_KEYDOWN/WM_KEYUP for the canvas's
// window (WM_SYSKEY* with Alt held, or for Alt itself).
static EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* event, void*) {
    HWND window = layer::web::CanvasWindow();
    const int virtualKey = layer::web::VirtualKeyOf(event->code, event->key);
    if (window == nullptr || virtualKey == 0) {
        return EM_FALSE;
    }
    const bool down = eventType == EMSCRIPTEN_EVENT_KEYDOWN;
    const bool system = event->altKey || virtualKey == VK_MENU;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // lParam as Windows builds it: repeat count 1, bit 30 when the key was
    // already down, bits 30 and 31 on release.
    LPARAM lParam = 1;
    if (down && inputState.keyDown[virtualKey]) {
        lParam |= 1L << 30;
    }
    if (!down) {
        lParam |= static_cast<LPARAM>(0xC0000000u);
    }
    inputState.keyDown[virtualKey] = down;
    layer::web::PostToQueue(window, message, static_cast<WPARAM>(virtualKey), lParam);
    // The browser keeps its own keys: shortcuts with Ctrl, Alt or Meta, the
    // F-keys (reload, full screen, its tools) and Tab (the page's focus).
    const bool browserKey = event->ctrlKey || event->metaKey || event->altKey ||
                            (virtualKey >= VK_F1 && virtualKey <= VK_F12) || virtualKey == VK_TAB;
    return browserKey ? EM_FALSE : EM_TRUE;
}

// The MK_ flags of the buttons and modifiers an event reports.
static WPARAM MouseFlags(const EmscriptenMouseEvent* event) {
    WPARAM flags = 0;
    if (event->buttons & 1)
        flags |= MK_LBUTTON;
    if (event->buttons & 2)
        flags |= MK_RBUTTON;
    if (event->buttons & 4)
        flags |= MK_MBUTTON;
    if (event->shiftKey)
        flags |= MK_SHIFT;
    if (event->ctrlKey)
        flags |= MK_CONTROL;
    return flags;
}

// The event's place on the canvas, CSS px, as a message's lParam (signed
// 16-bit coordinates); whether it lies on the canvas.
static bool ClientPlace(const EmscriptenMouseEvent* event, LPARAM* lParam) {
    const int x = static_cast<int>(std::floor(event->clientX - WebCanvasLeft()));
    const int y = static_cast<int>(std::floor(event->clientY - WebCanvasTop()));
    *lParam = MAKELPARAM(static_cast<short>(x), static_cast<short>(y));
    double width = 0.0;
    double height = 0.0;
    emscripten_get_element_css_size(layer::web::canvasSelector, &width, &height);
    return x >= 0 && y >= 0 && x < width && y < height;
}

static EM_BOOL OnMouse(int eventType, const EmscriptenMouseEvent* event, void*) {
    inputState.screen.x = static_cast<LONG>(event->screenX);
    inputState.screen.y = static_cast<LONG>(event->screenY);
    LPARAM place = 0;
    const bool onCanvas = ClientPlace(event, &place);
    HWND window = inputState.capture != nullptr ? inputState.capture : layer::web::CanvasWindow();
    if (window == nullptr || (inputState.capture == nullptr && !onCanvas)) {
        return EM_FALSE;
    }
    UINT message = WM_MOUSEMOVE;
    if (eventType != EMSCRIPTEN_EVENT_MOUSEMOVE) {
        static const UINT downs[3] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
        static const UINT ups[3] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
        if (event->button > 2) {
            return EM_FALSE;
        }
        message =
            eventType == EMSCRIPTEN_EVENT_MOUSEDOWN ? downs[event->button] : ups[event->button];
    }
    layer::web::PostToQueue(window, message, MouseFlags(event), place);
    return onCanvas ? EM_TRUE : EM_FALSE;
}

// The wheel over the canvas: WM_MOUSEWHEEL, 120 a notch (a line, or 100
// pixels, of the page's scrolling), positive away from the user.
static EM_BOOL OnWheel(int, const EmscriptenWheelEvent* event, void*) {
    HWND window = layer::web::CanvasWindow();
    if (window == nullptr) {
        return EM_FALSE;
    }
    double notches = event->deltaY;
    if (event->deltaMode == DOM_DELTA_PIXEL) {
        notches /= 100.0;
    } else if (event->deltaMode == DOM_DELTA_PAGE) {
        notches *= 3.0;
    }
    const short delta = static_cast<short>(std::lround(-notches * 120.0));
    const LPARAM screen = MAKELPARAM(static_cast<short>(event->mouse.screenX),
                                     static_cast<short>(event->mouse.screenY));
    layer::web::PostToQueue(window, WM_MOUSEWHEEL,
                            static_cast<WPARAM>(MAKELONG(MouseFlags(&event->mouse), delta)),
                            screen);
    return EM_TRUE;
}

void layer::web::ListenToInput(void) {
    if (inputState.listening) {
        return;
    }
    inputState.listening = true;
    const char* page = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(page, nullptr, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(page, nullptr, EM_TRUE, OnKey);
    emscripten_set_mousedown_callback(canvasSelector, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(page, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(page, nullptr, EM_TRUE, OnMouse);
    emscripten_set_wheel_callback(canvasSelector, nullptr, EM_TRUE, OnWheel);
}

void layer::web::ForgetInputOf(HWND window) {
    if (inputState.capture == window) {
        inputState.capture = nullptr;
    }
}

// Public: the window takes the mouse until ReleaseCapture; the window that
// had it (nullptr for none) gets WM_CAPTURECHANGED. Returns that window.
HWND WINAPI SetCapture(HWND window) {
    LAYER_FAIL_IF_ASKED(nullptr, layer::keepLastError);
    HWND previous = inputState.capture;
    if (layer::web::FindWindow(window) == nullptr) {
        return previous;
    }
    inputState.capture = window;
    if (previous != nullptr && previous != window) {
        layer::web::SendToWindow(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    }
    return previous;
}

// Public: lets the mouse go; the window that held it gets WM_CAPTURECHANGED.
BOOL WINAPI ReleaseCapture(void) {
    LAYER_FAIL_IF_ASKED(FALSE, layer::keepLastError);
    HWND previous = inputState.capture;
    inputState.capture = nullptr;
    if (previous != nullptr) {
        layer::web::SendToWindow(previous, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

// Public: the window holding the capture, or nullptr.
HWND WINAPI GetCapture(void) {
    layer::CountCall(__func__);
    return inputState.capture;
}

// Public: the pointer's last place on the screen the page saw, CSS px.
BOOL WINAPI GetCursorPos(POINT* point) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_PARAMETER);
    if (point == nullptr) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *point = inputState.screen;
    return TRUE;
}
