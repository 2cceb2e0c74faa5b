// The POSIX backend's clocks: the monotonic clock the layer times itself
// by, and the local wall clock, which follows a change of the time zone
// during the run.
#ifndef WATCH_PLATFORM_POSIX_TIME_H
#define WATCH_PLATFORM_POSIX_TIME_H

#include <time.h>

namespace layer {
namespace posix {

// Nanoseconds and milliseconds of CLOCK_MONOTONIC.
long long MonotonicNs(void);
long long MonotonicMs(void);
// The local date and time now, from clock_gettime and localtime_r (so that
// TZ and faketime are honoured), and its milliseconds. The zone is read
// again when its file or TZ changed since the last look, at most once a
// second (the C library reads it once otherwise).
void LocalTimeNow(struct tm* fields, long* milliseconds);

}  // namespace posix
}  // namespace layer

#endif  // WATCH_PLATFORM_POSIX_TIME_H
