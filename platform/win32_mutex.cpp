// Named mutexes of the Win32 layer: CreateMutexA and CloseHandle, enough for
// a program to learn that another copy of it holds a name already. The name
// is held by a lock of the POSIX backend, for as long as the handle is open
// (or the process lives).
#include <algorithm>
#include <vector>

#include "platform/posix_process.h"
#include "platform/win32_faults.h"

// What a mutex handle points to.
struct PlatformMutex {
    int lock;  // the backend's open lock; it holds the name unless another handle does
};

// The open mutex handles.
static struct {
    std::vector<PlatformMutex*> open;  // every handle not yet closed, oldest first
} mutexState;

// Public: a handle to the mutex of this name. When another open handle (of
// this process or another of the user's) holds the name already, the handle
// is still given and GetLastError says ERROR_ALREADY_EXISTS; otherwise it is
// ERROR_SUCCESS. initialOwner and the security attributes are not used.
// NULL for a missing or empty name (unnamed mutexes are not offered) or a
// lock that cannot be opened.
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name) {
    (void)attributes;
    (void)initialOwner;
    LAYER_FAIL_IF_ASKED(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    if (name == nullptr || *name == '\0') {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool held = false;
    const int lock = layer::posix::OpenNamedLock(name, &held);
    if (lock < 0) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    mutexState.open.push_back(new PlatformMutex{lock});
    layer::SetError(held ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return mutexState.open.back();
}

// Public: closes a mutex handle, letting its name go when it held it. FALSE
// for anything that is not an open handle.
BOOL WINAPI CloseHandle(HANDLE object) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_HANDLE);
    auto found = std::find(mutexState.open.begin(), mutexState.open.end(), object);
    if (found == mutexState.open.end()) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    PlatformMutex* mutex = *found;
    mutexState.open.erase(found);
    layer::posix::ReleaseNamedLock(mutex->lock);
    delete mutex;
    return TRUE;
}
