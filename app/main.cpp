// Process entry: remembers the executable's instance handle and runs the
// program. The process always ends with exit code 0.
#include "app/frame_loop.h"
#include "app/main_window.h"
#include "core/shared_state.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int showCommand) {
    appInstance = GetModuleHandleA(nullptr);
    ProgramMain(appInstance, nullptr, commandLine, showCommand);
    return 0;
}
