// Fuzz target: the texture loader reads arbitrary bytes served as the BMP
// resource it is asked for, through the Win32 layer's resource seam, and
// uploads what it accepts to a real OpenGL context. Failure boxes are
// answered by a hook. A finding is a sanitizer report or a crash.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "assets/texture_loader.h"
#include "platform/test_seam.h"
#include "platform/win32.h"
#include "tests/gl_support.h"

static HWND fuzzWindow = nullptr;    // hidden window of the context
static HGLRC fuzzContext = nullptr;  // current for the whole run

static LRESULT CALLBACK FuzzWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

static int AnswerBox(HWND, const char*, const char*, UINT) {
    return IDOK;
}

// Makes a hidden window with the program's pixel format and a current
// context; false without a display or context.
static bool MakeContext(void) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = FuzzWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "BmpFuzz";
    if (RegisterClassA(&windowClass) == 0) {
        return false;
    }
    fuzzWindow = CreateWindowExA(0, "BmpFuzz", "bmp fuzz", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    if (fuzzWindow == nullptr) {
        return false;
    }
    HDC dc = GetDC(fuzzWindow);
    PIXELFORMATDESCRIPTOR request = ProgramPixelFormatRequest();
    if (!SetPixelFormat(dc, ChoosePixelFormat(dc, &request), &request)) {
        return false;
    }
    fuzzContext = wglCreateContext(dc);
    return fuzzContext != nullptr && wglMakeCurrent(dc, fuzzContext);
}

// At exit the context, window and class go, as in the program's teardown.
static void TearDown(void) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(fuzzContext);
    DestroyWindow(fuzzWindow);
    UnregisterClassA("BmpFuzz", GetModuleHandleA(nullptr));
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlatformSetMessageBoxHook(AnswerBox);
    if (!MakeContext()) {
        fprintf(stderr, "bmp_fuzzer: no OpenGL context (is there an X display?)\n");
        exit(1);
    }
    atexit(TearDown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PlatformResource table[] = {{"FUZZ", "BMP", data, static_cast<unsigned long>(size)}};
    PlatformSetResourceTable(table, 1);
    GLuint texture = 0;
    if (LoadBmpTexture("fuzz.bmp", &texture)) {
        glDeleteTextures(1, &texture);
    }
    PlatformSetResourceTable(nullptr, 0);
    return 0;
}
