// The icon the Win32 layer gives its windows: the executable's own.
#ifndef WATCH_PLATFORM_WIN32_ICON_H
#define WATCH_PLATFORM_WIN32_ICON_H

#include <vector>

namespace layer {

// The images of the executable's icon (RT_GROUP_ICON 1: every size it has),
// each as its width, its height and its pixels as 0xAARRGGBB, row by row
// from the top; empty when the executable has no icon. Decoded once for the
// resource table served.
const std::vector<unsigned long>& ExecutableIcon(void);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_ICON_H
