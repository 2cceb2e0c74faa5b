// CreateMutexA and CloseHandle on the page: named mutexes known to this
// page only (a page is one process; nothing waits on them).
#include <string>
#include <vector>

#include "platform/win32_faults.h"

struct WebMutex {
    std::string name;  // as created
};

static struct {
    std::vector<WebMutex*> open;  // every handle not yet closed
} mutexState;

// Public: a handle on the named mutex; when the name is already open,
// another handle with ERROR_ALREADY_EXISTS. Unnamed mutexes are refused.
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
    LAYER_FAIL_IF_ASKED(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    if (name == nullptr || *name == '\0') {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool exists = false;
    for (const WebMutex* mutex : mutexState.open) {
        exists = exists || mutex->name == name;
    }
    WebMutex* mutex = new WebMutex{name};
    mutexState.open.push_back(mutex);
    layer::SetError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return mutex;
}

// Public: closes a mutex's handle.
BOOL WINAPI CloseHandle(HANDLE object) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_HANDLE);
    for (size_t i = 0; i < mutexState.open.size(); ++i) {
        if (mutexState.open[i] == object) {
            delete mutexState.open[i];
            mutexState.open.erase(mutexState.open.begin() + static_cast<long>(i));
            return TRUE;
        }
    }
    layer::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
}
