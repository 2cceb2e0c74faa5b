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
uniform mat4 uModelview;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform bool uLighting;
uniform bool uLight0;
uniform bool uColourMaterial;
uniform bool uNormalize;
uniform bool uTexGenS;
uniform bool uTexGenT;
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
void main() {
    vec4 eye = uModelview * vec4(aPosition, 1.0);
    gl_Position = uProjection * eye;
    vec3 normal = uNormalMatrix * aNormal;
    if (uNormalize) {
        normal = normalize(normal);
    }
    vec4 colour = aColour;
    if (uLighting) {
        vec4 ambient = uColourMaterial ? aColour : uMaterialAmbient;
        vec4 diffuse = uColourMaterial ? aColour : uMaterialDiffuse;
        vec3 lit = uMaterialEmission.rgb + ambient.rgb * uSceneAmbient.rgb;
        if (uLight0) {
            vec3 toLight = uLightPosition.w == 0.0 ? normalize(uLightPosition.xyz)
                                                   : normalize(uLightPosition.xyz - eye.xyz);
            float diffuseFactor = max(dot(normal, toLight), 0.0);
            lit += ambient.rgb * uLightAmbient.rgb;
            lit += diffuseFactor * diffuse.rgb * uLightDiffuse.rgb;
            if (diffuseFactor > 0.0) {
                vec3 halfway = normalize(toLight + vec3(0.0, 0.0, 1.0));
                float specularFactor = pow(max(dot(normal, halfway), 0.0), uShininess);
                lit += specularFactor * uMaterialSpecular.rgb * uLightSpecular.rgb;
            }
        }
        colour = vec4(clamp(lit, 0.0, 1.0), diffuse.a);
    }
    vColour = colour;
    vFlatColour = colour;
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

enum Attribute { positionAttribute, normalAttribute, colourAttribute, texCoordAttribute };

enum Uniform {
    uModelview, uProjection, uNormalMatrix, uLighting, uLight0, uColourMaterial, uNormalize,
    uTexGenS, uTexGenT, uLightPosition, uLightAmbient, uLightDiffuse, uLightSpecular,
    uSceneAmbient, uMaterialAmbient, uMaterialDiffuse, uMaterialSpecular, uMaterialEmission,
    uShininess, uFlat, uTexture, uSampler, uniformCount
};

const char* const uniformNames[uniformCount] = {
    "uModelview", "uProjection", "uNormalMatrix", "uLighting", "uLight0", "uColourMaterial",
    "uNormalize", "uTexGenS", "uTexGenT", "uLightPosition", "uLightAmbient", "uLightDiffuse",
    "uLightSpecular", "uSceneAmbient", "uMaterialAmbient", "uMaterialDiffuse",
    "uMaterialSpecular", "uMaterialEmission", "uShininess", "uFlat", "uTexture", "uSampler"};

struct Mesh {
    GLuint vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
};

// The streaming buffers grow as a frame needs and start over each frame.
const size_t streamStartVertices = 1 << 16;

struct Device {
    GLuint program = 0;
    GLint uniforms[uniformCount] = {};
    std::map<unsigned, Mesh> meshes;
    unsigned nextMesh = 1;
    Mesh stream;
    size_t streamVertexCapacity = 0, streamIndexCapacity = 0;
    size_t streamVertices = 0, streamIndices = 0;
    std::vector<uint32_t> shifted;
    // What WebGL holds now, so that only changes are sent.
    bool haveLast = false;
    Gl11DrawState last;
    GLuint boundArray = 0;
    GLuint boundTexture = 0;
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

void SetUpAttributes() {
    const GLsizei stride = sizeof(Gl11Vertex);
    emscripten_glEnableVertexAttribArray(positionAttribute);
    emscripten_glVertexAttribPointer(positionAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                                     reinterpret_cast<void*>(offsetof(Gl11Vertex, position)));
    emscripten_glVertexAttribPointer(normalAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                                     reinterpret_cast<void*>(offsetof(Gl11Vertex, normal)));
    emscripten_glVertexAttribPointer(colourAttribute, 4, GL_FLOAT, GL_FALSE, stride,
                                     reinterpret_cast<void*>(offsetof(Gl11Vertex, colour)));
    emscripten_glVertexAttribPointer(texCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                                     reinterpret_cast<void*>(offsetof(Gl11Vertex, texCoord)));
}

Mesh MakeBuffers(const void* vertices, size_t vertexBytes, const void* indices, size_t indexBytes,
                 GLenum usage) {
    Mesh mesh;
    emscripten_glGenVertexArrays(1, &mesh.vertexArray);
    emscripten_glBindVertexArray(mesh.vertexArray);
    device.boundArray = mesh.vertexArray;
    emscripten_glGenBuffers(1, &mesh.vertexBuffer);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, usage);
    emscripten_glGenBuffers(1, &mesh.indexBuffer);
    emscripten_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
    emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, indices, usage);
    SetUpAttributes();
    return mesh;
}

void FreeBuffers(const Mesh& mesh) {
    emscripten_glDeleteVertexArrays(1, &mesh.vertexArray);
    emscripten_glDeleteBuffers(1, &mesh.vertexBuffer);
    emscripten_glDeleteBuffers(1, &mesh.indexBuffer);
    if (device.boundArray == mesh.vertexArray) {
        device.boundArray = 0;
    }
}

void Toggle(GLenum cap, bool on) {
    if (on) {
        emscripten_glEnable(cap);
    } else {
        emscripten_glDisable(cap);
    }
}

// Sends what differs from the last draw (everything on the first).
void SendState(const Gl11DrawState& s) {
    const Gl11DrawState* old = device.haveLast ? &device.last : nullptr;
    const GLint* u = device.uniforms;
#define CHANGED(field) (old == nullptr || std::memcmp(&old->field, &s.field, sizeof s.field) != 0)
    if (CHANGED(modelview)) emscripten_glUniformMatrix4fv(u[uModelview], 1, GL_FALSE, s.modelview);
    if (CHANGED(projection)) emscripten_glUniformMatrix4fv(u[uProjection], 1, GL_FALSE, s.projection);
    if (CHANGED(normalMatrix)) emscripten_glUniformMatrix3fv(u[uNormalMatrix], 1, GL_FALSE, s.normalMatrix);
    if (CHANGED(lighting)) emscripten_glUniform1i(u[uLighting], s.lighting);
    if (CHANGED(light0)) emscripten_glUniform1i(u[uLight0], s.light0);
    if (CHANGED(colourMaterial)) emscripten_glUniform1i(u[uColourMaterial], s.colourMaterial);
    if (CHANGED(normalize)) emscripten_glUniform1i(u[uNormalize], s.normalize);
    if (CHANGED(texGenS)) emscripten_glUniform1i(u[uTexGenS], s.texGenS);
    if (CHANGED(texGenT)) emscripten_glUniform1i(u[uTexGenT], s.texGenT);
    if (CHANGED(flat)) emscripten_glUniform1i(u[uFlat], s.flat);
    if (CHANGED(texture)) emscripten_glUniform1i(u[uTexture], s.texture);
    if (CHANGED(lightPosition)) emscripten_glUniform4fv(u[uLightPosition], 1, s.lightPosition);
    if (CHANGED(lightAmbient)) emscripten_glUniform4fv(u[uLightAmbient], 1, s.lightAmbient);
    if (CHANGED(lightDiffuse)) emscripten_glUniform4fv(u[uLightDiffuse], 1, s.lightDiffuse);
    if (CHANGED(lightSpecular)) emscripten_glUniform4fv(u[uLightSpecular], 1, s.lightSpecular);
    if (CHANGED(sceneAmbient)) emscripten_glUniform4fv(u[uSceneAmbient], 1, s.sceneAmbient);
    if (CHANGED(materialAmbient)) emscripten_glUniform4fv(u[uMaterialAmbient], 1, s.materialAmbient);
    if (CHANGED(materialDiffuse)) emscripten_glUniform4fv(u[uMaterialDiffuse], 1, s.materialDiffuse);
    if (CHANGED(materialSpecular)) emscripten_glUniform4fv(u[uMaterialSpecular], 1, s.materialSpecular);
    if (CHANGED(materialEmission)) emscripten_glUniform4fv(u[uMaterialEmission], 1, s.materialEmission);
    if (CHANGED(shininess)) emscripten_glUniform1f(u[uShininess], s.shininess);
    if (CHANGED(blend)) Toggle(GL_BLEND, s.blend);
    if (CHANGED(depthTest)) Toggle(GL_DEPTH_TEST, s.depthTest);
    if (CHANGED(cullFace)) Toggle(GL_CULL_FACE, s.cullFace);
    if (CHANGED(blendSource) || CHANGED(blendDestination)) {
        emscripten_glBlendFunc(s.blendSource, s.blendDestination);
    }
    if (CHANGED(depthFunc)) emscripten_glDepthFunc(s.depthFunc);
    if (CHANGED(cullMode)) emscripten_glCullFace(s.cullMode);
    if (CHANGED(frontFace)) emscripten_glFrontFace(s.frontFace);
#undef CHANGED
    if (s.texture && s.textureName != device.boundTexture) {
        emscripten_glBindTexture(GL_TEXTURE_2D, s.textureName);
        device.boundTexture = s.textureName;
    }
    // Attributes a list leaves to the caller: a constant value in place of
    // the buffer's.
    if (s.inheritColour) {
        emscripten_glDisableVertexAttribArray(colourAttribute);
        emscripten_glVertexAttrib4fv(colourAttribute, s.colour);
    } else {
        emscripten_glEnableVertexAttribArray(colourAttribute);
    }
    if (s.inheritNormal) {
        emscripten_glDisableVertexAttribArray(normalAttribute);
        emscripten_glVertexAttrib3fv(normalAttribute, s.normal);
    } else {
        emscripten_glEnableVertexAttribArray(normalAttribute);
    }
    if (s.inheritTexCoord) {
        emscripten_glDisableVertexAttribArray(texCoordAttribute);
        emscripten_glVertexAttrib2fv(texCoordAttribute, s.texCoord);
    } else {
        emscripten_glEnableVertexAttribArray(texCoordAttribute);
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
    emscripten_glBindAttribLocation(device.program, positionAttribute, "aPosition");
    emscripten_glBindAttribLocation(device.program, normalAttribute, "aNormal");
    emscripten_glBindAttribLocation(device.program, colourAttribute, "aColour");
    emscripten_glBindAttribLocation(device.program, texCoordAttribute, "aTexCoord");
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
    device.streamVertexCapacity = streamStartVertices;
    device.streamIndexCapacity = streamStartVertices * 3;
    device.stream = MakeBuffers(nullptr, device.streamVertexCapacity * sizeof(Gl11Vertex), nullptr,
                                device.streamIndexCapacity * sizeof(uint32_t), GL_STREAM_DRAW);
    return true;
}

void Gl11DeviceStop() {
    for (auto& entry : device.meshes) {
        FreeBuffers(entry.second);
    }
    if (device.stream.vertexArray != 0) {
        FreeBuffers(device.stream);
    }
    if (device.program != 0) {
        emscripten_glDeleteProgram(device.program);
    }
    device = Device();
}

void Gl11DeviceEndFrame() {
    device.streamVertices = 0;
    device.streamIndices = 0;
    if (device.stream.vertexArray == 0) {
        return;
    }
    // Orphan the frame's storage so the next frame need not wait on it.
    emscripten_glBindVertexArray(device.stream.vertexArray);
    device.boundArray = device.stream.vertexArray;
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, device.stream.vertexBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, device.streamVertexCapacity * sizeof(Gl11Vertex),
                            nullptr, GL_STREAM_DRAW);
    emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                            device.streamIndexCapacity * sizeof(uint32_t), nullptr,
                            GL_STREAM_DRAW);
}

unsigned Gl11DeviceMakeMesh(const Gl11Vertex* vertices, size_t vertexCount,
                            const uint32_t* indices, size_t indexCount) {
    if (device.program == 0 || vertexCount == 0) {
        return 0;
    }
    const unsigned name = device.nextMesh++;
    device.meshes[name] = MakeBuffers(vertices, vertexCount * sizeof(Gl11Vertex), indices,
                                      indexCount * sizeof(uint32_t), GL_STATIC_DRAW);
    return name;
}

void Gl11DeviceFreeMesh(unsigned mesh) {
    const auto found = device.meshes.find(mesh);
    if (found != device.meshes.end()) {
        FreeBuffers(found->second);
        device.meshes.erase(found);
    }
}

uint32_t Gl11DeviceStream(const Gl11Vertex* vertices, size_t vertexCount,
                          const uint32_t* indices, size_t indexCount) {
    if (device.stream.vertexArray == 0) {
        return 0;
    }
    emscripten_glBindVertexArray(device.stream.vertexArray);
    device.boundArray = device.stream.vertexArray;
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, device.stream.vertexBuffer);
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
        device.streamVertices = 0;
        device.streamIndices = 0;
        emscripten_glBufferData(GL_ARRAY_BUFFER, device.streamVertexCapacity * sizeof(Gl11Vertex),
                                nullptr, GL_STREAM_DRAW);
        emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                                device.streamIndexCapacity * sizeof(uint32_t), nullptr,
                                GL_STREAM_DRAW);
    }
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

void Gl11DeviceDraw(unsigned mesh, bool lines, uint32_t first, uint32_t count,
                    const Gl11DrawState& state) {
    if (count == 0 || device.program == 0) {
        return;
    }
    const Mesh* buffers = &device.stream;
    if (mesh != 0) {
        const auto found = device.meshes.find(mesh);
        if (found == device.meshes.end()) {
            return;
        }
        buffers = &found->second;
    }
    if (device.boundArray != buffers->vertexArray) {
        emscripten_glBindVertexArray(buffers->vertexArray);
        device.boundArray = buffers->vertexArray;
    }
    SendState(state);
    emscripten_glDrawElements(lines ? GL_LINES : GL_TRIANGLES, count, GL_UNSIGNED_INT,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(first) * 4));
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
