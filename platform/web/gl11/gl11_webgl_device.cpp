// The device of the GL 1.1 state machine on WebGL 2, the only file that
// makes real WebGL calls (through Emscripten's emscripten_gl* names, so that
// the GL 1.1 names stay the subset's own): one shader program for GL 1.1's
// per-vertex lighting, sphere-map texgen, texture modulate and flat
// shading; static buffers for display lists; one streaming buffer pair for
// immediate mode; uniforms and fixed state sent only when they change.
#include <webgl/webgl1.h>
#include <webgl/webgl2.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "platform/web/gl11/gl11_device.h"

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
const char* const attributeNames[attributeCount] = {
    "aPosition", "aNormal", "aColour", "aTexCoord", "aFlatNormal", "aFlatColour", "aFaceNormal"};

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

// The streaming buffers grow as a frame needs and start over each frame.
const size_t streamStartVertices = 1 << 16;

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

Device device;

GLuint Compile(GLenum type, const char* source) {
    const GLuint shader = emscripten_glCreateShader(type);
    emscripten_glShaderSource(shader, 1, &source, nullptr);
    emscripten_glCompileShader(shader);
    GLint ok = 0;
    emscripten_glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = "";
        emscripten_glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL 1.1 over WebGL: the shader does not compile: %s\n", log);
        emscripten_glDeleteShader(shader);
        return 0;
    }
    return shader;
}

void AttributePointer(GLuint attribute, int size, GLsizei stride, size_t offset) {
    emscripten_glEnableVertexAttribArray(attribute);
    emscripten_glVertexAttribPointer(attribute, size, GL_FLOAT, GL_FALSE, stride,
                                     reinterpret_cast<void*>(offset));
}

void BindArrays(const Arrays& arrays) {
    if (device.boundArray != arrays.vertexArray) {
        emscripten_glBindVertexArray(arrays.vertexArray);
        device.boundArray = arrays.vertexArray;
    }
}

// Triangle arrays: the vertices and an index buffer.
Arrays MakeTriangleArrays(const void* vertices, size_t vertexBytes, const void* indices,
                          size_t indexBytes, GLenum usage) {
    Arrays arrays;
    emscripten_glGenVertexArrays(1, &arrays.vertexArray);
    BindArrays(arrays);
    emscripten_glGenBuffers(1, &arrays.vertexBuffer);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, arrays.vertexBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, usage);
    emscripten_glGenBuffers(1, &arrays.indexBuffer);
    emscripten_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, arrays.indexBuffer);
    emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, indices, usage);
    const GLsizei stride = sizeof(Gl11Vertex);
    AttributePointer(positionAttribute, 3, stride, offsetof(Gl11Vertex, position));
    AttributePointer(normalAttribute, 3, stride, offsetof(Gl11Vertex, normal));
    AttributePointer(colourAttribute, 4, stride, offsetof(Gl11Vertex, colour));
    AttributePointer(texCoordAttribute, 2, stride, offsetof(Gl11Vertex, texCoord));
    return arrays;
}

// Line arrays: line vertices, drawn in order.
Arrays MakeLineArrays(const void* vertices, size_t vertexBytes, GLenum usage) {
    Arrays arrays;
    emscripten_glGenVertexArrays(1, &arrays.vertexArray);
    BindArrays(arrays);
    emscripten_glGenBuffers(1, &arrays.vertexBuffer);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, arrays.vertexBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, usage);
    const GLsizei stride = sizeof(Gl11LineVertex);
    const size_t base = offsetof(Gl11LineVertex, vertex);
    AttributePointer(positionAttribute, 3, stride, base + offsetof(Gl11Vertex, position));
    AttributePointer(normalAttribute, 3, stride, base + offsetof(Gl11Vertex, normal));
    AttributePointer(colourAttribute, 4, stride, base + offsetof(Gl11Vertex, colour));
    AttributePointer(texCoordAttribute, 2, stride, base + offsetof(Gl11Vertex, texCoord));
    AttributePointer(flatNormalAttribute, 3, stride, offsetof(Gl11LineVertex, flatNormal));
    AttributePointer(flatColourAttribute, 4, stride, offsetof(Gl11LineVertex, flatColour));
    AttributePointer(faceNormalAttribute, 3, stride, offsetof(Gl11LineVertex, faceNormal));
    return arrays;
}

void FreeArrays(const Arrays& arrays) {
    if (arrays.vertexArray == 0) {
        return;
    }
    emscripten_glDeleteVertexArrays(1, &arrays.vertexArray);
    emscripten_glDeleteBuffers(1, &arrays.vertexBuffer);
    if (arrays.indexBuffer != 0) {
        emscripten_glDeleteBuffers(1, &arrays.indexBuffer);
    }
    if (device.boundArray == arrays.vertexArray) {
        device.boundArray = 0;
    }
}

void FreeMesh(const Mesh& mesh) {
    FreeArrays(mesh.triangles);
    FreeArrays(mesh.lines);
}

// Attributes a list leaves to the caller come from a constant value in
// place of the arrays' (for lines, the flat-shading copy too).
void SetConstants(Arrays& arrays, bool lines, const Gl11DrawState& s) {
    const unsigned wanted =
        (s.inheritColour ? 1u : 0u) | (s.inheritNormal ? 2u : 0u) | (s.inheritTexCoord ? 4u : 0u);
    const unsigned changed = wanted ^ arrays.constants;
    const GLuint colourAttributes[2] = {colourAttribute, flatColourAttribute};
    const GLuint normalAttributes[2] = {normalAttribute, flatNormalAttribute};
    for (int k = 0; k < (lines ? 2 : 1); k++) {
        if (changed & 1u) {
            if (s.inheritColour) {
                emscripten_glDisableVertexAttribArray(colourAttributes[k]);
            } else {
                emscripten_glEnableVertexAttribArray(colourAttributes[k]);
            }
        }
        if (changed & 2u) {
            if (s.inheritNormal) {
                emscripten_glDisableVertexAttribArray(normalAttributes[k]);
            } else {
                emscripten_glEnableVertexAttribArray(normalAttributes[k]);
            }
        }
        if (s.inheritColour) {
            emscripten_glVertexAttrib4fv(colourAttributes[k], s.colour);
        }
        if (s.inheritNormal) {
            emscripten_glVertexAttrib3fv(normalAttributes[k], s.normal);
        }
    }
    if (changed & 4u) {
        if (s.inheritTexCoord) {
            emscripten_glDisableVertexAttribArray(texCoordAttribute);
        } else {
            emscripten_glEnableVertexAttribArray(texCoordAttribute);
        }
    }
    if (s.inheritTexCoord) {
        emscripten_glVertexAttrib2fv(texCoordAttribute, s.texCoord);
    }
    arrays.constants = wanted;
}

void Toggle(GLenum cap, bool on) {
    if (on) {
        emscripten_glEnable(cap);
    } else {
        emscripten_glDisable(cap);
    }
}

// Sends what differs from the last draw (everything on the first).
void SendState(const Gl11DrawState& s, bool lines) {
    const bool cullLines = lines && s.cullFace;
    if (!device.haveLast || lines != device.lastLines) {
        emscripten_glUniform1i(device.uniforms[uLines], lines);
    }
    if (!device.haveLast || cullLines != device.lastCullLines) {
        emscripten_glUniform1i(device.uniforms[uCullLines], cullLines);
    }
    device.lastLines = lines;
    device.lastCullLines = cullLines;
    const Gl11DrawState* old = device.haveLast ? &device.last : nullptr;
    const GLint* u = device.uniforms;
#define CHANGED(field) (old == nullptr || std::memcmp(&old->field, &s.field, sizeof s.field) != 0)
    if (CHANGED(modelview)) {
        emscripten_glUniformMatrix4fv(u[uModelview], 1, GL_FALSE, s.modelview);
        // A mirroring modelview turns the polygons' winding over on screen.
        const float* m = s.modelview;
        const float det = m[0] * (m[5] * m[10] - m[9] * m[6]) -
                          m[4] * (m[1] * m[10] - m[9] * m[2]) + m[8] * (m[1] * m[6] - m[5] * m[2]);
        emscripten_glUniform1f(u[uFacing], det < 0.0f ? -1.0f : 1.0f);
    }
    if (CHANGED(projection))
        emscripten_glUniformMatrix4fv(u[uProjection], 1, GL_FALSE, s.projection);
    if (CHANGED(normalMatrix))
        emscripten_glUniformMatrix3fv(u[uNormalMatrix], 1, GL_FALSE, s.normalMatrix);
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
    if (CHANGED(materialAmbient))
        emscripten_glUniform4fv(u[uMaterialAmbient], 1, s.materialAmbient);
    if (CHANGED(materialDiffuse))
        emscripten_glUniform4fv(u[uMaterialDiffuse], 1, s.materialDiffuse);
    if (CHANGED(materialSpecular))
        emscripten_glUniform4fv(u[uMaterialSpecular], 1, s.materialSpecular);
    if (CHANGED(materialEmission))
        emscripten_glUniform4fv(u[uMaterialEmission], 1, s.materialEmission);
    if (CHANGED(shininess))
        emscripten_glUniform1f(u[uShininess], s.shininess);
    if (CHANGED(blend))
        Toggle(GL_BLEND, s.blend);
    if (CHANGED(depthTest))
        Toggle(GL_DEPTH_TEST, s.depthTest);
    if (CHANGED(cullFace))
        Toggle(GL_CULL_FACE, s.cullFace);
    if (CHANGED(blendSource) || CHANGED(blendDestination)) {
        emscripten_glBlendFunc(s.blendSource, s.blendDestination);
    }
    if (CHANGED(depthFunc))
        emscripten_glDepthFunc(s.depthFunc);
    if (CHANGED(cullMode))
        emscripten_glCullFace(s.cullMode);
    if (CHANGED(frontFace))
        emscripten_glFrontFace(s.frontFace);
    if (CHANGED(lineWidth)) {
        // Wider or thinner than WebGL draws: its nearest width.
        const float width = s.lineWidth < device.lineWidths[0]   ? device.lineWidths[0]
                            : s.lineWidth > device.lineWidths[1] ? device.lineWidths[1]
                                                                 : s.lineWidth;
        emscripten_glLineWidth(width);
    }
#undef CHANGED
    if (s.texture && s.textureName != device.boundTexture) {
        emscripten_glBindTexture(GL_TEXTURE_2D, s.textureName);
        device.boundTexture = s.textureName;
    }
    device.last = s;
    device.haveLast = true;
}

}  // namespace

bool Gl11DeviceStart() {
    device = Device();
    const GLuint vertexShader = Compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragmentShader = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (vertexShader == 0 || fragmentShader == 0) {
        return false;
    }
    device.program = emscripten_glCreateProgram();
    emscripten_glAttachShader(device.program, vertexShader);
    emscripten_glAttachShader(device.program, fragmentShader);
    for (int i = 0; i < attributeCount; i++) {
        emscripten_glBindAttribLocation(device.program, i, attributeNames[i]);
    }
    emscripten_glLinkProgram(device.program);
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
    emscripten_glUseProgram(device.program);
    for (int i = 0; i < uniformCount; i++) {
        device.uniforms[i] = emscripten_glGetUniformLocation(device.program, uniformNames[i]);
    }
    emscripten_glUniform1i(device.uniforms[uSampler], 0);
    emscripten_glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, device.lineWidths);
    device.streamVertexCapacity = streamStartVertices;
    device.streamIndexCapacity = streamStartVertices * 3;
    device.streamLineCapacity = streamStartVertices * 2;
    device.stream.triangles =
        MakeTriangleArrays(nullptr, device.streamVertexCapacity * sizeof(Gl11Vertex), nullptr,
                           device.streamIndexCapacity * sizeof(uint32_t), GL_STREAM_DRAW);
    device.stream.lines =
        MakeLineArrays(nullptr, device.streamLineCapacity * sizeof(Gl11LineVertex), GL_STREAM_DRAW);
    return true;
}

void Gl11DeviceStop() {
    for (auto& entry : device.meshes) {
        FreeMesh(entry.second);
    }
    FreeMesh(device.stream);
    if (device.program != 0) {
        emscripten_glDeleteProgram(device.program);
    }
    device = Device();
}

// New storage for the streaming buffers, so that a frame's uploads never
// wait on the draws of the one before.
void OrphanTriangles() {
    BindArrays(device.stream.triangles);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, device.stream.triangles.vertexBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, device.streamVertexCapacity * sizeof(Gl11Vertex),
                            nullptr, GL_STREAM_DRAW);
    emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, device.streamIndexCapacity * sizeof(uint32_t),
                            nullptr, GL_STREAM_DRAW);
    device.streamVertices = 0;
    device.streamIndices = 0;
}

void OrphanLines() {
    BindArrays(device.stream.lines);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, device.stream.lines.vertexBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, device.streamLineCapacity * sizeof(Gl11LineVertex),
                            nullptr, GL_STREAM_DRAW);
    device.streamLines = 0;
}

void Gl11DeviceEndFrame() {
    if (device.program == 0) {
        return;
    }
    if (device.streamVertices != 0) {
        OrphanTriangles();
    }
    if (device.streamLines != 0) {
        OrphanLines();
    }
}

unsigned Gl11DeviceMakeMesh(const Gl11Vertex* vertices, size_t vertexCount, const uint32_t* indices,
                            size_t indexCount, const Gl11LineVertex* lineVertices,
                            size_t lineVertexCount) {
    if (device.program == 0 || vertexCount == 0) {
        return 0;
    }
    const unsigned name = device.nextMesh++;
    Mesh& mesh = device.meshes[name];
    mesh.triangles = MakeTriangleArrays(vertices, vertexCount * sizeof(Gl11Vertex), indices,
                                        indexCount * sizeof(uint32_t), GL_STATIC_DRAW);
    mesh.lines =
        MakeLineArrays(lineVertices, lineVertexCount * sizeof(Gl11LineVertex), GL_STATIC_DRAW);
    return name;
}

void Gl11DeviceFreeMesh(unsigned mesh) {
    const auto found = device.meshes.find(mesh);
    if (found != device.meshes.end()) {
        FreeMesh(found->second);
        device.meshes.erase(found);
    }
}

uint32_t Gl11DeviceStream(const Gl11Vertex* vertices, size_t vertexCount, const uint32_t* indices,
                          size_t indexCount) {
    if (device.program == 0) {
        return 0;
    }
    if (device.streamVertices + vertexCount > device.streamVertexCapacity ||
        device.streamIndices + indexCount > device.streamIndexCapacity) {
        // A frame that outgrows the buffers: larger ones, from the start
        // (what was drawn from the old storage is already queued).
        while (device.streamVertices + vertexCount > device.streamVertexCapacity) {
            device.streamVertexCapacity *= 2;
        }
        while (device.streamIndices + indexCount > device.streamIndexCapacity) {
            device.streamIndexCapacity *= 2;
        }
        OrphanTriangles();
    }
    BindArrays(device.stream.triangles);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, device.stream.triangles.vertexBuffer);
    const uint32_t base = static_cast<uint32_t>(device.streamVertices);
    device.shifted.resize(indexCount);
    for (size_t i = 0; i < indexCount; i++) {
        device.shifted[i] = indices[i] + base;
    }
    emscripten_glBufferSubData(GL_ARRAY_BUFFER, device.streamVertices * sizeof(Gl11Vertex),
                               vertexCount * sizeof(Gl11Vertex), vertices);
    emscripten_glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, device.streamIndices * sizeof(uint32_t),
                               indexCount * sizeof(uint32_t), device.shifted.data());
    const uint32_t first = static_cast<uint32_t>(device.streamIndices);
    device.streamVertices += vertexCount;
    device.streamIndices += indexCount;
    return first;
}

uint32_t Gl11DeviceStreamLines(const Gl11LineVertex* lineVertices, size_t lineVertexCount) {
    if (device.program == 0) {
        return 0;
    }
    if (device.streamLines + lineVertexCount > device.streamLineCapacity) {
        while (device.streamLines + lineVertexCount > device.streamLineCapacity) {
            device.streamLineCapacity *= 2;
        }
        OrphanLines();
    }
    BindArrays(device.stream.lines);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, device.stream.lines.vertexBuffer);
    emscripten_glBufferSubData(GL_ARRAY_BUFFER, device.streamLines * sizeof(Gl11LineVertex),
                               lineVertexCount * sizeof(Gl11LineVertex), lineVertices);
    const uint32_t first = static_cast<uint32_t>(device.streamLines);
    device.streamLines += lineVertexCount;
    return first;
}

void Gl11DeviceDraw(unsigned mesh, bool lines, uint32_t first, uint32_t count,
                    const Gl11DrawState& state) {
    if (count == 0 || device.program == 0) {
        return;
    }
    Mesh* buffers = &device.stream;
    if (mesh != 0) {
        const auto found = device.meshes.find(mesh);
        if (found == device.meshes.end()) {
            return;
        }
        buffers = &found->second;
    }
    Arrays& arrays = lines ? buffers->lines : buffers->triangles;
    BindArrays(arrays);
    SendState(state, lines);
    SetConstants(arrays, lines, state);
    if (lines) {
        emscripten_glDrawArrays(GL_LINES, static_cast<GLint>(first), static_cast<GLsizei>(count));
    } else {
        emscripten_glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(first) * 4));
    }
}

unsigned Gl11DeviceMakeTexture() {
    GLuint texture = 0;
    emscripten_glGenTextures(1, &texture);
    // GL 1.1's defaults, which WebGL shares but for the wrap mode's name.
    emscripten_glBindTexture(GL_TEXTURE_2D, texture);
    device.boundTexture = texture;
    return texture;
}

void Gl11DeviceFreeTexture(unsigned texture) {
    const GLuint name = texture;
    emscripten_glDeleteTextures(1, &name);
    if (device.boundTexture == texture) {
        device.boundTexture = 0;
    }
}

void Gl11DeviceTextureParameter(unsigned texture, unsigned name, int value) {
    emscripten_glBindTexture(GL_TEXTURE_2D, texture);
    device.boundTexture = texture;
    // GL 1.1's GL_CLAMP has no WebGL counterpart; clamping to the edge is
    // what it shows without a border.
    if (value == 0x2900) {
        value = GL_CLAMP_TO_EDGE;
    }
    emscripten_glTexParameteri(GL_TEXTURE_2D, name, value);
}

void Gl11DeviceTextureImage(unsigned texture, int width, int height, bool alpha,
                            const unsigned char* pixels) {
    emscripten_glBindTexture(GL_TEXTURE_2D, texture);
    device.boundTexture = texture;
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = alpha ? GL_RGBA : GL_RGB;
    emscripten_glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA8 : GL_RGB8, width, height, 0, format,
                            GL_UNSIGNED_BYTE, pixels);
    emscripten_glGenerateMipmap(GL_TEXTURE_2D);
}

void Gl11DeviceViewport(int x, int y, int width, int height) {
    emscripten_glViewport(x, y, width, height);
}

void Gl11DeviceClear(unsigned mask, const float colour[4], float depth) {
    emscripten_glClearColor(colour[0], colour[1], colour[2], colour[3]);
    emscripten_glClearDepthf(depth);
    // Clearing writes every channel and the depth buffer whatever the draws
    // left.
    emscripten_glClear(mask);
}
