// The program's one window (or the screen saver's in its place): its class,
// device context, pixel format and OpenGL rendering context, their release,
// the projection that follows the window's size, and the window procedure
// (its mouse branch lives in view_control.cpp, the key table it fills in
// key_table.cpp).
#include "app/main_window.h"

#include "app/key_table.h"
#include "app/view_control.h"
#include "core/shared_state.h"
#include "scene/scene.h"

HWND mainWindow = nullptr;        // the window; 0 until created
HDC deviceContext = nullptr;      // the window's own device context
HGLRC renderContext = nullptr;    // the OpenGL rendering context
HINSTANCE appInstance = nullptr;  // the executable, whose resources hold the images
const char* const windowClassName = "OpenGL";
const char* const windowTitle = "Velquist by Orvella";

static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "pixel format request is 40 bytes");
static_assert(sizeof(DEVMODEA) == 156, "display mode record is 156 bytes");

// Every window and context failure is shown the same way.
static void ShowError(const char* text) {
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR);
}

// Creation failed after the class was registered: release everything made so
// far, then tell the user.
static bool FailCreation(bool fullscreen, const char* text) {
    DestroyMainWindow(fullscreen);
    ShowError(text);
    return false;
}

// Registers the window class of `instance` with this window procedure and
// class cursor. False after a failure, which has been reported.
static bool RegisterWindowClass(HINSTANCE instance, WNDPROC procedure, HCURSOR cursor) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = cursor;
    windowClass.lpszClassName = windowClassName;
    if (RegisterClassA(&windowClass) == 0) {
        ShowError("Failed to register the window class!");
        return false;
    }
    return true;
}

// Once the class is registered: creates the window with these styles and
// outer rectangle (px) under `parent` (nullptr for a top-level window), its
// device context, pixel format and rendering context, makes the context
// current, shows the window, gives it the foreground and the focus when
// takeFocus, fits the projection to width x height and sets up the scene.
// False after a failure, which has been reported and cleaned up.
static bool CreateWindowAndContext(HINSTANCE instance, DWORD exStyle, DWORD style, int x, int y,
                                   int width, int height, HWND parent, bool fullscreen,
                                   int colorBits, bool takeFocus) {
    mainWindow = CreateWindowExA(exStyle, windowClassName, windowTitle, style, x, y, width, height,
                                 parent, nullptr, instance, nullptr);
    if (mainWindow == nullptr) {
        return FailCreation(fullscreen, "Unable to create window!");
    }

    deviceContext = GetDC(mainWindow);
    if (deviceContext == nullptr) {
        return FailCreation(fullscreen, "Unable to get a device context!");
    }

    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof(request);
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = static_cast<BYTE>(colorBits);
    request.cDepthBits = 16;
    request.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(deviceContext, &request);
    if (format == 0) {
        return FailCreation(fullscreen, "Unable to find a suitable pixel format");
    }
    if (!SetPixelFormat(deviceContext, format, &request)) {
        return FailCreation(fullscreen, "Unable to set the pixel format");
    }

    renderContext = wglCreateContext(deviceContext);
    if (renderContext == nullptr) {
        return FailCreation(fullscreen, "Unable to create an OpenGL rendering context");
    }
    if (!wglMakeCurrent(deviceContext, renderContext)) {
        return FailCreation(fullscreen, "Unable to activate OpenGL rendering context");
    }

    ShowWindow(mainWindow, SW_SHOW);
    if (takeFocus) {
        SetForegroundWindow(mainWindow);
        SetFocus(mainWindow);
    }
    ResizeViewport(width, height);
    InitScene();
    return true;
}

bool CreateMainWindow(int width, int height, bool fullscreen, int colorBits) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterWindowClass(instance, MainWindowProc, LoadCursorA(nullptr, IDC_ARROW))) {
        return false;
    }

    if (fullscreen) {
        DEVMODEA mode = {};
        mode.dmSize = sizeof(mode);
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmBitsPerPel = colorBits;
        mode.dmPelsWidth = width;
        mode.dmPelsHeight = height;
        if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_FAILED) {
            ShowError("Unable to switch to fullscreen!");
            fullscreen = false;
        }
    }

    DWORD exStyle;
    DWORD style;
    if (fullscreen) {
        exStyle = WS_EX_APPWINDOW;
        style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        ShowCursor(FALSE);
    } else {
        exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
        style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    }

    // width and height are the outer size, frame and caption included.
    return CreateWindowAndContext(instance, exStyle, style, 0, 0, width, height, nullptr,
                                  fullscreen, colorBits, true);
}

bool CreateSaverWindow(WNDPROC procedure, DWORD exStyle, DWORD style, int x, int y, int width,
                       int height, HWND parent) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // No class cursor: over the saver the pointer shows as ShowCursor says.
    if (!RegisterWindowClass(instance, procedure, nullptr)) {
        return false;
    }
    return CreateWindowAndContext(instance, exStyle, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x,
                                  y, width, height, parent, false, 32, parent == nullptr);
}

void DestroyMainWindow(bool fullscreen) {
    if (fullscreen) {
        ChangeDisplaySettingsA(nullptr, 0);
        ShowCursor(TRUE);
    }
    // The context steps run unguarded: on an early creation failure their
    // handles were never set, and a failure they report is shown all the same.
    if (!wglMakeCurrent(deviceContext, nullptr)) {
        ShowError("Release of DC and RC failed!");
    }
    if (!wglDeleteContext(renderContext)) {
        ShowError("Release of rendering context failed!");
        renderContext = nullptr;
    }
    if (deviceContext != nullptr && ReleaseDC(mainWindow, deviceContext) == 0) {
        ShowError("Release of device context failed!");
        deviceContext = nullptr;
    }
    if (mainWindow != nullptr && !DestroyWindow(mainWindow)) {
        ShowError("Unable to destroy window!");
        mainWindow = nullptr;
    }
    if (!UnregisterClassA(windowClassName, appInstance)) {
        ShowError("Unable to unregister window class!");
        appInstance = nullptr;
    }
}

void ReleaseLostWindow() {
    if (!wglMakeCurrent(nullptr, nullptr)) {
        ShowError("Release of DC and RC failed!");
    }
    if (!wglDeleteContext(renderContext)) {
        ShowError("Release of rendering context failed!");
    }
    renderContext = nullptr;
    deviceContext = nullptr;
    mainWindow = nullptr;
    UnregisterClassA(windowClassName, appInstance);
}

void ResizeViewport(int width, int height) {
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<GLdouble>(width) / static_cast<GLdouble>(height), 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return 0;
        case WM_CLOSE:
            // The window stays until the frame loop has ended and torn it down.
            PostQuitMessage(0);
            return 0;
        case WM_KEYDOWN:
            NoteKeyDown(wParam);
            return 0;
        case WM_KEYUP:
            NoteKeyUp(wParam);
            return 0;
        case WM_SIZE:
            ResizeViewport(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MOUSEMOVE:
            return HandleMouseMessage(message, wParam, lParam);
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}
