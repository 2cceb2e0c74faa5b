// What the GL 1.1 state machine asks of the device under it: buffers,
// textures and draws. gl11_webgl_device.cpp (with its shader in
// gl11_webgl_shader.cpp) answers with WebGL 2; tests answer with a recorder.
#ifndef WATCH_PLATFORM_WEB_GL11_GL11_DEVICE_H
#define WATCH_PLATFORM_WEB_GL11_GL11_DEVICE_H

#include <cstddef>
#include <cstdint>

struct Gl11Vertex {
    float position[3];
    float normal[3];
    float colour[4];
    float texCoord[2];
};

// One end of a polygon edge of wireframe: the vertex itself, the normal and
// colour of its polygon's flat-shading vertex, and the polygon's own normal
// (from its winding), from which the shader culls the edges of polygons
// facing away as GL culls the polygon.
struct Gl11LineVertex {
    Gl11Vertex vertex;
    float flatNormal[3];
    float flatColour[4];
    float faceNormal[3];
};

// Everything a draw depends on, as the one shader and WebGL's fixed state
// take it. Attributes marked inherited come from the current value here for
// every vertex instead of from the vertex buffer.
struct Gl11DrawState {
    float modelview[16];
    float projection[16];
    float normalMatrix[9];
    bool lighting, light0, colourMaterial, normalize, texGenS, texGenT, flat;
    bool texture;  // GL_TEXTURE_2D on and the bound texture has an image
    unsigned textureName;
    bool blend, depthTest, cullFace;
    unsigned blendSource, blendDestination, depthFunc, cullMode, frontFace;
    float lineWidth;
    float lightPosition[4];  // in eye coordinates
    float lightAmbient[4], lightDiffuse[4], lightSpecular[4];
    float sceneAmbient[4];
    float materialAmbient[4], materialDiffuse[4], materialSpecular[4], materialEmission[4];
    float shininess;
    bool inheritColour, inheritNormal, inheritTexCoord;
    float colour[4], normal[3], texCoord[2];
};

bool Gl11DeviceStart();
void Gl11DeviceStop();
// Starts the streaming buffers over, once a frame.
void Gl11DeviceEndFrame();

// A display list's triangles (vertices and indices) and edge lines in
// static buffers; 0 when nothing could be made.
unsigned Gl11DeviceMakeMesh(const Gl11Vertex* vertices, size_t vertexCount, const uint32_t* indices,
                            size_t indexCount, const Gl11LineVertex* lineVertices,
                            size_t lineVertexCount);
void Gl11DeviceFreeMesh(unsigned mesh);
// Appends an immediate-mode batch's triangles to the frame's streaming
// buffers; returns the position of its first index there (its indices refer
// to its own vertices from 0).
uint32_t Gl11DeviceStream(const Gl11Vertex* vertices, size_t vertexCount, const uint32_t* indices,
                          size_t indexCount);
// The same for a batch's edge lines; returns the position of its first line
// vertex there.
uint32_t Gl11DeviceStreamLines(const Gl11LineVertex* lineVertices, size_t lineVertexCount);
// Draws from a mesh (0: the streaming buffers) count triangle indices from
// first, or count line vertices from first.
void Gl11DeviceDraw(unsigned mesh, bool lines, uint32_t first, uint32_t count,
                    const Gl11DrawState& state);

unsigned Gl11DeviceMakeTexture();
void Gl11DeviceFreeTexture(unsigned texture);
void Gl11DeviceTextureParameter(unsigned texture, unsigned name, int value);
// Uploads the base level (tightly packed RGB or RGBA bytes) and builds the
// rest of the chain.
void Gl11DeviceTextureImage(unsigned texture, int width, int height, bool alpha,
                            const unsigned char* pixels);

void Gl11DeviceViewport(int x, int y, int width, int height);
void Gl11DeviceClear(unsigned mask, const float colour[4], float depth);

#endif
