// Helpers for tests that need a real OpenGL context: a hidden window of the
// Win32 layer with the program's pixel format, and read-backs through GL.
#ifndef WATCH_TESTS_GL_SUPPORT_H
#define WATCH_TESTS_GL_SUPPORT_H

#include <array>
#include <vector>

#include "platform/win32.h"

// The pixel format the program asks for: double-buffered RGBA, 32 colour
// bits, 16 depth bits, main plane.
inline PIXELFORMATDESCRIPTOR ProgramPixelFormatRequest() {
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof(request);
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 32;
    request.cDepthBits = 16;
    request.iLayerType = PFD_MAIN_PLANE;
    return request;
}

// Makes a hidden width x height window with a double-buffered RGBA context
// (32 colour bits, 16 depth bits) current on this thread, once per process.
// Fails the calling test (and returns false) when no display or context can
// be had: a test that needs GL never passes by skipping.
bool OpenGlTestContext(int width = 256, int height = 256);

// The current 4x4 matrix of GL_MODELVIEW_MATRIX or GL_PROJECTION_MATRIX,
// column-major as GL returns it.
std::array<float, 16> ReadMatrix(GLenum which);

// What GL draws for `draw`, in feedback of the given type (GL_3D: window
// coordinates under the current matrices and viewport; GL_3D_COLOR: the same
// with each vertex's colour), in order: one entry per polygon, line or point,
// and one per glPassThrough.
struct FeedbackPrimitive {
    GLenum kind;                                // GL_POLYGON_TOKEN, GL_PASS_THROUGH_TOKEN, ...
    std::vector<std::array<float, 3>> points;   // window x, y and depth
    std::vector<std::array<float, 4>> colours;  // RGBA of each point, under GL_3D_COLOR
    float passThrough;                          // the value of a GL_PASS_THROUGH_TOKEN
};
std::vector<FeedbackPrimitive> CaptureFeedback(void (*draw)(), GLenum type = GL_3D);

#endif
