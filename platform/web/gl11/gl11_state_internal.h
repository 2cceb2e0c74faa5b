// What the two halves of the GL 1.1 state machine share: the settings and
// their attribute groups, the recorded calls and batches of a display list,
// and the one State behind every entry point. gl11_state.cpp carries out
// the calls; gl11_lists.cpp holds glBegin/glEnd batches and the lists that
// record and replay them.
#ifndef WATCH_PLATFORM_WEB_GL11_GL11_STATE_INTERNAL_H
#define WATCH_PLATFORM_WEB_GL11_GL11_STATE_INTERNAL_H

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "platform/web/gl11/gl11_device.h"
#include "platform/web/gl11/gl11_math.h"

namespace gl11_internal {

// One recorded call of a display list.
enum class Op {
    Enable,
    Disable,
    Colour,
    Normal,
    TexCoord,
    MatrixMode,
    LoadIdentity,
    Push,
    Pop,
    Multiply,
    ShadeModel,
    PolygonMode,
    BlendFunc,
    DepthFunc,
    ClearColour,
    ClearDepth,
    Clear,
    Viewport,
    Light,
    Shininess,
    TexGen,
    BindTexture,
    TexParameter,
    CallList,
    LineWidth,
    PushAttrib,
    PopAttrib,
    Draw
};

struct Command {
    Op op;
    unsigned e[2];
    float f[4];
    Gl11Matrix matrix;  // Multiply
};

// A batch of a list: its ranges in the list's index buffer and which
// attributes its vertices take from the state current at the call.
struct Batch {
    uint32_t triangleFirst, triangleCount, lineFirst, lineCount;
    bool inheritColour, inheritNormal, inheritTexCoord;
    bool segments;  // a line primitive: its lines in either polygon mode
};

struct DisplayList {
    std::vector<Command> commands;
    std::vector<Batch> batches;
    unsigned mesh = 0;
};

// The attributes new vertices take, and whether each was set (inside a list
// being compiled, a value not set there is the caller's at replay).
struct Attributes {
    float colour[4] = {1, 1, 1, 1};
    float normal[3] = {0, 0, 1};
    float texCoord[2] = {0, 0};
    bool colourKnown = true, normalKnown = true, texCoordKnown = true;
};

struct Texture {
    unsigned device = 0;
    bool hasImage = false;
};

// The settings glPushAttrib saves and glPopAttrib restores, each in its
// attribute groups.
struct Settings {
    unsigned matrixMode = GL_MODELVIEW;  // transform
    Attributes current;                  // current
    // enable, each also in a group of its own: lighting, light0 and
    // colourMaterial in lighting, texture2d and the texgens in texture, blend
    // in color buffer, depthTest in depth buffer, cullFace in polygon,
    // normalize in transform
    bool lighting = false, light0 = false, colourMaterial = false, normalize = false;
    bool texture2d = false, texGenS = false, texGenT = false, blend = false, depthTest = false,
         cullFace = false;
    // lighting (the shade model)
    bool flat = false;
    // polygon
    bool wireframe = false;
    // color buffer
    unsigned blendSource = GL_ONE, blendDestination = GL_ZERO;
    float clearColour[4] = {0, 0, 0, 0};
    // depth buffer
    unsigned depthFunc = GL_LESS;
    float clearDepth = 1.0f;
    // lighting
    float lightPosition[4] = {0, 0, 1, 0};
    float lightAmbient[4] = {0, 0, 0, 1}, lightDiffuse[4] = {1, 1, 1, 1},
          lightSpecular[4] = {1, 1, 1, 1};
    float materialAmbient[4] = {0.2f, 0.2f, 0.2f, 1}, materialDiffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    float shininess = 0.0f;
    unsigned boundTexture = 0;  // texture
    float lineWidth = 1.0f;     // line
    // viewport: the last glViewport, once there has been one (until then the
    // canvas's, which this side does not know)
    int viewport[4] = {0, 0, 0, 0};
    bool viewportSet = false;
};

// A glPushAttrib: the groups it saved and the settings at the call.
struct SavedSettings {
    unsigned mask;
    Settings settings;
};

struct State : Settings {
    std::vector<Gl11Matrix> modelview{Gl11Identity()};
    std::vector<Gl11Matrix> projection{Gl11Identity()};
    std::vector<SavedSettings> attributeStack;
    std::map<unsigned, Texture> textures;
    unsigned nextTexture = 1;
    std::map<unsigned, DisplayList> lists;
    unsigned nextList = 1;
    int callDepth = 0;

    // Between glBegin and glEnd.
    bool inBegin = false;
    unsigned primitive = 0;
    std::vector<Gl11Vertex> vertices;
    bool anyKnown[3] = {}, anyUnknown[3] = {};
    bool changedInBatch[3] = {};

    // While a list is compiled.
    bool compiling = false;
    unsigned compiledName = 0;
    DisplayList compiled;
    Attributes recorded;
    std::vector<Gl11Vertex> compiledVertices;
    std::vector<uint32_t> compiledIndices;
    std::vector<Gl11LineVertex> compiledLines;
    // Reused by immediate mode from batch to batch.
    std::vector<uint32_t> scratchIndices;
    std::vector<Gl11LineVertex> scratchLines;
};

extern State state;

inline void Copy4(float* to, const float* from) {
    std::memcpy(to, from, 4 * sizeof(float));
}

// In gl11_state.cpp: the current colour set, and the material's with it
// under colour material; one call carried out, from the caller or from a
// list.
void SetColour(const float* c);
void Execute(const Command& c, const DisplayList* list);

// In gl11_lists.cpp: a list's calls replayed; a batch drawn with the state
// now current; a call recorded in the list being compiled or carried out;
// the commands of the calls.
void ExecuteList(unsigned name);
void Draw(unsigned mesh, const Batch& batch);
void Submit(const Command& c);
Command Make(Op op, unsigned e0 = 0, unsigned e1 = 0);
Command MakeFloats(Op op, unsigned e0, const float* f, int n);

}  // namespace gl11_internal

#endif
