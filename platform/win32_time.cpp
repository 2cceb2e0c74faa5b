// The clocks of the Win32 layer: GetTickCount (monotonic milliseconds that
// wrap at 2^32) and GetLocalTime (the local wall clock, which follows a
// change of the time zone during the run, as Windows does), with the test
// hooks that shift the tick count or fix the local time, over the POSIX
// backend's clocks.
#include "platform/win32_time.h"

#include "platform/posix_time.h"
#include "platform/test_seam.h"
#include "platform/win32_faults.h"

// What the test seam changed about the clocks.
static struct {
    DWORD tickOffset = 0;            // added to every tick count, ms (wraps)
    bool localTimeFixed = false;     // GetLocalTime returns fixedLocalTime
    SYSTEMTIME fixedLocalTime = {};  // the time a test fixed
} clockState;

DWORD layer::TickCount(void) {
    return static_cast<DWORD>(layer::posix::MonotonicMs()) + clockState.tickOffset;
}

// Public: milliseconds of the monotonic clock as an unsigned 32-bit count
// that wraps (about every 49.7 days). A failed call returns 0.
DWORD WINAPI GetTickCount(void) {
    LAYER_FAIL_IF_ASKED(0, layer::keepLastError);
    return layer::TickCount();
}

// Public: CLOCK_MONOTONIC in ns.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_PARAMETER);
    if (count == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    count->QuadPart = static_cast<int64_t>(layer::posix::MonotonicNs());
    return TRUE;
}

// Public: the counter's ticks a second.
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_PARAMETER);
    if (frequency == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}

// Public: fills *localTime with the local date and time (local time zone,
// milliseconds included), or with the time a test fixed. Can't fail.
void WINAPI GetLocalTime(SYSTEMTIME* localTime) {
    layer::CountCall(__func__);
    if (localTime == nullptr) {
        return;
    }
    if (clockState.localTimeFixed) {
        *localTime = clockState.fixedLocalTime;
        return;
    }
    struct tm fields = {};
    long milliseconds = 0;
    layer::posix::LocalTimeNow(&fields, &milliseconds);
    localTime->wYear = static_cast<WORD>(fields.tm_year + 1900);
    localTime->wMonth = static_cast<WORD>(fields.tm_mon + 1);
    localTime->wDayOfWeek = static_cast<WORD>(fields.tm_wday);
    localTime->wDay = static_cast<WORD>(fields.tm_mday);
    localTime->wHour = static_cast<WORD>(fields.tm_hour);
    localTime->wMinute = static_cast<WORD>(fields.tm_min);
    localTime->wSecond = static_cast<WORD>(fields.tm_sec > 59 ? 59 : fields.tm_sec);
    localTime->wMilliseconds = static_cast<WORD>(milliseconds);
}

void PlatformSetLocalTime(const SYSTEMTIME* fixedTime) {
    clockState.localTimeFixed = fixedTime != nullptr;
    if (fixedTime != nullptr) {
        clockState.fixedLocalTime = *fixedTime;
    }
}

void PlatformSetTickCountOffset(DWORD offset) {
    clockState.tickOffset = offset;
}
