// What the tests of the Win32 layer share: LayerTest, a fixture whose window
// class records every message its procedure is sent and whose windows, GL
// contexts and class are gone after each test; PrivateServer, an X server of
// a test's own; and StartSelf, which runs the test program again on another
// display.
#ifndef WATCH_TESTS_LAYER_FIXTURE_H
#define WATCH_TESTS_LAYER_FIXTURE_H

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/win32.h"

// A message as the window procedure was sent it.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class LayerTest : public testing::Test {
protected:
    // Empties the queue and the faults, registers the class.
    void SetUp() override;
    // Makes no context current and deletes the contexts, destroys the
    // windows still listed and unregisters the class (which fails, and fails
    // the test, while a window of it is left).
    void TearDown() override;

    // A hidden window of the class with a title of its own (kept in
    // `title`); fails the test, and returns NULL, without a display.
    HWND NewWindow(DWORD style, int x, int y, int width, int height);
    // The device context of `window` with the program's pixel format set,
    // or NULL (the test failed).
    HDC NewGlDc(HWND window);
    // A new context on `dc`, deleted after the test; NULL (test failed) when
    // none can be made.
    HGLRC NewContext(HDC dc);
    // Takes `window` off the list of windows to destroy (it went already).
    void Forget(HWND window);
    // The SDL window behind the newest window, by its title; NULL while it
    // has none.
    SDL_Window* Native() const;

    // Every waiting message, taken in order (not dispatched).
    std::vector<MSG> Drain();
    // The messages of the given kinds among those waiting.
    std::vector<MSG> DrainOnly(std::initializer_list<UINT> kinds);
    // Takes messages until one with `message` arrives (dispatching the
    // others) or two seconds pass; false on time-out.
    bool WaitFor(UINT message, MSG* found);

    // Records the message in `seen`, then answers it with `answer`.
    static LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    static const char* const className;
    // Every message the class's procedure was sent, in order.
    static std::vector<Seen> seen;
    // What the procedure answers once it has recorded a message;
    // DefWindowProcA unless a test sets its own.
    static WNDPROC answer;

    std::vector<HWND> windows;    // made by NewWindow and not gone yet
    std::vector<HGLRC> contexts;  // made by NewContext
    std::string title;            // of the newest window

private:
    int titleCount = 0;
};

// An Xvfb of the test's own, started by scripts/start_xvfb.sh, which lets the
// server pick a display number no other server holds, so that tests running
// side by side never meet; stopped when the object goes.
class PrivateServer {
public:
    explicit PrivateServer(const std::vector<std::string>& options);
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;
    // The display name, or "" when the server did not start.
    const std::string& Display() const {
        return display_;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Starts this test program again on `display` with the given arguments and
// the extra environment (NAME=value entries); its standard error goes to
// the file at `errorPath`, or stays the caller's when that is "".
pid_t StartSelf(const std::string& display, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, const std::string& errorPath);

// Waits for a child for up to `seconds` and returns its exit code; kills it
// after that and returns -1 (also when it did not exit by itself).
int WaitChild(pid_t child, int seconds);

// Minutes east of UTC that GetLocalTime shows now (taken again when a
// minute boundary falls between the two readings).
int LocalMinutesEastOfUtc();

#endif
