// The page's entry: main() runs the program's WinMain with an empty command
// line (the page runs the program's own window, never the screen saver), and
// once it returns the page says the program has ended.
//
// The page's address may carry what the test seam does on the desktop, for
// tests of the page (each optional, in the query string):
//   time=HH:MM:SS        GetLocalTime returns that time of day (today's date)
//   tick=N               GetTickCount runs N ms ahead (wraps)
//   fail=Name[:n],...    the nth call (1 if not given) of Name fails
//   pacing=0             SwapBuffers waits for no animation frame
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/test_seam.h"
#include "platform/win32.h"

// The value of one parameter of the page's query string ("" when absent),
// copied into the C heap (the caller frees it).
// clang-format off
EM_JS(char*, WebQueryValue, (const char* name), {
    const value = new URLSearchParams(location.search).get(UTF8ToString(name)) || "";
    const bytes = lengthBytesUTF8(value) + 1;
    const copy = _malloc(bytes);
    stringToUTF8(value, copy, bytes);
    return copy;
});
// clang-format on

// clang-format off
EM_JS(void, WebSayEnded, (int exitCode), {
    const ended = document.getElementById('ended');
    if (ended) ended.hidden = false;
    document.body.classList.add('ended');
    Module['exitCode'] = exitCode;
    console.log('The watch has ended (exit code ' + exitCode + ').');
});
// clang-format on

static std::string QueryValue(const char* name) {
    char* value = WebQueryValue(name);
    std::string text(value);
    std::free(value);
    return text;
}

// The test hooks the page's address asks for.
static void ApplyTestHooks(void) {
    const std::string time = QueryValue("time");
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!time.empty() && std::sscanf(time.c_str(), "%d:%d:%d", &hour, &minute, &second) == 3 &&
        hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60) {
        SYSTEMTIME fixed = {};
        GetLocalTime(&fixed);
        fixed.wHour = static_cast<WORD>(hour);
        fixed.wMinute = static_cast<WORD>(minute);
        fixed.wSecond = static_cast<WORD>(second);
        fixed.wMilliseconds = 0;
        PlatformSetLocalTime(&fixed);
    }
    const std::string tick = QueryValue("tick");
    if (!tick.empty()) {
        PlatformSetTickCountOffset(static_cast<DWORD>(std::strtoul(tick.c_str(), nullptr, 10)));
    }
    const std::string faults = QueryValue("fail");
    size_t start = 0;
    while (start < faults.size()) {
        size_t end = faults.find(',', start);
        if (end == std::string::npos) {
            end = faults.size();
        }
        std::string entry = faults.substr(start, end - start);
        int nth = 1;
        const size_t colon = entry.find(':');
        if (colon != std::string::npos) {
            nth = std::atoi(entry.c_str() + colon + 1);
            entry.resize(colon);
        }
        PlatformFailCall(entry.c_str(), nth);
        start = end + 1;
    }
    if (QueryValue("pacing") == "0") {
        PlatformSetFramePacing(0);
    }
}

int main() {
    ApplyTestHooks();
    const HINSTANCE executable = GetModuleHandleA(nullptr);
    char commandLine[] = "";
    const int exitCode = WinMain(executable, nullptr, commandLine, SW_SHOWDEFAULT);
    WebSayEnded(exitCode);
    return exitCode;
}
