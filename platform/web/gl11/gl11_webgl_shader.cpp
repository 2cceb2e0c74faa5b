// The device's shader on WebGL 2: the source of its one program (GL 1.1's
// per-vertex lighting, sphere-map texgen, texture modulate and flat
// shading), its compiling and linking, and the uniforms and fixed state of
// each draw, sent only when they change. The buffers and draws are
// gl11_webgl_device.cpp's.
#include <webgl/webgl1.h>
#include <webgl/webgl2.h>

#include <cstdio>
#include <cstring>

#include "platform/web/gl11/gl11_device.h"
#include "platform/web/gl11/gl11_webgl_device_internal.h"

using namespace gl11_device_internal;

namespace {

// Lighting and texgen are computed per vertex, as GL 1.1 does, and carried
// to the fragments smoothly or from the provoking (last) vertex.
const char* const vertexSource = R"(#version 300 es
in vec3 aPosition;
in vec3 aNormal;
in vec4 aColour;
in vec2 aTexCoord;
in vec3 aFlatNormal;
in vec4 aFlatColour;
in vec3 aFaceNormal;
uniform mat4 uModelview;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform bool uLighting;
uniform bool uLight0;
uniform bool uColourMaterial;
uniform bool uNormalize;
uniform bool uTexGenS;
uniform bool uTexGenT;
uniform bool uLines;
uniform bool uCullLines;
uniform float uFacing;
uniform vec4 uLightPosition;
uniform vec4 uLightAmbient;
uniform vec4 uLightDiffuse;
uniform vec4 uLightSpecular;
uniform vec4 uSceneAmbient;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialDiffuse;
uniform vec4 uMaterialSpecular;
uniform vec4 uMaterialEmission;
uniform float uShininess;
out vec4 vColour;
flat out vec4 vFlatColour;
out vec2 vTexCoord;

vec3 EyeNormal(vec3 normal) {
    vec3 eyeNormal = uNormalMatrix * normal;
    return uNormalize ? normalize(eyeNormal) : eyeNormal;
}

vec4 Lit(vec3 normal, vec4 colour, vec3 eye) {
    if (!uLighting) {
        return colour;
    }
    vec4 ambient = uColourMaterial ? colour : uMaterialAmbient;
    vec4 diffuse = uColourMaterial ? colour : uMaterialDiffuse;
    vec3 lit = uMaterialEmission.rgb + ambient.rgb * uSceneAmbient.rgb;
    if (uLight0) {
        vec3 toLight = uLightPosition.w == 0.0 ? normalize(uLightPosition.xyz)
                                               : normalize(uLightPosition.xyz - eye);
        float diffuseFactor = max(dot(normal, toLight), 0.0);
        lit += ambient.rgb * uLightAmbient.rgb;
        lit += diffuseFactor * diffuse.rgb * uLightDiffuse.rgb;
        if (diffuseFactor > 0.0) {
            vec3 halfway = normalize(toLight + vec3(0.0, 0.0, 1.0));
            float specularFactor = pow(max(dot(normal, halfway), 0.0), uShininess);
            lit += specularFactor * uMaterialSpecular.rgb * uLightSpecular.rgb;
        }
    }
    return vec4(clamp(lit, 0.0, 1.0), diffuse.a);
}

void main() {
    vec4 eye = uModelview * vec4(aPosition, 1.0);
    gl_Position = uProjection * eye;
    vec3 normal = EyeNormal(aNormal);
    vColour = Lit(normal, aColour, eye.xyz);
    vFlatColour = uLines ? Lit(EyeNormal(aFlatNormal), aFlatColour, eye.xyz) : vColour;
    if (uCullLines) {
        // The edge's polygon facing away (the eye behind its plane): the
        // edge goes outside the clip volume, as GL culls the polygon before
        // outlining it.
        vec3 faceNormal = uFacing * (uNormalMatrix * aFaceNormal);
        if (dot(faceNormal, eye.xyz) >= 0.0) {
            gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
        }
    }
    vec2 texCoord = aTexCoord;
    if (uTexGenS || uTexGenT) {
        vec3 u = normalize(eye.xyz);
        vec3 r = u - 2.0 * normal * dot(normal, u);
        float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
        if (uTexGenS) {
            texCoord.x = r.x / m + 0.5;
        }
        if (uTexGenT) {
            texCoord.y = r.y / m + 0.5;
        }
    }
    vTexCoord = texCoord;
}
)";

// GLSL ES 3.00 takes the #version line only at the very start, so the raw string opens with it.
// Fragment shaders have no default float precision, hence the precision line. The colour is the
// smooth or the provoking vertex's one, and a texture multiplies all four channels: alpha 0.5 with
// a texel alpha of 0.5 gives 0.25.
const char* const fragmentSource = R"(#version 300 es
precision highp float;
in vec4 vColour;
flat in vec4 vFlatColour;
in vec2 vTexCoord;
uniform bool uFlat;
uniform bool uTexture;
uniform sampler2D uSampler;
out vec4 fragColour;
void main() {
    vec4 colour = uFlat ? vFlatColour : vColour;
    if (uTexture) {
        colour *= texture(uSampler, vTexCoord);
    }
    fragColour = colour;
}
)";

// Indexed by Attribute, so the order must follow that enum: StartShader binds each name to its
// index, which puts aColour at location 2, the value of colourAttribute.
const char* const attributeNames[attributeCount] = {
    "aPosition", "aNormal", "aColour", "aTexCoord", "aFlatNormal", "aFlatColour", "aFaceNormal"};

// Indexed by Uniform and in the same order. A name out of place would send one value to another's
// uniform without any GL error where the types agree, so a new entry goes at the same position in
// both.
const char* const uniformNames[uniformCount] = {"uModelview",
                                                "uProjection",
                                                "uNormalMatrix",
                                                "uLighting",
                                                "uLight0",
                                                "uColourMaterial",
                                                "uNormalize",
                                                "uTexGenS",
                                                "uTexGenT",
                                                "uLightPosition",
                                                "uLightAmbient",
                                                "uLightDiffuse",
                                                "uLightSpecular",
                                                "uSceneAmbient",
                                                "uMaterialAmbient",
                                                "uMaterialDiffuse",
                                                "uMaterialSpecular",
                                                "uMaterialEmission",
                                                "uShininess",
                                                "uFlat",
                                                "uTexture",
                                                "uSampler",
                                                "uLines",
                                                "uCullLines",
                                                "uFacing"};

// Gives a shader object that the caller must delete, or 0 after printing the compiler's log. The
// null length array tells GL that the source ends at its terminating zero.
GLuint Compile(GLenum type, const char* source) {
    const GLuint shader = emscripten_glCreateShader(type);
    emscripten_glShaderSource(shader, 1, &source, nullptr);
    emscripten_glCompileShader(shader);
    GLint ok = 0;
    emscripten_glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Starts empty so that the message below is still printable if no log is written; a longer
        // log is cut to 1023 characters and its terminator.
        char log[1024] = "";
        emscripten_glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL 1.1 over WebGL: the shader does not compile: %s\n", log);
        emscripten_glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// GL has separate calls for on and off; this lets SendState pass a bool from the draw state.
void Toggle(GLenum cap, bool on) {
    if (on) {
        emscripten_glEnable(cap);
    } else {
        emscripten_glDisable(cap);
    }
}

}  // namespace

namespace gl11_device_internal {

// Needs a current WebGL 2 context, and must succeed before SendState is used, which relies on the
// program being current and on the locations stored here.
bool StartShader() {
    // Both shaders are compiled before either result is tested, so that one run reports the errors
    // of both.
    const GLuint vertexShader = Compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragmentShader = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (vertexShader == 0 || fragmentShader == 0) {
        return false;
    }
    device.program = emscripten_glCreateProgram();
    emscripten_glAttachShader(device.program, vertexShader);
    emscripten_glAttachShader(device.program, fragmentShader);
    // Bound locations take effect only at the next link, so this loop has to come before
    // glLinkProgram. The fixed places let vertex arrays be set up by Attribute without asking the
    // program.
    for (int i = 0; i < attributeCount; i++) {
        emscripten_glBindAttribLocation(device.program, i, attributeNames[i]);
    }
    emscripten_glLinkProgram(device.program);
    // The program keeps attached shaders alive, so deleting them here only gives up our names; GL
    // frees them together with the program.
    emscripten_glDeleteShader(vertexShader);
    emscripten_glDeleteShader(fragmentShader);
    GLint ok = 0;
    emscripten_glGetProgramiv(device.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = "";
        emscripten_glGetProgramInfoLog(device.program, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL 1.1 over WebGL: the shader does not link: %s\n", log);
        return false;
    }
    // The glUniform calls write to the current program, so it is made current before the sampler
    // is set below and before the first SendState.
    emscripten_glUseProgram(device.program);
    // Locations exist only once the program is linked. A uniform that the linker dropped as unused
    // gets -1, which the glUniform calls silently ignore.
    for (int i = 0; i < uniformCount; i++) {
        device.uniforms[i] = emscripten_glGetUniformLocation(device.program, uniformNames[i]);
    }
    // The sampler reads texture unit 0, which is active by default. It is set once here, as the
    // draw state has no field for it.
    emscripten_glUniform1i(device.uniforms[uSampler], 0);
    return true;
}

// Compares the wanted state with device.last and sends the differences, so a draw like the one
// before costs almost no WebGL calls. Code elsewhere that changes any of this state directly must
// bring device's record into step, or a needed change is taken as already sent.
void SendState(const Gl11DrawState& s, bool lines) {
    // GL_CULL_FACE affects only polygons, so edge lines need their own switch: the vertex shader
    // then drops the edges of faces turned away. Triangles always get false here, even with
    // culling on.
    const bool cullLines = lines && s.cullFace;
    if (!device.haveLast || lines != device.lastLines) {
        emscripten_glUniform1i(device.uniforms[uLines], lines);
    }
    if (!device.haveLast || cullLines != device.lastCullLines) {
        emscripten_glUniform1i(device.uniforms[uCullLines], cullLines);
    }
    // These two are not part of Gl11DrawState, so they are remembered apart from device.last, and
    // only after both comparisons above.
    device.lastLines = lines;
    device.lastCullLines = cullLines;
    // Null on the first draw, which makes CHANGED true for every field and so replaces whatever
    // defaults the context started with.
    const Gl11DrawState* old = device.haveLast ? &device.last : nullptr;
    const GLint* u = device.uniforms;
// Comparing bytes serves single values and arrays alike. Equal values with different bits, such as
// 0.0 and -0.0, count as changed, which costs one needless send and nothing else.
#define CHANGED(field) (old == nullptr || std::memcmp(&old->field, &s.field, sizeof s.field) != 0)
    if (CHANGED(modelview)) {
        emscripten_glUniformMatrix4fv(u[uModelview], 1, GL_FALSE, s.modelview);
        // A mirroring modelview turns the polygons' winding over on screen.
        const float* m = s.modelview;
        // The determinant of the upper left 3x3 part, stored by columns. Scaling x by -1 gives
        // m[0] = -1 and m[5] = m[10] = 1, so det is -1 and uFacing -1; the identity gives 1 and 1.
        // It depends on the modelview alone, so it is sent only with it.
        const float det = m[0] * (m[5] * m[10] - m[9] * m[6]) -
                          m[4] * (m[1] * m[10] - m[9] * m[2]) + m[8] * (m[1] * m[6] - m[5] * m[2]);
        emscripten_glUniform1f(u[uFacing], det < 0.0f ? -1.0f : 1.0f);
    }
    if (CHANGED(projection))
        emscripten_glUniformMatrix4fv(u[uProjection], 1, GL_FALSE, s.projection);
    // Taken as given and not derived from the modelview here, so whoever fills the state must keep
    // the two in step.
    if (CHANGED(normalMatrix))
        emscripten_glUniformMatrix3fv(u[uNormalMatrix], 1, GL_FALSE, s.normalMatrix);
    // GLSL bool uniforms are set through the integer call: 0 is false and anything else true.
    if (CHANGED(lighting))
        emscripten_glUniform1i(u[uLighting], s.lighting);
    if (CHANGED(light0))
        emscripten_glUniform1i(u[uLight0], s.light0);
    if (CHANGED(colourMaterial))
        emscripten_glUniform1i(u[uColourMaterial], s.colourMaterial);
    if (CHANGED(normalize))
        emscripten_glUniform1i(u[uNormalize], s.normalize);
    if (CHANGED(texGenS))
        emscripten_glUniform1i(u[uTexGenS], s.texGenS);
    if (CHANGED(texGenT))
        emscripten_glUniform1i(u[uTexGenT], s.texGenT);
    if (CHANGED(flat))
        emscripten_glUniform1i(u[uFlat], s.flat);
    if (CHANGED(texture))
        emscripten_glUniform1i(u[uTexture], s.texture);
    // The shader compares this with the vertex in eye space and does not transform it, so it must
    // already be in eye coordinates. A w of 0 makes it a direction, otherwise it is a point.
    if (CHANGED(lightPosition))
        emscripten_glUniform4fv(u[uLightPosition], 1, s.lightPosition);
    if (CHANGED(lightAmbient))
        emscripten_glUniform4fv(u[uLightAmbient], 1, s.lightAmbient);
    if (CHANGED(lightDiffuse))
        emscripten_glUniform4fv(u[uLightDiffuse], 1, s.lightDiffuse);
    if (CHANGED(lightSpecular))
        emscripten_glUniform4fv(u[uLightSpecular], 1, s.lightSpecular);
    if (CHANGED(sceneAmbient))
        emscripten_glUniform4fv(u[uSceneAmbient], 1, s.sceneAmbient);
    // With uColourMaterial on, the shader uses the vertex colour instead of the ambient and
    // diffuse material. They are sent all the same, so they are right once it is turned off.
    if (CHANGED(materialAmbient))
        emscripten_glUniform4fv(u[uMaterialAmbient], 1, s.materialAmbient);
    if (CHANGED(materialDiffuse))
        emscripten_glUniform4fv(u[uMaterialDiffuse], 1, s.materialDiffuse);
    if (CHANGED(materialSpecular))
        emscripten_glUniform4fv(u[uMaterialSpecular], 1, s.materialSpecular);
    if (CHANGED(materialEmission))
        emscripten_glUniform4fv(u[uMaterialEmission], 1, s.materialEmission);
    // The exponent of the specular term: a cosine of 0.5 with shininess 2 gives 0.25.
    if (CHANGED(shininess))
        emscripten_glUniform1f(u[uShininess], s.shininess);
    // From here on the values are fixed state of the context, not uniforms of the program.
    if (CHANGED(blend))
        Toggle(GL_BLEND, s.blend);
    if (CHANGED(depthTest))
        Toggle(GL_DEPTH_TEST, s.depthTest);
    if (CHANGED(cullFace))
        Toggle(GL_CULL_FACE, s.cullFace);
    // One call sets both factors, so a change in either sends the pair.
    if (CHANGED(blendSource) || CHANGED(blendDestination)) {
        emscripten_glBlendFunc(s.blendSource, s.blendDestination);
    }
    if (CHANGED(depthFunc))
        emscripten_glDepthFunc(s.depthFunc);
    if (CHANGED(cullMode))
        emscripten_glCullFace(s.cullMode);
    if (CHANGED(frontFace))
        emscripten_glFrontFace(s.frontFace);
    // With the default range of 1 to 1, a requested 2.5 is sent as 1. The range has to be known
    // before the first draw, since a later change to it is not sent until s.lineWidth changes too.
    if (CHANGED(lineWidth)) {
        // Wider or thinner than WebGL draws: its nearest width.
        const float width = s.lineWidth < device.lineWidths[0]   ? device.lineWidths[0]
                            : s.lineWidth > device.lineWidths[1] ? device.lineWidths[1]
                                                                 : s.lineWidth;
        emscripten_glLineWidth(width);
    }
#undef CHANGED
    // Compared with the texture bound now, not with the last draw's, because an untextured draw
    // leaves the binding alone. Code that binds or deletes textures elsewhere must keep
    // boundTexture true to WebGL.
    if (s.texture && s.textureName != device.boundTexture) {
        emscripten_glBindTexture(GL_TEXTURE_2D, s.textureName);
        device.boundTexture = s.textureName;
    }
    // Copied last: old points at device.last, so an earlier copy would make each later CHANGED
    // compare the state with itself.
    device.last = s;
    device.haveLast = true;
}

}  // namespace gl11_device_internal
