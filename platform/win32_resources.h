// What the Win32 layer's own files ask of the executable's resources.
#ifndef WATCH_PLATFORM_WIN32_RESOURCES_H
#define WATCH_PLATFORM_WIN32_RESOURCES_H

#include "platform/win32.h"

namespace layer {

// The bytes and size of the numbered resource of a numbered type in the
// table served, or NULL; counts no call of the public functions (faults
// asked for by count find the program's own lookups).
const unsigned char* ResourceBytes(WORD name, WORD type, unsigned long* size);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_RESOURCES_H
