// The records behind the Win32 layer's window handles: the live windows,
// finding them (those drawn on another program's window too), sending to
// their procedure, the keyboard focus, the client area as the native window
// reports it, and the desktop's scale between the program's units and SDL's.
#include "platform/win32_window_records.h"

#include <algorithm>
#include <cmath>

// The live windows, the focus and the scale.
static struct {
    std::vector<PlatformWindow*> windows;  // every live window, oldest first
    HWND focus = nullptr;                  // window with the keyboard focus
    double scale = 1.0;                    // SDL window units per program unit (WindowScale)
} recordsState;

// Changes only the factor: client sizes already stored in records are not recomputed. The scale
// must stay above zero, because ToProgramUnits divides by it.
void layer::SetWindowScale(double scale) {
    recordsState.scale = scale;
}

double layer::WindowScale(void) {
    return recordsState.scale;
}

// Rounds down, for negative positions too: at scale 1.5, 100 gives 66 and -1 gives -1.
int layer::ToProgramUnits(int sdlUnits) {
    return static_cast<int>(std::floor(sdlUnits / recordsState.scale));
}

// Rounds to nearest, so it is no exact inverse of ToProgramUnits: at scale 1.25, 1 unit becomes 1
// pixel, which converts back to 0.
int layer::ToPixels(int programUnits) {
    return static_cast<int>(std::lround(programUnits * recordsState.scale));
}

void layer::NotePixelSize(PlatformWindow* record) {
    int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
    SDL_GetWindowSize(record->sdlWindow, &width, &height);
    SDL_GetWindowSizeInPixels(record->sdlWindow, &pixelWidth, &pixelHeight);
    // A failed query or a fullscreen window leaves the record as it was; ShowOrHide reads a
    // fullscreen window's size itself.
    if (width <= 0 || pixelWidth <= 0 || record->fullscreen) {
        return;
    }
    // A window 800 units wide with 1200 pixels gives 1.5, by which MoveWindow multiplies the sizes
    // it reports.
    record->pixelRatio = static_cast<double>(pixelWidth) / width;
    if (pixelWidth != width) {  // SDL's units are not pixels: a scaled Wayland output
        record->clientWidth = pixelWidth;
        record->clientHeight = pixelHeight;
    }
}

void layer::SendSizesAgain(void) {
    // Goes by index and rereads the size because a procedure handling WM_SIZE may create or
    // destroy windows, which would break an iterator.
    for (size_t i = 0; i < recordsState.windows.size(); ++i) {
        PlatformWindow* record = recordsState.windows[i];
        if (record->sizeAgain) {
            // Cleared before sending: the procedure may free the record, and a nested call must
            // not send the size twice.
            record->sizeAgain = false;
            layer::SendToWindow(record, WM_SIZE, SIZE_RESTORED,
                                MAKELPARAM(record->clientWidth, record->clientHeight));
        }
    }
}

// Visits every window instead of stopping at the first, so one call takes the flags of all visible
// ones; a hidden window keeps its flag until it shows.
bool layer::TakeFirstFrameDue(void) {
    bool due = false;
    for (PlatformWindow* record : recordsState.windows) {
        if (record->firstFrameDue && record->visible) {
            record->firstFrameDue = false;
            due = true;
        }
    }
    return due;
}

const std::vector<PlatformWindow*>& layer::Windows(void) {
    return recordsState.windows;
}

void layer::AddWindowRecord(PlatformWindow* record) {
    recordsState.windows.push_back(record);
}

// The record must be in the list, since erasing the end iterator is undefined. Focus is dropped
// without WM_KILLFOCUS; freeing the record is left to the caller.
void layer::RemoveWindowRecord(PlatformWindow* record) {
    if (recordsState.focus == record) {
        recordsState.focus = nullptr;
    }
    std::vector<PlatformWindow*>& windows = recordsState.windows;
    windows.erase(std::find(windows.begin(), windows.end(), record));
}

bool layer::HasFrame(DWORD style) {
    return (style & WS_CAPTION) != 0 || (style & WS_THICKFRAME) != 0;
}

// Compares the handle without dereferencing it, so a destroyed window's handle or an X id can be
// looked up. Callers repeat the lookup after a send to learn whether the window survived.
PlatformWindow* layer::FindWindowRecord(HWND window) {
    if (window == nullptr) {
        return nullptr;
    }
    for (PlatformWindow* record : recordsState.windows) {
        if (record == window) {
            return record;
        }
    }
    return nullptr;
}

HWND layer::FindWindowBySdlId(Uint32 windowId) {
    for (PlatformWindow* record : recordsState.windows) {
        if (record->sdlWindow != nullptr && SDL_GetWindowID(record->sdlWindow) == windowId) {
            return record;
        }
    }
    return nullptr;
}

HWND layer::FindWindowOfDc(HDC deviceContext) {
    if (deviceContext == nullptr) {
        return nullptr;
    }
    for (PlatformWindow* record : recordsState.windows) {
        if (record->deviceContext == deviceContext) {
            return record;
        }
    }
    return nullptr;
}

// Calls the procedure directly, past the queue. A vanished window yields 0, which CreateWindowExA
// reads as a refusal of WM_NCCREATE.
LRESULT layer::SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        return 0;
    }
    return record->procedure(window, message, wParam, lParam);
}

void layer::NoteClientPosition(HWND window, int clientX, int clientY) {
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        return;
    }
    bool framed = layer::HasFrame(record->style);
    // Undoes MoveWindow's sum: at scale 2, a framed client at 200 has its outer edge at 100 less
    // frameLeft.
    record->outerX = layer::ToProgramUnits(clientX) - (framed ? layer::frameLeft : 0);
    record->outerY = layer::ToProgramUnits(clientY) - (framed ? layer::frameTop : 0);
}

void layer::NoteClientSize(HWND window, int clientWidth, int clientHeight, WPARAM kind) {
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        return;
    }
    if (kind == SIZE_MINIMIZED) {
        // The client size is kept while minimized; GetClientRect reports 0 by this flag.
        record->minimized = true;
        layer::SendToWindow(window, WM_SIZE, SIZE_MINIMIZED, 0);
        return;
    }
    // A window coming back from minimized gets WM_SIZE even at its old size.
    if (!record->minimized && clientWidth == record->clientWidth &&
        clientHeight == record->clientHeight) {
        return;  // nothing changed
    }
    record->minimized = false;
    record->clientWidth = clientWidth;
    record->clientHeight = clientHeight;
    layer::SendToWindow(window, WM_SIZE, kind, MAKELPARAM(clientWidth, clientHeight));
}

HWND layer::MoveFocus(HWND window) {
    HWND previous = recordsState.focus;
    if (window == previous) {
        return previous;
    }
    // Set before WM_KILLFOCUS goes out, so if that handler moves the focus again, the check below
    // withholds an outdated WM_SETFOCUS.
    recordsState.focus = window;
    if (previous != nullptr) {
        layer::SendToWindow(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    }
    if (window != nullptr && recordsState.focus == window) {
        layer::SendToWindow(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND layer::CurrentFocus(void) {
    return recordsState.focus;
}

unsigned long layer::ForeignIdOf(HWND window) {
    // X resource ids are 29 bits wide.
    const uintptr_t value = reinterpret_cast<uintptr_t>(window);
    // A live record could itself lie at an address below 536870912, so the range alone does not
    // prove an X id.
    if (value == 0 || value >= (uintptr_t(1) << 29) || layer::FindWindowRecord(window) != nullptr) {
        return 0;
    }
    return static_cast<unsigned long>(value);
}

PlatformWindow* layer::FindChildOfForeign(unsigned long foreignId) {
    for (PlatformWindow* record : recordsState.windows) {
        // Zero marks windows not drawn on a foreign one and must match none of them.
        if (foreignId != 0 && record->foreignId == foreignId && !record->destroying) {
            return record;
        }
    }
    return nullptr;
}
