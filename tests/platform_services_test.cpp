// The Win32 layer's kernel-side services and hooks: the module handle and
// resources (the embedded table and a replaced one), the tick count and
// local time, the message-box hook and display modes with the fullscreen
// windows they give.
#include <gtest/gtest.h>

#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/test_seam.h"
#include "platform/win32_message_box.h"
#include "platform/win32.h"
#include "platform/x11_connection.h"
#include "tests/layer_fixture.h"

// Checks the layer's resources, clocks, message boxes and display modes by putting known data in
// through the Platform setters and reading it back through the Win32 calls. Resource bytes fetched
// by ResourceBytes are compared with asset files read here, where a file that does not open gives
// an empty vector. The setters and the TZ variable act on the whole process, so a test sets the
// state it relies on and puts the default back after changing it. The display tests build on the
// LayerTest fixture and leave the desktop's mode set.
static std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

// The bytes FindResourceA/LoadResource/LockResource/SizeofResource give, or
// an empty vector (with the error code in *error) when the lookup fails.
static std::vector<unsigned char> ResourceBytes(LPCSTR name, LPCSTR type, DWORD* error = nullptr) {
    HMODULE module = GetModuleHandleA(nullptr);
    // Clears any older code, so what is read after the lookup belongs to the lookup.
    SetLastError(0);
    HRSRC found = FindResourceA(module, name, type);
    if (error != nullptr) {
        *error = GetLastError();
    }
    if (found == nullptr) {
        return {};
    }
    HGLOBAL loaded = LoadResource(module, found);
    const unsigned char* bytes = static_cast<const unsigned char*>(LockResource(loaded));
    // A resource that is found but has no bytes is a failure of its own, not a miss, so it is
    // reported here rather than passed off as an empty result.
    if (bytes == nullptr) {
        ADD_FAILURE() << "found but not loaded";
        return {};
    }
    return std::vector<unsigned char>(bytes, bytes + SizeofResource(module, found));
}

TEST(ResourceTest, EmbeddedImagesAreTheAssetFilesByteForByte) {
    // A null table brings back the embedded one, whatever an earlier test installed.
    PlatformSetResourceTable(nullptr, 0);
    HMODULE module = GetModuleHandleA(nullptr);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), module);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    struct Case {
        const char* name;
        const char* file;
        size_t size;
    };
    const Case cases[] = {{"WATCHFACE", "watchFace.bmp", 196662},
                          {"REFLECTION", "Reflection.bmp", 49206}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes = ResourceBytes(c.name, "BMP");
        // The size is checked apart from the contents because a failed lookup and an unreadable
        // file both give empty vectors, which would compare equal.
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(bytes, ReadFile(std::string(SOURCE_DIR) + "/assets/" + c.file));
    }
}

// The icon is stored as the resource compiler stores an icon file: its
// directory as RT_GROUP_ICON 1 (the file's header, then each image's entry
// with the image's resource number in place of its file offset), and each
// image as an RT_ICON resource of that number.
TEST(ResourceTest, TheIconIsSplitAsTheResourceCompilerSplitsIt) {
    PlatformSetResourceTable(nullptr, 0);
    const std::vector<unsigned char> file =
        ReadFile(std::string(SOURCE_DIR) + "/assets/icons/velquist.ico");
    ASSERT_GT(file.size(), 6u);
    const std::vector<unsigned char> group =
        ResourceBytes(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14));
    // The image count is the little-endian word at bytes 4 and 5 of the header, which is why more
    // than six bytes are required above.
    const size_t count = file[4] | (file[5] << 8);
    EXPECT_EQ(count, 7u) << "every size from 16 to 256";
    // A file entry has 16 bytes and a group entry 14, as a two-byte resource number replaces the
    // four-byte offset. Seven images make 6 + 14 * 7 = 104 bytes.
    ASSERT_EQ(group.size(), 6 + 14 * count);
    EXPECT_TRUE(std::equal(group.begin(), group.begin() + 6, file.begin()));
    // Reads a little-endian 16-bit value without a bounds check; the caller keeps at + 1 inside
    // the vector.
    auto word = [](const std::vector<unsigned char>& bytes, size_t at) -> unsigned long {
        return bytes[at] | (bytes[at + 1] << 8);
    };
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const size_t fileEntry = 6 + 16 * i;
        const size_t groupEntry = 6 + 14 * i;
        // The first 12 bytes of an entry, up to and including the image's byte length, are the
        // same in both forms.
        EXPECT_TRUE(std::equal(group.begin() + groupEntry, group.begin() + groupEntry + 12,
                               file.begin() + fileEntry));
        const unsigned long id = word(group, groupEntry + 12);
        // The 32-bit length and offset are put together from two words, low word first.
        const unsigned long size = word(file, fileEntry + 8) | (word(file, fileEntry + 10) << 16);
        const unsigned long offset =
            word(file, fileEntry + 12) | (word(file, fileEntry + 14) << 16);
        // Images are numbered from 1 in the order of the file.
        EXPECT_EQ(id, i + 1);
        EXPECT_EQ(ResourceBytes(MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3)),
                  std::vector<unsigned char>(file.begin() + offset, file.begin() + offset + size));
    }
}

TEST(ResourceTest, LookupIgnoresCaseAndTellsWhatIsMissing) {
    static const unsigned char face[] = {'B', 'M', 1};
    static const unsigned char data[] = {7, 8};
    static const unsigned char numbered[] = {9};
    // Mixed-case names and the "#12" form are stored on purpose, so the cases below can ask for
    // them in other spellings.
    const PlatformResource table[] = {
        {"WatchFace", "Bmp", face, sizeof(face)},
        {"settings", "RCDATA", data, sizeof(data)},
        {"#12", "#10", numbered, sizeof(numbered)},
    };
    PlatformSetResourceTable(table, 3);
    struct Case {
        LPCSTR name;
        LPCSTR type;
        size_t size;  // 0: not found
        DWORD error;
    };
    // A number matches whether given as an integer or as "#" and digits, leading zeros included.
    // The error tells which half failed: no entry has type BITMAP, so that is a missing type,
    // while type 10 exists and lacks 13, so that is a missing name.
    const Case cases[] = {
        {"watchface", "BMP", 3, 0},
        {"WATCHFACE", "bmp", 3, 0},
        {"Settings", "rcdata", 2, 0},
        {MAKEINTRESOURCEA(12), MAKEINTRESOURCEA(10), 1, 0},
        {"#12", MAKEINTRESOURCEA(10), 1, 0},
        {"#012", "#10", 1, 0},
        {"watchFace.bmp", "BMP", 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"", "BMP", 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"WATCHFACE", "BITMAP", 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {MAKEINTRESOURCEA(13), MAKEINTRESOURCEA(10), 0, ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // A numeric name is a small integer in a pointer's place; printing it as a string would
        // read from that address.
        SCOPED_TRACE(IS_INTRESOURCE(c.name) ? "a number" : c.name);
        DWORD error = 0;
        std::vector<unsigned char> bytes = ResourceBytes(c.name, c.type, &error);
        EXPECT_EQ(bytes.size(), c.size);
        if (c.size == 0) {
            EXPECT_EQ(error, c.error);
        }
    }
    HMODULE module = GetModuleHandleA(nullptr);
    EXPECT_EQ(LoadResource(module, nullptr), nullptr);
    EXPECT_EQ(SizeofResource(module, nullptr), 0u);
    HRSRC found = FindResourceA(nullptr, "watchface", "bmp");
    ASSERT_NE(found, nullptr) << "a NULL module is the executable";
    // The loaded handle is the address of the table's own bytes, not of a copy.
    EXPECT_EQ(LoadResource(nullptr, found), static_cast<HGLOBAL>(face));
    // The table is local to this test, so it is taken out before the function returns.
    PlatformSetResourceTable(nullptr, 0);
    EXPECT_NE(FindResourceA(module, "WATCHFACE", "BMP"), nullptr) << "the embedded table again";
}

TEST(TickCountTest, IsMonotonicMillisecondsThatWrap) {
    PlatformSetTickCountOffset(0);
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Cut to 32 bits as the tick count is, so the two still agree on a machine that has been up
    // for more than about 49.7 days.
    DWORD expected = static_cast<DWORD>(now.tv_sec * 1000ull + now.tv_nsec / 1000000);
    DWORD first = GetTickCount();
    // Unsigned subtraction also catches a count that lags: a negative difference wraps to a huge
    // value and fails.
    EXPECT_LE(first - expected, 50u);
    usleep(50000);
    DWORD second = GetTickCount();
    // 45 rather than 50 leaves room for rounding to whole milliseconds; the upper bound is wide
    // for a busy machine.
    EXPECT_GE(second - first, 45u);
    EXPECT_LE(second - first, 1000u);
    // An offset that puts the wrap 200 ms ahead: the count passes 0xFFFFFFFF
    // and goes on from 0, while differences stay right.
    PlatformSetTickCountOffset(0u - GetTickCount() - 200u);
    DWORD beforeWrap = GetTickCount();
    EXPECT_GE(beforeWrap, 0xFFFFFFFFu - 200u);
    usleep(300000);
    DWORD afterWrap = GetTickCount();
    EXPECT_LT(afterWrap, 1000u);
    // Starting 200 before the wrap and ending at 100 after it, the unsigned difference is 300, as
    // if no wrap had happened.
    EXPECT_GE(afterWrap - beforeWrap, 295u);
    PlatformSetTickCountOffset(0);
}

// TZ strings count hours west of UTC, so their sign is the reverse of this field's: "JST-9" lies 9
// hours east.
struct ZoneCase {
    const char* zone;
    int hoursEastOfUtc;
};

TEST(LocalTimeTest, FollowsTheTimeZoneOrTheFixedTime) {
    const char* savedZone = getenv("TZ");
    // Copied because setenv below may change or free the string getenv points to.
    std::string saved = savedZone != nullptr ? savedZone : "";
    const ZoneCase zones[] = {{"UTC0", 0}, {"JST-9", 9}, {"EST5", -5}};
    for (const ZoneCase& zone : zones) {
        SCOPED_TRACE(zone.zone);
        setenv("TZ", zone.zone, 1);
        tzset();
        time_t before = time(nullptr);
        SYSTEMTIME local = {};
        GetLocalTime(&local);
        struct tm utc = {};
        gmtime_r(&before, &utc);
        // The second % 24 handles negative hours: 2:00 UTC at -5 gives -3, then 21. Going east,
        // 20:00 at +9 gives 29, then 5.
        int expectedHour = ((utc.tm_hour + zone.hoursEastOfUtc) % 24 + 24) % 24;
        if (local.wMinute == utc.tm_min) {  // not across a minute boundary
            EXPECT_EQ(local.wHour, expectedHour);
        }
        EXPECT_LT(local.wMilliseconds, 1000);
        EXPECT_LE(local.wSecond, 59);
        EXPECT_GE(local.wYear, 2024);
        EXPECT_LE(local.wDayOfWeek, 6);
    }
    // An unset TZ and an empty one mean different things to the C library, so an unset one is
    // removed again, not set to "".
    if (savedZone != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();

    // SYSTEMTIME puts the weekday before the day: this is 12 March with weekday 5, at
    // 10:09:30.250. The bytewise comparison below expects the weekday back as given, not worked
    // out from the date.
    SYSTEMTIME fixed = {2024, 3, 5, 12, 10, 9, 30, 250};
    PlatformSetLocalTime(&fixed);
    SYSTEMTIME got = {};
    GetLocalTime(&got);
    EXPECT_EQ(memcmp(&got, &fixed, sizeof(got)), 0);
    PlatformSetLocalTime(nullptr);
    GetLocalTime(&got);
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    EXPECT_EQ(got.wYear, local.tm_year + 1900) << "the wall clock again";
    EXPECT_EQ(got.wDayOfWeek, local.tm_wday);
}

// TZ naming something that is not a regular file (a FIFO, which nobody
// writes to): the zone is not read at all, so GetLocalTime does not block in
// the C library's reading of it, and the time is UTC, as for a zone file that
// cannot be read. The call runs on a thread of its own; one still blocked
// after a minute is let go by opening the FIFO's writing end, and fails.
TEST(LocalTimeTest, ANonRegularZoneFileIsNotRead) {
    const std::string folder = std::string(BINARY_DIR) + "/platform_services_test_fifo";
    ASSERT_EQ(system(("rm -rf " + folder + " && mkdir -p " + folder).c_str()), 0);
    const std::string fifo = folder + "/zone";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const char* savedZone = getenv("TZ");
    const std::string saved = savedZone != nullptr ? savedZone : "";
    for (const std::string& zone : {fifo, ":" + fifo}) {
        SCOPED_TRACE(zone);
        usleep(1100 * 1000);  // past the layer's once-a-second look at the zone
        setenv("TZ", zone.c_str(), 1);
        std::atomic<bool> done{false};
        SYSTEMTIME local = {};
        time_t before = time(nullptr);
        std::thread reader([&] {
            GetLocalTime(&local);
            done = true;
        });
        for (int waited = 0; waited < 600 && !done; ++waited) {
            usleep(100 * 1000);
        }
        EXPECT_TRUE(done) << "GetLocalTime still waits on the FIFO after a minute";
        if (!done) {
            const int writer = open(fifo.c_str(), O_WRONLY);  // lets the reading go
            close(writer);
        }
        reader.join();
        struct tm utc = {};
        gmtime_r(&before, &utc);
        if (local.wMinute == utc.tm_min) {
            EXPECT_EQ(local.wHour, utc.tm_hour) << "UTC, as for a zone that cannot be read";
        }
    }
    if (savedZone != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// The zone file changes while the program runs (as when the system's zone
// is set anew): within about a second the local time follows it, as it does
// on Windows, although the C library reads a zone once.
TEST(LocalTimeTest, FollowsAChangeOfTheZoneFileDuringTheRun) {
    const std::string folder = std::string(BINARY_DIR) + "/platform_services_test_zone";
    // Starts from an empty folder, so nothing is left from an earlier run.
    ASSERT_EQ(system(("rm -rf " + folder + " && mkdir -p " + folder).c_str()), 0);
    const std::string zone = folder + "/localtime";
    ASSERT_EQ(system(("cp /usr/share/zoneinfo/Asia/Kolkata " + zone).c_str()), 0);
    const char* savedZone = getenv("TZ");
    const std::string saved = savedZone != nullptr ? savedZone : "";
    // The leading colon makes the C library take the rest as the path of a zone file, not as a
    // zone rule.
    setenv("TZ", (":" + zone).c_str(), 1);
    tzset();
    EXPECT_EQ(LocalMinutesEastOfUtc(), 330) << "India: UTC+5:30";
    // Replaced as zone tools replace it: a new file renamed over the old.
    ASSERT_EQ(
        system(("cp /usr/share/zoneinfo/Asia/Tokyo " + zone + ".new && mv " + zone + ".new " + zone)
                   .c_str()),
        0);
    // Slightly over the second the layer may take to notice. The test does not call tzset after
    // the swap, so noticing is up to the layer.
    usleep(1100 * 1000);
    EXPECT_EQ(LocalMinutesEastOfUtc(), 540) << "Japan: UTC+9, a second after the change";
    // A second swap shows that the file goes on being watched after the first change was picked
    // up.
    ASSERT_EQ(system(("cp /usr/share/zoneinfo/Asia/Kathmandu " + zone + ".new && mv " + zone +
                      ".new " + zone)
                         .c_str()),
              0);
    usleep(1100 * 1000);
    EXPECT_EQ(LocalMinutesEastOfUtc(), 345) << "Nepal: UTC+5:45";
    if (savedZone != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// A box's text is cut into lines that fit the screen, at blanks only.
TEST(MessageBoxTest, LongLinesAreCutAtBlanksToFitTheScreen) {
    const struct {
        const char* text;
        size_t columns;
        const char* wrapped;
    } cases[] = {
        {"short line", 30, "short line"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"one two three", 7, "one two\nthree"},  // a line of exactly the columns stays
        {"first\n\nsecond paragraph here", 10, "first\n\nsecond\nparagraph\nhere"},
        {"averyveryverylongword and more", 8, "averyveryverylongword\nand more"},
        {"trailing\n", 4, "trailing\n"},
        {"", 10, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layer::WrapBoxText(c.text, c.columns), c.wrapped) << c.text;
    }
}

// Text and caption are held as strings of their own, so a record stays valid after the MessageBoxA
// call that made it.
struct BoxSeen {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
static std::vector<BoxSeen> boxesSeen;

// Answers 42, which is no standard button's id, so getting it back from MessageBoxA proves the
// hook's answer was passed on.
static int AnswerBox(HWND owner, const char* text, const char* caption, UINT type) {
    boxesSeen.push_back({owner, text, caption, type});
    return 42;
}

TEST(MessageBoxTest, HookSeesEveryBoxAndAnswersIt) {
    // The list is a file-level variable and would carry records over when the test is repeated in
    // one process.
    boxesSeen.clear();
    PlatformSetMessageBoxHook(AnswerBox);
    EXPECT_EQ(MessageBoxA(nullptr, "Unable to create window!", "Error", MB_OK | MB_ICONERROR), 42);
    EXPECT_EQ(MessageBoxA(nullptr, "File not found in resource - x.bmp", "BMP Texture", MB_OK), 42);
    PlatformSetMessageBoxHook(nullptr);
    ASSERT_EQ(boxesSeen.size(), 2u);
    EXPECT_EQ(boxesSeen[0].owner, nullptr);
    EXPECT_EQ(boxesSeen[0].text, "Unable to create window!");
    EXPECT_EQ(boxesSeen[0].caption, "Error");
    EXPECT_EQ(boxesSeen[0].type, UINT(MB_OK | MB_ICONERROR));
    EXPECT_EQ(boxesSeen[1].caption, "BMP Texture");
    // Makes the next MessageBoxA fail. The hook is set again, yet the call returns 0 and the count
    // stays at two, so the failure comes before the hook is asked.
    PlatformFailCall("MessageBoxA", 1);
    PlatformSetMessageBoxHook(AnswerBox);
    EXPECT_EQ(MessageBoxA(nullptr, "failed", "Error", MB_OK), 0) << "a failed call shows nothing";
    PlatformSetMessageBoxHook(nullptr);
    EXPECT_EQ(boxesSeen.size(), 2u);
}

// The X core font a box on a scaled desktop is drawn in: chosen by the
// pixel size of each name, never by its point size or resolution, from names
// as a server lists them (a scalable font's zeros, an empty field, a name cut
// short among them).
TEST(MessageBoxTest, FontIsChosenByPixelSize) {
    const std::vector<std::string> installed = {
        "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1",
        "-misc-fixed-medium-r-normal--7-50-75-75-c-50-iso8859-1",
        "-misc-fixed-medium-r-normal--0-0-75-75-c-0-iso8859-1",
        "-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso8859-1",
        "-sony-fixed-medium-r-normal--24-170-100-100-c-120-iso8859-1",
        "-misc-fixed-medium-r-normal--18-120-100-100-c-90-iso8859-1",
        "--fixed-medium-r-normal--16-120-100-100-c-80-iso8859-1",
        "-misc-fixed-medium-r",
    };
    const struct {
        int pixels;
        const char* chosen;
    } cases[] = {
        {26, "-sony-fixed-medium-r-normal--24-170-100-100-c-120-iso8859-1"},  // 192 dpi
        {13, "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1"},
        {14, "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1"},
        {17, "--fixed-medium-r-normal--16-120-100-100-c-80-iso8859-1"},
        {19, "-misc-fixed-medium-r-normal--18-120-100-100-c-90-iso8859-1"},
        {3, "-misc-fixed-medium-r-normal--7-50-75-75-c-50-iso8859-1"},  // none smaller
    };
    for (const auto& wanted : cases) {
        EXPECT_EQ(layer::x11::FontNearestPixelSize(installed, wanted.pixels), wanted.chosen)
            << wanted.pixels << " pixels";
    }
    EXPECT_EQ(layer::x11::FontNearestPixelSize({installed[2], installed[7]}, 13), "")
        << "a scalable name and a name cut short have no size";
}

// Display modes, and windows of the layer-test fixture's class made in them.
class DisplayModeTest : public LayerTest {};

TEST_F(DisplayModeTest, OnlyModesTheDisplayCanShowAreAccepted) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    // Names the members that count; the others in the structure are ignored.
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmBitsPerPel = 32;
    mode.dmPelsWidth = 1280;  // the test display's own mode
    mode.dmPelsHeight = 1024;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL)
        << "no display? DISPLAY=" << (getenv("DISPLAY") ? getenv("DISPLAY") : "unset");
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    // One member is wrong at a time: first the width, then, with the width put back, the colour
    // depth. A refusal can thus be traced to that member.
    mode.dmPelsWidth = 100000;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    mode.dmPelsWidth = 1280;
    mode.dmBitsPerPel = 7;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
}

TEST_F(DisplayModeTest, PopupCoveringTheModeIsMadeFullscreen) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = 1280;
    mode.dmPelsHeight = 1024;
    // Set before any window is made, since it is this mode's size that a popup has to cover.
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    struct Case {
        const char* title;
        DWORD style;
        int x, width;
        bool fullscreen;
    };
    // The later cases depart from the first in one respect each: width, position or style. A popup
    // that covers the mode from its left edge is fullscreen, and any one departure prevents it.
    const Case cases[] = {
        {"covers the mode", WS_POPUP, 0, 1280, true},
        {"smaller popup", WS_POPUP, 0, 640, false},
        {"moved popup", WS_POPUP, 10, 1280, false},
        {"framed window", WS_OVERLAPPEDWINDOW, 0, 1280, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        HWND window = NewWindow(c.style, c.x, 0, c.width, 1024);
        ASSERT_NE(window, nullptr);
        // The pixel format makes the native window (hidden, so the mode
        // itself never changes during the test).
        NewGlDc(window);
        SDL_Window* native = Native();
        ASSERT_NE(native, nullptr);
        EXPECT_EQ((SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN) != 0, c.fullscreen);
        // Leaving the mode must also end fullscreen on a window that still exists. The mode is
        // then set again, or the cases that follow would run without one and prove nothing.
        if (c.fullscreen) {
            EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
            EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN, 0u)
                << "back to the desktop's mode";
            ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
        }
        EXPECT_TRUE(DestroyWindow(window));
        Forget(window);
    }
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
}
