// Display modes of the Win32 layer: ChangeDisplaySettingsA. A mode the display
// can show is remembered, and a popup window that covers exactly that mode
// from (0, 0) is made as a fullscreen SDL window, which switches the mode
// while it is shown. Also GetSystemMetrics: the sizes of the screen and of
// the virtual screen that all the monitors make together.
#include "platform/win32_display.h"

#include <SDL.h>

#include "platform/win32_faults.h"
#include "platform/win32_video.h"
#include "platform/win32_window_records.h"

// The mode fullscreen windows take.
static struct {
    bool changed = false;  // ChangeDisplaySettingsA switched to a mode
    int width = 0;         // that mode's width, px
    int height = 0;        // that mode's height, px
} modeState;

bool layer::WantsFullscreen(DWORD style, int x, int y, int width, int height) {
    return modeState.changed && (style & WS_POPUP) != 0 && x == 0 && y == 0 &&
           width == modeState.width && height == modeState.height;
}

// Public: with a mode, remembers its width x height for the next fullscreen
// popup window, if the display can show that size; a colour depth, when
// given, must be 16, 24 or 32 bits. flags are not used. With NULL, returns
// the fullscreen windows to the desktop's own mode. DISP_CHANGE_FAILED when
// the mode cannot be shown or there is no display.
LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    (void)flags;
    LAYER_FAIL_IF_ASKED(DISP_CHANGE_FAILED, layer::keepLastError);
    if (mode == nullptr) {
        modeState.changed = false;
        for (PlatformWindow* record : layer::Windows()) {
            if (record->fullscreen && record->sdlWindow != nullptr) {
                SDL_SetWindowFullscreen(record->sdlWindow, 0);
                record->fullscreen = false;
            }
        }
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!layer::EnsureVideo()) {
        return DISP_CHANGE_FAILED;
    }
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        return DISP_CHANGE_FAILED;
    }
    SDL_DisplayMode wanted = desktop;
    if ((mode->dmFields & DM_PELSWIDTH) != 0) {
        wanted.w = static_cast<int>(mode->dmPelsWidth);
    }
    if ((mode->dmFields & DM_PELSHEIGHT) != 0) {
        wanted.h = static_cast<int>(mode->dmPelsHeight);
    }
    if ((mode->dmFields & DM_BITSPERPEL) != 0) {
        DWORD bits = mode->dmBitsPerPel;
        if (bits != 16 && bits != 24 && bits != 32) {
            return DISP_CHANGE_FAILED;
        }
    }
    wanted.refresh_rate = 0;
    SDL_DisplayMode closest;
    if (wanted.w <= 0 || wanted.h <= 0 ||
        SDL_GetClosestDisplayMode(0, &wanted, &closest) == nullptr) {
        return DISP_CHANGE_FAILED;
    }
    modeState.changed = true;
    modeState.width = wanted.w;
    modeState.height = wanted.h;
    return DISP_CHANGE_SUCCESSFUL;
}

// Public: the main monitor's size (SM_CXSCREEN, SM_CYSCREEN), the rectangle
// around every monitor (SM_XVIRTUALSCREEN, SM_YVIRTUALSCREEN,
// SM_CXVIRTUALSCREEN, SM_CYVIRTUALSCREEN), all in the program's units (the
// screen's px over the desktop's scale), and the number of monitors
// (SM_CMONITORS). 0 for any other index, and when there is no display.
int WINAPI GetSystemMetrics(int index) {
    LAYER_FAIL_IF_ASKED(0, layer::keepLastError);
    if (!layer::EnsureVideo()) {
        return 0;
    }
    const int monitors = SDL_GetNumVideoDisplays();
    SDL_Rect all = {0, 0, 0, 0};
    SDL_Rect main = {0, 0, 0, 0};
    for (int monitor = 0; monitor < monitors; ++monitor) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(monitor, &bounds) != 0) {
            continue;
        }
        if (monitor == 0) {
            main = bounds;
            all = bounds;
        } else {
            SDL_UnionRect(&all, &bounds, &all);
        }
    }
    // In the program's units: the screen's px over the desktop's scale.
    main = {layer::ToProgramUnits(main.x), layer::ToProgramUnits(main.y),
            layer::ToProgramUnits(main.w), layer::ToProgramUnits(main.h)};
    all = {layer::ToProgramUnits(all.x), layer::ToProgramUnits(all.y), layer::ToProgramUnits(all.w),
           layer::ToProgramUnits(all.h)};
    switch (index) {
        case SM_CXSCREEN:
            return main.w;
        case SM_CYSCREEN:
            return main.h;
        case SM_XVIRTUALSCREEN:
            return all.x;
        case SM_YVIRTUALSCREEN:
            return all.y;
        case SM_CXVIRTUALSCREEN:
            return all.w;
        case SM_CYVIRTUALSCREEN:
            return all.h;
        case SM_CMONITORS:
            return monitors > 0 ? monitors : 0;
        default:
            return 0;
    }
}

// Public: the main display's current mode; any other mode number or device
// fails (ERROR_INVALID_PARAMETER).
BOOL WINAPI EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNumber, DEVMODEA* mode) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_PARAMETER);
    SDL_DisplayMode current = {};
    if (deviceName != nullptr || modeNumber != ENUM_CURRENT_SETTINGS || mode == nullptr ||
        !layer::EnsureVideo() || SDL_GetCurrentDisplayMode(0, &current) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    mode->dmPelsWidth = static_cast<DWORD>(current.w);
    mode->dmPelsHeight = static_cast<DWORD>(current.h);
    mode->dmBitsPerPel = SDL_BITSPERPIXEL(current.format);
    mode->dmDisplayFrequency =
        static_cast<DWORD>(current.refresh_rate > 0 ? current.refresh_rate : 0);
    return TRUE;
}

// Public: the layer's desktop does not compose (its frame pacing waits for
// the display instead).
HRESULT WINAPI DwmIsCompositionEnabled(BOOL* enabled) {
    layer::CountCall(__func__);
    if (enabled != nullptr) {
        *enabled = FALSE;
    }
    return S_OK;
}

// Public: nothing to wait for without composition.
HRESULT WINAPI DwmFlush(void) {
    layer::CountCall(__func__);
    return DWM_E_COMPOSITIONDISABLED;
}
