// The executable's module handle and resources: GetModuleHandleA,
// FindResourceA, LoadResource, LockResource and SizeofResource, served from
// the table the build generates from the resource script (or one a test
// put in its place). Names and types compare without regard to case;
// numbered ones ("#12" or MAKEINTRESOURCE(12)) compare as numbers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/layer_internal.h"
#include "platform/resource_table.h"
#include "platform/test_seam.h"

// What an HRSRC points to: the bytes of one resource.
struct PlatformResourceInfo {
    const unsigned char* data;  // first byte
    unsigned long size;         // bytes
};

// The module record of the executable (its handle is this record's address).
struct PlatformModule {
    int unused;
};

static PlatformModule executableModule = {0};            // the one module there is
static const PlatformResource* servedTable = nullptr;    // a test's table, or NULL
static int servedCount = 0;                              // entries in servedTable
static std::deque<PlatformResourceInfo> foundResources;  // every HRSRC handed out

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
    for (PlatformResourceInfo& found : foundResources) {
        if (found.data == entry.data && found.size == entry.size) {
            return &found;
        }
    }
    foundResources.push_back(PlatformResourceInfo{entry.data, entry.size});
    return &foundResources.back();
}

// Whether a handle is one FindResourceA handed out.
static bool IsFoundResource(HRSRC resource) {
    for (PlatformResourceInfo& found : foundResources) {
        if (&found == resource) {
            return true;
        }
    }
    return false;
}

// Public: the executable's handle for NULL; other module names are not found.
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    if (layer::ShouldFail("GetModuleHandleA")) {
        layer::SetError(LAYER_ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (moduleName != nullptr) {
        layer::SetError(LAYER_ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return &executableModule;
}

// Public: the resource of this name and type, or NULL (with the error
// saying whether the type or only the name is missing).
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (layer::ShouldFail("FindResourceA")) {
        layer::SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (FindModule(module) == nullptr) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (name == nullptr || type == nullptr) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const PlatformResource* table = servedTable != nullptr ? servedTable : platformResourceTable;
    int count = servedTable != nullptr ? servedCount : platformResourceCount;
    std::string nameKey = ResourceKey(name);
    std::string typeKey = ResourceKey(type);
    bool typeSeen = false;
    for (int i = 0; i < count; ++i) {
        if (table[i].name == nullptr || table[i].type == nullptr ||
            ResourceKey(table[i].type) != typeKey) {
            continue;
        }
        typeSeen = true;
        if (ResourceKey(table[i].name) == nameKey) {
            return RecordFound(table[i]);
        }
    }
    layer::SetError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// Public: the address of a found resource's bytes; NULL for NULL or a
// handle FindResourceA did not give.
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
    if (layer::ShouldFail("LoadResource")) {
        layer::SetError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    if (FindModule(module) == nullptr || resource == nullptr || !IsFoundResource(resource)) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return resource->data;
}

// Public: the bytes LoadResource gave (they stay where they are).
LPVOID WINAPI LockResource(HGLOBAL resourceData) {
    if (layer::ShouldFail("LockResource")) {
        return nullptr;
    }
    return const_cast<void*>(resourceData);
}

// Public: the size of a found resource in bytes; 0 for an invalid handle.
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
    if (layer::ShouldFail("SizeofResource")) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (FindModule(module) == nullptr || resource == nullptr || !IsFoundResource(resource)) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(resource->size);
}

void PlatformSetResourceTable(const PlatformResource* table, int count) {
    servedTable = table;
    servedCount = table != nullptr ? count : 0;
}
