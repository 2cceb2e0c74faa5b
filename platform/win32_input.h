// Input of the Win32 layer: SDL's keyboard, mouse and window events turned
// into the messages a Windows program gets, the characters keys type, mouse
// capture and the cursor.
#ifndef WATCH_PLATFORM_WIN32_INPUT_H
#define WATCH_PLATFORM_WIN32_INPUT_H

#include <SDL.h>

#include <deque>

#include "platform/win32.h"

namespace layer {

// Input message with the modifier state it was made under.
struct InputMessage {
    MSG msg;           // the message as PeekMessageA returns it
    Uint16 modifiers;  // SDL KMOD_* state when the event happened
};

// Turns one SDL event into input messages, added to `translated` (oldest
// first), or into direct sends for size and focus changes. False for an
// event that is not input (the message queue handles those).
bool TranslateEvent(const SDL_Event& event, std::deque<InputMessage>* translated);
// The character a key-down of `virtualKey` types under the SDL KMOD_*
// state `modifiers`, or 0.
UINT CharacterOfKey(UINT virtualKey, Uint16 modifiers);
// Takes the mouse capture from a window being destroyed.
void ForgetWindowCapture(HWND window);
// Applies the ShowCursor counter to SDL (once video runs).
void ApplyCursorVisibility(void);
// Whether a layout whose letter block (the keys at US A to Z) types these
// symbols (SDL's keycodes) has a Latin letter on any of them.
bool LayoutHasLatinLetters(const SDL_Keycode letterSymbols[26]);
// The virtual-key code of the key at `scancode` whose symbol on the active
// layout is `symbol` (SDL's keycode; 0 or an unknown code for none): letters,
// digits and punctuation by symbol, the digit row by a letter or digit
// symbol only, everything else by position; on a layout without Latin
// letters (latinLayout false) the letter block by position too. 0 for keys
// the layer ignores.
UINT VirtualKeyOfKey(SDL_Scancode scancode, SDL_Keycode symbol, bool latinLayout);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_INPUT_H
