// The start of SDL's X11 video, in the order that brings the first frame
// soonest: one function, whose steps say what each buys.
#ifndef WATCH_PLATFORM_X11_START_H
#define WATCH_PLATFORM_X11_START_H

namespace layer {
namespace x11 {

// Starts SDL's video with its X11 driver on the display DISPLAY names, with
// the GL driver loaded for SDL's connection meanwhile. setHints(driver) sets
// SDL's hints (it is the first call into SDL, which loads it; `driver` is
// the video driver to name in them, NULL for the one SDL_VIDEODRIVER
// names); whileDriverLoads runs once SDL's video runs, while the GL driver
// may still be loading. A server that dies meanwhile makes the start fail
// and leaves the display lost. False when SDL's video did not start.
bool StartVideo(const char* driver, void (*setHints)(const char* driver),
                void (*whileDriverLoads)(void));

}  // namespace x11
}  // namespace layer

#endif  // WATCH_PLATFORM_X11_START_H
