// The web backend's message queue, as the window and input files feed it.
#ifndef WATCH_PLATFORM_WEB_WEB_QUEUE_H
#define WATCH_PLATFORM_WEB_WEB_QUEUE_H

#include "platform/win32.h"

namespace layer {
namespace web {

// Appends a message to the queue (its time is the tick count now).
void PostToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Drops every queued message for a window that is going.
void ForgetWindowMessages(HWND window);

}  // namespace web
}  // namespace layer

#endif  // WATCH_PLATFORM_WEB_WEB_QUEUE_H
