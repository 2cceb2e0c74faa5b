// The watch as a screen saver: what the command line asks for, and the three
// ways a screen saver runs (over the whole screen, as the preview inside
// another program's window, and its settings box).
#ifndef WATCH_APP_SCREEN_SAVER_H
#define WATCH_APP_SCREEN_SAVER_H

#include "platform/win32.h"

enum class SaverMode {
    window,    // no screen-saver argument: the program's own window, as always
    screen,    // /s: the saver over every monitor until the user comes back
    preview,   // /p HWND: the saver drawn inside another program's window
    settings,  // /c or /c:HWND: a box saying that there is nothing to set
};

struct SaverRequest {
    SaverMode mode;
    HWND window;  // preview: the window to draw in; settings: the box's owner
                  // (nullptr: none); otherwise nullptr
    DWORD frameDelayUs = 0;      // µs to rest after each frame before the next
    bool showFrameRate = false;  // the frames a second drawn in a corner
};

// The rest after each frame of the preview (and so of an XScreenSaver hack)
// unless --delay says otherwise, µs: XScreenSaver's GL hacks' own default.
extern const DWORD defaultPreviewDelayUs;

// What a command line asks for, read as Windows passes a screen saver its
// arguments: the first one is /s, /p or /c (or with '-'; any case), a window
// handle follows /p or /c after a space or a colon, as an unsigned decimal
// number. /p without a valid handle asks for the preview in window nullptr,
// which then ends at once. After the mode, "--delay MICROSECONDS" (or
// "-delay") sets the rest after each frame, up to 10 s (the preview's
// default is defaultPreviewDelayUs, the saver over the screen's none), and
// "--fps" (or "-fps") shows the frame rate; a delay that is no unsigned
// decimal number is ignored. Anything else is ignored: the program's window,
// or, for an executable whose name ends in ".scr" (how Windows starts a
// screen saver's settings), the settings box. commandLine: WinMain's, without
// the program's name (nullptr counts as empty); executablePath: the file the
// process runs.
SaverRequest ParseSaverCommandLine(const char* commandLine, const char* executablePath);

// ParseSaverCommandLine of WinMain's command line and this executable's path.
SaverRequest ReadSaverRequest(const char* commandLine);

// Whether the pointer, at `now`, has moved more than a few pixels in either
// direction from `start` (screen px): how far a resting hand's tremor or a
// desk's shake may take it without ending the saver.
bool PointerMovedAway(POINT start, POINT now);

// Runs a request other than SaverMode::window and returns 0 when it ends:
// the saver over the virtual screen, one at a time (a second one ends at
// once), until a key, a mouse button or a move of the pointer; the preview,
// a child window covering the given window's client area and following its
// size, until that window goes (a handle that is no window ends it at once);
// or the settings box. The window is the program's own (CreateSaverWindow),
// with the frame loop and teardown the program uses.
int RunScreenSaver(const SaverRequest& request);

// The saver's window procedure: in the saver over the screen, any key, any
// button press or a move away (PointerMovedAway) ends it; the preview takes
// no input. Size, close and creation go to MainWindowProc; the window's
// WM_DESTROY (the preview's parent takes it along when it goes) ends the
// loop.
LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
