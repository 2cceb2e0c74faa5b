// The start of SDL's video in the Win32 layer, on the display the
// environment names, and what is known of that display afterwards.
#ifndef WATCH_PLATFORM_WIN32_VIDEO_H
#define WATCH_PLATFORM_WIN32_VIDEO_H

namespace layer {

// Whether the environment names an X11 or Wayland display to talk to.
bool DisplayNamed(void);
// Starts SDL's video subsystem once; false when there is no display.
bool EnsureVideo(void);
// Whether SDL's video runs.
bool VideoStarted(void);
// The desktop's scale for message boxes: WindowScale once video has
// started, before that the X11 desktop's (1 without an X display).
double BoxScale(void);
// Whether the connection to the display broke (X11's or Wayland's): nothing
// is asked of it any more.
bool DisplayLost(void);
// Whether the display still answers: not lost, and a round trip to an X
// server finds its connection whole.
bool DisplayAnswers(void);
// Runs call(data), which enters SDL's video or GL driver: a driver that
// faults on an X connection broken under it (Mesa follows replies that
// never came while it starts on a server that has just died) fails the call
// instead, and the display counts as lost. False then.
bool CallDriver(void (*call)(void*), void* data);
// The same for any callable without arguments.
template <typename Call>
bool CallDriver(Call& call) {
    return CallDriver([](void* data) { (*static_cast<Call*>(data))(); }, &call);
}
// SDL's quit event, which it sends only when its Wayland connection breaks
// (its signal handlers are off and it does not quit on the last window's close).
void NoteQuitEvent(void);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_VIDEO_H
