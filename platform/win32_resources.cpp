// The executable's module handle, file name and resources: GetModuleHandleA,
// GetModuleFileNameA, FindResourceA, LoadResource, LockResource and SizeofResource, served from
// the table the build generates from the resource script (or one a test
// put in its place). Names and types compare without regard to case;
// numbered ones ("#12" or MAKEINTRESOURCE(12)) compare as numbers.
#include "platform/win32_resources.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/resource_table.h"
#include "platform/test_seam.h"
#include "platform/win32_faults.h"

// What an HRSRC points to: the bytes of one resource.
struct PlatformResourceInfo {
    const unsigned char* data;  // first byte
    unsigned long size;         // bytes
};

// The module record of the executable (its handle is this record's address).
struct PlatformModule {
    int unused;
};

static PlatformModule executableModule = {0};  // the one module there is; its address is the handle

// The table served and the resources found in it.
static struct {
    const PlatformResource* servedTable = nullptr;  // a test's table, or NULL
    int servedCount = 0;                            // entries in servedTable
    std::deque<PlatformResourceInfo> found;         // every HRSRC handed out
    std::string programPath;                        // the path the process was started by
    bool programPathRead = false;                   // programPath has been read
} resourceState;

// The path the process was started by: the first argument the kernel keeps
// in /proc/self/cmdline (the argv[0] main() got). Read once.
static const std::string& ProgramPath(void) {
    std::string& path = resourceState.programPath;
    if (!resourceState.programPathRead) {
        resourceState.programPathRead = true;
        std::FILE* arguments = std::fopen("/proc/self/cmdline", "rb");
        if (arguments != nullptr) {
            int c = 0;
            while ((c = std::fgetc(arguments)) != EOF && c != '\0') {
                path += static_cast<char>(c);
            }
            std::fclose(arguments);
        }
    }
    return path;
}

// Public: copies the path the process was started by into fileName (size
// bytes, zero included) and returns its length. A path that does not fit is
// cut to size - 1 characters, returns size and reports
// ERROR_INSUFFICIENT_BUFFER. 0 for another module or no buffer.
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    LAYER_FAIL_IF_ASKED(0, LAYER_ERROR_MOD_NOT_FOUND);
    if (module != nullptr && module != &executableModule) {
        layer::SetError(LAYER_ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (fileName == nullptr || size == 0) {
        layer::SetError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::string& path = ProgramPath();
    if (path.size() >= size) {
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        layer::SetError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

// A resource name or type in the form it is compared in: "#<n>" for numbers
// (MAKEINTRESOURCE or "#<digits>"), otherwise the text in upper case.
static std::string ResourceKey(LPCSTR id) {
    char number[24];  // "#" and the digits of any unsigned long
    if (IS_INTRESOURCE(id)) {
        std::snprintf(number, sizeof(number), "#%u",
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(id)));
        return number;
    }
    if (id[0] == '#' && id[1] != '\0' && std::strspn(id + 1, "0123456789") == std::strlen(id + 1)) {
        std::snprintf(number, sizeof(number), "#%lu", std::strtoul(id + 1, nullptr, 10));
        return number;
    }
    std::string key(id);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return key;
}

// The module a handle names (NULL: the executable), or NULL when unknown.
static PlatformModule* FindModule(HMODULE module) {
    if (module == nullptr || module == &executableModule) {
        return &executableModule;
    }
    return nullptr;
}

// The handle for a resource's bytes: the same handle for the same bytes.
static HRSRC RecordFound(const PlatformResource& entry) {
    for (PlatformResourceInfo& found : resourceState.found) {
        if (found.data == entry.data && found.size == entry.size) {
            return &found;
        }
    }
    resourceState.found.push_back(PlatformResourceInfo{entry.data, entry.size});
    return &resourceState.found.back();
}

// Whether a handle is one FindResourceA handed out.
static bool IsFoundResource(HRSRC resource) {
    for (PlatformResourceInfo& found : resourceState.found) {
        if (&found == resource) {
            return true;
        }
    }
    return false;
}

// The entry of this name and type in the table served, or NULL; sets
// *typeSeen when some entry has the type.
static const PlatformResource* FindEntry(const std::string& nameKey, const std::string& typeKey,
                                         bool* typeSeen) {
    const PlatformResource* table =
        resourceState.servedTable != nullptr ? resourceState.servedTable : platformResourceTable;
    int count =
        resourceState.servedTable != nullptr ? resourceState.servedCount : platformResourceCount;
    for (int i = 0; i < count; ++i) {
        if (table[i].name == nullptr || table[i].type == nullptr ||
            ResourceKey(table[i].type) != typeKey) {
            continue;
        }
        *typeSeen = true;
        if (ResourceKey(table[i].name) == nameKey) {
            return &table[i];
        }
    }
    return nullptr;
}

const unsigned char* layer::ResourceBytes(WORD name, WORD type, unsigned long* size) {
    bool typeSeen = false;
    const PlatformResource* entry = FindEntry(ResourceKey(MAKEINTRESOURCEA(name)),
                                              ResourceKey(MAKEINTRESOURCEA(type)), &typeSeen);
    if (entry == nullptr) {
        return nullptr;
    }
    *size = entry->size;
    return entry->data;
}

// Public: the executable's handle for NULL; other module names are not found.
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    LAYER_FAIL_IF_ASKED(nullptr, LAYER_ERROR_MOD_NOT_FOUND);
    if (moduleName != nullptr) {
        layer::SetError(LAYER_ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return &executableModule;
}

// Public: the resource of this name and type, or NULL (with the error
// saying whether the type or only the name is missing).
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    LAYER_FAIL_IF_ASKED(nullptr, ERROR_RESOURCE_NAME_NOT_FOUND);
    if (FindModule(module) == nullptr) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (name == nullptr || type == nullptr) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool typeSeen = false;
    const PlatformResource* entry = FindEntry(ResourceKey(name), ResourceKey(type), &typeSeen);
    if (entry != nullptr) {
        return RecordFound(*entry);
    }
    layer::SetError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// Public: the address of a found resource's bytes; NULL for NULL or a
// handle FindResourceA did not give.
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
    LAYER_FAIL_IF_ASKED(nullptr, ERROR_RESOURCE_DATA_NOT_FOUND);
    if (FindModule(module) == nullptr || resource == nullptr || !IsFoundResource(resource)) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return resource->data;
}

// Public: the bytes LoadResource gave (they stay where they are).
LPVOID WINAPI LockResource(HGLOBAL resourceData) {
    LAYER_FAIL_IF_ASKED(nullptr, layer::keepLastError);
    return const_cast<void*>(resourceData);
}

// Public: the size of a found resource in bytes; 0 for an invalid handle.
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
    LAYER_FAIL_IF_ASKED(0, ERROR_INVALID_HANDLE);
    if (FindModule(module) == nullptr || resource == nullptr || !IsFoundResource(resource)) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(resource->size);
}

void PlatformSetResourceTable(const PlatformResource* table, int count) {
    resourceState.servedTable = table;
    resourceState.servedCount = table != nullptr ? count : 0;
}
