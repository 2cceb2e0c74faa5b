// The clocks of the Win32 layer: GetTickCount (monotonic milliseconds that
// wrap at 2^32) and GetLocalTime (the local wall clock, which follows a
// change of the time zone during the run, as Windows does), with the test
// hooks that shift the tick count or fix the local time.
#include "platform/win32_time.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "platform/test_seam.h"
#include "platform/win32_faults.h"

// What the test seam changed about the clocks, and the watch over the time
// zone: the C library reads the zone once, so the zone's file is looked at
// again at most once a second and read again when it has changed.
static struct {
    DWORD tickOffset = 0;            // added to every tick count, ms (wraps)
    bool localTimeFixed = false;     // GetLocalTime returns fixedLocalTime
    SYSTEMTIME fixedLocalTime = {};  // the time a test fixed
    bool zoneLooked = false;         // a first look at the zone has been taken
    long long nextZoneLookMs = 0;    // monotonic ms of the next look
    bool tzSet = false;              // TZ was set at the last look
    std::string tzValue;             // its value then
    std::string zoneFile;            // the zone file in use then, "" when TZ is a rule
    bool zoneFileFound = false;      // stat found it
    struct stat zoneFileState = {};  // what stat said of it
} clockState;

DWORD layer::TickCount(void) {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long long ms = static_cast<unsigned long long>(now.tv_sec) * 1000ull +
                            static_cast<unsigned long long>(now.tv_nsec / 1000000);
    return static_cast<DWORD>(ms) + clockState.tickOffset;
}

// Public: milliseconds of the monotonic clock as an unsigned 32-bit count
// that wraps (about every 49.7 days). A failed call returns 0.
DWORD WINAPI GetTickCount(void) {
    LAYER_FAIL_IF_ASKED(0, layer::keepLastError);
    return layer::TickCount();
}

// The zone file the C library reads for this TZ (NULL for unset): the
// system's default when unset, the named file (absolute, or under TZDIR or
// the zone folder) otherwise; "" for a rule such as "JST-9" or an empty TZ.
static std::string ZoneFileOf(const char* tz) {
    if (tz == nullptr) {
        return "/etc/localtime";
    }
    if (*tz == ':') {
        ++tz;
    }
    if (*tz == '\0') {
        return "";
    }
    if (*tz == '/') {
        return tz;
    }
    const char* folder = getenv("TZDIR");
    std::string file =
        std::string(folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo") + "/" +
        tz;
    struct stat info;
    return stat(file.c_str(), &info) == 0 ? file : "";
}

// Whether `file`, a zone file that exists, is one the C library may read: a
// regular file. Opening a FIFO or a device for reading may wait forever.
static bool ReadableZoneFile(const struct stat& file) {
    return S_ISREG(file.st_mode);
}

static bool SameFileState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Has the C library read the zone again when its file (or TZ) changed
// since the last look; looks at most once a second.
static void FollowZoneChanges(void) {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long nowMs = now.tv_sec * 1000ll + now.tv_nsec / 1000000;
    if (clockState.zoneLooked && nowMs < clockState.nextZoneLookMs) {
        return;
    }
    clockState.nextZoneLookMs = nowMs + 1000;
    const char* tz = getenv("TZ");
    std::string file = ZoneFileOf(tz);
    struct stat state = {};
    bool found = !file.empty() && stat(file.c_str(), &state) == 0;
    if (found && tz != nullptr && !ReadableZoneFile(state)) {
        // TZ names what is no zone file: the zone is UTC, as for a file that
        // cannot be read, and TZ says so, so that no reading of the zone
        // (the C library's first, or a box's helper's) waits on it.
        setenv("TZ", "UTC0", 1);
        tz = getenv("TZ");
        file.clear();
        found = false;
    }
    const bool changed =
        clockState.zoneLooked &&
        ((tz != nullptr) != clockState.tzSet || (tz != nullptr && clockState.tzValue != tz) ||
         file != clockState.zoneFile || found != clockState.zoneFileFound ||
         (found && !SameFileState(state, clockState.zoneFileState)));
    clockState.zoneLooked = true;
    clockState.tzSet = tz != nullptr;
    clockState.tzValue = tz != nullptr ? tz : "";
    clockState.zoneFile = file;
    clockState.zoneFileState = state;
    clockState.zoneFileFound = found;
    if (!changed) {
        return;
    }
    // tzset reads the zone again only when TZ's text changed since its last
    // reading: TZ becomes a rule for a moment and is put back.
    const std::string value = clockState.tzValue;
    setenv("TZ", "UTC0", 1);
    tzset();
    if (clockState.tzSet) {
        setenv("TZ", value.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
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
    // clock_gettime and localtime_r, so that TZ and faketime are honoured.
    FollowZoneChanges();
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    time_t seconds = now.tv_sec;
    long milliseconds = now.tv_nsec / 1000000;
    struct tm fields = {};
    localtime_r(&seconds, &fields);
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
