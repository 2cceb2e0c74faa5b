// The GL 1.1 state machine's settings: enables, the current colour, the
// matrix stacks, the light and material, textures and their images, the
// attribute stack, and the carrying out of each call, whether from the
// caller or from a display list's replay. The batches and the lists
// themselves are gl11_lists.cpp's.
#include "platform/web/gl11/gl11_state.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/web/gl11/gl11_device.h"
#include "platform/web/gl11/gl11_glu_shapes.h"
#include "platform/web/gl11/gl11_state_internal.h"

using namespace gl11_internal;

namespace gl11_internal {

// The one state that the calls, the replay of lists and the batches share. Gl11ResetState replaces
// it as a whole.
State state;

// With colour material on, the material's ambient and diffuse follow the colour; when it is turned
// off they keep the last colour they were given.
void SetColour(const float* c) {
    Copy4(state.current.colour, c);
    if (state.colourMaterial) {
        Copy4(state.materialAmbient, c);
        Copy4(state.materialDiffuse, c);
    }
}

}  // namespace gl11_internal

namespace {

// The depths count the bottom matrix too, so a modelview stack holding one matrix takes 31 pushes
// and a projection stack 3.
const int modelviewDepth = 32;
const int projectionDepth = 4;
const size_t attributeDepth = 16;  // GL's least attribute stack depth

std::vector<Gl11Matrix>& CurrentStack() {
    // Anything but GL_PROJECTION means modelview, which is enough because Gl11MatrixMode lets only
    // those two through.
    return state.matrixMode == GL_PROJECTION ? state.projection : state.modelview;
}

// Serves both as the test of whether a capability is supported and as the way to its flag. Execute
// writes through the pointer without a check, so Gl11Enable and Gl11Disable must turn away a null
// result first. A capability added here also needs its place in RestoreSettings if glPopAttrib is
// to bring it back.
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

// glPopAttrib: the groups of the mask saved put back as they were.
void RestoreSettings(const SavedSettings& saved) {
    // Some settings belong to several groups: blend comes back with GL_ENABLE_BIT or
    // GL_COLOR_BUFFER_BIT. All groups copy from the same saved settings, so their order does not
    // matter and a second copy changes nothing.
    const unsigned mask = saved.mask;
    const Settings& s = saved.settings;
    // Only the values are copied, not the known flags beside them, which serve the compiling of
    // lists.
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
        // The position was saved in eye space and goes back as it is; sending it through Op::Light
        // would apply the modelview matrix a second time.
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
        // Only the binding comes back; the images and parameters of the textures themselves are
        // left as they are now.
        state.boundTexture = s.boundTexture;
    }
    if (mask & GL_TRANSFORM_BIT) {
        // The mode returns but not the matrices, which have their own push and pop.
        state.matrixMode = s.matrixMode;
        state.normalize = s.normalize;
    }
    if (mask & GL_LINE_BIT) {
        state.lineWidth = s.lineWidth;
    }
    // The viewport also lives in the device, so a change has to be sent there. One saved before
    // any glViewport call is not a viewport the caller chose and is left alone, and an unchanged
    // one costs no device call.
    if ((mask & GL_VIEWPORT_BIT) && s.viewportSet &&
        std::memcmp(state.viewport, s.viewport, sizeof state.viewport) != 0) {
        std::memcpy(state.viewport, s.viewport, sizeof state.viewport);
        Gl11DeviceViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    }
}

}  // namespace

namespace gl11_internal {

// Carries out one call, from the caller or from a list.
void Execute(const Command& c, const DisplayList* list) {
    // The public calls check their arguments before Submit, so a bad enum is refused even while
    // compiling. What depends on the state at this moment, such as a stack's depth, can only be
    // checked here, which for a list means at replay.
    switch (c.op) {
        case Op::Enable:
        case Op::Disable: {
            *CapFlag(c.e[0]) = c.op == Op::Enable;
            // Turning colour material on takes the current colour into the material at once, as GL
            // does, without waiting for the next glColor.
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
            // Only the top matrix is replaced; those saved below it stay for glPopMatrix.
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
            // push_back may be handed an element of its own vector; the copy is right even when
            // the storage has to grow.
            stack.push_back(stack.back());
            break;
        }
        case Op::Pop: {
            std::vector<Gl11Matrix>& stack = CurrentStack();
            // The bottom matrix can never be popped, as Draw and the cases here read back()
            // without asking whether the stack is empty.
            if (stack.size() <= 1) {
                Gl11Refuse("glPopMatrix of an empty stack", state.matrixMode);
                break;
            }
            stack.pop_back();
            break;
        }
        case Op::Multiply:
            // The current matrix stands on the left, so the newest transform is the first to act
            // on the vertices.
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
            // Uses the clear colour and depth in force when the clear runs, not those at the time
            // it was recorded.
            Gl11DeviceClear(c.e[0], state.clearColour, state.clearDepth);
            break;
        case Op::Viewport:
            for (int i = 0; i < 4; i++) {
                // The four integers travelled as floats, which hold whole numbers exactly up to
                // 16777216.
                state.viewport[i] = static_cast<int>(c.f[i]);
            }
            // Tells RestoreSettings that the saved viewport is one the caller has set.
            state.viewportSet = true;
            Gl11DeviceViewport(state.viewport[0], state.viewport[1], state.viewport[2],
                               state.viewport[3]);
            break;
        case Op::Light:
            // GL fixes a light's position by the modelview matrix at the time of the call. Kept in
            // eye space, it does not move when the matrix changes later; to stay put in the scene
            // it has to be sent again after the camera's transform.
            if (c.e[0] == GL_POSITION) {
                const std::array<float, 4> eye =
                    Gl11Transform(state.modelview.back(), {c.f[0], c.f[1], c.f[2], c.f[3]});
                Copy4(state.lightPosition, eye.data());
            } else if (c.e[0] == GL_AMBIENT) {
                Copy4(state.lightAmbient, c.f);
            } else if (c.e[0] == GL_DIFFUSE) {
                Copy4(state.lightDiffuse, c.f);
            } else {
                // Only GL_SPECULAR is left, since Gl11Lightfv lets just four names through.
                Copy4(state.lightSpecular, c.f);
            }
            break;
        case Op::Shininess:
            state.shininess = c.f[0];
            break;
        case Op::TexGen:
            break;  // sphere mapping is the only mode
        case Op::BindTexture: {
            // GL lets a program bind a name it never generated, so the entry is made if need be.
            // The device's texture is made at the first bind of a name other than 0; name 0 keeps
            // none, so parameters sent to it are dropped and an image for it is refused.
            Texture& texture = state.textures[c.e[0]];
            if (c.e[0] != 0 && texture.device == 0) {
                texture.device = Gl11DeviceMakeTexture();
            }
            state.boundTexture = c.e[0];
            break;
        }
        case Op::TexParameter: {
            const auto bound = state.textures.find(state.boundTexture);
            // Applies to the texture bound when the command runs, which in a replay may differ
            // from the one bound at compiling.
            if (bound != state.textures.end() && bound->second.device != 0) {
                Gl11DeviceTextureParameter(bound->second.device, c.e[0], static_cast<int>(c.e[1]));
            }
            break;
        }
        case Op::CallList:
            // Replays may nest this way; ExecuteList keeps the count that stops them.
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
            // The settings are copied whole whatever the mask says; the mask is kept beside them
            // and picks the groups at the pop.
            state.attributeStack.push_back({c.e[0], state});
            break;
        case Op::PopAttrib:
            if (state.attributeStack.empty()) {
                Gl11Refuse("glPopAttrib of an empty stack");
                break;
            }
            // The saved settings are read by reference from the top of the stack, so they must be
            // put back before the entry is removed.
            RestoreSettings(state.attributeStack.back());
            state.attributeStack.pop_back();
            break;
        case Op::Draw:
            // list is not null here: Draw commands are made only by Gl11End while compiling and
            // reach Execute only through ExecuteList.
            Draw(list->mesh, list->batches[c.e[0]]);
            break;
    }
}

}  // namespace gl11_internal

// Stops a debug build at the first call outside the subset. With NDEBUG defined it does nothing
// and returns, so every caller has to leave on its own after calling it.
void Gl11Refuse(const char* call, unsigned value) {
#ifndef NDEBUG
    // A value of 0 counts as no value to show, so an argument that really is 0 is reported without
    // its number.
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
    // The meshes and textures belong to the device and are known only by the handles kept in
    // state, so they are freed before it is overwritten.
    for (auto& entry : state.lists) {
        Gl11DeviceFreeMesh(entry.second.mesh);
    }
    for (auto& entry : state.textures) {
        // A name that was generated but never bound has no device texture to free.
        if (entry.second.device != 0) {
            Gl11DeviceFreeTexture(entry.second.device);
        }
    }
    // Also drops a list being compiled, the matrix and attribute stacks and the counters that hand
    // out names.
    state = State();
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
    // A single wireframe flag serves both sides of a polygon, so front and back cannot be set
    // apart.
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
        // Reports the factor at fault, the source first when both are unknown.
        Gl11Refuse("glBlendFunc", KnownBlendFactor(source) ? destination : source);
        return;
    }
    Submit(Make(Op::BlendFunc, source, destination));
}

void Gl11DepthFunc(unsigned func) {
    // GL numbers its eight comparisons consecutively from GL_NEVER to GL_ALWAYS, so a range check
    // covers them all.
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
    // Any bit besides colour and depth, the stencil bit for one, refuses the whole call; a mask of
    // 0 passes.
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
    // The one hint accepted changes nothing, so it is neither stored nor recorded in a list.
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
    // Four floats are read for every name, so values must point at four even for a colour whose
    // alpha does not matter to the caller.
    Submit(MakeFloats(Op::Light, name, values, 4));
}

void Gl11Materialf(unsigned face, unsigned name, float value) {
    // There is one shininess for both faces, and GL_FRONT sets it just as GL_FRONT_AND_BACK does.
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
    // The mode arrives as a float and is turned back into an enum to compare it.
    if (name != GL_TEXTURE_GEN_MODE || static_cast<unsigned>(value) != GL_SPHERE_MAP) {
        Gl11Refuse("glTexGenf", name != GL_TEXTURE_GEN_MODE ? name : static_cast<unsigned>(value));
        return;
    }
    // Carrying it out changes nothing, but going through Submit still refuses the call between
    // glBegin and glEnd.
    Submit(Make(Op::TexGen, coord));
}

void Gl11TexEnvi(unsigned target, unsigned name, int value) {
    if (target != GL_TEXTURE_ENV || name != GL_TEXTURE_ENV_MODE) {
        Gl11Refuse("glTexEnvi", target != GL_TEXTURE_ENV ? target : name);
        return;
    }
    // Modulating is GL's initial mode and the only one accepted, so there is nothing to store.
    if (value != GL_MODULATE) {
        Gl11Refuse("glTexEnvi", static_cast<unsigned>(value));
    }
}

void Gl11GenTextures(int count, unsigned* names) {
    for (int i = 0; i < count; i++) {
        // Names are handed out at once, even while a list is compiled, because the caller needs
        // them on return. A count of 0 or less writes nothing.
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
    // The name decides which values are allowed. The four mipmap filters go with
    // GL_TEXTURE_MIN_FILTER only, so GL_LINEAR_MIPMAP_LINEAR as the magnifying filter is refused.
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
    // The image is scaled and uploaded before this returns and never becomes a command, so it has
    // no place inside a list.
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
    // Entries without a device texture, name 0 among them, have nowhere to put the image.
    if (bound == state.textures.end() || bound->second.device == 0) {
        Gl11Refuse("gluBuild2DMipmaps with no texture bound");
        return GLU_INVALID_OPERATION;
    }
    // Also the size of a pixel in the caller's image: an RGB row of 5 pixels is 15 bytes, and the
    // next row starts at byte 16.
    const int bytes = format == GL_RGBA ? 4 : 3;
    // Each side is rounded by itself, so the proportions can change: 100 x 60 becomes 128 x 64.
    const int newWidth = Gl11MipmapSide(width);
    const int newHeight = Gl11MipmapSide(height);
    // Scaling also repacks the rows tightly, which the upload expects.
    const std::vector<unsigned char> image = Gl11ScaleImage(
        static_cast<const unsigned char*>(pixels), width, height, bytes, newWidth, newHeight);
    Gl11DeviceTextureImage(bound->second.device, newWidth, newHeight, bytes == 4, image.data());
    // From now on Draw lets batches use this texture while it is bound and texturing is on.
    bound->second.hasImage = true;
    return 0;
}

void Gl11LineWidth(float width) {
    // Written as a negation so that a NaN is refused along with zero and negative widths.
    if (!(width > 0.0f)) {
        Gl11Refuse("glLineWidth of no width");
        return;
    }
    Submit(MakeFloats(Op::LineWidth, 0, &width, 1));
}

void Gl11PushAttrib(unsigned mask) {
    // Any mask is accepted; bits that RestoreSettings does not test bring nothing back at the pop.
    Submit(Make(Op::PushAttrib, mask));
}

void Gl11PopAttrib() {
    // Within a list, Submit also forgets the recorded attributes after this, since the values put
    // back are known only at replay.
    Submit(Make(Op::PopAttrib));
}

Gl11Matrix Gl11CurrentMatrix(unsigned mode) {
    // Reads the live stack: matrix calls recorded in a list still being compiled do not show. Any
    // mode but GL_PROJECTION gives the modelview matrix.
    return mode == GL_PROJECTION ? state.projection.back() : state.modelview.back();
}

const float* Gl11CurrentColour() {
    // Points into the state itself, so the four floats change with the next colour carried out;
    // copy them to keep them.
    return state.current.colour;
}
