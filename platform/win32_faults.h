// The opening of every public function of the Win32 layer: its call is
// counted, a fault asked for through the test seam may fail it, and the
// last-error code it leaves. Also the error codes the layer reports that
// the program itself never names.
#ifndef WATCH_PLATFORM_WIN32_FAULTS_H
#define WATCH_PLATFORM_WIN32_FAULTS_H

#include "platform/win32.h"

#define LAYER_ERROR_MOD_NOT_FOUND 126
#define LAYER_ERROR_INVALID_WINDOW_HANDLE 1400
#define LAYER_ERROR_CANNOT_FIND_WND_CLASS 1407
#define LAYER_ERROR_CLASS_HAS_WINDOWS 1412
#define LAYER_ERROR_NO_SYSTEM_RESOURCES 1450
#define LAYER_ERROR_NOT_ENOUGH_QUOTA 1816

namespace layer {

// For CallFails: a failing call leaves the last-error code as it was.
const DWORD keepLastError = 0xFFFFFFFFu;

// Counts a call of the public function `name` (the function's own name, a
// string that lives for the whole run) and tells whether a fault asked for
// by PlatformFailCall or WIN32_LAYER_FAIL makes this call fail; when it
// does, the last-error code becomes `errorCode` (unless keepLastError).
bool CallFails(const char* name, DWORD errorCode);
// Counts a call of a public function that has no way to report failure; a
// fault asked for it is used up without effect.
void CountCall(const char* name);
// Sets the last-error code without counting a call of SetLastError.
void SetError(DWORD errorCode);

}  // namespace layer

// Opens a public function: when a fault asked for through the test seam hits
// this call, sets the last-error code to `errorCode` (layer::keepLastError:
// leaves it) and returns `failedResult`, without any other effect.
#define LAYER_FAIL_IF_ASKED(failedResult, errorCode)   \
    do {                                               \
        if (layer::CallFails(__func__, (errorCode))) { \
            return failedResult;                       \
        }                                              \
    } while (0)

#endif  // WATCH_PLATFORM_WIN32_FAULTS_H
