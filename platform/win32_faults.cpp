// Deliberate faults, call counts and the last-error code of the Win32 layer.
//
// Every public function of the layer starts with ShouldFail("<its name>"),
// which counts the call and says whether a fault asked for by a test
// (PlatformFailCall) or by the environment (WIN32_LAYER_FAIL) hits it.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/layer_internal.h"
#include "platform/test_seam.h"

// A fault waiting to happen: the callsLeft-th call of `name` from now fails.
namespace layer {
struct PendingFault {
    std::string name;  // public function name, exact case
    int callsLeft;     // calls to go, the failing one included
};
}  // namespace layer

static std::vector<layer::PendingFault> pendingFaults;  // faults not yet hit, in order of request
static std::map<std::string, int> callCounts;           // calls per public function name
static bool environmentRead = false;                    // WIN32_LAYER_FAIL has been parsed
static DWORD lastError = ERROR_SUCCESS;                 // what GetLastError returns

// Adds one fault to the pending list; counts below 1 are ignored.
// name: public function name; nthCall: 1 for the next call.
static void AddFault(const std::string& name, int nthCall) {
    if (!name.empty() && nthCall >= 1) {
        pendingFaults.push_back(layer::PendingFault{name, nthCall});
    }
}

// Reads WIN32_LAYER_FAIL once: "Name" or "Name:n" entries separated by
// commas, counted from the start of the process.
static void ReadEnvironmentFaults(void) {
    if (environmentRead) {
        return;
    }
    environmentRead = true;
    const char* value = std::getenv("WIN32_LAYER_FAIL");
    if (value == nullptr) {
        return;
    }
    std::string list(value);
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        std::string entry = list.substr(start, end - start);
        size_t colon = entry.find(':');
        int nthCall = 1;
        if (colon != std::string::npos) {
            nthCall = std::atoi(entry.c_str() + colon + 1);
            entry.resize(colon);
        }
        while (!entry.empty() && entry.back() == ' ') {
            entry.pop_back();
        }
        while (!entry.empty() && entry.front() == ' ') {
            entry.erase(entry.begin());
        }
        AddFault(entry, nthCall);
        start = end + 1;
    }
}

bool layer::ShouldFail(const char* name) {
    ReadEnvironmentFaults();
    ++callCounts[name];
    bool fails = false;
    for (size_t i = 0; i < pendingFaults.size();) {
        layer::PendingFault& fault = pendingFaults[i];
        if (fault.name == name && --fault.callsLeft == 0) {
            fails = true;
            pendingFaults.erase(pendingFaults.begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
    return fails;
}

void layer::SetError(DWORD errorCode) {
    lastError = errorCode;
}

// Public: the last-error code (can't fail; counted only).
DWORD WINAPI GetLastError(void) {
    layer::ShouldFail("GetLastError");
    return lastError;
}

// Public: sets the last-error code (can't fail; counted only).
void WINAPI SetLastError(DWORD errorCode) {
    layer::ShouldFail("SetLastError");
    lastError = errorCode;
}

void PlatformFailCall(const char* functionName, int nthCall) {
    ReadEnvironmentFaults();
    if (functionName != nullptr) {
        AddFault(functionName, nthCall);
    }
}

void PlatformClearFaults(void) {
    ReadEnvironmentFaults();
    pendingFaults.clear();
}

int PlatformCallCount(const char* functionName) {
    if (functionName == nullptr) {
        return 0;
    }
    auto found = callCounts.find(functionName);
    return found == callCounts.end() ? 0 : found->second;
}

void PlatformResetCallCounts(void) {
    callCounts.clear();
}
