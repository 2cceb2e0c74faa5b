// Message boxes of the Win32 layer: what the boxes' text becomes before it
// is shown.
#ifndef WATCH_PLATFORM_WIN32_MESSAGE_BOX_H
#define WATCH_PLATFORM_WIN32_MESSAGE_BOX_H

#include <stddef.h>

#include <string>

namespace layer {

// `text` with each line longer than `columns` characters broken at its last
// blank within them (the blank dropped); a word longer than a line is left
// whole. The boxes that do not wrap their text themselves are given it so,
// to fit the screen they open on.
std::string WrapBoxText(const std::string& text, size_t columns);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_MESSAGE_BOX_H
