// The clocks of the Win32 layer, as the layer itself reads them.
#ifndef WATCH_PLATFORM_WIN32_TIME_H
#define WATCH_PLATFORM_WIN32_TIME_H

#include "platform/win32.h"

namespace layer {

// What GetTickCount returns, without counting a call: milliseconds of the
// monotonic clock plus the test offset, wrapping at 2^32.
DWORD TickCount(void);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_TIME_H
