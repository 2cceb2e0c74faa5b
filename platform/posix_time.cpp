// The POSIX backend's clocks: CLOCK_MONOTONIC for the layer's own timing,
// and the local wall clock with a watch over the time zone: the C library
// reads the zone once, so the zone's file is looked at again at most once a
// second and read again when it has changed.
#include "platform/posix_time.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

// The watch over the time zone, as of its last look.
static struct {
    bool zoneLooked = false;         // a first look at the zone has been taken
    long long nextZoneLookMs = 0;    // monotonic ms of the next look
    bool tzSet = false;              // TZ was set at the last look
    std::string tzValue;             // its value then
    std::string zoneFile;            // the zone file in use then, "" when TZ is a rule
    bool zoneFileFound = false;      // stat found it
    struct stat zoneFileState = {};  // what stat said of it
} zoneState;

long long layer::posix::MonotonicNs(void) {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long long layer::posix::MonotonicMs(void) {
    return layer::posix::MonotonicNs() / 1000000;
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
    const long long nowMs = layer::posix::MonotonicMs();
    if (zoneState.zoneLooked && nowMs < zoneState.nextZoneLookMs) {
        return;
    }
    zoneState.nextZoneLookMs = nowMs + 1000;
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
        zoneState.zoneLooked &&
        ((tz != nullptr) != zoneState.tzSet || (tz != nullptr && zoneState.tzValue != tz) ||
         file != zoneState.zoneFile || found != zoneState.zoneFileFound ||
         (found && !SameFileState(state, zoneState.zoneFileState)));
    zoneState.zoneLooked = true;
    zoneState.tzSet = tz != nullptr;
    zoneState.tzValue = tz != nullptr ? tz : "";
    zoneState.zoneFile = file;
    zoneState.zoneFileState = state;
    zoneState.zoneFileFound = found;
    if (!changed) {
        return;
    }
    // tzset reads the zone again only when TZ's text changed since its last
    // reading: TZ becomes a rule for a moment and is put back.
    const std::string value = zoneState.tzValue;
    setenv("TZ", "UTC0", 1);
    tzset();
    if (zoneState.tzSet) {
        setenv("TZ", value.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

void layer::posix::LocalTimeNow(struct tm* fields, long* milliseconds) {
    FollowZoneChanges();
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t seconds = now.tv_sec;
    *milliseconds = now.tv_nsec / 1000000;
    localtime_r(&seconds, fields);
}
