// The POSIX backend's text and environment helpers for the surface.
#include "platform/posix_environment.h"

#include <stdlib.h>
#include <strings.h>

#include <string>

bool layer::posix::SameIgnoringCase(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

bool layer::posix::CallWithoutPath(bool (*call)(void*), void* data) {
    const char* path = getenv("PATH");
    const std::string savedPath = path != nullptr ? path : "";
    setenv("PATH", "/dev/null", 1);  // a file, not a folder: no program is found through it
    const bool result = call(data);
    if (path != nullptr) {
        setenv("PATH", savedPath.c_str(), 1);
    } else {
        unsetenv("PATH");
    }
    return result;
}
