// The Win32 layer's input: SDL key events become key messages with Windows'
// virtual-key codes and lParam bits, TranslateMessage types characters,
// mouse events are packed as signed 16-bit client coordinates, the capture
// moves between windows, and ShowCursor keeps Windows' counter.
#include <gtest/gtest.h>

#include <SDL.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/win32_keymap.h"
#include "platform/test_seam.h"
#include "platform/win32.h"
#include "tests/layer_fixture.h"

// Shown popup windows and a way to feed their native windows SDL events.
class InputTest : public LayerTest {
protected:
    // The base set-up runs first because the window is made with its helpers. Creating and showing
    // the window can post messages of its own, so the queue is drained at the end and a test
    // starts with none of them waiting.
    void SetUp() override {
        LayerTest::SetUp();
        window = NewWindow(100, 100, &native);
        ASSERT_NE(window, nullptr);
        Drain();
    }
    // A test that stops at a failed ASSERT may still hold the capture. It is released here, while
    // the window still exists, so that it does not reach the next test. With nothing captured the
    // call does no harm.
    void TearDown() override {
        ReleaseCapture();
        LayerTest::TearDown();
    }
    // A shown 160 x 120 popup at (x, y); its SDL window in *nativeWindow.
    HWND NewWindow(int x, int y, SDL_Window** nativeWindow) {
        // The qualified name is needed: this three-argument overload hides the base class's
        // function of the same name, so an unqualified call with five arguments would not compile.
        HWND made = LayerTest::NewWindow(WS_POPUP, x, y, 160, 120);
        if (made == nullptr) {
            return nullptr;
        }
        ShowWindow(made, SW_SHOW);
        *nativeWindow = Native();
        // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function that returns
        // void.
        EXPECT_NE(*nativeWindow, nullptr);
        return made;
    }
    // A key event at `scancode` (the position) with SDL's layout symbol
    // `symbol` (0: none).
    void PushKey(SDL_Scancode scancode, Uint16 modifiers, bool down, bool repeat = false,
                 SDL_Keycode symbol = 0) {
        // The event goes into SDL's own queue and is turned into a message when the test drains.
        // Fields not set below stay zero, and windowID is what ties the event to the fixture's
        // window.
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(native);
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = symbol;
        // Pushing an event does not change SDL's keyboard state, so the modifiers a case asks for
        // travel in the event itself.
        event.key.keysym.mod = modifiers;
        // SDL_PushEvent gives 1 for a queued event, 0 for a filtered one and a negative number on
        // error. A failure here leaves this helper but not the calling test, which goes on and
        // fails at its message count.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // Positions are relative to `target` and may be negative or past its size. The event's button
    // state stays 0, so the MK_ flags that a test expects on a move have to come from the button
    // events before it.
    void PushMotion(SDL_Window* target, int x, int y) {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(target);
        event.motion.x = x;
        event.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void PushButton(Uint8 button, bool down, int x, int y) {
        SDL_Event event = {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = SDL_GetWindowID(native);
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    HWND window = nullptr;
    SDL_Window* native = nullptr;
};

// One SDL key event and the one message it must become. The lParam is compared whole, so a stray
// bit in any field fails the case.
struct KeyCase {
    const char* what;
    SDL_Scancode scancode;
    Uint16 modifiers;
    bool down;
    bool repeat;
    UINT message;
    WPARAM virtualKey;
    LPARAM lParam;  // repeat count, scan code, extended, context, previous, transition
};

// These flags are ORed onto Scan(). LPARAM is cast before the shift so that the shift is not done
// in int, where bit 31 is the sign. W released under Alt, for example, is 0x00110001 with bits 29,
// 30 and 31 added: 0xE0110001.
const LPARAM extended = LPARAM(1) << 24;
const LPARAM context = LPARAM(1) << 29;
const LPARAM previous = LPARAM(1) << 30;
const LPARAM transition = LPARAM(1) << 31;

// The low word is the repeat count, 1 even for auto-repeat since a repeat is a message of its own,
// and the scan code starts at bit 16. Scan(0x1E) is 0x001E0001.
static LPARAM Scan(int code) {
    return 1 | (LPARAM(code) << 16);
}

TEST_F(InputTest, KeysBecomeVirtualKeyMessagesWithWindowsLParam) {
    // The cases run in order on one window, and many keys go down without ever being released. The
    // previous-state bit must therefore follow the event's repeat flag or its being a release, not
    // a record of held keys: a second A with repeat false has the bit clear. Releasing Alt has no
    // modifiers left, yet must still be a system message with the context bit. F10 is a system key
    // without that bit, and Ctrl together with Alt makes an ordinary key.
    const KeyCase cases[] = {
        {"A", SDL_SCANCODE_A, 0, true, false, WM_KEYDOWN, 'A', Scan(0x1E)},
        {"shifted A is still A", SDL_SCANCODE_A, KMOD_LSHIFT, true, false, WM_KEYDOWN, 'A',
         Scan(0x1E)},
        {"W", SDL_SCANCODE_W, 0, true, false, WM_KEYDOWN, 'W', Scan(0x11)},
        {"Z", SDL_SCANCODE_Z, 0, true, false, WM_KEYDOWN, 'Z', Scan(0x2C)},
        {"7", SDL_SCANCODE_7, 0, true, false, WM_KEYDOWN, '7', Scan(0x08)},
        {"Escape", SDL_SCANCODE_ESCAPE, 0, true, false, WM_KEYDOWN, 27, Scan(0x01)},
        {"Return", SDL_SCANCODE_RETURN, 0, true, false, WM_KEYDOWN, VK_RETURN, Scan(0x1C)},
        {"Space", SDL_SCANCODE_SPACE, 0, true, false, WM_KEYDOWN, VK_SPACE, Scan(0x39)},
        {"Backspace", SDL_SCANCODE_BACKSPACE, 0, true, false, WM_KEYDOWN, VK_BACK, Scan(0x0E)},
        {"Tab", SDL_SCANCODE_TAB, 0, true, false, WM_KEYDOWN, VK_TAB, Scan(0x0F)},
        {"F1", SDL_SCANCODE_F1, 0, true, false, WM_KEYDOWN, VK_F1, Scan(0x3B)},
        {"F12", SDL_SCANCODE_F12, 0, true, false, WM_KEYDOWN, VK_F12, Scan(0x58)},
        {"left arrow", SDL_SCANCODE_LEFT, 0, true, false, WM_KEYDOWN, VK_LEFT,
         Scan(0x4B) | extended},
        {"Delete", SDL_SCANCODE_DELETE, 0, true, false, WM_KEYDOWN, VK_DELETE,
         Scan(0x53) | extended},
        {"Page Down", SDL_SCANCODE_PAGEDOWN, 0, true, false, WM_KEYDOWN, VK_NEXT,
         Scan(0x51) | extended},
        {"semicolon", SDL_SCANCODE_SEMICOLON, 0, true, false, WM_KEYDOWN, 0xBA, Scan(0x27)},
        {"slash", SDL_SCANCODE_SLASH, 0, true, false, WM_KEYDOWN, 0xBF, Scan(0x35)},
        {"keypad 5", SDL_SCANCODE_KP_5, 0, true, false, WM_KEYDOWN, 0x65, Scan(0x4C)},
        {"left Shift", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, true, false, WM_KEYDOWN, VK_SHIFT,
         Scan(0x2A)},
        {"right Ctrl", SDL_SCANCODE_RCTRL, KMOD_RCTRL, true, false, WM_KEYDOWN, VK_CONTROL,
         Scan(0x1D) | extended},
        {"W released", SDL_SCANCODE_W, 0, false, false, WM_KEYUP, 'W',
         Scan(0x11) | previous | transition},
        {"W repeated", SDL_SCANCODE_W, 0, true, true, WM_KEYDOWN, 'W', Scan(0x11) | previous},
        {"Alt itself", SDL_SCANCODE_LALT, KMOD_LALT, true, false, WM_SYSKEYDOWN, VK_MENU,
         Scan(0x38) | context},
        {"Alt+W", SDL_SCANCODE_W, KMOD_LALT, true, false, WM_SYSKEYDOWN, 'W', Scan(0x11) | context},
        {"Alt+F4", SDL_SCANCODE_F4, KMOD_RALT, true, false, WM_SYSKEYDOWN, VK_F4,
         Scan(0x3E) | context},
        {"W released under Alt", SDL_SCANCODE_W, KMOD_LALT, false, false, WM_SYSKEYUP, 'W',
         Scan(0x11) | context | previous | transition},
        {"Alt released", SDL_SCANCODE_LALT, 0, false, false, WM_SYSKEYUP, VK_MENU,
         Scan(0x38) | context | previous | transition},
        {"F10", SDL_SCANCODE_F10, 0, true, false, WM_SYSKEYDOWN, VK_F10, Scan(0x44)},
        {"F10 released", SDL_SCANCODE_F10, 0, false, false, WM_SYSKEYUP, VK_F10,
         Scan(0x44) | previous | transition},
        {"Ctrl+Alt+W (AltGr) is no system key", SDL_SCANCODE_W, KMOD_LALT | KMOD_LCTRL, true, false,
         WM_KEYDOWN, 'W', Scan(0x11)},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        PushKey(c.scancode, c.modifiers, c.down, c.repeat);
        // Both the plain and the system kinds are collected, so a key reported as the wrong kind,
        // or as both, shows up here instead of being dropped by the filter.
        std::vector<MSG> keys = DrainOnly({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].hwnd, window);
        EXPECT_EQ(keys[0].message, c.message);
        EXPECT_EQ(keys[0].wParam, c.virtualKey);
        EXPECT_EQ(keys[0].lParam, c.lParam)
            << std::hex << "0x" << keys[0].lParam << " vs 0x" << c.lParam;
    }
    // SDL's auto-repeat: each repeat is one more WM_KEYDOWN.
    PushKey(SDL_SCANCODE_L, 0, true);
    PushKey(SDL_SCANCODE_L, 0, true, true);
    PushKey(SDL_SCANCODE_L, 0, true, true);
    PushKey(SDL_SCANCODE_L, 0, false);
    std::vector<MSG> keys = DrainOnly({WM_KEYDOWN, WM_KEYUP});
    // One press, two repeats and one release make four messages; merging the repeats into one
    // message with a higher count would give fewer.
    ASSERT_EQ(keys.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(keys[i].message, UINT(WM_KEYDOWN));
        EXPECT_EQ(keys[i].wParam, WPARAM('L'));
    }
    EXPECT_EQ(keys[3].message, UINT(WM_KEYUP));
    // A key the layer does not know gives nothing.
    PushKey(SDL_SCANCODE_AUDIOPLAY, 0, true);
    // An unknown key must be dropped altogether, not passed on as a message with virtual key 0.
    EXPECT_TRUE(DrainOnly({WM_KEYDOWN, WM_SYSKEYDOWN}).empty());
}

// A row for the bare mapping function, which needs no window or event. A virtualKey of 0 means
// that the key is ignored.
struct LayoutKeyCase {
    const char* what;
    SDL_Scancode scancode;  // the key's position
    SDL_Keycode symbol;     // what SDL says the active layout gives it
    UINT virtualKey;
};

// The symbols are those SDL 2.26 reports on X11 under `setxkbmap fr` and
// `setxkbmap us -variant dvorak`; the codes are Windows' for those layouts
// where Windows defines them by the symbol (letters, digits, , . - =).
TEST(KeyLayout, VirtualKeysFollowTheLayoutsSymbolAndThePositionWhereItHasNone) {
    // SDL's keycode for the unknown scancode is the scancode mask alone, so it is not zero
    // although it names no symbol. The mapping has to fall back to the position for this value as
    // well as for a plain 0.
    const SDL_Keycode none = SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_UNKNOWN);
    // The rows fix which of symbol and position wins. Letters and the listed punctuation go by
    // symbol. The digit row stays with its position whatever it types: the key at 6 typing a minus
    // is '6', not the minus key. Symbols outside ASCII, such as 0xE9 or 0x444, fall back to the
    // position, and so does the exclamation mark. Keys such as Caps Lock and the keypad ignore the
    // symbol, and a position the layer does not know gives 0 even when its symbol is a letter.
    const LayoutKeyCase cases[] = {
        {"US W", SDL_SCANCODE_W, SDLK_w, 'W'},
        {"US semicolon", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0xBA},
        {"US 7", SDL_SCANCODE_7, SDLK_7, '7'},
        {"AZERTY W, where US has Z", SDL_SCANCODE_Z, SDLK_w, 'W'},
        {"AZERTY Z, where US has W", SDL_SCANCODE_W, SDLK_z, 'Z'},
        {"AZERTY A, where US has Q", SDL_SCANCODE_Q, SDLK_a, 'A'},
        {"AZERTY M, where US has ;", SDL_SCANCODE_SEMICOLON, SDLK_m, 'M'},
        {"AZERTY comma, where US has M", SDL_SCANCODE_M, SDLK_COMMA, 0xBC},
        {"AZERTY 2 as SDL reports it", SDL_SCANCODE_2, SDLK_2, '2'},
        {"AZERTY 2 typing e-acute", SDL_SCANCODE_2, 0xE9, '2'},
        {"AZERTY 1 typing &", SDL_SCANCODE_1, SDLK_AMPERSAND, '1'},
        {"AZERTY 6 typing -", SDL_SCANCODE_6, SDLK_MINUS, '6'},
        {"AZERTY u-grave", SDL_SCANCODE_APOSTROPHE, 0xF9, 0xDE},
        {"AZERTY dead circumflex", SDL_SCANCODE_LEFTBRACKET, none, 0xDB},
        {"AZERTY ! by position", SDL_SCANCODE_SLASH, SDLK_EXCLAIM, 0xBF},
        {"Dvorak W, where US has comma", SDL_SCANCODE_COMMA, SDLK_w, 'W'},
        {"Dvorak L, where US has P", SDL_SCANCODE_P, SDLK_l, 'L'},
        {"Dvorak comma, where US has W", SDL_SCANCODE_W, SDLK_COMMA, 0xBC},
        {"Dvorak quote, where US has Q", SDL_SCANCODE_Q, SDLK_QUOTE, 0xDE},
        {"Dvorak [, where US has -", SDL_SCANCODE_MINUS, SDLK_LEFTBRACKET, 0xDB},
        {"Dvorak =, where US has ]", SDL_SCANCODE_RIGHTBRACKET, SDLK_EQUALS, 0xBB},
        {"Cyrillic ef, where US has A", SDL_SCANCODE_A, 0x444, 'A'},
        {"a letter with no symbol", SDL_SCANCODE_W, 0, 'W'},
        {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, VK_ESCAPE},
        {"Caps Lock typing Escape keeps its position", SDL_SCANCODE_CAPSLOCK, SDLK_ESCAPE,
         VK_CAPITAL},
        {"keypad 1 typing End", SDL_SCANCODE_KP_1, SDLK_END, 0x61},
        {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, VK_SPACE},
        {"a key the layer ignores", SDL_SCANCODE_AUDIOPLAY, SDLK_w, 0},
    };
    for (const LayoutKeyCase& c : cases) {
        // The last argument says that the layout has Latin letters, which lets the symbol decide.
        // EXPECT keeps the loop going, so one run reports all the wrong rows.
        EXPECT_EQ(layer::VirtualKeyOfKey(c.scancode, c.symbol, true), c.virtualKey)
            << c.what << std::hex << ": 0x" << layer::VirtualKeyOfKey(c.scancode, c.symbol, true)
            << " vs 0x" << c.virtualKey;
    }
}

// What the letter block (the keys at US A to Z, in that order) types under
// each layout, as SDL 2.26 reports it on X11 after `setxkbmap <layout>`.
struct LayoutLetters {
    // The index into `letters` is the scancode minus SDL_SCANCODE_A, which works because SDL
    // numbers A to Z without gaps. In the "fr" row, index 0 is 'q', the symbol typed at US A.
    const char* layout;
    SDL_Keycode letters[26];
    bool latin;  // some key of the block types a Latin letter
};
// The Hebrew and Greek rows contain a slash, an apostrophe or a semicolon on purpose: ASCII
// punctuation in the block must not make a layout count as Latin. The Dvorak row has punctuation
// too, but its letters decide.
static const LayoutLetters layoutLetters[] = {
    {"il",
     {0x5e9, 0x5e0, 0x5d1, 0x5d2, 0x5e7, 0x5db, 0x5e2, 0x5d9, 0x5df, 0x5d7, 0x5dc, 0x5da, 0x5e6,
      0x5de, 0x5dd, 0x5e4, '/', 0x5e8, 0x5d3, 0x5d0, 0x5d5, 0x5d4, '\'', 0x5e1, 0x5d8, 0x5d6},
     false},
    {"ru",
     {0x444, 0x438, 0x441, 0x432, 0x443, 0x430, 0x43f, 0x440, 0x448, 0x43e, 0x43b, 0x434, 0x44c,
      0x442, 0x449, 0x437, 0x439, 0x43a, 0x44b, 0x435, 0x433, 0x43c, 0x446, 0x447, 0x43d, 0x44f},
     false},
    {"gr",
     {0x3b1, 0x3b2, 0x3c8, 0x3b4, 0x3b5, 0x3c6, 0x3b3, 0x3b7, 0x3b9, 0x3be, 0x3ba, 0x3bb, 0x3bc,
      0x3bd, 0x3bf, 0x3c0, ';', 0x3c1, 0x3c3, 0x3c4, 0x3b8, 0x3c9, 0x3c2, 0x3c7, 0x3c5, 0x3b6},
     false},
    {"fr",
     {'q', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', ',',
      'n', 'o', 'p', 'a', 'r', 's', 't', 'u', 'v', 'z', 'x', 'y', 'w'},
     true},
    {"dvorak",
     {'a', 'x', 'j', 'e', '.', 'u', 'i', 'd', 'c', 'h', 't', 'n', 'm',
      'b', 'r', 'l', '\'', 'p', 'o', 'y', 'g', 'k', ',', 'q', 'f', ';'},
     true},
};

// A layout without Latin letters keeps the letter block at its US positions,
// as Windows does, whatever the keys type; the other keys still go by their
// symbol. Layouts with Latin letters go by the symbol, letters included.
TEST(KeyLayout, ALayoutWithoutLatinLettersKeepsTheLetterBlockWhereUsHasIt) {
    struct Case {
        const char* layout;
        SDL_Scancode scancode;  // the key's position
        SDL_Keycode symbol;     // what it types there, 0: as the layout's letter block says
        UINT virtualKey;
    };
    // The same symbol can need two answers. The key at US W types an apostrophe under "il" and
    // must stay 'W', while the key at US Q types one under "dvorak" and must become 0xDE. Keys off
    // the letter block are listed with their own symbol, since the layout rows do not hold one for
    // them.
    const Case cases[] = {
        {"il", SDL_SCANCODE_W, 0, 'W'},  // types an apostrophe
        {"il", SDL_SCANCODE_Q, 0, 'Q'},  // types a slash
        {"il", SDL_SCANCODE_L, 0, 'L'},
        {"il", SDL_SCANCODE_SLASH, SDLK_PERIOD, 0xBE},  // not a letter key: its symbol
        {"il", SDL_SCANCODE_COMMA, 0x5ea, 0xBC},        // a Hebrew letter off the block
        {"ru", SDL_SCANCODE_W, 0, 'W'},
        {"ru", SDL_SCANCODE_F, 0, 'F'},
        {"gr", SDL_SCANCODE_Q, 0, 'Q'},  // types a semicolon
        {"gr", SDL_SCANCODE_C, 0, 'C'},
        {"fr", SDL_SCANCODE_Z, 0, 'W'},
        {"fr", SDL_SCANCODE_W, 0, 'Z'},
        {"fr", SDL_SCANCODE_M, 0, 0xBC},  // AZERTY's comma
        {"dvorak", SDL_SCANCODE_W, 0, 0xBC},
        {"dvorak", SDL_SCANCODE_P, 0, 'L'},
        {"dvorak", SDL_SCANCODE_Q, 0, 0xDE},
    };
    for (const LayoutLetters& layout : layoutLetters) {
        // Detection is checked by itself here. The loop below takes the flag from the table
        // instead of calling the function again, so an error in detection does not also show up as
        // wrong virtual keys.
        EXPECT_EQ(layer::LayoutHasLatinLetters(layout.letters), layout.latin) << layout.layout;
    }
    for (const Case& c : cases) {
        const LayoutLetters* layout = nullptr;
        for (const LayoutLetters& candidate : layoutLetters) {
            if (std::string(candidate.layout) == c.layout) {
                layout = &candidate;
            }
        }
        // A layout name in a case that matches no row stops the test here, before the pointer is
        // used.
        ASSERT_NE(layout, nullptr) << c.layout;
        // The array is indexed only when the case gives no symbol, so such a case must name a key
        // from A to Z. W under "il" reads index 22, the apostrophe; Slash or Comma would index
        // past the 26 entries.
        const SDL_Keycode symbol =
            c.symbol != 0 ? c.symbol : layout->letters[c.scancode - SDL_SCANCODE_A];
        const UINT got = layer::VirtualKeyOfKey(c.scancode, symbol, layout->latin);
        EXPECT_EQ(got, c.virtualKey) << c.layout << " key " << SDL_GetScancodeName(c.scancode)
                                     << std::hex << ": 0x" << got << " vs 0x" << c.virtualKey;
    }
}

TEST_F(InputTest, KeyMessagesCarryTheLayoutsCodeAndThePositionsScanCode) {
    // The key labelled W on AZERTY sits where US has Z.
    PushKey(SDL_SCANCODE_Z, 0, true, false, SDLK_w);
    PushKey(SDL_SCANCODE_Z, KMOD_LSHIFT, true, false, SDLK_w);
    PushKey(SDL_SCANCODE_Z, 0, false, false, SDLK_w);
    std::vector<MSG> keys = DrainOnly({WM_KEYDOWN, WM_KEYUP});
    ASSERT_EQ(keys.size(), 3u);
    for (const MSG& key : keys) {
        EXPECT_EQ(key.wParam, WPARAM('W'));
        // The mask keeps bits 16 to 23, so the state bits of the release do not disturb the
        // comparison: 0xC02C0001 shifted right by 16 and masked is 0x2C.
        EXPECT_EQ((key.lParam >> 16) & 0xFF, 0x2C) << "the scan code names the position";
    }
    EXPECT_EQ(keys[2].message, UINT(WM_KEYUP));
    // What it types follows the label too, as the program's key state does.
    for (Uint16 modifiers : {Uint16(0), Uint16(KMOD_LSHIFT)}) {
        PushKey(SDL_SCANCODE_Z, modifiers, true, false, SDLK_w);
        std::vector<MSG> taken = DrainOnly({WM_KEYDOWN});
        ASSERT_EQ(taken.size(), 1u);
        // The character is posted to the queue, not returned, which is why a second drain follows
        // to collect it.
        EXPECT_TRUE(TranslateMessage(&taken[0]));
        std::vector<MSG> characters = DrainOnly({WM_CHAR});
        ASSERT_EQ(characters.size(), 1u);
        EXPECT_EQ(characters[0].wParam, WPARAM(modifiers == 0 ? 'w' : 'W'));
    }
}

// A key press with its modifiers and the character message that translating it must post.
struct CharacterCase {
    const char* what;
    SDL_Scancode scancode;
    Uint16 modifiers;
    UINT charMessage;  // 0: no character
    WPARAM character;
};

TEST_F(InputTest, TranslateMessageTypesTheCharacterOfAKeyDown) {
    // Shift and Caps Lock cancel each other for letters. Ctrl with a letter gives the control
    // code, the low five bits of the letter: 'c' is 0x63, which leaves 3. Alt changes the message
    // to WM_SYSCHAR but not the character.
    const CharacterCase cases[] = {
        {"a", SDL_SCANCODE_A, 0, WM_CHAR, 'a'},
        {"Shift+a", SDL_SCANCODE_A, KMOD_LSHIFT, WM_CHAR, 'A'},
        {"Caps Lock a", SDL_SCANCODE_A, KMOD_CAPS, WM_CHAR, 'A'},
        {"Caps Lock Shift+a", SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, WM_CHAR, 'a'},
        {"Ctrl+c", SDL_SCANCODE_C, KMOD_LCTRL, WM_CHAR, 3},
        {"1", SDL_SCANCODE_1, 0, WM_CHAR, '1'},
        {"Shift+1", SDL_SCANCODE_1, KMOD_LSHIFT, WM_CHAR, '!'},
        {"Space", SDL_SCANCODE_SPACE, 0, WM_CHAR, ' '},
        {"Return", SDL_SCANCODE_RETURN, 0, WM_CHAR, 13},
        {"Escape", SDL_SCANCODE_ESCAPE, 0, WM_CHAR, 27},
        {"Backspace", SDL_SCANCODE_BACKSPACE, 0, WM_CHAR, 8},
        {"Tab", SDL_SCANCODE_TAB, 0, WM_CHAR, 9},
        {"Alt+w", SDL_SCANCODE_W, KMOD_LALT, WM_SYSCHAR, 'w'},
        {"F1", SDL_SCANCODE_F1, 0, 0, 0},
        {"Shift", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 0, 0},
    };
    for (const CharacterCase& c : cases) {
        SCOPED_TRACE(c.what);
        PushKey(c.scancode, c.modifiers, true);
        // `key` will point into this vector, so the vector is kept for the whole pass and must not
        // be changed while the pointer is in use.
        std::vector<MSG> taken = Drain();
        const MSG* key = nullptr;
        for (const MSG& msg : taken) {
            if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
                key = &msg;
            }
        }
        ASSERT_NE(key, nullptr);
        // The result says that the message was a key message, not that a character came of it, so
        // TRUE is expected for F1 and Shift too.
        EXPECT_TRUE(TranslateMessage(key));
        std::vector<MSG> characters = DrainOnly({WM_CHAR, WM_SYSCHAR});
        if (c.charMessage == 0) {
            EXPECT_TRUE(characters.empty());
            continue;
        }
        ASSERT_EQ(characters.size(), 1u);
        EXPECT_EQ(characters[0].message, c.charMessage);
        EXPECT_EQ(characters[0].wParam, c.character);
        // The character message takes over the key message's lParam, scan code and flags included.
        EXPECT_EQ(characters[0].lParam, key->lParam);
        EXPECT_EQ(characters[0].hwnd, window);
    }
    // This message is built by hand and never was in the queue; TranslateMessage works from what
    // it is handed.
    MSG up = {window, WM_KEYUP, 'A', 0, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&up));
    EXPECT_TRUE(DrainOnly({WM_CHAR}).empty()) << "a key-up types nothing";
    MSG move = {window, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateMessage(&move));
}

TEST_F(InputTest, MouseMessagesCarrySigned16BitPositionsAndButtonFlags) {
    // The capture comes first because the window is only 160 by 120: the positions (-5, -7) and
    // (400, 300) lie outside it and should still be reported to it.
    ASSERT_EQ(SetCapture(window), nullptr);
    PushButton(SDL_BUTTON_LEFT, true, 30, 40);
    PushMotion(native, -5, -7);  // beyond the left and top edges while captured
    PushMotion(native, 400, 300);
    PushButton(SDL_BUTTON_RIGHT, true, 1, 2);
    PushButton(SDL_BUTTON_LEFT, false, -3, 9);
    PushButton(SDL_BUTTON_MIDDLE, true, 5, 6);
    PushButton(SDL_BUTTON_MIDDLE, false, 5, 6);
    PushButton(SDL_BUTTON_RIGHT, false, 5, 6);
    std::vector<MSG> mouse = DrainOnly({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                                        WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP});
    struct Expected {
        UINT message;
        WPARAM flags;
        int x, y;
    };
    // The flags describe the buttons after the event. A press includes its own button and a
    // release leaves it out: letting go of the left button while the right is held gives
    // MK_RBUTTON alone, and the last release gives 0.
    const Expected expected[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, 30, 40}, {WM_MOUSEMOVE, MK_LBUTTON, -5, -7},
        {WM_MOUSEMOVE, MK_LBUTTON, 400, 300}, {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 1, 2},
        {WM_LBUTTONUP, MK_RBUTTON, -3, 9},    {WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON, 5, 6},
        {WM_MBUTTONUP, MK_RBUTTON, 5, 6},     {WM_RBUTTONUP, 0, 5, 6},
    };
    // The real pointer may add moves of its own after the pushed events.
    const size_t count = sizeof(expected) / sizeof(expected[0]);
    ASSERT_GE(mouse.size(), count);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mouse[i].hwnd, window);
        EXPECT_EQ(mouse[i].message, expected[i].message);
        EXPECT_EQ(mouse[i].wParam, expected[i].flags);
        // The program reads the words back as signed 16-bit values.
        EXPECT_EQ(static_cast<int16_t>(LOWORD(mouse[i].lParam)), expected[i].x);
        EXPECT_EQ(static_cast<int16_t>(HIWORD(mouse[i].lParam)), expected[i].y);
    }
    // As 16-bit words, -5 is 0xFFFB and -7 is 0xFFF9, with y in the high half. Each value has to
    // be cut to 16 bits before packing, or the sign bits of x would overwrite y.
    EXPECT_EQ(mouse[1].lParam, LPARAM(0xFFF9FFFB)) << "-5, -7 packed as two 16-bit words";

    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = SDL_GetWindowID(native);
    wheel.wheel.y = -2;
    SDL_PushEvent(&wheel);
    std::vector<MSG> wheels = DrainOnly({WM_MOUSEWHEEL});
    ASSERT_EQ(wheels.size(), 1u);
    // One wheel step is 120 in Windows' units, so SDL's -2 becomes -240. It sits in the high word
    // of wParam and is signed, so it is read back through int16_t.
    EXPECT_EQ(static_cast<int16_t>(HIWORD(wheels[0].wParam)), -240);
    EXPECT_TRUE(DrainOnly({WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK}).empty());
}

TEST_F(InputTest, CaptureMovesBetweenWindowsAndTellsTheLoser) {
    SDL_Window* otherNative = nullptr;
    HWND other = NewWindow(400, 100, &otherNative);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    // `seen` records what the window procedure was given, and it is emptied before a step so that
    // the counts below cover that step alone.
    seen.clear();
    EXPECT_EQ(SetCapture(window), nullptr);
    EXPECT_EQ(GetCapture(), window);
    EXPECT_TRUE(seen.empty());
    // SetCapture returns the previous owner, and the old owner hears WM_CAPTURECHANGED with the
    // new one in lParam. The first call above had no old owner, so nobody was told.
    EXPECT_EQ(SetCapture(other), window);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].window, window);
    EXPECT_EQ(seen[0].message, UINT(WM_CAPTURECHANGED));
    EXPECT_EQ(seen[0].lParam, reinterpret_cast<LPARAM>(other));

    // While captured, a move over the first window reaches the capture
    // window, in its own client coordinates (300 px further right).
    PushMotion(native, 10, 20);
    std::vector<MSG> moves = DrainOnly({WM_MOUSEMOVE});  // the first is the pushed one
    ASSERT_GE(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, other);
    // The windows stand at x 100 and x 400. A move to 10 in the first is at 110 on the screen,
    // which is -290 in the second; both have the same top, so y stays 20.
    EXPECT_EQ(static_cast<int16_t>(LOWORD(moves[0].lParam)), 10 - 300);
    EXPECT_EQ(static_cast<int16_t>(HIWORD(moves[0].lParam)), 20);

    seen.clear();
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    // Giving the capture up notifies the owner just as losing it to another window does.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].window, other);
    EXPECT_EQ(seen[0].message, UINT(WM_CAPTURECHANGED));
    seen.clear();
    EXPECT_TRUE(ReleaseCapture()) << "releasing nothing still succeeds";
    EXPECT_TRUE(seen.empty());
    PushMotion(native, 10, 20);
    moves = DrainOnly({WM_MOUSEMOVE});
    ASSERT_GE(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, window) << "without capture a move goes to the window under it";
    EXPECT_EQ(SetCapture(nullptr), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

// The real pointer, moved by the X server: with the capture the window hears
// about it beyond its top-left corner, with negative coordinates. Moving the
// pointer and holding the keyboard focus (which SDL needs for a capture)
// would race with the other tests' windows on the shared display, so the
// test runs again in a child of its own on a server of its own.
TEST_F(InputTest, CapturedRealPointerReportsNegativePositions) {
    const char* const ownDisplay = "INPUT_TEST_ON_ITS_OWN_DISPLAY";
    // The environment variable tells the two runs apart. Without it the test only starts the child
    // and reports its result; with it the body below runs. If the child were not given the
    // variable, it would start a child of its own in turn.
    if (getenv(ownDisplay) == nullptr) {
        // The server object must outlive the child, and it does: it is destroyed at the return,
        // after WaitChild has come back.
        PrivateServer server({});
        ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
        const pid_t child =
            StartSelf(server.Display(),
                      {"--gtest_filter=InputTest.CapturedRealPointerReportsNegativePositions"},
                      {std::string(ownDisplay) + "=1"}, "");
        EXPECT_EQ(WaitChild(child, 60), 0) << "see the child's run above";
        return;
    }
    // The position is in screen coordinates. The xdotool program has to be installed, since any
    // exit status but 0 fails the assertion.
    auto moveTo = [](int x, int y) {
        std::string command = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y);
        ASSERT_EQ(system(command.c_str()), 0) << command;
    };
    SDL_Window* cornerNative = nullptr;
    HWND corner = NewWindow(300, 200, &cornerNative);
    ASSERT_NE(corner, nullptr);
    SDL_RaiseWindow(cornerNative);
    SetFocus(corner);
    // The X server grants the focus some time after the request, and SDL learns of it only when
    // events are read, hence the drain in each turn. The wait ends after 100 turns of 20 ms, about
    // two seconds.
    for (int tries = 0; tries < 100 && SDL_GetKeyboardFocus() != cornerNative; ++tries) {
        usleep(20000);
        Drain();
    }
    ASSERT_EQ(SDL_GetKeyboardFocus(), cornerNative) << "the window never had the focus";
    // The last move the corner window heard of, once it heard one.
    auto waitForMove = [this, corner](int* x, int* y) {
        // Draining uses up the moves already reported, so a later call waits for new ones. When
        // several arrive together the last one counts, and moves for the fixture's first window
        // are skipped. If none comes within about two seconds the result is false and *x and *y
        // keep their values.
        bool heard = false;
        for (int tries = 0; tries < 100 && !heard; ++tries) {
            usleep(20000);
            for (const MSG& move : DrainOnly({WM_MOUSEMOVE})) {
                if (move.hwnd == corner) {
                    *x = static_cast<int16_t>(LOWORD(move.lParam));
                    *y = static_cast<int16_t>(HIWORD(move.lParam));
                    heard = true;
                }
            }
        }
        return heard;
    };
    moveTo(600, 450);  // off the window first, so that the next move is a move
    // Whatever the first move caused is thrown away, so that the wait below cannot take it for the
    // move into the window.
    Drain();
    moveTo(350, 250);  // into the window: it gets the mouse focus
    int inX = 0, inY = 0, outX = 0, outY = 0;
    ASSERT_TRUE(waitForMove(&inX, &inY)) << "no WM_MOUSEMOVE inside the window";
    // The window's corner is at (300, 200), so the pointer at (350, 250) is at (50, 50) inside it.
    // The later move to (290, 180) gives (-10, -20) in the same way.
    EXPECT_EQ(inX, 50);
    EXPECT_EQ(inY, 50);
    SetCapture(corner);
    moveTo(290, 180);
    ASSERT_TRUE(waitForMove(&outX, &outY)) << "no WM_MOUSEMOVE outside while captured";
    EXPECT_EQ(outX, -10);
    EXPECT_EQ(outY, -20);
    ReleaseCapture();
}

TEST(CursorTest, ShowCursorKeepsWindowsCounter) {
    // The counter starts at 0, FALSE takes one off, TRUE adds one, and the call returns the new
    // value. The six calls add up to 0, which matters because the counter outlives this test and
    // the next one expects a visible cursor.
    const int expected[] = {-1, -2, -1, 0, 1, 0};
    const BOOL calls[] = {FALSE, FALSE, TRUE, TRUE, TRUE, FALSE};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ShowCursor(calls[i]), expected[i]) << "call " << i;
    }
    // A predefined cursor is asked for without a module handle; a name that is not known gives
    // NULL.
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, "NoSuchCursor"), nullptr);
}

TEST_F(InputTest, HiddenCursorCountHidesTheSdlCursor) {
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    int count = ShowCursor(FALSE);
    // The cursor is visible while the count is 0 or more. The expectation is worked out from the
    // returned count, so from a start of 0 the count is -1 and SDL's cursor must be off.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    // This undoes the hiding call, so the shared counter is left as it was found.
    ShowCursor(TRUE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}
