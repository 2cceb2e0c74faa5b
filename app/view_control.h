// Mouse steering of the view and the four toggle keys.
#ifndef WATCH_APP_VIEW_CONTROL_H
#define WATCH_APP_VIEW_CONTROL_H

#include "platform/win32.h"

extern int lastMouseX;  // pointer at the previous step of a rotate or pan drag
extern int lastMouseY;
extern int lastZoomY;  // pointer y at the previous step of a zoom drag

// The mouse branch of MainWindowProc: button presses and releases and pointer
// moves. Returns 0.
LRESULT HandleMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);

// Turns the key-down entries of W, L, F and C into flips of the display flags,
// consuming each entry, then tells the key table that a frame has seen it.
// Called after every frame that does not end the loop.
void ProcessToggleKeys();

#endif
