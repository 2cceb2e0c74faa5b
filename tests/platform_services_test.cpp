// The Win32 layer's kernel-side services and hooks: the module handle and
// resources (the embedded table and a replaced one), the resource embedder,
// the tick count and local time, the message-box hook and display modes
// with the fullscreen windows they give.
#include <gtest/gtest.h>

#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/test_seam.h"
#include "platform/win32.h"

static std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

// The bytes FindResourceA/LoadResource/LockResource/SizeofResource give, or
// an empty vector (with the error code in *error) when the lookup fails.
static std::vector<unsigned char> ResourceBytes(LPCSTR name, LPCSTR type, DWORD* error = nullptr) {
    HMODULE module = GetModuleHandleA(nullptr);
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
    if (bytes == nullptr) {
        ADD_FAILURE() << "found but not loaded";
        return {};
    }
    return std::vector<unsigned char>(bytes, bytes + SizeofResource(module, found));
}

TEST(ResourceTest, EmbeddedImagesAreTheAssetFilesByteForByte) {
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
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(bytes, ReadFile(std::string(SOURCE_DIR) + "/assets/" + c.file));
    }
}

TEST(ResourceTest, LookupIgnoresCaseAndTellsWhatIsMissing) {
    static const unsigned char face[] = {'B', 'M', 1};
    static const unsigned char data[] = {7, 8};
    static const unsigned char numbered[] = {9};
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
    EXPECT_EQ(LoadResource(nullptr, found), static_cast<HGLOBAL>(face));
    PlatformSetResourceTable(nullptr, 0);
    EXPECT_NE(FindResourceA(module, "WATCHFACE", "BMP"), nullptr) << "the embedded table again";
}

// Runs the embedder on a script written to test.rc in folder, with the given
// output and depfile ("" for none) paths; returns its exit code and its
// standard error in *messages.
static int RunEmbedderIn(const std::string& folder, const std::string& script,
                         const std::string& output, const std::string& depfile,
                         std::string* messages) {
    std::string rc = folder + "/test.rc";
    std::string errors = folder + "/errors.txt";
    std::ofstream(rc) << script;
    std::string command = std::string(BINARY_DIR) + "/embed_resources " + rc + " " + output + " " +
                          depfile + " 2> " + errors;
    int status = system(command.c_str());
    std::vector<unsigned char> text = ReadFile(errors);
    messages->assign(text.begin(), text.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the embedder on a script into a fresh out.cpp; returns its exit code,
// its standard error in *messages and its output file in *output.
static int RunEmbedder(const std::string& script, std::string* messages, std::string* output) {
    std::string folder = std::string(BINARY_DIR) + "/platform_services_test_files";
    std::string out = folder + "/out.cpp";
    remove(out.c_str());
    int status = RunEmbedderIn(folder, script, out, "", messages);
    std::vector<unsigned char> text = ReadFile(out);
    output->assign(text.begin(), text.end());
    return status;
}

TEST(EmbedderTest, WritesEveryResourceAndStopsLoudlyOnBadInput) {
    std::string folder = std::string(BINARY_DIR) + "/platform_services_test_files";
    ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
    std::ofstream(folder + "/abc.bin", std::ios::binary) << "ABC";
    std::ofstream(folder + "/empty.bin", std::ios::binary);
    std::string messages;
    std::string output;
    ASSERT_EQ(RunEmbedder("// comment with \"quotes\"\n\n"
                          "  first  Custom \"abc.bin\"   // trailing comment\n"
                          "101 RCDATA \"empty.bin\"\r\n",
                          &messages, &output),
              0)
        << messages;
    EXPECT_NE(output.find("{\"FIRST\", \"CUSTOM\", resourceBytes0, 3ul}"), std::string::npos)
        << output;
    EXPECT_NE(output.find("0x41, 0x42, 0x43,"), std::string::npos) << output;
    EXPECT_NE(output.find("{\"#101\", \"#10\", resourceBytes1, 0ul}"), std::string::npos) << output;
    EXPECT_NE(output.find("platformResourceCount = 2;"), std::string::npos);

    struct Case {
        const char* what;
        const char* script;
        const char* message;
    };
    const Case failures[] = {
        {"missing file", "A BMP \"abc.bin\"\nB BMP \"nowhere.bmp\"\n", "test.rc:2: cannot read"},
        {"no quotes", "A BMP abc.bin\n", "test.rc:1: expected NAME TYPE"},
        {"missing type", "A \"abc.bin\"\n", "test.rc:1: expected NAME TYPE"},
        {"text after the file", "A BMP \"abc.bin\" extra\n", "test.rc:1: expected one quoted"},
        {"a converting type", "A BITMAP \"abc.bin\"\n", "not supported"},
        {"twice", "A BMP \"abc.bin\"\na bmp \"abc.bin\"\n", "test.rc:2: resource A of type BMP"},
        {"a folder for a file", "A BMP \".\"\n", "test.rc:1: cannot read"},
        {"a number above 16 bits", "65536 BMP \"abc.bin\"\n", "test.rc:1: resource number 65536"},
        {"a number past any integer", "A 99999999999999999999999 \"abc.bin\"\n", "is above 65535"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunEmbedder(c.script, &messages, &output), 1);
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        EXPECT_TRUE(output.empty()) << "no table may be left behind";
    }
}

TEST(EmbedderTest, ReplacesItsOutputsOnlyOnSuccessAndNamesItsInputs) {
    // A folder of its own, so that it can run beside the test above.
    std::string folder = std::string(BINARY_DIR) + "/platform_services_test_outputs";
    ASSERT_EQ(system(("mkdir -p " + folder + "/a\\ folder").c_str()), 0);
    std::ofstream(folder + "/a folder/abc.bin", std::ios::binary) << "ABC";
    const std::string output = folder + "/kept.cpp";
    const std::string depfile = folder + "/kept.d";
    std::string messages;

    ASSERT_EQ(RunEmbedderIn(folder, "A BMP \"a folder/abc.bin\"\n", output, depfile, &messages), 0)
        << messages;
    std::vector<unsigned char> bytes = ReadFile(output);
    const std::string table(bytes.begin(), bytes.end());
    EXPECT_EQ(table.find(folder), std::string::npos) << "no checkout path in the table";
    EXPECT_NE(table.find("from test.rc;"), std::string::npos) << table;
    EXPECT_NE(table.find("// A BMP: a folder/abc.bin, 3 bytes"), std::string::npos) << table;
    bytes = ReadFile(depfile);
    const std::string dependencies(bytes.begin(), bytes.end());
    EXPECT_EQ(dependencies.find(folder + "/kept.cpp: " + folder + "/test.rc"), 0u) << dependencies;
    EXPECT_NE(dependencies.find(folder + "/a\\ folder/abc.bin"), std::string::npos) << dependencies;

    // A failed run, for any reason, leaves both files exactly as they were
    // and no temporary file beside them.
    struct Case {
        const char* what;
        const char* script;
        const char* message;
    };
    const Case failures[] = {
        {"a file that fails to read", "A BMP \"/proc/self/mem\"\n", "error reading /proc/self/mem"},
        {"a bad line", "A BMP\n", "test.rc:1: expected NAME TYPE"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunEmbedderIn(folder, c.script, output, depfile, &messages), 1);
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        bytes = ReadFile(output);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), table);
        bytes = ReadFile(depfile);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), dependencies);
    }
    // An output path that is a folder stays a folder.
    ASSERT_EQ(system(("mkdir -p " + folder + "/a_folder").c_str()), 0);
    EXPECT_EQ(RunEmbedderIn(folder, "A BMP \"a folder/abc.bin\"\n", folder + "/a_folder", depfile,
                            &messages),
              1);
    EXPECT_NE(messages.find("error writing the output file"), std::string::npos) << messages;
    struct stat info = {};
    EXPECT_EQ(stat((folder + "/a_folder").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_NE(system(("ls " + folder + " | grep -q 'kept\\.cpp\\.\\|a_folder\\.'").c_str()), 0)
        << "a temporary file was left behind";
}

TEST(TickCountTest, IsMonotonicMillisecondsThatWrap) {
    PlatformSetTickCountOffset(0);
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    DWORD expected = static_cast<DWORD>(now.tv_sec * 1000ull + now.tv_nsec / 1000000);
    DWORD first = GetTickCount();
    EXPECT_LE(first - expected, 50u);
    usleep(50000);
    DWORD second = GetTickCount();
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
    EXPECT_GE(afterWrap - beforeWrap, 295u);
    PlatformSetTickCountOffset(0);
}

struct ZoneCase {
    const char* zone;
    int hoursEastOfUtc;
};

TEST(LocalTimeTest, FollowsTheTimeZoneOrTheFixedTime) {
    const char* savedZone = getenv("TZ");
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
        int expectedHour = ((utc.tm_hour + zone.hoursEastOfUtc) % 24 + 24) % 24;
        if (local.wMinute == utc.tm_min) {  // not across a minute boundary
            EXPECT_EQ(local.wHour, expectedHour);
        }
        EXPECT_LT(local.wMilliseconds, 1000);
        EXPECT_LE(local.wSecond, 59);
        EXPECT_GE(local.wYear, 2024);
        EXPECT_LE(local.wDayOfWeek, 6);
    }
    if (savedZone != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();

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

struct BoxSeen {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
static std::vector<BoxSeen> boxesSeen;

static int AnswerBox(HWND owner, const char* text, const char* caption, UINT type) {
    boxesSeen.push_back({owner, text, caption, type});
    return 42;
}

TEST(MessageBoxTest, HookSeesEveryBoxAndAnswersIt) {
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
    PlatformFailCall("MessageBoxA", 1);
    PlatformSetMessageBoxHook(AnswerBox);
    EXPECT_EQ(MessageBoxA(nullptr, "failed", "Error", MB_OK), 0) << "a failed call shows nothing";
    PlatformSetMessageBoxHook(nullptr);
    EXPECT_EQ(boxesSeen.size(), 2u);
}

TEST(DisplayModeTest, OnlyModesTheDisplayCanShowAreAccepted) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmBitsPerPel = 32;
    mode.dmPelsWidth = 1280;  // the test display's own mode
    mode.dmPelsHeight = 1024;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL)
        << "no display? DISPLAY=" << (getenv("DISPLAY") ? getenv("DISPLAY") : "unset");
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    mode.dmPelsWidth = 100000;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    mode.dmPelsWidth = 1280;
    mode.dmBitsPerPel = 7;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
}

static SDL_Window* NativeWindowTitled(const char* title) {
    for (Uint32 id = 1; id < 5000; ++id) {
        SDL_Window* native = SDL_GetWindowFromID(id);
        if (native != nullptr && strcmp(SDL_GetWindowTitle(native), title) == 0) {
            return native;
        }
    }
    return nullptr;
}

TEST(DisplayModeTest, PopupCoveringTheModeIsMadeFullscreen) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "FullscreenTest";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = 1280;
    mode.dmPelsHeight = 1024;
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    struct Case {
        const char* title;
        DWORD style;
        int x, width;
        bool fullscreen;
    };
    const Case cases[] = {
        {"covers the mode", WS_POPUP, 0, 1280, true},
        {"smaller popup", WS_POPUP, 0, 640, false},
        {"moved popup", WS_POPUP, 10, 1280, false},
        {"framed window", WS_OVERLAPPEDWINDOW, 0, 1280, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        HWND window = CreateWindowExA(0, "FullscreenTest", c.title, c.style, c.x, 0, c.width, 1024,
                                      nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // The pixel format makes the native window (hidden, so the mode
        // itself never changes during the test).
        HDC dc = GetDC(window);
        PIXELFORMATDESCRIPTOR request = {};
        request.nSize = sizeof(request);
        request.nVersion = 1;
        request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        request.cColorBits = 32;
        request.cDepthBits = 16;
        ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &request), &request));
        SDL_Window* native = NativeWindowTitled(c.title);
        ASSERT_NE(native, nullptr);
        EXPECT_EQ((SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN) != 0, c.fullscreen);
        if (c.fullscreen) {
            EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
            EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN, 0u)
                << "back to the desktop's mode";
            ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
        }
        EXPECT_TRUE(DestroyWindow(window));
    }
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_TRUE(UnregisterClassA("FullscreenTest", nullptr));
}
