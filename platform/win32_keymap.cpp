// The Win32 layer's key map. A key's virtual-key code follows its label, as
// on Windows: the typing keys (letters, digits, punctuation) take it from
// the symbol the active keyboard layout gives them, so the key labelled W is
// 'W' on AZERTY and Dvorak too; the digit row stays '0'..'9' whatever it
// types, and every other key (and a typing key whose symbol has no code) is
// known by its position. A layout with no Latin letter on the letter block
// (Cyrillic, Greek, Hebrew) keeps the whole block at its US positions, as
// Windows keeps it: Hebrew's key in W's place types an apostrophe, yet is
// 'W'. The scan code in lParam always names the position.
#include "platform/win32_keymap.h"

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
// The highest punctuation code. VirtualKeyOfKey takes every code from vkOem1 (0xBA) up to this one
// as punctuation, so a new key of another kind with a code in that range would start to be
// translated by its symbol.
static const UINT vkOem102 = 0xE2;     // the extra key left of Z
// The keypad digits run from 0x60 to 0x69, apart from the digit row's '0'..'9' (0x30 to 0x39),
// which is why VirtualKeyOfKey leaves them at their position. They overlap the ASCII small letters
// ('a' is 0x61), so a virtual-key code must never be tested against small letters.
static const UINT vkNumpad0 = 0x60;    // VK_NUMPAD0; 1..9 follow
static const UINT vkMultiply = 0x6A;
static const UINT vkAdd = 0x6B;
static const UINT vkSubtract = 0x6D;
static const UINT vkDecimal = 0x6E;
static const UINT vkDivide = 0x6F;
static const UINT vkNumLock = 0x90;
static const UINT vkScroll = 0x91;
static const UINT vkSnapshot = 0x2C;
// One past 'Z' (0x5A), so the letter range tests below must stop at exactly 'Z'.
static const UINT vkLeftWin = 0x5B;
static const UINT vkRightWin = 0x5C;
static const UINT vkApps = 0x5D;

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
// Rows are found by virtual-key code, not by physical key, so keys that share a code share a row:
// the main Return and the keypad's Enter both use VK_RETURN.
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

// The virtual-key code of a punctuation symbol, with its US meaning.
namespace layer {
struct SymbolKey {
    // The symbol the key gives without modifiers, as SDL's keycodes have it; what it types with
    // Shift plays no part.
    SDL_Keycode symbol;
    UINT virtualKey;
};
}  // namespace layer

// Symbols without a row, such as AZERTY's colon, leave their key at its positional code. vkOem102
// has no row either, so it is reached by position only.
static const layer::SymbolKey punctuationKeys[] = {
    {SDLK_COMMA, vkOemComma},    {SDLK_PERIOD, vkOemPeriod}, {SDLK_MINUS, vkOemMinus},
    {SDLK_EQUALS, vkOemPlus},    {SDLK_SEMICOLON, vkOem1},   {SDLK_SLASH, vkOem2},
    {SDLK_BACKQUOTE, vkOem3},    {SDLK_LEFTBRACKET, vkOem4}, {SDLK_BACKSLASH, vkOem5},
    {SDLK_RIGHTBRACKET, vkOem6}, {SDLK_QUOTE, vkOem7},
};

// Searches the table from the start. The pointer leads into static data, so it stays valid for the
// whole run and is not the caller's to free. TranslateKeyEvent takes the scan code and the
// extended bit from it, whatever virtual-key code the layout leads to.
const layer::KeyMapping* layer::FindKeyMapping(SDL_Scancode scancode) {
    for (const layer::KeyMapping& mapping : keyMappings) {
        if (mapping.scancode == scancode) {
            return &mapping;
        }
    }
    return nullptr;
}

// Works on the symbols it is given and asks SDL nothing, so it can judge any layout. One Latin
// letter is enough to decide.
bool layer::LayoutHasLatinLetters(const SDL_Keycode letterSymbols[26]) {
    for (int i = 0; i < 26; ++i) {
        // SDL's keycodes for letters are the small ones, so capitals need no test. Accented and
        // non-Latin letters lie beyond SDLK_z: Cyrillic keycodes, for instance, start above 0x400.
        if (letterSymbols[i] >= SDLK_a && letterSymbols[i] <= SDLK_z) {
            return true;
        }
    }
    return false;
}

// Nothing is kept between calls: TranslateKeyEvent asks again for each key it translates, so a
// change of layout takes effect as soon as SDL's keymap has it.
bool layer::ActiveLayoutHasLatinLetters(void) {
    SDL_Keycode letterSymbols[26];
    for (int i = 0; i < 26; ++i) {
        // Relies on SDL numbering the scancodes A to Z without gaps: i = 22 is the key at US W.
        letterSymbols[i] = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i));
    }
    return layer::LayoutHasLatinLetters(letterSymbols);
}

// Starts from the key's US code and lets the symbol replace it only for the typing keys. On AZERTY
// the key at US M has the symbol ',' and becomes vkOemComma, while the key at US ';' has 'm' and
// becomes 'M'.
UINT layer::VirtualKeyOfKey(SDL_Scancode scancode, SDL_Keycode symbol, bool latinLayout) {
    const KeyMapping* mapping = FindKeyMapping(scancode);
    if (mapping == nullptr) {
        return 0;
    }
    UINT position = mapping->virtualKey;
    bool digitRow = position >= '0' && position <= '9';
    bool letter = position >= 'A' && position <= 'Z';
    // The range has gaps, which does no harm as long as keyMappings holds no other kind of key
    // between its ends.
    bool punctuation = position >= vkOem1 && position <= vkOem102;
    // This has to come before the symbol is looked at. A Greek layout has ';' on the key at US Q,
    // which would otherwise become vkOem1 instead of 'Q'. Digit and punctuation keys go on to the
    // symbol tests even on such a layout.
    if ((!digitRow && !letter && !punctuation) || (letter && !latinLayout)) {
        return position;
    }
    // Holds for any typing key, not just the letter block. AZERTY's key at US W has the symbol
    // 'z': 122 - 97 + 65 = 90, which is 'Z'.
    if (symbol >= SDLK_a && symbol <= SDLK_z) {
        return static_cast<UINT>(symbol - SDLK_a) + 'A';
    }
    // Lets a layout that moves the digits about decide which digit a key is, also within the digit
    // row.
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
    // No symbol matched: it is 0, an accented letter or a sign without a row. AZERTY's key at US 2
    // has 'é' and stays '2'.
    return position;
}

// Works from the virtual-key code alone, so the active layout counts only through the code
// VirtualKeyOfKey chose; the signs themselves are those of the US layout.
UINT layer::CharacterOfKey(UINT virtualKey, Uint16 modifiers) {
    bool shift = (modifiers & KMOD_SHIFT) != 0;
    bool caps = (modifiers & KMOD_CAPS) != 0;
    bool ctrl = (modifiers & KMOD_CTRL) != 0;
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        // With Alt held as well, the letter is typed as usual instead of a control character.
        // Without Alt, Ctrl+Z gives 90 - 65 + 1 = 26.
        if (ctrl && (modifiers & KMOD_ALT) == 0) {
            return virtualKey - 'A' + 1;  // Ctrl+A is 1, as on Windows
        }
        // Shift and Caps Lock cancel each other: either one alone gives the capital, both or
        // neither the small letter (65 - 65 + 97 = 97, 'a'). The capital needs no sum, since a
        // letter's virtual-key code is its ASCII capital.
        return (shift != caps) ? virtualKey : virtualKey - 'A' + 'a';
    }
    for (const layer::KeyCharacters& characters : keyCharacters) {
        if (characters.virtualKey == virtualKey) {
            // Caps Lock does not count here: with it on, the 1 key still types '1', and only Shift
            // makes it '!'. The cast keeps a char above 127 from being sign-extended into a huge
            // UINT.
            return static_cast<unsigned char>(shift ? characters.shifted : characters.plain);
        }
    }
    // Arrows, function keys and the modifiers themselves have no row and type nothing, nor does
    // the code 0 that VirtualKeyOfKey gives for an unknown key.
    return 0;
}
