// The message queue of the Win32 layer: posted messages, WM_QUIT and input,
// in the order PeekMessageA hands them out.
#ifndef WATCH_PLATFORM_WIN32_QUEUE_H
#define WATCH_PLATFORM_WIN32_QUEUE_H

#include "platform/win32.h"

namespace layer {

// Forgets every message waiting for a window being destroyed.
void ForgetWindowMessages(HWND window);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_QUEUE_H
