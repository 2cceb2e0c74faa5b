// The screen saver's command line, read as Windows passes it, and how far the
// pointer may wander before the saver ends.
#include <gtest/gtest.h>

#include <stdint.h>

#include "app/screen_saver.h"

// Two table-driven tests fix how the saver is started and when it ends. The first hands each row's
// argument text and program path to ParseSaverCommandLine and compares the returned mode and
// window handle; the second hands pairs of pointer positions to PointerMovedAway. Both work from
// literal values, with no window created. The two small helpers serve the handle comparison and
// the failure messages.
static HWND Handle(uintptr_t value) {
    return reinterpret_cast<HWND>(value);
}

// There is no default label, so a compiler that warns about unhandled enumerators points here when
// SaverMode grows. The final return covers values that match no label.
static const char* ModeName(SaverMode mode) {
    switch (mode) {
        case SaverMode::window:
            return "window";
        case SaverMode::screen:
            return "screen";
        case SaverMode::preview:
            return "preview";
        case SaverMode::settings:
            return "settings";
    }
    return "?";
}

struct CommandLineCase {
    const char* commandLine;
    const char* executable;
    SaverMode mode;
    // Kept as an integer so that a row can spell the handle as the number in its text; 0 stands
    // for a null handle.
    uintptr_t window;
};

TEST(ParseSaverCommandLineTest, CommandLinesGiveTheirModes) {
    const char* const exe = "C:\\Games\\velquist.exe";
    const char* const scr = "C:\\Windows\\System32\\Velquist.SCR";
    const CommandLineCase cases[] = {
        {"/s", exe, SaverMode::screen, 0},
        {"-S", exe, SaverMode::screen, 0},
        {"  /s  ", scr, SaverMode::screen, 0},
        {"/p 123", scr, SaverMode::preview, 123},
        {"/p:123", scr, SaverMode::preview, 123},
        {"-P   4294967295", scr, SaverMode::preview, 4294967295u},
        {"/p", scr, SaverMode::preview, 0},       // no handle: nothing to draw in
        {"/p 12ab", scr, SaverMode::preview, 0},  // not a number
        {"/p -5", scr, SaverMode::preview, 0},    // not unsigned
        {"/p 99999999999999999999999", scr, SaverMode::preview, 0},  // does not fit
        {"/c:77", scr, SaverMode::settings, 77},
        {"/C 77", exe, SaverMode::settings, 77},
        {"/c", scr, SaverMode::settings, 0},
        {"", exe, SaverMode::window, 0},
        {nullptr, exe, SaverMode::window, 0},
        {"", scr, SaverMode::settings, 0},  // Windows' "Settings" starts a .scr bare
        {"", nullptr, SaverMode::window, 0},
        {"", "scr", SaverMode::window, 0},
        {"/a 1234", exe, SaverMode::window, 0},  // anything else is ignored
        {"/save", exe, SaverMode::window, 0},
        {"garbage /s", exe, SaverMode::window, 0},
        {"/", exe, SaverMode::window, 0},
        {"/a", scr, SaverMode::settings, 0},
    };
    for (const CommandLineCase& c : cases) {
        const SaverRequest request = ParseSaverCommandLine(c.commandLine, c.executable);
        EXPECT_EQ(request.mode, c.mode)
            << "\"" << (c.commandLine ? c.commandLine : "(null)") << "\" as "
            << (c.executable ? c.executable : "(null)") << ": " << ModeName(request.mode)
            << ", expected " << ModeName(c.mode);
        EXPECT_EQ(request.window, Handle(c.window))
            << "\"" << (c.commandLine ? c.commandLine : "(null)") << "\"";
    }
}

struct FrameOptionsCase {
    const char* commandLine;
    uintptr_t window;
    DWORD frameDelayUs;
    bool showFrameRate;
};

// The frame options after the mode: a rest after each frame (the preview's,
// and so a hack's, by default as XScreenSaver's GL hacks rest) and the
// frame-rate counter.
TEST(ParseSaverCommandLineTest, FrameOptionsFollowTheMode) {
    const FrameOptionsCase cases[] = {
        {"/p 123", 123, defaultPreviewDelayUs, false},
        {"/p 123 --delay 20000 --fps", 123, 20000, true},
        {"/p:123 -fps -delay 0", 123, 0, true},
        {"/p --delay 50000", 0, 50000, false},              // no handle, the options still read
        {"/p 123 --delay 10000000", 123, 10000000, false},  // the longest rest
        {"/p 123 --delay 10000001", 123, defaultPreviewDelayUs, false},
        {"/p 123 --delay 99999999999999999999", 123, defaultPreviewDelayUs, false},
        {"/p 123 --delay -5 --fps", 123, defaultPreviewDelayUs, true},
        {"/p 123 --delay", 123, defaultPreviewDelayUs, false},
        {"/p 123 --fpsx ---fps fps", 123, defaultPreviewDelayUs, false},
        {"/s", 0, 0, false},  // over the screen: no rest unless asked
        {"/s --delay 40000 --fps", 0, 40000, true},
    };
    for (const FrameOptionsCase& c : cases) {
        const SaverRequest request = ParseSaverCommandLine(c.commandLine, "velquist.scr");
        EXPECT_EQ(request.window, Handle(c.window)) << c.commandLine;
        EXPECT_EQ(request.frameDelayUs, c.frameDelayUs) << c.commandLine;
        EXPECT_EQ(request.showFrameRate, c.showFrameRate) << c.commandLine;
    }
}

struct PointerCase {
    POINT start;
    POINT now;
    bool movedAway;
};

TEST(PointerMovedAwayTest, OnlyMovesOfMoreThanAFewPixelsCount) {
    const PointerCase cases[] = {
        {{500, 400}, {500, 400}, false},  // the move the system sends by itself
        {{500, 400}, {501, 400}, false},  // a 1-pixel jitter
        {{500, 400}, {496, 404}, false},
        {{500, 400}, {505, 400}, true},
        {{500, 400}, {500, 395}, true},
        {{0, 0}, {-5, 0}, true},  // monitors left of the main one
        {{-1200, 30}, {-1197, 33}, false},
    };
    for (const PointerCase& c : cases) {
        EXPECT_EQ(PointerMovedAway(c.start, c.now), c.movedAway)
            << "from (" << c.start.x << ", " << c.start.y << ") to (" << c.now.x << ", " << c.now.y
            << ")";
    }
}
