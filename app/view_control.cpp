// Mouse steering of the view (left drag rotates, right drag zooms, middle
// drag pans; the first button ends the automatic sway) and the W, L, F and C
// toggle keys.
#include "app/view_control.h"

#include "app/key_table.h"
#include "core/shared_state.h"

int lastMouseX = 0;  // client x at the previous step of a rotate or pan drag, pixels
int lastMouseY = 0;  // client y at the previous step of a rotate or pan drag, pixels
int lastZoomY = 0;   // client y at the previous step of a zoom drag, pixels

// A press takes the mouse (giving up any earlier capture first) so that the
// drag goes on outside the window.
static void TakeMouse() {
    ReleaseCapture();
    SetCapture(mainWindow);
}

// Adds a pixel difference divided by a rate to a view variable, in double
// precision, and stores the sum in single precision.
static void AddScaled(float* value, int pixels, double pixelsPerUnit) {
    *value = static_cast<float>(*value + pixels / pixelsPerUnit);
}

// One toggle key: true, and its entry cleared, if it went down since the
// last frame; false otherwise.
static bool TakeKey(int virtualKey) {
    if (!keyDown[virtualKey]) {
        return false;
    }
    keyDown[virtualKey] = false;
    return true;
}

LRESULT HandleMouseMessage(UINT message, WPARAM, LPARAM lParam) {
    // Client coordinates, signed: negative left of or above a captured window.
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    switch (message) {
        case WM_LBUTTONDOWN:
            TakeMouse();
            lastMouseX = x;
            lastMouseY = y;
            dragMode = 1;
            break;
        case WM_RBUTTONDOWN:
            TakeMouse();
            lastZoomY = y;
            dragMode = 2;
            break;
        case WM_MBUTTONDOWN:
            TakeMouse();
            lastMouseX = x;
            lastMouseY = y;
            dragMode = 3;
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            // Any release ends whatever drag is running.
            ReleaseCapture();
            dragMode = 0;
            break;
        case WM_MOUSEMOVE:
            if (dragMode == 1) {  // half a degree per pixel
                AddScaled(&viewRotX, y - lastMouseY, 2);
                AddScaled(&viewRotY, x - lastMouseX, 2);
                lastMouseX = x;
                lastMouseY = y;
            } else if (dragMode == 2) {  // a tenth of a unit per pixel; down moves away
                AddScaled(&viewZoom, -(y - lastZoomY), 10);
                lastZoomY = y;
            } else if (dragMode == 3) {  // a twenty-fourth of a unit per pixel
                AddScaled(&viewPanX, x - lastMouseX, 24);
                AddScaled(&viewPanY, -(y - lastMouseY), 24);
                lastMouseX = x;
                lastMouseY = y;
            }
            break;
        default:
            break;
    }
    return 0;
}

void ProcessToggleKeys() {
    if (TakeKey('W')) {
        wireframe = !wireframe;
        glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
    }
    if (TakeKey('L')) {
        lightingOn = !lightingOn;
        if (lightingOn) {
            glEnable(GL_LIGHTING);
        } else {
            glDisable(GL_LIGHTING);
        }
    }
    if (TakeKey('F')) {
        showDial = !showDial;
    }
    if (TakeKey('C')) {
        showCase = !showCase;
    }
    NoteKeysSeenByFrame();
}
