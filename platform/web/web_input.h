// The web backend's input: DOM keyboard, mouse and wheel events become the
// program's input messages; the mouse capture.
#ifndef WATCH_PLATFORM_WEB_WEB_INPUT_H
#define WATCH_PLATFORM_WEB_WEB_INPUT_H

#include "platform/win32.h"

namespace layer {
namespace web {

// Starts listening to the page's keyboard, mouse and wheel events (once).
void ListenToInput(void);
// A window is going: it loses the capture, and its keys are let go.
void ForgetInputOf(HWND window);
// The virtual-key code of a key by its KeyboardEvent code (the US key at
// that place) and key (its label on the layout in use): a Latin letter's
// label gives its letter, digits and every other key their US place; 0 for
// keys the program has no code for.
int VirtualKeyOf(const char* code, const char* key);

}  // namespace web
}  // namespace layer

#endif  // WATCH_PLATFORM_WEB_WEB_INPUT_H
