// The watch as a screen saver. Windows starts a screen saver NAME.scr with
// /s to run it, /p HWND to draw its preview inside the display settings, and
// /c (or with no arguments) for its settings; this file reads those
// arguments and runs each mode on the program's own window, frame loop and
// teardown, with a window procedure of its own for the saver's input.
#include "app/screen_saver.h"

#include <stdint.h>
#include <stdlib.h>

#include <cfenv>

#include "app/frame_loop.h"
#include "app/main_window.h"
#include "core/shared_state.h"
#include "scene/frame_rate.h"

static SaverMode runningMode = SaverMode::window;  // what RunScreenSaver runs
static HWND previewParent = nullptr;               // the window the preview draws in (preview only)
static POINT pointerAtStart = {0, 0};  // screen px: where the pointer was when the saver began

// The frame-rate counter's count: frames drawn since countStartTick, and the
// rate last counted, tenths of a frame a second.
static struct {
    DWORD countStartTick = 0;
    int framesCounted = -1;  // -1 before the first frame
    int tenthsPerSecond = 0;
} frameRate;

// How far the pointer may move from where it was at start, px in x and in y,
// before the saver ends.
static const int pointerTolerance = 4;

// Named so that a second saver over the screen finds the first one running.
static const char* const saverMutexName = "Velquist by Orvella screen saver";

static const char* const settingsCaption = "Velquist by Orvella";
static const char* const settingsText =
    "The Velquist watch has no settings.\n\n"
    "As a screen saver it shows the watch over the whole screen: swaying on "
    "its own, its hands on this computer's local time, its gear train "
    "turning behind the dial. Any key, a mouse button or moving the mouse "
    "ends it.";

static bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The window handle written at `text`, right after the option's letter: a
// colon or blanks, then an unsigned decimal number that ends the argument.
// nullptr when there is none, when anything else follows it, or when it
// does not fit a handle.
static HWND ReadHandle(const char* text) {
    if (*text == ':') {
        ++text;
    } else {
        while (IsBlank(*text)) {
            ++text;
        }
    }
    const char* digits = text;
    uintptr_t value = 0;
    while (*text >= '0' && *text <= '9') {
        const uintptr_t digit = static_cast<uintptr_t>(*text - '0');
        if (value > (UINTPTR_MAX - digit) / 10) {
            return nullptr;
        }
        value = value * 10 + digit;
        ++text;
    }
    if (text == digits || (*text != '\0' && !IsBlank(*text))) {
        return nullptr;
    }
    return reinterpret_cast<HWND>(value);
}

// Whether the executable's file name ends in ".scr", in any case.
static bool NamedLikeScreenSaver(const char* executablePath) {
    if (executablePath == nullptr) {
        return false;
    }
    const char* end = executablePath;
    while (*end != '\0') {
        ++end;
    }
    if (end - executablePath < 4) {
        return false;
    }
    const char* suffix = end - 4;
    const char expected[] = ".scr";
    for (int i = 0; i < 4; ++i) {
        char c = suffix[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != expected[i]) {
            return false;
        }
    }
    return true;
}

const DWORD defaultPreviewDelayUs = 30000;

// The longest rest between frames taken from --delay, µs.
static const DWORD longestDelayUs = 10000000;

// The end of the argument that starts at `text`.
static const char* ArgumentEnd(const char* text) {
    while (*text != '\0' && !IsBlank(*text)) {
        ++text;
    }
    return text;
}

// Whether the argument [begin, end) is `name` with one or two leading dashes.
static bool IsOption(const char* begin, const char* end, const char* name) {
    if (end - begin >= 2 && begin[0] == '-' && begin[1] == '-') {
        begin += 2;
    } else if (begin < end && begin[0] == '-') {
        begin += 1;
    } else {
        return false;
    }
    for (; begin < end && *name != '\0'; ++begin, ++name) {
        if (*begin != *name) {
            return false;
        }
    }
    return begin == end && *name == '\0';
}

// Reads --delay and --fps from the arguments after the mode's.
static void ReadFrameOptions(const char* text, SaverRequest* request) {
    while (true) {
        while (IsBlank(*text)) {
            ++text;
        }
        if (*text == '\0') {
            return;
        }
        const char* end = ArgumentEnd(text);
        if (IsOption(text, end, "fps")) {
            request->showFrameRate = true;
        } else if (IsOption(text, end, "delay")) {
            const char* value = end;
            while (IsBlank(*value)) {
                ++value;
            }
            const char* valueEnd = ArgumentEnd(value);
            DWORD delay = 0;
            bool valid = value != valueEnd;
            for (const char* digit = value; valid && digit < valueEnd; ++digit) {
                valid = *digit >= '0' && *digit <= '9';
                if (valid) {
                    delay = delay * 10 + static_cast<DWORD>(*digit - '0');
                    valid = delay <= longestDelayUs;
                }
            }
            if (valid) {
                request->frameDelayUs = delay;
                end = valueEnd;
            }
        }
        text = end;
    }
}

SaverRequest ParseSaverCommandLine(const char* commandLine, const char* executablePath) {
    const char* text = commandLine != nullptr ? commandLine : "";
    while (IsBlank(*text)) {
        ++text;
    }
    if ((text[0] == '/' || text[0] == '-') && text[1] != '\0') {
        char letter = text[1];
        if (letter >= 'A' && letter <= 'Z') {
            letter = static_cast<char>(letter - 'A' + 'a');
        }
        const char* rest = text + 2;
        if (*rest == '\0' || *rest == ':' || IsBlank(*rest)) {
            switch (letter) {
                case 's': {
                    SaverRequest request = {SaverMode::screen, nullptr};
                    ReadFrameOptions(rest, &request);
                    return request;
                }
                case 'p': {
                    SaverRequest request = {SaverMode::preview, ReadHandle(rest),
                                            defaultPreviewDelayUs};
                    // The options follow the handle.
                    const char* options = rest;
                    if (*options == ':') {
                        ++options;
                    }
                    while (IsBlank(*options)) {
                        ++options;
                    }
                    if (*options >= '0' && *options <= '9') {
                        options = ArgumentEnd(options);
                    }
                    ReadFrameOptions(options, &request);
                    return request;
                }
                case 'c':
                    return {SaverMode::settings, ReadHandle(rest)};
                default:
                    break;
            }
        }
    }
    if (NamedLikeScreenSaver(executablePath)) {
        return {SaverMode::settings, nullptr};
    }
    return {SaverMode::window, nullptr};
}

SaverRequest ReadSaverRequest(const char* commandLine) {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        path[0] = '\0';  // unknown, or cut short: not taken for a .scr
    }
    return ParseSaverCommandLine(commandLine, path);
}

bool PointerMovedAway(POINT start, POINT now) {
    return labs(static_cast<long>(now.x) - start.x) > pointerTolerance ||
           labs(static_cast<long>(now.y) - start.y) > pointerTolerance;
}

// Ends the saver after the current pass: the loop takes WM_QUIT and the
// window is torn down as the program's is.
static void EndSaver() {
    PostQuitMessage(0);
}

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool overScreen = runningMode == SaverMode::screen;
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (overScreen) {
                EndSaver();
            }
            return 0;
        case WM_MOUSEMOVE:
            // The pointer's screen position, not the message's: the first
            // move the system sends by itself, when the window appears
            // under the pointer, is where it was at start.
            if (overScreen) {
                POINT now = pointerAtStart;
                if (GetCursorPos(&now) && PointerMovedAway(pointerAtStart, now)) {
                    EndSaver();
                }
            }
            return 0;
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_MOUSEWHEEL:
            return 0;
        case WM_DESTROY:
            // The teardown destroys the window, or the preview's parent
            // takes it along: either way the saver is over.
            EndSaver();
            return 0;
        case WM_CREATE:
        case WM_CLOSE:
        case WM_SIZE:
            return MainWindowProc(window, message, wParam, lParam);
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Asked before each frame of the preview: false once its parent window has
// gone; while it is there, the preview keeps covering its client area.
static bool FollowPreviewParent() {
    if (!IsWindow(previewParent)) {
        return false;
    }
    RECT parentArea = {};
    RECT ownArea = {};
    if (mainWindow != nullptr && GetClientRect(previewParent, &parentArea) &&
        GetClientRect(mainWindow, &ownArea) &&
        (parentArea.right != ownArea.right || parentArea.bottom != ownArea.bottom)) {
        MoveWindow(mainWindow, 0, 0, parentArea.right, parentArea.bottom, TRUE);
    }
    return true;
}

// Drawn over each frame when the frame rate is shown: the frames a second,
// counted anew about every second.
static void DrawFrameRateCounter() {
    const DWORD now = GetTickCount();
    if (frameRate.framesCounted < 0) {
        frameRate.countStartTick = now;
        frameRate.framesCounted = 0;
    }
    ++frameRate.framesCounted;
    const DWORD span = now - frameRate.countStartTick;
    if (span >= 1000) {
        frameRate.tenthsPerSecond = static_cast<int>(
            (static_cast<int64_t>(frameRate.framesCounted) * 10000 + span / 2) / span);
        frameRate.countStartTick = now;
        frameRate.framesCounted = 0;
    }
    RECT area = {};
    if (GetClientRect(mainWindow, &area)) {
        DrawFrameRate(frameRate.tenthsPerSecond, area.right, area.bottom);
    }
}

// The settings box, owned by `owner` when that is a window.
static void ShowSettingsBox(HWND owner) {
    MessageBoxA(IsWindow(owner) ? owner : nullptr, settingsText, settingsCaption,
                MB_OK | MB_ICONINFORMATION);
}

int RunScreenSaver(const SaverRequest& request) {
    if (request.mode == SaverMode::settings) {
        ShowSettingsBox(request.window);
        return 0;
    }
    if (request.mode == SaverMode::preview && !IsWindow(request.window)) {
        return 0;  // nothing to draw in: the display settings went already
    }
    HANDLE oneAtATime = nullptr;
    if (request.mode == SaverMode::screen) {
        SetLastError(ERROR_SUCCESS);
        oneAtATime = CreateMutexA(nullptr, FALSE, saverMutexName);
        if (oneAtATime != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(oneAtATime);
            return 0;  // a saver is on the screen already
        }
    }
    // As in the program: floating-point exceptions stay masked.
    std::fenv_t callerEnvironment;
    std::feholdexcept(&callerEnvironment);

    runningMode = request.mode;
    previewParent = request.window;
    // The rest after each frame in whole ms, to the nearest.
    const DWORD frameDelayMs = (request.frameDelayUs + 500) / 1000;
    void (*const afterDraw)(void) = request.showFrameRate ? DrawFrameRateCounter : nullptr;
    bool made = false;
    if (request.mode == SaverMode::screen) {
        GetCursorPos(&pointerAtStart);
        int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
        int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        if (width <= 0 || height <= 0) {  // no virtual screen known: the main monitor
            left = 0;
            top = 0;
            width = GetSystemMetrics(SM_CXSCREEN);
            height = GetSystemMetrics(SM_CYSCREEN);
        }
        ShowCursor(FALSE);
        made = CreateSaverWindow(SaverWindowProc, WS_EX_TOPMOST, WS_POPUP, left, top, width, height,
                                 nullptr);
        if (made) {
            RunFrameLoop(nullptr, frameDelayMs, afterDraw);
            DestroyMainWindow(false);
        }
        ShowCursor(TRUE);
    } else {
        RECT area = {};
        GetClientRect(previewParent, &area);
        made = CreateSaverWindow(SaverWindowProc, 0, WS_CHILD, 0, 0, area.right, area.bottom,
                                 previewParent);
        if (made) {
            RunFrameLoop(FollowPreviewParent, frameDelayMs, afterDraw);
            // The parent may have taken the window along.
            if (IsWindow(mainWindow)) {
                DestroyMainWindow(false);
            } else {
                ReleaseLostWindow();
            }
        }
    }
    if (oneAtATime != nullptr) {
        CloseHandle(oneAtATime);
    }
    return 0;
}
