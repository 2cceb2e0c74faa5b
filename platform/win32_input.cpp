// Input of the Win32 layer: SDL keyboard, mouse and window events become the
// messages a Windows program gets (WM_KEYDOWN, WM_SYSKEYDOWN, WM_MOUSEMOVE,
// WM_LBUTTONDOWN, WM_SYSCOMMAND SC_CLOSE, ...), which the message queue takes
// in; the characters keys type (for TranslateMessage), mouse capture, the
// pointer's position and the cursor.
//
// A key's virtual-key code follows its label, as on Windows: the typing keys
// (letters, digits, punctuation) take it from the symbol the active keyboard
// layout gives them, so the key labelled W is 'W' on AZERTY and Dvorak too;
// the digit row stays '0'..'9' whatever it types, and every other key (and a
// typing key whose symbol has no code) is known by its position. A layout
// with no Latin letter on the letter block (Cyrillic, Greek, Hebrew) keeps
// the whole block at its US positions, as Windows keeps it: Hebrew's key in
// W's place types an apostrophe, yet is 'W'. The scan code in lParam always
// names the position.
//
// Mouse positions are in the program's units: SDL's window units over the
// desktop's scale (layer::WindowScale), so that a drag over the same
// distance on the screen moves the program as far at any scale.
#include "platform/win32_input.h"

#include "platform/win32_faults.h"
#include "platform/win32_time.h"
#include "platform/win32_video.h"
#include "platform/win32_window_records.h"
#include "platform/x11_display.h"

// Virtual-key codes that win32.h does not name (US layout).
static const UINT vkOem1 = 0xBA;       // ;:
static const UINT vkOemPlus = 0xBB;    // =+
static const UINT vkOemComma = 0xBC;   // ,<
static const UINT vkOemMinus = 0xBD;   // -_
static const UINT vkOemPeriod = 0xBE;  // .>
static const UINT vkOem2 = 0xBF;       // /?
static const UINT vkOem3 = 0xC0;       // `~
static const UINT vkOem4 = 0xDB;       // [{
static const UINT vkOem5 = 0xDC;       // \|
static const UINT vkOem6 = 0xDD;       // ]}
static const UINT vkOem7 = 0xDE;       // '"
static const UINT vkOem102 = 0xE2;     // the extra key left of Z
static const UINT vkNumpad0 = 0x60;    // VK_NUMPAD0; 1..9 follow
static const UINT vkMultiply = 0x6A;
static const UINT vkAdd = 0x6B;
static const UINT vkSubtract = 0x6D;
static const UINT vkDecimal = 0x6E;
static const UINT vkDivide = 0x6F;
static const UINT vkNumLock = 0x90;
static const UINT vkScroll = 0x91;
static const UINT vkSnapshot = 0x2C;
static const UINT vkLeftWin = 0x5B;
static const UINT vkRightWin = 0x5C;
static const UINT vkApps = 0x5D;

// One physical key: its SDL scancode, Windows virtual-key code, and the PC
// scan code Windows puts in bits 16-23 of lParam (bit 24 when extended).
namespace layer {
struct KeyMapping {
    SDL_Scancode scancode;
    UINT virtualKey;
    BYTE scanCode;
    bool extended;
};
}  // namespace layer

// Every key the layer reports; others produce no messages.
static const layer::KeyMapping keyMappings[] = {
    {SDL_SCANCODE_A, 'A', 0x1E, false},
    {SDL_SCANCODE_B, 'B', 0x30, false},
    {SDL_SCANCODE_C, 'C', 0x2E, false},
    {SDL_SCANCODE_D, 'D', 0x20, false},
    {SDL_SCANCODE_E, 'E', 0x12, false},
    {SDL_SCANCODE_F, 'F', 0x21, false},
    {SDL_SCANCODE_G, 'G', 0x22, false},
    {SDL_SCANCODE_H, 'H', 0x23, false},
    {SDL_SCANCODE_I, 'I', 0x17, false},
    {SDL_SCANCODE_J, 'J', 0x24, false},
    {SDL_SCANCODE_K, 'K', 0x25, false},
    {SDL_SCANCODE_L, 'L', 0x26, false},
    {SDL_SCANCODE_M, 'M', 0x32, false},
    {SDL_SCANCODE_N, 'N', 0x31, false},
    {SDL_SCANCODE_O, 'O', 0x18, false},
    {SDL_SCANCODE_P, 'P', 0x19, false},
    {SDL_SCANCODE_Q, 'Q', 0x10, false},
    {SDL_SCANCODE_R, 'R', 0x13, false},
    {SDL_SCANCODE_S, 'S', 0x1F, false},
    {SDL_SCANCODE_T, 'T', 0x14, false},
    {SDL_SCANCODE_U, 'U', 0x16, false},
    {SDL_SCANCODE_V, 'V', 0x2F, false},
    {SDL_SCANCODE_W, 'W', 0x11, false},
    {SDL_SCANCODE_X, 'X', 0x2D, false},
    {SDL_SCANCODE_Y, 'Y', 0x15, false},
    {SDL_SCANCODE_Z, 'Z', 0x2C, false},
    {SDL_SCANCODE_1, '1', 0x02, false},
    {SDL_SCANCODE_2, '2', 0x03, false},
    {SDL_SCANCODE_3, '3', 0x04, false},
    {SDL_SCANCODE_4, '4', 0x05, false},
    {SDL_SCANCODE_5, '5', 0x06, false},
    {SDL_SCANCODE_6, '6', 0x07, false},
    {SDL_SCANCODE_7, '7', 0x08, false},
    {SDL_SCANCODE_8, '8', 0x09, false},
    {SDL_SCANCODE_9, '9', 0x0A, false},
    {SDL_SCANCODE_0, '0', 0x0B, false},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_MINUS, vkOemMinus, 0x0C, false},
    {SDL_SCANCODE_EQUALS, vkOemPlus, 0x0D, false},
    {SDL_SCANCODE_LEFTBRACKET, vkOem4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, vkOem6, 0x1B, false},
    {SDL_SCANCODE_BACKSLASH, vkOem5, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, vkOem5, 0x2B, false},
    {SDL_SCANCODE_SEMICOLON, vkOem1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, vkOem7, 0x28, false},
    {SDL_SCANCODE_GRAVE, vkOem3, 0x29, false},
    {SDL_SCANCODE_COMMA, vkOemComma, 0x33, false},
    {SDL_SCANCODE_PERIOD, vkOemPeriod, 0x34, false},
    {SDL_SCANCODE_SLASH, vkOem2, 0x35, false},
    {SDL_SCANCODE_NONUSBACKSLASH, vkOem102, 0x56, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_F1, VK_F1, 0x3B, false},
    {SDL_SCANCODE_F2, VK_F1 + 1, 0x3C, false},
    {SDL_SCANCODE_F3, VK_F1 + 2, 0x3D, false},
    {SDL_SCANCODE_F4, VK_F4, 0x3E, false},
    {SDL_SCANCODE_F5, VK_F1 + 4, 0x3F, false},
    {SDL_SCANCODE_F6, VK_F1 + 5, 0x40, false},
    {SDL_SCANCODE_F7, VK_F1 + 6, 0x41, false},
    {SDL_SCANCODE_F8, VK_F1 + 7, 0x42, false},
    {SDL_SCANCODE_F9, VK_F1 + 8, 0x43, false},
    {SDL_SCANCODE_F10, VK_F10, 0x44, false},
    {SDL_SCANCODE_F11, VK_F1 + 10, 0x57, false},
    {SDL_SCANCODE_F12, VK_F12, 0x58, false},
    {SDL_SCANCODE_PRINTSCREEN, vkSnapshot, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, vkScroll, 0x46, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, vkNumLock, 0x45, true},
    {SDL_SCANCODE_KP_DIVIDE, vkDivide, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, vkMultiply, 0x37, false},
    {SDL_SCANCODE_KP_MINUS, vkSubtract, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, vkAdd, 0x4E, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_KP_1, vkNumpad0 + 1, 0x4F, false},
    {SDL_SCANCODE_KP_2, vkNumpad0 + 2, 0x50, false},
    {SDL_SCANCODE_KP_3, vkNumpad0 + 3, 0x51, false},
    {SDL_SCANCODE_KP_4, vkNumpad0 + 4, 0x4B, false},
    {SDL_SCANCODE_KP_5, vkNumpad0 + 5, 0x4C, false},
    {SDL_SCANCODE_KP_6, vkNumpad0 + 6, 0x4D, false},
    {SDL_SCANCODE_KP_7, vkNumpad0 + 7, 0x47, false},
    {SDL_SCANCODE_KP_8, vkNumpad0 + 8, 0x48, false},
    {SDL_SCANCODE_KP_9, vkNumpad0 + 9, 0x49, false},
    {SDL_SCANCODE_KP_0, vkNumpad0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, vkDecimal, 0x53, false},
    {SDL_SCANCODE_APPLICATION, vkApps, 0x5D, true},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38, false},
    {SDL_SCANCODE_LGUI, vkLeftWin, 0x5B, true},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false},
    {SDL_SCANCODE_RALT, VK_MENU, 0x38, true},
    {SDL_SCANCODE_RGUI, vkRightWin, 0x5C, true},
};

// What a key types on a US layout: without and with Shift (0: nothing).
namespace layer {
struct KeyCharacters {
    UINT virtualKey;
    char plain;
    char shifted;
};
}  // namespace layer

// Characters of the keys that are not letters (letters are handled apart).
static const layer::KeyCharacters keyCharacters[] = {
    {'1', '1', '!'},           {'2', '2', '@'},           {'3', '3', '#'},
    {'4', '4', '$'},           {'5', '5', '%'},           {'6', '6', '^'},
    {'7', '7', '&'},           {'8', '8', '*'},           {'9', '9', '('},
    {'0', '0', ')'},           {VK_SPACE, ' ', ' '},      {VK_RETURN, '\r', '\r'},
    {VK_ESCAPE, 27, 27},       {VK_BACK, 8, 8},           {VK_TAB, '\t', '\t'},
    {vkOemMinus, '-', '_'},    {vkOemPlus, '=', '+'},     {vkOem4, '[', '{'},
    {vkOem6, ']', '}'},        {vkOem5, '\\', '|'},       {vkOem1, ';', ':'},
    {vkOem7, '\'', '"'},       {vkOem3, '`', '~'},        {vkOemComma, ',', '<'},
    {vkOemPeriod, '.', '>'},   {vkOem2, '/', '?'},        {vkOem102, '\\', '|'},
    {vkMultiply, '*', '*'},    {vkAdd, '+', '+'},         {vkSubtract, '-', '-'},
    {vkDecimal, '.', '.'},     {vkDivide, '/', '/'},      {vkNumpad0, '0', '0'},
    {vkNumpad0 + 1, '1', '1'}, {vkNumpad0 + 2, '2', '2'}, {vkNumpad0 + 3, '3', '3'},
    {vkNumpad0 + 4, '4', '4'}, {vkNumpad0 + 5, '5', '5'}, {vkNumpad0 + 6, '6', '6'},
    {vkNumpad0 + 7, '7', '7'}, {vkNumpad0 + 8, '8', '8'}, {vkNumpad0 + 9, '9', '9'},
};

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

// The virtual-key code of a punctuation symbol, with its US meaning.
namespace layer {
struct SymbolKey {
    SDL_Keycode symbol;
    UINT virtualKey;
};
}  // namespace layer

static const layer::SymbolKey punctuationKeys[] = {
    {SDLK_COMMA, vkOemComma},    {SDLK_PERIOD, vkOemPeriod}, {SDLK_MINUS, vkOemMinus},
    {SDLK_EQUALS, vkOemPlus},    {SDLK_SEMICOLON, vkOem1},   {SDLK_SLASH, vkOem2},
    {SDLK_BACKQUOTE, vkOem3},    {SDLK_LEFTBRACKET, vkOem4}, {SDLK_BACKSLASH, vkOem5},
    {SDLK_RIGHTBRACKET, vkOem6}, {SDLK_QUOTE, vkOem7},
};

// The mapping of an SDL scancode, or NULL for keys the layer ignores.
static const layer::KeyMapping* FindKeyMapping(SDL_Scancode scancode) {
    for (const layer::KeyMapping& mapping : keyMappings) {
        if (mapping.scancode == scancode) {
            return &mapping;
        }
    }
    return nullptr;
}

bool layer::LayoutHasLatinLetters(const SDL_Keycode letterSymbols[26]) {
    for (int i = 0; i < 26; ++i) {
        if (letterSymbols[i] >= SDLK_a && letterSymbols[i] <= SDLK_z) {
            return true;
        }
    }
    return false;
}

// Whether the active layout (as SDL's keymap has it now) puts a Latin
// letter on the letter block.
static bool ActiveLayoutHasLatinLetters(void) {
    SDL_Keycode letterSymbols[26];
    for (int i = 0; i < 26; ++i) {
        letterSymbols[i] = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i));
    }
    return layer::LayoutHasLatinLetters(letterSymbols);
}

UINT layer::VirtualKeyOfKey(SDL_Scancode scancode, SDL_Keycode symbol, bool latinLayout) {
    const KeyMapping* mapping = FindKeyMapping(scancode);
    if (mapping == nullptr) {
        return 0;
    }
    UINT position = mapping->virtualKey;
    bool digitRow = position >= '0' && position <= '9';
    bool letter = position >= 'A' && position <= 'Z';
    bool punctuation = position >= vkOem1 && position <= vkOem102;
    if ((!digitRow && !letter && !punctuation) || (letter && !latinLayout)) {
        return position;
    }
    if (symbol >= SDLK_a && symbol <= SDLK_z) {
        return static_cast<UINT>(symbol - SDLK_a) + 'A';
    }
    if (symbol >= SDLK_0 && symbol <= SDLK_9) {
        return static_cast<UINT>(symbol - SDLK_0) + '0';
    }
    if (!digitRow) {  // AZERTY's digit row types punctuation, yet stays '0'..'9'
        for (const layer::SymbolKey& key : punctuationKeys) {
            if (key.symbol == symbol) {
                return key.virtualKey;
            }
        }
    }
    return position;
}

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
    const layer::KeyMapping* mapping = FindKeyMapping(key.keysym.scancode);
    if (window == nullptr || mapping == nullptr) {
        return;
    }
    UINT virtualKey =
        layer::VirtualKeyOfKey(key.keysym.scancode, key.keysym.sym, ActiveLayoutHasLatinLetters());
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

UINT layer::CharacterOfKey(UINT virtualKey, Uint16 modifiers) {
    bool shift = (modifiers & KMOD_SHIFT) != 0;
    bool caps = (modifiers & KMOD_CAPS) != 0;
    bool ctrl = (modifiers & KMOD_CTRL) != 0;
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        if (ctrl && (modifiers & KMOD_ALT) == 0) {
            return virtualKey - 'A' + 1;  // Ctrl+A is 1, as on Windows
        }
        return (shift != caps) ? virtualKey : virtualKey - 'A' + 'a';
    }
    for (const layer::KeyCharacters& characters : keyCharacters) {
        if (characters.virtualKey == virtualKey) {
            return static_cast<unsigned char>(shift ? characters.shifted : characters.plain);
        }
    }
    return 0;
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
