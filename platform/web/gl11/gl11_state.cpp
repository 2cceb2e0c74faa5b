#include "platform/web/gl11/gl11_state.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/web/gl11/gl11_assembly.h"
#include "platform/web/gl11/gl11_device.h"
#include "platform/web/gl11/gl11_glu_shapes.h"

namespace {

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

State state;

const int modelviewDepth = 32;
const int projectionDepth = 4;
const size_t attributeDepth = 16;  // GL's least attribute stack depth
const int maxCallDepth = 64;

std::vector<Gl11Matrix>& CurrentStack() {
    return state.matrixMode == GL_PROJECTION ? state.projection : state.modelview;
}

void Copy4(float* to, const float* from) {
    std::memcpy(to, from, 4 * sizeof(float));
}

bool* CapFlag(unsigned cap) {
    switch (cap) {
        case GL_LIGHTING:
            return &state.lighting;
        case GL_LIGHT0:
            return &state.light0;
        case GL_COLOR_MATERIAL:
            return &state.colourMaterial;
        case GL_NORMALIZE:
            return &state.normalize;
        case GL_TEXTURE_2D:
            return &state.texture2d;
        case GL_TEXTURE_GEN_S:
            return &state.texGenS;
        case GL_TEXTURE_GEN_T:
            return &state.texGenT;
        case GL_BLEND:
            return &state.blend;
        case GL_DEPTH_TEST:
            return &state.depthTest;
        case GL_CULL_FACE:
            return &state.cullFace;
        default:
            return nullptr;
    }
}

void ExecuteList(unsigned name);

// Vertices sent again with the same attributes (a mesh's corners shared by
// its faces) kept once, so that the vertex shader runs once for each.
void ShareVertices(std::vector<Gl11Vertex>& vertices, std::vector<uint32_t>& indices) {
    std::unordered_map<std::string, uint32_t> seen;
    seen.reserve(vertices.size());
    std::vector<uint32_t> remap(vertices.size());
    std::vector<Gl11Vertex> kept;
    kept.reserve(vertices.size());
    for (size_t i = 0; i < vertices.size(); i++) {
        const std::string key(reinterpret_cast<const char*>(&vertices[i]), sizeof(Gl11Vertex));
        const auto found = seen.emplace(key, static_cast<uint32_t>(kept.size()));
        if (found.second) {
            kept.push_back(vertices[i]);
        }
        remap[i] = found.first->second;
    }
    for (uint32_t& index : indices) {
        index = remap[index];
    }
    vertices.swap(kept);
}

// Appends both ends of every polygon edge of a batch, each with what the
// shader needs to colour and cull the edge as GL does its polygon.
void AppendLineVertices(unsigned mode, const std::vector<Gl11Vertex>& vertices,
                        std::vector<Gl11LineVertex>& out) {
    if (Gl11LinePrimitive(mode)) {
        // A segment's ends take the flat normal and colour of its second;
        // it has no face to cull.
        std::vector<uint32_t> segments;
        Gl11AppendSegments(mode, static_cast<uint32_t>(vertices.size()), 0, segments);
        out.reserve(out.size() + segments.size());
        for (size_t k = 0; k < segments.size(); k += 2) {
            Gl11LineVertex end = {};
            const Gl11Vertex& provoking = vertices[segments[k + 1]];
            std::memcpy(end.flatNormal, provoking.normal, sizeof end.flatNormal);
            std::memcpy(end.flatColour, provoking.colour, sizeof end.flatColour);
            end.vertex = vertices[segments[k]];
            out.push_back(end);
            end.vertex = provoking;
            out.push_back(end);
        }
        return;
    }
    std::vector<Gl11Polygon> polygons;
    Gl11AppendPolygons(mode, static_cast<uint32_t>(vertices.size()), 0, polygons);
    size_t ends = 0;
    for (const Gl11Polygon& polygon : polygons) {
        ends += 2 * polygon.cornerCount;
    }
    out.reserve(out.size() + ends);
    for (const Gl11Polygon& polygon : polygons) {
        Gl11LineVertex end;
        const Gl11Vertex& provoking = vertices[polygon.provoking];
        std::memcpy(end.flatNormal, provoking.normal, sizeof end.flatNormal);
        std::memcpy(end.flatColour, provoking.colour, sizeof end.flatColour);
        // Newell's normal: the polygon's winding as a direction, sound for a
        // quad with a corner repeated (a cone's apex).
        float normal[3] = {0, 0, 0};
        for (uint32_t k = 0; k < polygon.cornerCount; k++) {
            const float* a = vertices[polygon.corners[k]].position;
            const float* b = vertices[polygon.corners[(k + 1) % polygon.cornerCount]].position;
            normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
            normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
            normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
        }
        std::memcpy(end.faceNormal, normal, sizeof end.faceNormal);
        for (uint32_t k = 0; k < polygon.cornerCount; k++) {
            end.vertex = vertices[polygon.corners[k]];
            out.push_back(end);
            end.vertex = vertices[polygon.corners[(k + 1) % polygon.cornerCount]];
            out.push_back(end);
        }
    }
}

void Draw(unsigned mesh, const Batch& batch) {
    Gl11DrawState d;
    std::memcpy(d.modelview, state.modelview.back().data(), sizeof d.modelview);
    std::memcpy(d.projection, state.projection.back().data(), sizeof d.projection);
    const Gl11Matrix3 normalMatrix = Gl11NormalMatrix(state.modelview.back());
    std::memcpy(d.normalMatrix, normalMatrix.data(), sizeof d.normalMatrix);
    d.lighting = state.lighting;
    d.light0 = state.light0;
    d.colourMaterial = state.colourMaterial;
    d.normalize = state.normalize;
    d.texGenS = state.texGenS;
    d.texGenT = state.texGenT;
    d.flat = state.flat;
    const auto bound = state.textures.find(state.boundTexture);
    d.texture = state.texture2d && bound != state.textures.end() && bound->second.hasImage;
    d.textureName = d.texture ? bound->second.device : 0;
    d.blend = state.blend;
    d.depthTest = state.depthTest;
    d.cullFace = state.cullFace && !batch.segments;  // GL culls polygons only
    d.lineWidth = state.lineWidth;
    d.blendSource = state.blendSource;
    d.blendDestination = state.blendDestination;
    d.depthFunc = state.depthFunc;
    d.cullMode = GL_BACK;
    d.frontFace = GL_CCW;
    Copy4(d.lightPosition, state.lightPosition);
    Copy4(d.lightAmbient, state.lightAmbient);
    Copy4(d.lightDiffuse, state.lightDiffuse);
    Copy4(d.lightSpecular, state.lightSpecular);
    const float sceneAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const float black[4] = {0, 0, 0, 1};
    Copy4(d.sceneAmbient, sceneAmbient);
    Copy4(d.materialAmbient, state.materialAmbient);
    Copy4(d.materialDiffuse, state.materialDiffuse);
    Copy4(d.materialSpecular, black);
    Copy4(d.materialEmission, black);
    d.shininess = state.shininess;
    d.inheritColour = batch.inheritColour;
    d.inheritNormal = batch.inheritNormal;
    d.inheritTexCoord = batch.inheritTexCoord;
    Copy4(d.colour, state.current.colour);
    std::memcpy(d.normal, state.current.normal, sizeof d.normal);
    std::memcpy(d.texCoord, state.current.texCoord, sizeof d.texCoord);
    if (state.wireframe || batch.segments) {
        Gl11DeviceDraw(mesh, true, batch.lineFirst, batch.lineCount, d);
    } else {
        Gl11DeviceDraw(mesh, false, batch.triangleFirst, batch.triangleCount, d);
    }
}

void SetColour(const float* c) {
    Copy4(state.current.colour, c);
    if (state.colourMaterial) {
        Copy4(state.materialAmbient, c);
        Copy4(state.materialDiffuse, c);
    }
}

// glPopAttrib: the groups of the mask saved put back as they were.
void RestoreSettings(const SavedSettings& saved) {
    const unsigned mask = saved.mask;
    const Settings& s = saved.settings;
    if (mask & GL_CURRENT_BIT) {
        std::memcpy(state.current.colour, s.current.colour, sizeof state.current.colour);
        std::memcpy(state.current.normal, s.current.normal, sizeof state.current.normal);
        std::memcpy(state.current.texCoord, s.current.texCoord, sizeof state.current.texCoord);
    }
    if (mask & GL_ENABLE_BIT) {
        state.lighting = s.lighting;
        state.light0 = s.light0;
        state.colourMaterial = s.colourMaterial;
        state.normalize = s.normalize;
        state.texture2d = s.texture2d;
        state.texGenS = s.texGenS;
        state.texGenT = s.texGenT;
        state.blend = s.blend;
        state.depthTest = s.depthTest;
        state.cullFace = s.cullFace;
    }
    if (mask & GL_LIGHTING_BIT) {
        state.lighting = s.lighting;
        state.light0 = s.light0;
        state.colourMaterial = s.colourMaterial;
        state.flat = s.flat;
        Copy4(state.lightPosition, s.lightPosition);
        Copy4(state.lightAmbient, s.lightAmbient);
        Copy4(state.lightDiffuse, s.lightDiffuse);
        Copy4(state.lightSpecular, s.lightSpecular);
        Copy4(state.materialAmbient, s.materialAmbient);
        Copy4(state.materialDiffuse, s.materialDiffuse);
        state.shininess = s.shininess;
    }
    if (mask & GL_POLYGON_BIT) {
        state.wireframe = s.wireframe;
        state.cullFace = s.cullFace;
    }
    if (mask & GL_COLOR_BUFFER_BIT) {
        state.blend = s.blend;
        state.blendSource = s.blendSource;
        state.blendDestination = s.blendDestination;
        Copy4(state.clearColour, s.clearColour);
    }
    if (mask & GL_DEPTH_BUFFER_BIT) {
        state.depthTest = s.depthTest;
        state.depthFunc = s.depthFunc;
        state.clearDepth = s.clearDepth;
    }
    if (mask & GL_TEXTURE_BIT) {
        state.texture2d = s.texture2d;
        state.texGenS = s.texGenS;
        state.texGenT = s.texGenT;
        state.boundTexture = s.boundTexture;
    }
    if (mask & GL_TRANSFORM_BIT) {
        state.matrixMode = s.matrixMode;
        state.normalize = s.normalize;
    }
    if (mask & GL_LINE_BIT) {
        state.lineWidth = s.lineWidth;
    }
    if ((mask & GL_VIEWPORT_BIT) && s.viewportSet &&
        std::memcmp(state.viewport, s.viewport, sizeof state.viewport) != 0) {
        std::memcpy(state.viewport, s.viewport, sizeof state.viewport);
        Gl11DeviceViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    }
}

// Carries out one call, from the caller or from a list.
void Execute(const Command& c, const DisplayList* list) {
    switch (c.op) {
        case Op::Enable:
        case Op::Disable: {
            *CapFlag(c.e[0]) = c.op == Op::Enable;
            if (c.op == Op::Enable && c.e[0] == GL_COLOR_MATERIAL) {
                SetColour(state.current.colour);
            }
            break;
        }
        case Op::Colour:
            SetColour(c.f);
            break;
        case Op::Normal:
            std::memcpy(state.current.normal, c.f, 3 * sizeof(float));
            break;
        case Op::TexCoord:
            std::memcpy(state.current.texCoord, c.f, 2 * sizeof(float));
            break;
        case Op::MatrixMode:
            state.matrixMode = c.e[0];
            break;
        case Op::LoadIdentity:
            CurrentStack().back() = Gl11Identity();
            break;
        case Op::Push: {
            std::vector<Gl11Matrix>& stack = CurrentStack();
            const size_t depth =
                state.matrixMode == GL_PROJECTION ? projectionDepth : modelviewDepth;
            if (stack.size() >= depth) {
                Gl11Refuse("glPushMatrix past the stack's depth", state.matrixMode);
                break;
            }
            stack.push_back(stack.back());
            break;
        }
        case Op::Pop: {
            std::vector<Gl11Matrix>& stack = CurrentStack();
            if (stack.size() <= 1) {
                Gl11Refuse("glPopMatrix of an empty stack", state.matrixMode);
                break;
            }
            stack.pop_back();
            break;
        }
        case Op::Multiply:
            CurrentStack().back() = Gl11Multiply(CurrentStack().back(), c.matrix);
            break;
        case Op::ShadeModel:
            state.flat = c.e[0] == GL_FLAT;
            break;
        case Op::PolygonMode:
            state.wireframe = c.e[0] == GL_LINE;
            break;
        case Op::BlendFunc:
            state.blendSource = c.e[0];
            state.blendDestination = c.e[1];
            break;
        case Op::DepthFunc:
            state.depthFunc = c.e[0];
            break;
        case Op::ClearColour:
            Copy4(state.clearColour, c.f);
            break;
        case Op::ClearDepth:
            state.clearDepth = c.f[0];
            break;
        case Op::Clear:
            Gl11DeviceClear(c.e[0], state.clearColour, state.clearDepth);
            break;
        case Op::Viewport:
            for (int i = 0; i < 4; i++) {
                state.viewport[i] = static_cast<int>(c.f[i]);
            }
            state.viewportSet = true;
            Gl11DeviceViewport(state.viewport[0], state.viewport[1], state.viewport[2],
                               state.viewport[3]);
            break;
        case Op::Light:
            if (c.e[0] == GL_POSITION) {
                const std::array<float, 4> eye =
                    Gl11Transform(state.modelview.back(), {c.f[0], c.f[1], c.f[2], c.f[3]});
                Copy4(state.lightPosition, eye.data());
            } else if (c.e[0] == GL_AMBIENT) {
                Copy4(state.lightAmbient, c.f);
            } else if (c.e[0] == GL_DIFFUSE) {
                Copy4(state.lightDiffuse, c.f);
            } else {
                Copy4(state.lightSpecular, c.f);
            }
            break;
        case Op::Shininess:
            state.shininess = c.f[0];
            break;
        case Op::TexGen:
            break;  // sphere mapping is the only mode
        case Op::BindTexture: {
            Texture& texture = state.textures[c.e[0]];
            if (c.e[0] != 0 && texture.device == 0) {
                texture.device = Gl11DeviceMakeTexture();
            }
            state.boundTexture = c.e[0];
            break;
        }
        case Op::TexParameter: {
            const auto bound = state.textures.find(state.boundTexture);
            if (bound != state.textures.end() && bound->second.device != 0) {
                Gl11DeviceTextureParameter(bound->second.device, c.e[0], static_cast<int>(c.e[1]));
            }
            break;
        }
        case Op::CallList:
            ExecuteList(c.e[0]);
            break;
        case Op::LineWidth:
            state.lineWidth = c.f[0];
            break;
        case Op::PushAttrib:
            if (state.attributeStack.size() >= attributeDepth) {
                Gl11Refuse("glPushAttrib past the stack's depth", c.e[0]);
                break;
            }
            state.attributeStack.push_back({c.e[0], state});
            break;
        case Op::PopAttrib:
            if (state.attributeStack.empty()) {
                Gl11Refuse("glPopAttrib of an empty stack");
                break;
            }
            RestoreSettings(state.attributeStack.back());
            state.attributeStack.pop_back();
            break;
        case Op::Draw:
            Draw(list->mesh, list->batches[c.e[0]]);
            break;
    }
}

void ExecuteList(unsigned name) {
    const auto found = state.lists.find(name);
    if (found == state.lists.end()) {
        return;  // GL ignores a list that was never compiled
    }
    if (state.callDepth >= maxCallDepth) {
        return;  // GL's nesting limit: deeper calls do nothing
    }
    state.callDepth++;
    const DisplayList& list = found->second;
    for (const Command& c : list.commands) {
        Execute(c, &list);
    }
    state.callDepth--;
}

// Records the call in the list being compiled, or carries it out.
void Submit(const Command& c) {
    if (state.inBegin) {
        Gl11Refuse("a state call between glBegin and glEnd");
        return;
    }
    if (state.compiling) {
        state.compiled.commands.push_back(c);
        if (c.op == Op::CallList || c.op == Op::PopAttrib) {
            // The called list may set any attribute, the pop puts back the
            // values of its push: what follows takes the values current at
            // replay.
            state.recorded.colourKnown = false;
            state.recorded.normalKnown = false;
            state.recorded.texCoordKnown = false;
        }
        return;
    }
    Execute(c, nullptr);
}

Command Make(Op op, unsigned e0 = 0, unsigned e1 = 0) {
    Command c;
    c.op = op;
    c.e[0] = e0;
    c.e[1] = e1;
    std::memset(c.f, 0, sizeof c.f);
    return c;
}

Command MakeFloats(Op op, unsigned e0, const float* f, int n) {
    Command c = Make(op, e0);
    std::memcpy(c.f, f, n * sizeof(float));
    return c;
}

// The attributes vertices take now: the list's while compiling.
Attributes& Current() {
    return state.compiling ? state.recorded : state.current;
}

void SetAttribute(int which, const float* values, int n) {
    Attributes& a = Current();
    float* target = which == 0 ? a.colour : which == 1 ? a.normal : a.texCoord;
    bool& known = which == 0 ? a.colourKnown : which == 1 ? a.normalKnown : a.texCoordKnown;
    std::memcpy(target, values, n * sizeof(float));
    known = true;
    if (state.inBegin) {
        state.changedInBatch[which] = true;
        if (!state.compiling) {
            if (which == 0) {
                SetColour(values);
            }
        }
        return;
    }
    if (state.compiling) {
        const Op op = which == 0 ? Op::Colour : which == 1 ? Op::Normal : Op::TexCoord;
        state.compiled.commands.push_back(MakeFloats(op, 0, values, n));
    } else if (which == 0) {
        SetColour(values);
    }
}

}  // namespace

void Gl11Refuse(const char* call, unsigned value) {
#ifndef NDEBUG
    if (value != 0) {
        std::fprintf(stderr, "GL 1.1 over WebGL: %s (0x%04X) is outside the subset\n", call, value);
    } else {
        std::fprintf(stderr, "GL 1.1 over WebGL: %s is outside the subset\n", call);
    }
    std::abort();
#else
    (void)call;
    (void)value;
#endif
}

void Gl11ResetState() {
    for (auto& entry : state.lists) {
        Gl11DeviceFreeMesh(entry.second.mesh);
    }
    for (auto& entry : state.textures) {
        if (entry.second.device != 0) {
            Gl11DeviceFreeTexture(entry.second.device);
        }
    }
    state = State();
}

void Gl11Begin(unsigned mode) {
    if (state.inBegin) {
        Gl11Refuse("glBegin inside glBegin", mode);
        return;
    }
    if (!Gl11KnownPrimitive(mode)) {
        Gl11Refuse("glBegin", mode);
        return;
    }
    state.inBegin = true;
    state.primitive = mode;
    state.vertices.clear();
    for (int i = 0; i < 3; i++) {
        state.anyKnown[i] = state.anyUnknown[i] = state.changedInBatch[i] = false;
    }
}

void Gl11Vertex3f(float x, float y, float z) {
    if (!state.inBegin) {
        Gl11Refuse("glVertex3f outside glBegin and glEnd");
        return;
    }
    const Attributes& a = Current();
    Gl11Vertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    std::memcpy(v.normal, a.normal, sizeof v.normal);
    std::memcpy(v.colour, a.colour, sizeof v.colour);
    std::memcpy(v.texCoord, a.texCoord, sizeof v.texCoord);
    const bool known[3] = {a.colourKnown, a.normalKnown, a.texCoordKnown};
    for (int i = 0; i < 3; i++) {
        (known[i] ? state.anyKnown : state.anyUnknown)[i] = true;
    }
    state.vertices.push_back(v);
}

void Gl11End() {
    if (!state.inBegin) {
        Gl11Refuse("glEnd without glBegin");
        return;
    }
    state.inBegin = false;
    const uint32_t count = static_cast<uint32_t>(state.vertices.size());
    Batch batch;
    batch.inheritColour = state.anyUnknown[0];
    batch.inheritNormal = state.anyUnknown[1];
    batch.inheritTexCoord = state.anyUnknown[2];
    batch.segments = Gl11LinePrimitive(state.primitive);
    for (int i = 0; i < 3; i++) {
        if (state.anyKnown[i] && state.anyUnknown[i]) {
            Gl11Refuse("a list's batch that sets an attribute after its first vertex");
            return;
        }
    }
    if (state.compiling) {
        std::vector<uint32_t>& indices = state.compiledIndices;
        const uint32_t base = static_cast<uint32_t>(state.compiledVertices.size());
        batch.triangleFirst = static_cast<uint32_t>(indices.size());
        Gl11AppendTriangles(state.primitive, count, base, indices);
        batch.triangleCount = static_cast<uint32_t>(indices.size()) - batch.triangleFirst;
        batch.lineFirst = static_cast<uint32_t>(state.compiledLines.size());
        AppendLineVertices(state.primitive, state.vertices, state.compiledLines);
        batch.lineCount = static_cast<uint32_t>(state.compiledLines.size()) - batch.lineFirst;
        state.compiledVertices.insert(state.compiledVertices.end(), state.vertices.begin(),
                                      state.vertices.end());
        state.compiled.batches.push_back(batch);
        state.compiled.commands.push_back(
            Make(Op::Draw, static_cast<unsigned>(state.compiled.batches.size() - 1)));
        // What the batch left current stays so after the replay.
        const Attributes& a = state.recorded;
        if (state.changedInBatch[0]) {
            state.compiled.commands.push_back(MakeFloats(Op::Colour, 0, a.colour, 4));
        }
        if (state.changedInBatch[1]) {
            state.compiled.commands.push_back(MakeFloats(Op::Normal, 0, a.normal, 3));
        }
        if (state.changedInBatch[2]) {
            state.compiled.commands.push_back(MakeFloats(Op::TexCoord, 0, a.texCoord, 2));
        }
        return;
    }
    // Immediate mode streams only what the polygon mode draws.
    batch.triangleFirst = batch.triangleCount = batch.lineFirst = batch.lineCount = 0;
    if (state.wireframe || batch.segments) {
        std::vector<Gl11LineVertex>& lines = state.scratchLines;
        lines.clear();
        AppendLineVertices(state.primitive, state.vertices, lines);
        if (lines.empty()) {
            return;
        }
        batch.lineFirst = Gl11DeviceStreamLines(lines.data(), lines.size());
        batch.lineCount = static_cast<uint32_t>(lines.size());
    } else {
        std::vector<uint32_t>& indices = state.scratchIndices;
        indices.clear();
        Gl11AppendTriangles(state.primitive, count, 0, indices);
        if (indices.empty()) {
            return;
        }
        batch.triangleFirst = Gl11DeviceStream(state.vertices.data(), state.vertices.size(),
                                               indices.data(), indices.size());
        batch.triangleCount = static_cast<uint32_t>(indices.size());
    }
    Draw(0, batch);
}

void Gl11Normal3f(float x, float y, float z) {
    const float v[3] = {x, y, z};
    SetAttribute(1, v, 3);
}

void Gl11Color4f(float r, float g, float b, float a) {
    const float v[4] = {r, g, b, a};
    SetAttribute(0, v, 4);
}

void Gl11TexCoord2f(float s, float t) {
    const float v[2] = {s, t};
    SetAttribute(2, v, 2);
}

void Gl11MatrixMode(unsigned mode) {
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) {
        Gl11Refuse("glMatrixMode", mode);
        return;
    }
    Submit(Make(Op::MatrixMode, mode));
}

void Gl11LoadIdentity() {
    Submit(Make(Op::LoadIdentity));
}

void Gl11PushMatrix() {
    Submit(Make(Op::Push));
}

void Gl11PopMatrix() {
    Submit(Make(Op::Pop));
}

void Gl11MultMatrix(const Gl11Matrix& matrix) {
    Command c = Make(Op::Multiply);
    c.matrix = matrix;
    Submit(c);
}

void Gl11Enable(unsigned cap) {
    if (CapFlag(cap) == nullptr) {
        Gl11Refuse("glEnable", cap);
        return;
    }
    Submit(Make(Op::Enable, cap));
}

void Gl11Disable(unsigned cap) {
    if (CapFlag(cap) == nullptr) {
        Gl11Refuse("glDisable", cap);
        return;
    }
    Submit(Make(Op::Disable, cap));
}

void Gl11ShadeModel(unsigned mode) {
    if (mode != GL_FLAT && mode != GL_SMOOTH) {
        Gl11Refuse("glShadeModel", mode);
        return;
    }
    Submit(Make(Op::ShadeModel, mode));
}

void Gl11PolygonMode(unsigned face, unsigned mode) {
    if (face != GL_FRONT_AND_BACK) {
        Gl11Refuse("glPolygonMode", face);
        return;
    }
    if (mode != GL_LINE && mode != GL_FILL) {
        Gl11Refuse("glPolygonMode", mode);
        return;
    }
    Submit(Make(Op::PolygonMode, mode));
}

static bool KnownBlendFactor(unsigned factor) {
    switch (factor) {
        case GL_ZERO:
        case GL_ONE:
        case GL_SRC_COLOR:
        case GL_ONE_MINUS_SRC_COLOR:
        case GL_SRC_ALPHA:
        case GL_ONE_MINUS_SRC_ALPHA:
        case GL_DST_ALPHA:
        case GL_ONE_MINUS_DST_ALPHA:
        case GL_DST_COLOR:
        case GL_ONE_MINUS_DST_COLOR:
            return true;
        default:
            return false;
    }
}

void Gl11BlendFunc(unsigned source, unsigned destination) {
    if (!KnownBlendFactor(source) || !KnownBlendFactor(destination)) {
        Gl11Refuse("glBlendFunc", KnownBlendFactor(source) ? destination : source);
        return;
    }
    Submit(Make(Op::BlendFunc, source, destination));
}

void Gl11DepthFunc(unsigned func) {
    if (func < GL_NEVER || func > GL_ALWAYS) {
        Gl11Refuse("glDepthFunc", func);
        return;
    }
    Submit(Make(Op::DepthFunc, func));
}

void Gl11ClearColor(float r, float g, float b, float a) {
    const float v[4] = {r, g, b, a};
    Submit(MakeFloats(Op::ClearColour, 0, v, 4));
}

void Gl11ClearDepth(float depth) {
    Submit(MakeFloats(Op::ClearDepth, 0, &depth, 1));
}

void Gl11Clear(unsigned mask) {
    if ((mask & ~static_cast<unsigned>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)) != 0) {
        Gl11Refuse("glClear", mask);
        return;
    }
    Submit(Make(Op::Clear, mask));
}

void Gl11Viewport(int x, int y, int width, int height) {
    const float v[4] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                        static_cast<float>(height)};
    Submit(MakeFloats(Op::Viewport, 0, v, 4));
}

void Gl11Hint(unsigned target, unsigned mode) {
    (void)mode;
    if (target != GL_PERSPECTIVE_CORRECTION_HINT) {
        Gl11Refuse("glHint", target);
    }
}

void Gl11Lightfv(unsigned light, unsigned name, const float* values) {
    if (light != GL_LIGHT0) {
        Gl11Refuse("glLightfv", light);
        return;
    }
    if (name != GL_POSITION && name != GL_AMBIENT && name != GL_DIFFUSE && name != GL_SPECULAR) {
        Gl11Refuse("glLightfv", name);
        return;
    }
    Submit(MakeFloats(Op::Light, name, values, 4));
}

void Gl11Materialf(unsigned face, unsigned name, float value) {
    if (face != GL_FRONT_AND_BACK && face != GL_FRONT) {
        Gl11Refuse("glMaterialf", face);
        return;
    }
    if (name != GL_SHININESS) {
        Gl11Refuse("glMaterialf", name);
        return;
    }
    Submit(MakeFloats(Op::Shininess, 0, &value, 1));
}

void Gl11TexGenf(unsigned coord, unsigned name, float value) {
    if (coord != GL_S && coord != GL_T) {
        Gl11Refuse("glTexGenf", coord);
        return;
    }
    if (name != GL_TEXTURE_GEN_MODE || static_cast<unsigned>(value) != GL_SPHERE_MAP) {
        Gl11Refuse("glTexGenf", name != GL_TEXTURE_GEN_MODE ? name : static_cast<unsigned>(value));
        return;
    }
    Submit(Make(Op::TexGen, coord));
}

void Gl11TexEnvi(unsigned target, unsigned name, int value) {
    if (target != GL_TEXTURE_ENV || name != GL_TEXTURE_ENV_MODE) {
        Gl11Refuse("glTexEnvi", target != GL_TEXTURE_ENV ? target : name);
        return;
    }
    if (value != GL_MODULATE) {
        Gl11Refuse("glTexEnvi", static_cast<unsigned>(value));
    }
}

void Gl11GenTextures(int count, unsigned* names) {
    for (int i = 0; i < count; i++) {
        names[i] = state.nextTexture++;
        state.textures[names[i]];
    }
}

void Gl11BindTexture(unsigned target, unsigned name) {
    if (target != GL_TEXTURE_2D) {
        Gl11Refuse("glBindTexture", target);
        return;
    }
    Submit(Make(Op::BindTexture, name));
}

void Gl11TexParameteri(unsigned target, unsigned name, int value) {
    if (target != GL_TEXTURE_2D) {
        Gl11Refuse("glTexParameteri", target);
        return;
    }
    const bool filter = name == GL_TEXTURE_MIN_FILTER || name == GL_TEXTURE_MAG_FILTER;
    const bool wrap = name == GL_TEXTURE_WRAP_S || name == GL_TEXTURE_WRAP_T;
    if (!filter && !wrap) {
        Gl11Refuse("glTexParameteri", name);
        return;
    }
    const unsigned v = static_cast<unsigned>(value);
    const bool knownFilter = v == GL_NEAREST || v == GL_LINEAR ||
                             (name == GL_TEXTURE_MIN_FILTER &&
                              (v == GL_NEAREST_MIPMAP_NEAREST || v == GL_LINEAR_MIPMAP_NEAREST ||
                               v == GL_NEAREST_MIPMAP_LINEAR || v == GL_LINEAR_MIPMAP_LINEAR));
    const bool knownWrap = v == GL_REPEAT || v == GL_CLAMP;
    if ((filter && !knownFilter) || (wrap && !knownWrap)) {
        Gl11Refuse("glTexParameteri", v);
        return;
    }
    Submit(Make(Op::TexParameter, name, v));
}

int Gl11Build2DMipmaps(unsigned target, int components, int width, int height, unsigned format,
                       unsigned type, const void* pixels) {
    if (state.compiling || state.inBegin) {
        Gl11Refuse("gluBuild2DMipmaps inside a list");
        return GLU_INVALID_OPERATION;
    }
    if (target != GL_TEXTURE_2D) {
        Gl11Refuse("gluBuild2DMipmaps", target);
        return GLU_INVALID_ENUM;
    }
    if ((format != GL_RGB && format != GL_RGBA) || type != GL_UNSIGNED_BYTE) {
        Gl11Refuse("gluBuild2DMipmaps", format != GL_RGB && format != GL_RGBA ? format : type);
        return GLU_INVALID_ENUM;
    }
    (void)components;  // the stored format follows the image's own
    if (width < 1 || height < 1) {
        return GLU_INVALID_VALUE;
    }
    const auto bound = state.textures.find(state.boundTexture);
    if (bound == state.textures.end() || bound->second.device == 0) {
        Gl11Refuse("gluBuild2DMipmaps with no texture bound");
        return GLU_INVALID_OPERATION;
    }
    const int bytes = format == GL_RGBA ? 4 : 3;
    const int newWidth = Gl11MipmapSide(width);
    const int newHeight = Gl11MipmapSide(height);
    // Scaling also repacks the rows tightly, which the upload expects.
    const std::vector<unsigned char> image = Gl11ScaleImage(
        static_cast<const unsigned char*>(pixels), width, height, bytes, newWidth, newHeight);
    Gl11DeviceTextureImage(bound->second.device, newWidth, newHeight, bytes == 4, image.data());
    bound->second.hasImage = true;
    return 0;
}

unsigned Gl11GenLists(int range) {
    if (range < 1) {
        return 0;
    }
    const unsigned first = state.nextList;
    state.nextList += static_cast<unsigned>(range);
    return first;
}

void Gl11NewList(unsigned list, unsigned mode) {
    if (mode != GL_COMPILE) {
        Gl11Refuse("glNewList", mode);
        return;
    }
    if (state.compiling || state.inBegin || list == 0) {
        Gl11Refuse("glNewList inside a list, between glBegin and glEnd, or of list 0");
        return;
    }
    state.compiling = true;
    state.compiledName = list;
    state.compiled = DisplayList();
    state.compiledVertices.clear();
    state.compiledIndices.clear();
    state.compiledLines.clear();
    state.recorded = Attributes();
    state.recorded.colourKnown = false;
    state.recorded.normalKnown = false;
    state.recorded.texCoordKnown = false;
}

void Gl11EndList() {
    if (!state.compiling || state.inBegin) {
        Gl11Refuse("glEndList without glNewList");
        return;
    }
    state.compiling = false;
    if (!state.compiledVertices.empty()) {
        ShareVertices(state.compiledVertices, state.compiledIndices);
        state.compiled.mesh =
            Gl11DeviceMakeMesh(state.compiledVertices.data(), state.compiledVertices.size(),
                               state.compiledIndices.data(), state.compiledIndices.size(),
                               state.compiledLines.data(), state.compiledLines.size());
    }
    DisplayList& slot = state.lists[state.compiledName];
    Gl11DeviceFreeMesh(slot.mesh);
    slot = std::move(state.compiled);
    state.compiled = DisplayList();
    state.compiledVertices = std::vector<Gl11Vertex>();
    state.compiledIndices = std::vector<uint32_t>();
    state.compiledLines = std::vector<Gl11LineVertex>();
}

void Gl11CallList(unsigned list) {
    Submit(Make(Op::CallList, list));
}

void Gl11LineWidth(float width) {
    if (!(width > 0.0f)) {
        Gl11Refuse("glLineWidth of no width");
        return;
    }
    Submit(MakeFloats(Op::LineWidth, 0, &width, 1));
}

void Gl11PushAttrib(unsigned mask) {
    Submit(Make(Op::PushAttrib, mask));
}

void Gl11PopAttrib() {
    Submit(Make(Op::PopAttrib));
}

Gl11Matrix Gl11CurrentMatrix(unsigned mode) {
    return mode == GL_PROJECTION ? state.projection.back() : state.modelview.back();
}

const float* Gl11CurrentColour() {
    return state.current.colour;
}
