// What the two files of the device on WebGL 2 share. They are the only
// files that make real WebGL calls (through Emscripten's emscripten_gl*
// names, so that the GL 1.1 names stay the subset's own).
// gl11_webgl_shader.cpp holds the one shader program for GL 1.1's
// per-vertex lighting, sphere-map texgen, texture modulate and flat shading,
// and sends its uniforms and the fixed state only when they change;
// gl11_webgl_device.cpp holds the static buffers of display lists, the one
// streaming buffer pair of immediate mode, the draws and the textures.
#ifndef WATCH_PLATFORM_WEB_GL11_GL11_WEBGL_DEVICE_INTERNAL_H
#define WATCH_PLATFORM_WEB_GL11_GL11_WEBGL_DEVICE_INTERNAL_H

#include <webgl/webgl1.h>
#include <webgl/webgl2.h>

#include <map>
#include <vector>

#include "platform/web/gl11/gl11_device.h"

namespace gl11_device_internal {

enum Attribute {
    positionAttribute,
    normalAttribute,
    colourAttribute,
    texCoordAttribute,
    flatNormalAttribute,
    flatColourAttribute,
    faceNormalAttribute,
    attributeCount
};

enum Uniform {
    uModelview,
    uProjection,
    uNormalMatrix,
    uLighting,
    uLight0,
    uColourMaterial,
    uNormalize,
    uTexGenS,
    uTexGenT,
    uLightPosition,
    uLightAmbient,
    uLightDiffuse,
    uLightSpecular,
    uSceneAmbient,
    uMaterialAmbient,
    uMaterialDiffuse,
    uMaterialSpecular,
    uMaterialEmission,
    uShininess,
    uFlat,
    uTexture,
    uSampler,
    uLines,
    uCullLines,
    uFacing,
    uniformCount
};

// One vertex array: its buffers, and which attributes it now takes from
// constants (a bit per attribute), so that only changes are sent.
struct Arrays {
    GLuint vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
    unsigned constants = 0;
};

// A list's triangles (indexed) and edge lines (one vertex per line end).
struct Mesh {
    Arrays triangles, lines;
};

struct Device {
    GLuint program = 0;
    GLint uniforms[uniformCount] = {};
    std::map<unsigned, Mesh> meshes;
    unsigned nextMesh = 1;
    Mesh stream;
    size_t streamVertexCapacity = 0, streamIndexCapacity = 0, streamLineCapacity = 0;
    size_t streamVertices = 0, streamIndices = 0, streamLines = 0;
    std::vector<uint32_t> shifted;
    // What WebGL holds now, so that only changes are sent.
    bool haveLast = false;
    Gl11DrawState last;
    bool lastLines = false, lastCullLines = false;
    GLuint boundArray = 0;
    GLuint boundTexture = 0;
    float lineWidths[2] = {1, 1};  // the widths WebGL draws lines at (often only 1)
};

extern Device device;

// In gl11_webgl_shader.cpp: the program compiled, linked and made current,
// its attributes at the places of Attribute and its uniforms' locations
// known; false, with the reason on standard error, when it cannot be.
bool StartShader();
// Sends what differs from the last draw (everything on the first).
void SendState(const Gl11DrawState& s, bool lines);

}  // namespace gl11_device_internal

#endif
