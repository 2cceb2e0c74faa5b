// Fuzz target: the resource embedder's script reader reads arbitrary text
// as a .rc script, whose files are looked up in a folder of small committed
// files. A finding is a sanitizer report, a crash or an uncaught exception.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/rc_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<ScriptResource> resources;
    ReadScriptText("fuzz.rc", text, RC_FILES_DIR, &resources);
    return 0;
}
