// Process entry: remembers the executable's instance handle and runs the
// program, or, when the command line asks for one, the screen saver. The
// process always ends with exit code 0.
#include "app/frame_loop.h"
#include "app/main_window.h"
#include "app/screen_saver.h"
#include "core/shared_state.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int showCommand) {
    appInstance = GetModuleHandleA(nullptr);
    const SaverRequest request = ReadSaverRequest(commandLine);
    if (request.mode == SaverMode::window) {
        ProgramMain(appInstance, nullptr, commandLine, showCommand);
    } else {
        RunScreenSaver(request);
    }
    return 0;
}
