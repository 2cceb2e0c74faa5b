// The device of the GL 1.1 state machine on WebGL 2: its start and stop,
// the static buffers of display lists, the one streaming buffer pair of
// immediate mode, the vertex arrays and their constant attributes, the
// draws, the textures, the viewport and clearing. The shader and the state
// each draw sends to it are gl11_webgl_shader.cpp's.
#include <webgl/webgl1.h>
#include <webgl/webgl2.h>

#include <cstddef>
#include <map>
#include <vector>

#include "platform/web/gl11/gl11_device.h"
#include "platform/web/gl11/gl11_webgl_device_internal.h"

using namespace gl11_device_internal;

namespace gl11_device_internal {

// The one Device that the functions here share: the shader program, the meshes by name, the
// streaming buffers with their fill counts, and a record of which vertex array and texture are
// bound. A program of 0 stands for a device that is not running, and the mesh and streaming
// functions then do nothing.
Device device;

}  // namespace gl11_device_internal

namespace {

// The streaming buffers grow as a frame needs and start over each frame.
const size_t streamStartVertices = 1 << 16;

// Records the buffer now bound to GL_ARRAY_BUFFER as the source of this attribute in the vertex
// array now bound, so both must be bound before the call. With a buffer bound, GL reads the
// pointer argument as a byte offset into it.
void AttributePointer(GLuint attribute, int size, GLsizei stride, size_t offset) {
    emscripten_glEnableVertexAttribArray(attribute);
    emscripten_glVertexAttribPointer(attribute, size, GL_FLOAT, GL_FALSE, stride,
                                     reinterpret_cast<void*>(offset));
}

// Skips the bind when the array is already current. The record holds only while binds go through
// here; a direct glBindVertexArray elsewhere would make a later call skip a bind it needs.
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
    // The vertex array comes first because the index buffer binding and the attribute pointers
    // made below are stored in it. Bound later, they would land in whichever array was current
    // before.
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
    // The caller owns the three GL names; FreeArrays gives them back.
    return arrays;
}

// Line arrays: line vertices, drawn in order.
Arrays MakeLineArrays(const void* vertices, size_t vertexBytes, GLenum usage) {
    // No index buffer is made here: line vertices are drawn with glDrawArrays, and FreeArrays
    // skips an index buffer of 0.
    Arrays arrays;
    emscripten_glGenVertexArrays(1, &arrays.vertexArray);
    BindArrays(arrays);
    emscripten_glGenBuffers(1, &arrays.vertexBuffer);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, arrays.vertexBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, usage);
    const GLsizei stride = sizeof(Gl11LineVertex);
    // A line vertex holds a whole Gl11Vertex plus its flat-shading values and face normal, so the
    // ordinary attributes are found at the offset of that member plus their own offset inside it.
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

// Arrays that were never made have a vertex array of 0 and are passed over, so a Mesh that was
// never filled can be freed too.
void FreeArrays(const Arrays& arrays) {
    if (arrays.vertexArray == 0) {
        return;
    }
    emscripten_glDeleteVertexArrays(1, &arrays.vertexArray);
    emscripten_glDeleteBuffers(1, &arrays.vertexBuffer);
    if (arrays.indexBuffer != 0) {
        emscripten_glDeleteBuffers(1, &arrays.indexBuffer);
    }
    // GL falls back to vertex array 0 when the bound one is deleted, and the record has to follow.
    // Otherwise a new array given the same name would be taken for bound and its bind skipped.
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
    // One bit for each attribute taken from the caller: 1 colour, 2 normal, 4 texture coordinate.
    // The XOR with the bits left by the last draw shows which arrays to switch: from 1 to 6,
    // changed is 7, so the colour array is enabled again and the other two are disabled.
    const unsigned wanted =
        (s.inheritColour ? 1u : 0u) | (s.inheritNormal ? 2u : 0u) | (s.inheritTexCoord ? 4u : 0u);
    const unsigned changed = wanted ^ arrays.constants;
    const GLuint colourAttributes[2] = {colourAttribute, flatColourAttribute};
    const GLuint normalAttributes[2] = {normalAttribute, flatNormalAttribute};
    // The second pass is for lines, whose flat colour and flat normal must come from the same
    // constants as the ordinary ones.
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
        // Sent at each draw even when no bit changed: the constant value belongs to the context,
        // not to the vertex array, and the caller's colour may differ from one replay of a list to
        // the next.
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
    // Enabled flags are part of the vertex array, so what was last set is remembered per Arrays
    // and not once for the device.
    arrays.constants = wanted;
}

}  // namespace

bool Gl11DeviceStart() {
    // Begins from a blank Device without freeing anything, so a device still running must be
    // stopped first or its GL names are lost.
    device = Device();
    if (!StartShader()) {
        return false;
    }
    emscripten_glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, device.lineWidths);
    // Room for 65536 vertices, 196608 indices and 131072 line vertices; the capacities count
    // elements, not bytes.
    device.streamVertexCapacity = streamStartVertices;
    device.streamIndexCapacity = streamStartVertices * 3;
    device.streamLineCapacity = streamStartVertices * 2;
    // Null data reserves the storage without filling it; the streaming functions write into it
    // later.
    device.stream.triangles =
        MakeTriangleArrays(nullptr, device.streamVertexCapacity * sizeof(Gl11Vertex), nullptr,
                           device.streamIndexCapacity * sizeof(uint32_t), GL_STREAM_DRAW);
    device.stream.lines =
        MakeLineArrays(nullptr, device.streamLineCapacity * sizeof(Gl11LineVertex), GL_STREAM_DRAW);
    return true;
}

// The GL objects go first, while the Device still holds their names. Textures are not listed among
// them; Gl11DeviceFreeTexture frees those one by one.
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
    // Binding the vertex array also binds its index buffer, which the second glBufferData relies
    // on. GL_ARRAY_BUFFER is not part of a vertex array and has to be bound by hand.
    BindArrays(device.stream.triangles);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, device.stream.triangles.vertexBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, device.streamVertexCapacity * sizeof(Gl11Vertex),
                            nullptr, GL_STREAM_DRAW);
    emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, device.streamIndexCapacity * sizeof(uint32_t),
                            nullptr, GL_STREAM_DRAW);
    // The new storage is empty, so positions handed out before this point no longer refer to
    // anything that can be drawn.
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

// Buffers that the frame did not write to keep their storage, which spares a reallocation.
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

// Copies a list's vertices, indices and line vertices into static buffers and returns the name to
// draw them by. Returns 0 when there is nothing to store; Gl11DeviceDraw takes mesh 0 to mean the
// streaming buffers.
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

// A name not in the map is ignored, so freeing a mesh twice does no harm.
void Gl11DeviceFreeMesh(unsigned mesh) {
    const auto found = device.meshes.find(mesh);
    if (found != device.meshes.end()) {
        FreeMesh(found->second);
        device.meshes.erase(found);
    }
}

// Appends one batch to the streaming buffers and returns where its indices begin. The batch should
// be drawn before the next one is streamed, since that call may replace the storage.
uint32_t Gl11DeviceStream(const Gl11Vertex* vertices, size_t vertexCount, const uint32_t* indices,
                          size_t indexCount) {
    if (device.program == 0) {
        return 0;
    }
    // Either buffer running out restarts both, as the indices refer to vertices in the same
    // storage. The doubling counts what the frame has already used: 60000 vertices and 10000 more
    // pass 65536, so the capacity becomes 131072.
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
    // Taken after any restart, which sets the fill count back to 0.
    const uint32_t base = static_cast<uint32_t>(device.streamVertices);
    // A batch numbers its vertices from 0, and WebGL 2 has no base-vertex draw, so the indices are
    // moved here. After 100 vertices, the indices 0, 1, 2 become 100, 101, 102. The vector is kept
    // in the device to reuse its memory.
    device.shifted.resize(indexCount);
    for (size_t i = 0; i < indexCount; i++) {
        device.shifted[i] = indices[i] + base;
    }
    emscripten_glBufferSubData(GL_ARRAY_BUFFER, device.streamVertices * sizeof(Gl11Vertex),
                               vertexCount * sizeof(Gl11Vertex), vertices);
    emscripten_glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, device.streamIndices * sizeof(uint32_t),
                               indexCount * sizeof(uint32_t), device.shifted.data());
    // Counted in indices, not bytes; Gl11DeviceDraw does the conversion.
    const uint32_t first = static_cast<uint32_t>(device.streamIndices);
    device.streamVertices += vertexCount;
    device.streamIndices += indexCount;
    return first;
}

// The counterpart of Gl11DeviceStream for line vertices. They are drawn in order, so there are no
// indices to shift, and the result is the position of the first vertex.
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

// For triangles, first and count are in indices; for lines, in line vertices. An unknown mesh
// draws nothing.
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
    // Must come before SetConstants, which switches attributes on whichever vertex array is bound.
    BindArrays(arrays);
    SendState(state, lines);
    SetConstants(arrays, lines, state);
    if (lines) {
        emscripten_glDrawArrays(GL_LINES, static_cast<GLint>(first), static_cast<GLsizei>(count));
    } else {
        // The offset is in bytes and an index takes four, so first 150 becomes 600.
        emscripten_glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(first) * 4));
    }
}

unsigned Gl11DeviceMakeTexture() {
    GLuint texture = 0;
    emscripten_glGenTextures(1, &texture);
    // GL 1.1's defaults, which WebGL shares but for the wrap mode's name.
    emscripten_glBindTexture(GL_TEXTURE_2D, texture);
    // Texture calls here bind directly and then note the name, keeping the record equal to GL's
    // own binding.
    device.boundTexture = texture;
    return texture;
}

void Gl11DeviceFreeTexture(unsigned texture) {
    const GLuint name = texture;
    emscripten_glDeleteTextures(1, &name);
    // Deleting the bound texture makes GL bind 0 in its place, and GL may hand the same name out
    // again.
    if (device.boundTexture == texture) {
        device.boundTexture = 0;
    }
}

// glTexParameteri acts on the bound texture, so the texture is bound first and stays bound
// afterwards.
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
    // Rows must be packed without padding. Under GL's default alignment of 4, an RGB row two
    // pixels wide, 6 bytes, would be read as 8 and the image would shear.
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = alpha ? GL_RGBA : GL_RGB;
    emscripten_glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA8 : GL_RGB8, width, height, 0, format,
                            GL_UNSIGNED_BYTE, pixels);
    // Builds the smaller levels from the image just uploaded, so it has to follow each new upload.
    emscripten_glGenerateMipmap(GL_TEXTURE_2D);
}

void Gl11DeviceViewport(int x, int y, int width, int height) {
    emscripten_glViewport(x, y, width, height);
}

// The clear values are sent with each clear, so this side needs no record of them; mask goes to
// glClear as it is.
void Gl11DeviceClear(unsigned mask, const float colour[4], float depth) {
    emscripten_glClearColor(colour[0], colour[1], colour[2], colour[3]);
    emscripten_glClearDepthf(depth);
    // Clearing writes every channel and the depth buffer whatever the draws
    // left.
    emscripten_glClear(mask);
}
