// The POSIX backend's text and environment helpers that the surface needs:
// names compared without case, and a call made with PATH naming no folder.
#ifndef WATCH_PLATFORM_POSIX_ENVIRONMENT_H
#define WATCH_PLATFORM_POSIX_ENVIRONMENT_H

namespace layer {
namespace posix {

// Whether two names are the same but for the case of ASCII letters.
bool SameIgnoringCase(const char* a, const char* b);
// Runs call(data) with PATH naming no folder of programs, so that nothing
// the call starts through PATH is found; PATH is put back afterwards (unset
// again when it was unset). Returns what the call returned.
bool CallWithoutPath(bool (*call)(void*), void* data);

}  // namespace posix
}  // namespace layer

#endif  // WATCH_PLATFORM_POSIX_ENVIRONMENT_H
