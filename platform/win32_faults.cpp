// Deliberate faults, call counts and the last-error code of the Win32 layer.
//
// Every public function of the layer opens with LAYER_FAIL_IF_ASKED (or,
// when it cannot fail, CountCall) under its own name, which counts the call
// and says whether a fault asked for by a test (PlatformFailCall) or by the
// environment (WIN32_LAYER_FAIL) hits it. The process's first public call
// also starts the layer: from then on the termination signals are caught.
#include "platform/win32_faults.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef __EMSCRIPTEN__
#include "platform/posix_process.h"  // a page has no termination signals
#endif
#include "platform/test_seam.h"

// A fault waiting to happen: the callsLeft-th call of `name` from now fails.
namespace layer {
struct PendingFault {
    std::string name;  // public function name, exact case
    int callsLeft;     // calls to go, the failing one included
};

// The calls of one public function. The name is the string the function
// passes to ShouldFail, kept by pointer (they are literals), so counting a
// call never allocates.
struct CallCount {
    const char* name;  // NULL for a free slot
    int64_t count;     // calls since the start or the last reset
};
}  // namespace layer

// An open-addressed table of call counts, indexed by a hash of the name; far
// more slots than the layer has public functions.
static const unsigned callTableSize = 256;

// The calls made, the faults asked for, and the last error.
static struct {
    bool started = false;                             // a public function has been called
    std::vector<layer::PendingFault> pending;         // faults not yet hit, in order of request
    layer::CallCount callCounts[callTableSize] = {};  // calls per public function name
    bool environmentRead = false;                     // WIN32_LAYER_FAIL has been parsed
    DWORD lastError = ERROR_SUCCESS;                  // what GetLastError returns
} faultState;

// FNV-1a of a name, reduced to a slot of the call table.
static unsigned NameSlot(const char* name) {
    uint32_t hash = 2166136261u;
    for (const char* c = name; *c != '\0'; ++c) {
        hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    }
    return hash & (callTableSize - 1);
}

// The table entry of a name: its own slot, or with `add` the free slot it
// takes; NULL when the name has none (and the table cannot take it).
static layer::CallCount* FindCallCount(const char* name, bool add) {
    unsigned slot = NameSlot(name);
    for (unsigned probe = 0; probe < callTableSize; ++probe) {
        layer::CallCount& entry = faultState.callCounts[(slot + probe) & (callTableSize - 1)];
        if (entry.name == nullptr) {
            if (!add) {
                return nullptr;
            }
            entry.name = name;
            return &entry;
        }
        if (entry.name == name || std::strcmp(entry.name, name) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

// Adds one fault to the pending list; counts below 1 are ignored.
// name: public function name; nthCall: 1 for the next call.
static void AddFault(const std::string& name, int nthCall) {
    if (!name.empty() && nthCall >= 1) {
        faultState.pending.push_back(layer::PendingFault{name, nthCall});
    }
}

// Reads WIN32_LAYER_FAIL once: "Name" or "Name:n" entries separated by
// commas, counted from the start of the process.
static void ReadEnvironmentFaults(void) {
    if (faultState.environmentRead) {
        return;
    }
    faultState.environmentRead = true;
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

// Counts a call of the public function `name` and tells whether a pending
// fault makes it fail. The first call of the run starts the layer.
static bool ShouldFail(const char* name) {
    if (!faultState.started) {
        faultState.started = true;
#ifndef __EMSCRIPTEN__
        layer::posix::CatchEndings();  // from the start, every ending is a close request
#endif
    }
    ReadEnvironmentFaults();
    layer::CallCount* entry = FindCallCount(name, true);
    if (entry != nullptr) {
        ++entry->count;
    }
    bool fails = false;
    std::vector<layer::PendingFault>& pending = faultState.pending;
    for (size_t i = 0; i < pending.size();) {
        layer::PendingFault& fault = pending[i];
        if (fault.name.compare(name) == 0 && --fault.callsLeft == 0) {
            fails = true;
            pending.erase(pending.begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
    return fails;
}

bool layer::CallFails(const char* name, DWORD errorCode) {
    if (!ShouldFail(name)) {
        return false;
    }
    if (errorCode != layer::keepLastError) {
        faultState.lastError = errorCode;
    }
    return true;
}

void layer::CountCall(const char* name) {
    ShouldFail(name);
}

void layer::SetError(DWORD errorCode) {
    faultState.lastError = errorCode;
}

// Public: the last-error code (can't fail; counted only).
DWORD WINAPI GetLastError(void) {
    layer::CountCall(__func__);
    return faultState.lastError;
}

// Public: sets the last-error code (can't fail; counted only).
void WINAPI SetLastError(DWORD errorCode) {
    layer::CountCall(__func__);
    faultState.lastError = errorCode;
}

void PlatformFailCall(const char* functionName, int nthCall) {
    ReadEnvironmentFaults();
    if (functionName != nullptr) {
        AddFault(functionName, nthCall);
    }
}

void PlatformClearFaults(void) {
    ReadEnvironmentFaults();
    faultState.pending.clear();
}

int64_t PlatformCallCount(const char* functionName) {
    if (functionName == nullptr) {
        return 0;
    }
    const layer::CallCount* entry = FindCallCount(functionName, false);
    return entry == nullptr ? 0 : entry->count;
}

void PlatformResetCallCounts(void) {
    for (layer::CallCount& entry : faultState.callCounts) {
        entry.count = 0;
    }
}
