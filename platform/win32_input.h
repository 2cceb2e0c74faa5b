// Input of the Win32 layer: SDL's keyboard, mouse and window events turned
// into the messages a Windows program gets, mouse capture and the cursor.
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
// Takes the mouse capture from a window being destroyed.
void ForgetWindowCapture(HWND window);
// Applies the ShowCursor counter to SDL (once video runs).
void ApplyCursorVisibility(void);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_INPUT_H
