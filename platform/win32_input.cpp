// Input of the Win32 layer: SDL keyboard, mouse and window events become the
// messages a Windows program gets (WM_KEYDOWN, WM_SYSKEYDOWN, WM_MOUSEMOVE,
// WM_LBUTTONDOWN, WM_SYSCOMMAND SC_CLOSE, ...), which the message queue takes
// in; the characters keys type (for TranslateMessage), mouse capture, the
// pointer's position and the cursor.
//
// Which virtual-key code a key has, and what it types, is the key map's
// (win32_keymap.cpp).
//
// Mouse positions are in the program's units: SDL's window units over the
// desktop's scale (layer::WindowScale), so that a drag over the same
// distance on the screen moves the program as far at any scale.
#include "platform/win32_input.h"

#include "platform/win32_faults.h"
#include "platform/win32_keymap.h"
#include "platform/win32_time.h"
#include "platform/win32_video.h"
#include "platform/win32_window_records.h"
#include "platform/x11_window.h"

// Bits of a key message's lParam.
static const LPARAM extendedKeyBit = static_cast<LPARAM>(1) << 24;
static const LPARAM contextBit = static_cast<LPARAM>(1) << 29;        // Alt is down
static const LPARAM previousStateBit = static_cast<LPARAM>(1) << 30;  // key was down
static const LPARAM transitionBit = static_cast<LPARAM>(1) << 31;     // key is being released

// WM_MOUSEWHEEL's distance for one notch.
static const int wheelDelta = 120;

// The mouse and the cursor.
static struct {
    HWND captureWindow = nullptr;  // window that SetCapture gave the mouse
    int cursorDisplayCount = 0;    // ShowCursor's counter; visible while >= 0
    Uint32 mouseButtonsDown = 0;   // SDL_BUTTON masks of the buttons held
    int systemCursor = 0;  // its address is LoadCursorA's handle for every predefined cursor
} inputState;

// Adds to `translated` an input message for `window` made under modifier
// state `modifiers`.
static void QueueInput(std::deque<layer::InputMessage>* translated, HWND window, UINT message,
                       WPARAM wParam, LPARAM lParam, Uint16 modifiers) {
    layer::InputMessage input = {};
    input.msg.hwnd = window;
    input.msg.message = message;
    input.msg.wParam = wParam;
    input.msg.lParam = lParam;
    input.msg.time = layer::TickCount();
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    input.msg.pt.x = layer::ToProgramUnits(x);
    input.msg.pt.y = layer::ToProgramUnits(y);
    input.modifiers = modifiers;
    translated->push_back(input);
}

// A key event: WM_KEYDOWN/WM_KEYUP, or WM_SYSKEYDOWN/WM_SYSKEYUP for Alt
// combinations, Alt itself and F10. lParam as Windows packs it.
static void TranslateKeyEvent(const SDL_KeyboardEvent& key,
                              std::deque<layer::InputMessage>* translated) {
    HWND window = layer::FindWindowBySdlId(key.windowID);
    if (window == nullptr) {
        window = layer::CurrentFocus();
    }
    const layer::KeyMapping* mapping = layer::FindKeyMapping(key.keysym.scancode);
    if (window == nullptr || mapping == nullptr) {
        return;
    }
    UINT virtualKey =
        layer::VirtualKeyOfKey(key.keysym.scancode, key.keysym.sym, layer::ActiveLayoutHasLatinLetters());
    bool pressed = key.type == SDL_KEYDOWN;
    bool altDown = (key.keysym.mod & KMOD_ALT) != 0;
    bool ctrlDown = (key.keysym.mod & KMOD_CTRL) != 0;
    bool isAlt = virtualKey == VK_MENU;
    bool system = isAlt || virtualKey == VK_F10 || (altDown && !ctrlDown);
    LPARAM lParam = 1 | (static_cast<LPARAM>(mapping->scanCode) << 16);
    if (mapping->extended) {
        lParam |= extendedKeyBit;
    }
    if (system && (altDown || isAlt)) {
        lParam |= contextBit;
    }
    if (!pressed) {
        lParam |= previousStateBit | transitionBit;
    } else if (key.repeat != 0) {
        lParam |= previousStateBit;
    }
    UINT message =
        pressed ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    QueueInput(translated, window, message, virtualKey, lParam, key.keysym.mod);
}

// The MK_* flags of the buttons held and of Shift and Ctrl.
static WPARAM MouseKeyFlags(Uint16 modifiers) {
    WPARAM flags = 0;
    if ((inputState.mouseButtonsDown & SDL_BUTTON_LMASK) != 0) {
        flags |= MK_LBUTTON;
    }
    if ((inputState.mouseButtonsDown & SDL_BUTTON_RMASK) != 0) {
        flags |= MK_RBUTTON;
    }
    if ((inputState.mouseButtonsDown & SDL_BUTTON_MMASK) != 0) {
        flags |= MK_MBUTTON;
    }
    if ((modifiers & KMOD_SHIFT) != 0) {
        flags |= MK_SHIFT;
    }
    if ((modifiers & KMOD_CTRL) != 0) {
        flags |= MK_CONTROL;
    }
    return flags;
}

// The window a mouse event goes to (the capture window while there is one)
// and the event's position in that window's client coordinates, in SDL's
// window units.
static HWND MouseTarget(Uint32 windowId, int* x, int* y) {
    HWND window = layer::FindWindowBySdlId(windowId);
    if (inputState.captureWindow == nullptr || inputState.captureWindow == window) {
        return window;
    }
    PlatformWindow* capture = layer::FindWindowRecord(inputState.captureWindow);
    PlatformWindow* source = layer::FindWindowRecord(window);
    if (capture == nullptr || capture->sdlWindow == nullptr) {
        return window;
    }
    if (source != nullptr && source->sdlWindow != nullptr) {  // into the capture window's terms
        int sourceX = 0, sourceY = 0, captureX = 0, captureY = 0;
        SDL_GetWindowPosition(source->sdlWindow, &sourceX, &sourceY);
        SDL_GetWindowPosition(capture->sdlWindow, &captureX, &captureY);
        *x += sourceX - captureX;
        *y += sourceY - captureY;
    }
    return inputState.captureWindow;
}

// lParam of a mouse message: x and y (in SDL's window units) in the
// program's units, as signed 16-bit values.
static LPARAM PackPosition(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(layer::ToProgramUnits(x))),
                      static_cast<WORD>(static_cast<int16_t>(layer::ToProgramUnits(y))));
}

// A button press or release: WM_[LRM]BUTTON(DOWN|UP). Other buttons are ignored.
static void TranslateButtonEvent(const SDL_MouseButtonEvent& button,
                                 std::deque<layer::InputMessage>* translated) {
    UINT downMessage = 0;
    UINT upMessage = 0;
    if (button.button == SDL_BUTTON_LEFT) {
        downMessage = WM_LBUTTONDOWN;
        upMessage = WM_LBUTTONUP;
    } else if (button.button == SDL_BUTTON_RIGHT) {
        downMessage = WM_RBUTTONDOWN;
        upMessage = WM_RBUTTONUP;
    } else if (button.button == SDL_BUTTON_MIDDLE) {
        downMessage = WM_MBUTTONDOWN;
        upMessage = WM_MBUTTONUP;
    } else {
        return;
    }
    bool pressed = button.type == SDL_MOUSEBUTTONDOWN;
    if (pressed) {
        inputState.mouseButtonsDown |= SDL_BUTTON(button.button);
    } else {
        inputState.mouseButtonsDown &= ~SDL_BUTTON(button.button);
    }
    int x = button.x;
    int y = button.y;
    HWND window = MouseTarget(button.windowID, &x, &y);
    if (window == nullptr) {
        return;
    }
    Uint16 modifiers = static_cast<Uint16>(SDL_GetModState());
    QueueInput(translated, window, pressed ? downMessage : upMessage, MouseKeyFlags(modifiers),
               PackPosition(x, y), modifiers);
}

// A pointer move: WM_MOUSEMOVE, unclamped (negative beyond the left and top
// edges while the mouse is captured).
static void TranslateMotionEvent(const SDL_MouseMotionEvent& motion,
                                 std::deque<layer::InputMessage>* translated) {
    int x = motion.x;
    int y = motion.y;
    HWND window = MouseTarget(motion.windowID, &x, &y);
    if (window == nullptr) {
        return;
    }
    Uint16 modifiers = static_cast<Uint16>(SDL_GetModState());
    QueueInput(translated, window, WM_MOUSEMOVE, MouseKeyFlags(modifiers), PackPosition(x, y),
               modifiers);
}

// A wheel turn: WM_MOUSEWHEEL with the distance (120 a notch, positive away
// from the user) in the high word of wParam and the screen position in lParam.
static void TranslateWheelEvent(const SDL_MouseWheelEvent& wheel,
                                std::deque<layer::InputMessage>* translated) {
    HWND window = inputState.captureWindow != nullptr ? inputState.captureWindow
                                                      : layer::FindWindowBySdlId(wheel.windowID);
    if (window == nullptr || wheel.y == 0) {
        return;
    }
    int notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    Uint16 modifiers = static_cast<Uint16>(SDL_GetModState());
    WPARAM wParam = static_cast<WPARAM>(MAKELONG(
        MouseKeyFlags(modifiers), static_cast<WORD>(static_cast<int16_t>(notches * wheelDelta))));
    int screenX = 0;
    int screenY = 0;
    SDL_GetGlobalMouseState(&screenX, &screenY);
    QueueInput(translated, window, WM_MOUSEWHEEL, wParam, PackPosition(screenX, screenY),
               modifiers);
}

// A window event: the close request becomes WM_SYSCOMMAND SC_CLOSE (queued);
// size, minimise and restore send WM_SIZE; focus changes move the focus.
static void TranslateWindowEvent(const SDL_WindowEvent& event,
                                 std::deque<layer::InputMessage>* translated) {
    HWND window = layer::FindWindowBySdlId(event.windowID);
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        return;
    }
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            QueueInput(translated, window, WM_SYSCOMMAND, SC_CLOSE, 0,
                       static_cast<Uint16>(SDL_GetModState()));
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            int width = 0;
            int height = 0;  // the client area's pixels, whatever SDL's units
            SDL_GetWindowSizeInPixels(record->sdlWindow, &width, &height);
            layer::NoteClientSize(
                window, width, height,
                (SDL_GetWindowFlags(record->sdlWindow) & SDL_WINDOW_MAXIMIZED) != 0
                    ? SIZE_MAXIMIZED
                    : SIZE_RESTORED);
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
            layer::NoteClientSize(window, 0, 0, SIZE_MINIMIZED);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (record->minimized) {
                int width = 0;
                int height = 0;
                SDL_GetWindowSizeInPixels(record->sdlWindow, &width, &height);
                layer::NoteClientSize(
                    window, width, height,
                    event.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED);
            }
            break;
        case SDL_WINDOWEVENT_MOVED:
            layer::NoteClientPosition(window, event.data1, event.data2);
            break;
        // Focus events can be stale by the time they are read (SetFocus moved
        // the focus again meanwhile), so they only confirm SDL's present view.
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (SDL_GetKeyboardFocus() == record->sdlWindow) {
                layer::MoveFocus(window);
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (layer::CurrentFocus() == window && SDL_GetKeyboardFocus() == nullptr) {
                layer::MoveFocus(nullptr);
            }
            break;
        default:
            break;
    }
}

bool layer::TranslateEvent(const SDL_Event& event, std::deque<layer::InputMessage>* translated) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKeyEvent(event.key, translated);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            TranslateButtonEvent(event.button, translated);
            return true;
        case SDL_MOUSEMOTION:
            TranslateMotionEvent(event.motion, translated);
            return true;
        case SDL_MOUSEWHEEL:
            TranslateWheelEvent(event.wheel, translated);
            return true;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(event.window, translated);
            return true;
        default:
            return false;
    }
}

void layer::ForgetWindowCapture(HWND window) {
    if (inputState.captureWindow == window) {
        inputState.captureWindow = nullptr;
        SDL_CaptureMouse(SDL_FALSE);
    }
}

void layer::ApplyCursorVisibility(void) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_ShowCursor(inputState.cursorDisplayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
}

// Public: gives the mouse to `window` (capture): its messages go there even
// beyond the window's edges. Returns the previous capture window.
HWND WINAPI SetCapture(HWND window) {
    LAYER_FAIL_IF_ASKED(nullptr, layer::keepLastError);
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND previous = inputState.captureWindow;
    if (previous != nullptr && previous != window) {
        inputState.captureWindow = nullptr;
        layer::SendToWindow(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    }
    inputState.captureWindow = window;
    if (record->sdlWindow != nullptr) {
        SDL_CaptureMouse(SDL_TRUE);
    }
    return previous;
}

// Public: ends the capture, sending WM_CAPTURECHANGED to the window that had
// it. TRUE, also when nothing was captured.
BOOL WINAPI ReleaseCapture(void) {
    LAYER_FAIL_IF_ASKED(FALSE, layer::keepLastError);
    HWND previous = inputState.captureWindow;
    if (previous != nullptr) {
        inputState.captureWindow = nullptr;
        SDL_CaptureMouse(SDL_FALSE);
        layer::SendToWindow(previous, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

// Public: the window that has the mouse capture, or NULL.
HWND WINAPI GetCapture(void) {
    LAYER_FAIL_IF_ASKED(nullptr, layer::keepLastError);
    return inputState.captureWindow;
}

// Public: the pointer's position on the screen, in the program's units (the
// screen's px over the desktop's scale). FALSE when there is no display to
// ask or no place to put it.
BOOL WINAPI GetCursorPos(POINT* point) {
    LAYER_FAIL_IF_ASKED(FALSE, layer::keepLastError);
    if (point == nullptr || !layer::EnsureVideo() || layer::DisplayLost()) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Asked of the X server itself: SDL's X11 driver keeps the position it
    // last read until a relative motion comes, so a pointer warped or moved
    // absolutely (a tablet, a remote desktop, XTest) would not show.
    int x = 0;
    int y = 0;
    if (!layer::x11::PointerPosition(&x, &y)) {
        SDL_GetGlobalMouseState(&x, &y);
    }
    point->x = layer::ToProgramUnits(x);
    point->y = layer::ToProgramUnits(y);
    return TRUE;
}

// Public: adds 1 (show) or -1 to the cursor's display counter and returns
// the new count; the cursor shows while it is 0 or more. Can't fail.
int WINAPI ShowCursor(BOOL show) {
    layer::CountCall(__func__);
    inputState.cursorDisplayCount += show ? 1 : -1;
    layer::ApplyCursorVisibility();
    return inputState.cursorDisplayCount;
}

// Public: the system's predefined cursors (IDC_ARROW and the other IDC_*
// numbers) with a NULL instance; NULL for anything else.
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    LAYER_FAIL_IF_ASKED(nullptr, ERROR_RESOURCE_NAME_NOT_FOUND);
    uintptr_t id = reinterpret_cast<uintptr_t>(cursorName);
    if (instance != nullptr || !IS_INTRESOURCE(cursorName) || id < 32512 || id > 32651) {
        layer::SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(&inputState.systemCursor);
}
