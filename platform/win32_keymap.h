// The Win32 layer's key map: SDL's keys to Windows' virtual-key codes and
// scan codes, by the active layout's symbols, and the characters keys type.
#ifndef WATCH_PLATFORM_WIN32_KEYMAP_H
#define WATCH_PLATFORM_WIN32_KEYMAP_H

#include <SDL.h>

#include "platform/win32.h"

namespace layer {

// One physical key: its SDL scancode, Windows virtual-key code, and the PC
// scan code Windows puts in bits 16-23 of lParam (bit 24 when extended).
struct KeyMapping {
    SDL_Scancode scancode;
    UINT virtualKey;
    BYTE scanCode;
    bool extended;
};

// The mapping of an SDL scancode, or NULL for keys the layer ignores.
const KeyMapping* FindKeyMapping(SDL_Scancode scancode);
// Whether a layout whose letter block (the keys at US A to Z) types these
// symbols (SDL's keycodes) has a Latin letter on any of them.
bool LayoutHasLatinLetters(const SDL_Keycode letterSymbols[26]);
// Whether the active layout (as SDL's keymap has it now) puts a Latin
// letter on the letter block.
bool ActiveLayoutHasLatinLetters(void);
// The virtual-key code of the key at `scancode` whose symbol on the active
// layout is `symbol` (SDL's keycode; 0 or an unknown code for none): letters,
// digits and punctuation by symbol, the digit row by a letter or digit
// symbol only, everything else by position; on a layout without Latin
// letters (latinLayout false) the letter block by position too. 0 for keys
// the layer ignores.
UINT VirtualKeyOfKey(SDL_Scancode scancode, SDL_Keycode symbol, bool latinLayout);
// The character a key-down of `virtualKey` types under the SDL KMOD_*
// state `modifiers`, or 0.
UINT CharacterOfKey(UINT virtualKey, Uint16 modifiers);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_KEYMAP_H
