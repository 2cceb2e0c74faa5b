// Must not compile: program code (here posing as a file of scene/) reaches
// SDL only through the Win32 layer. Built by the sdl_stays_in_the_layer test,
// which passes when the compiler cannot find <SDL.h>.
#include <SDL.h>

#include "core/shared_state.h"

int ProbeSdlVersion() {
    return SDL_MAJOR_VERSION;
}
