// The GL 1.1 state machine's batches and display lists: glBegin/glEnd and
// the vertex attributes, a batch's triangles and edge lines, drawn at once
// or recorded; the list store, a list's compiling into one mesh and its
// replay; each state call recorded or carried out. The settings the calls
// change are gl11_state.cpp's.
#include "platform/web/gl11/gl11_state.h"

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/web/gl11/gl11_assembly.h"
#include "platform/web/gl11/gl11_device.h"
#include "platform/web/gl11/gl11_state_internal.h"

using namespace gl11_internal;

namespace {

// The limit on state.callDepth, which ExecuteList raises for each nested replay: a list that calls
// itself stops descending after 64 levels instead of recursing until the stack overflows.
const int maxCallDepth = 64;

// Vertices sent again with the same attributes (a mesh's corners shared by
// its faces) kept once, so that the vertex shader runs once for each.
void ShareVertices(std::vector<Gl11Vertex>& vertices, std::vector<uint32_t>& indices) {
    // The key is the vertex's raw bytes, so two vertices merge only when every bit agrees; a
    // coordinate of 0.0 and one of -0.0 stay apart.
    std::unordered_map<std::string, uint32_t> seen;
    seen.reserve(vertices.size());
    // remap[i] is the place in kept of old vertex i. For vertices A, B, A it becomes 0, 1, 0 and
    // kept holds A, B.
    std::vector<uint32_t> remap(vertices.size());
    std::vector<Gl11Vertex> kept;
    kept.reserve(vertices.size());
    for (size_t i = 0; i < vertices.size(); i++) {
        const std::string key(reinterpret_cast<const char*>(&vertices[i]), sizeof(Gl11Vertex));
        // emplace leaves an entry that is already there untouched, so kept.size() becomes the
        // index only of a vertex not seen before, and the push_back below then puts it at just
        // that place.
        const auto found = seen.emplace(key, static_cast<uint32_t>(kept.size()));
        if (found.second) {
            kept.push_back(vertices[i]);
        }
        remap[i] = found.first->second;
    }
    // Indices are rewritten in place, never moved or dropped, so the triangleFirst and
    // triangleCount that Gl11End noted for each batch still hold afterwards.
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
        // The indices come in pairs, first end then second, which is why the loop steps by two and
        // reads k + 1.
        Gl11AppendSegments(mode, static_cast<uint32_t>(vertices.size()), 0, segments);
        out.reserve(out.size() + segments.size());
        for (size_t k = 0; k < segments.size(); k += 2) {
            // Zeroing leaves faceNormal at 0, 0, 0 for a segment; only the polygon path below
            // computes one.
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
    // A polygon has as many edges as corners and each edge gives two ends: 6 for a triangle, 8 for
    // a quad.
    size_t ends = 0;
    for (const Gl11Polygon& polygon : polygons) {
        ends += 2 * polygon.cornerCount;
    }
    out.reserve(out.size() + ends);
    for (const Gl11Polygon& polygon : polygons) {
        // The flat values and the face normal are filled once a polygon and shared by all its
        // ends; only end.vertex changes in the loop that appends.
        Gl11LineVertex end;
        const Gl11Vertex& provoking = vertices[polygon.provoking];
        std::memcpy(end.flatNormal, provoking.normal, sizeof end.flatNormal);
        std::memcpy(end.flatColour, provoking.colour, sizeof end.flatColour);
        // Newell's normal: the polygon's winding as a direction, sound for a
        // quad with a corner repeated (a cone's apex).
        float normal[3] = {0, 0, 0};
        // The modulo closes the loop from the last corner to the first. The square (0,0), (1,0),
        // (1,1), (0,1) in z = 0 sums to (0, 0, 2): counter-clockwise gives +z, and the length is
        // twice the area, not 1.
        for (uint32_t k = 0; k < polygon.cornerCount; k++) {
            const float* a = vertices[polygon.corners[k]].position;
            const float* b = vertices[polygon.corners[(k + 1) % polygon.cornerCount]].position;
            normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
            normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
            normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
        }
        std::memcpy(end.faceNormal, normal, sizeof end.faceNormal);
        // An edge shared by two polygons is appended once for each, since each copy carries its
        // own polygon's flat values and face normal.
        for (uint32_t k = 0; k < polygon.cornerCount; k++) {
            end.vertex = vertices[polygon.corners[k]];
            out.push_back(end);
            end.vertex = vertices[polygon.corners[(k + 1) % polygon.cornerCount]];
            out.push_back(end);
        }
    }
}

}  // namespace

namespace gl11_internal {

// Gathers the settings as they are at this moment, so a recorded batch follows the matrices, light
// and texture of its replay, not those of its compiling. The ranges in batch count within the
// given mesh; Gl11End passes mesh 0 for what it has just streamed, Execute passes the list's own
// mesh.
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
    // find, not the index operator, so that drawing adds no entry to the map. A batch is textured
    // only if texturing is on, the bound name has an entry and Gl11Build2DMipmaps has given it an
    // image; otherwise it is drawn untextured with name 0.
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
    // GL's initial settings: the back is culled and counter-clockwise polygons face front.
    d.cullMode = GL_BACK;
    d.frontFace = GL_CCW;
    Copy4(d.lightPosition, state.lightPosition);
    Copy4(d.lightAmbient, state.lightAmbient);
    Copy4(d.lightDiffuse, state.lightDiffuse);
    Copy4(d.lightSpecular, state.lightSpecular);
    // GL's initial light model ambient and, below, its initial black for the material's specular
    // and emission.
    const float sceneAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const float black[4] = {0, 0, 0, 1};
    Copy4(d.sceneAmbient, sceneAmbient);
    Copy4(d.materialAmbient, state.materialAmbient);
    Copy4(d.materialDiffuse, state.materialDiffuse);
    Copy4(d.materialSpecular, black);
    Copy4(d.materialEmission, black);
    d.shininess = state.shininess;
    // The flags mark attributes the batch's vertices had no known value for when recorded; the
    // current values copied below go along to serve for them.
    d.inheritColour = batch.inheritColour;
    d.inheritNormal = batch.inheritNormal;
    d.inheritTexCoord = batch.inheritTexCoord;
    Copy4(d.colour, state.current.colour);
    std::memcpy(d.normal, state.current.normal, sizeof d.normal);
    std::memcpy(d.texCoord, state.current.texCoord, sizeof d.texCoord);
    // Polygon mode is looked up only now, so a list compiled while filling can be replayed as
    // lines. That is why Gl11End records both a triangle and a line range for every batch of a
    // list.
    if (state.wireframe || batch.segments) {
        Gl11DeviceDraw(mesh, true, batch.lineFirst, batch.lineCount, d);
    } else {
        Gl11DeviceDraw(mesh, false, batch.triangleFirst, batch.triangleCount, d);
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
    // Raised only after both early returns, so that each increment meets its decrement at the end.
    state.callDepth++;
    // The reference has to stay good for the whole replay, nested calls included. It does because
    // no command Execute carries out adds to or replaces an entry of state.lists; only Gl11EndList
    // does, and that is not a command.
    const DisplayList& list = found->second;
    for (const Command& c : list.commands) {
        // The list goes along because an Op::Draw holds just a batch number, which means something
        // only within its own list.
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
        // The command is copied with its floats and matrix, so the caller's arrays need not
        // outlive the call.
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
    // No list is needed here: Op::Draw is the one command that reads it, and Gl11End puts that
    // straight into a list without passing through Submit.
    Execute(c, nullptr);
}

// Sets the floats to 0, so an op that uses fewer of them leaves the rest defined. The matrix is
// left to Gl11MultMatrix, which fills it in itself.
Command Make(Op op, unsigned e0, unsigned e1) {
    Command c;
    c.op = op;
    c.e[0] = e0;
    c.e[1] = e1;
    std::memset(c.f, 0, sizeof c.f);
    return c;
}

// n may not exceed the number of floats in c.f; those past n stay 0 from Make.
Command MakeFloats(Op op, unsigned e0, const float* f, int n) {
    Command c = Make(op, e0);
    std::memcpy(c.f, f, n * sizeof(float));
    return c;
}

}  // namespace gl11_internal

namespace {

// The attributes vertices take now: the list's while compiling.
Attributes& Current() {
    // Keeping the two apart means that compiling a list leaves the caller's current colour, normal
    // and texture coordinates as they were.
    return state.compiling ? state.recorded : state.current;
}

// which is 0 for colour, 1 for normal and 2 for texture coordinates, the order also used by
// anyKnown, anyUnknown and changedInBatch; n is 4, 3 or 2 to match.
void SetAttribute(int which, const float* values, int n) {
    Attributes& a = Current();
    float* target = which == 0 ? a.colour : which == 1 ? a.normal : a.texCoord;
    bool& known = which == 0 ? a.colourKnown : which == 1 ? a.normalKnown : a.texCoordKnown;
    std::memcpy(target, values, n * sizeof(float));
    // From here on a list's vertices carry this value themselves instead of inheriting it at
    // replay.
    known = true;
    // Inside a batch each vertex copies the value when it is sent, so no command is recorded here;
    // Gl11End uses changedInBatch to append the last value after the draw.
    if (state.inBegin) {
        state.changedInBatch[which] = true;
        if (!state.compiling) {
            if (which == 0) {
                // The value is already in state.current; SetColour is still needed because with
                // colour material on the material has to follow.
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
    // clear keeps the storage, so successive batches do not allocate anew. The flags below start
    // afresh with each batch.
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
    // The vertex takes a copy of the attributes now, so a later glColor or glNormal affects only
    // the vertices after it.
    const Attributes& a = Current();
    Gl11Vertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    std::memcpy(v.normal, a.normal, sizeof v.normal);
    std::memcpy(v.colour, a.colour, sizeof v.colour);
    std::memcpy(v.texCoord, a.texCoord, sizeof v.texCoord);
    const bool known[3] = {a.colourKnown, a.normalKnown, a.texCoordKnown};
    // Both kinds are noted for each attribute so that Gl11End can tell a mixed batch: in a new
    // list, vertex, colour, vertex sets anyUnknown[0] and then anyKnown[0].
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
    // Cleared before anything can be refused below, so the state machine has left the batch
    // whichever way this returns.
    state.inBegin = false;
    const uint32_t count = static_cast<uint32_t>(state.vertices.size());
    Batch batch;
    batch.inheritColour = state.anyUnknown[0];
    batch.inheritNormal = state.anyUnknown[1];
    batch.inheritTexCoord = state.anyUnknown[2];
    batch.segments = Gl11LinePrimitive(state.primitive);
    for (int i = 0; i < 3; i++) {
        // A batch has a single inherit flag for each attribute, so its vertices must either all
        // carry the value or all take it at replay.
        if (state.anyKnown[i] && state.anyUnknown[i]) {
            Gl11Refuse("a list's batch that sets an attribute after its first vertex");
            return;
        }
    }
    if (state.compiling) {
        std::vector<uint32_t>& indices = state.compiledIndices;
        // All of a list's batches share one mesh, so this batch's indices start at the vertices
        // already there: after a batch of 4 vertices the next begins at 4. It must be read before
        // the insert below.
        const uint32_t base = static_cast<uint32_t>(state.compiledVertices.size());
        batch.triangleFirst = static_cast<uint32_t>(indices.size());
        Gl11AppendTriangles(state.primitive, count, base, indices);
        batch.triangleCount = static_cast<uint32_t>(indices.size()) - batch.triangleFirst;
        // The range is what AppendLineVertices adds: a lone quad gives first 0 and count 8, a
        // triangle after it first 8 and count 6.
        batch.lineFirst = static_cast<uint32_t>(state.compiledLines.size());
        AppendLineVertices(state.primitive, state.vertices, state.compiledLines);
        batch.lineCount = static_cast<uint32_t>(state.compiledLines.size()) - batch.lineFirst;
        state.compiledVertices.insert(state.compiledVertices.end(), state.vertices.begin(),
                                      state.vertices.end());
        // The Draw command names the batch by its position, which stays right when the vector
        // grows and when the list is moved into state.lists.
        state.compiled.batches.push_back(batch);
        state.compiled.commands.push_back(
            Make(Op::Draw, static_cast<unsigned>(state.compiled.batches.size() - 1)));
        // What the batch left current stays so after the replay.
        const Attributes& a = state.recorded;
        // Only attributes set within the batch need this; one set earlier in the list already has
        // its own command.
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
        // A batch that yields no edges, such as one without vertices, streams nothing and draws
        // nothing.
        if (lines.empty()) {
            return;
        }
        // The device tells where in its stream the data went, and that becomes the first element
        // to draw.
        batch.lineFirst = Gl11DeviceStreamLines(lines.data(), lines.size());
        batch.lineCount = static_cast<uint32_t>(lines.size());
    } else {
        std::vector<uint32_t>& indices = state.scratchIndices;
        indices.clear();
        // The base is 0 because these indices count within this batch's own vertices, which are
        // streamed along with them.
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

// Takes range consecutive names from a counter: with nextList at 5, a range of 3 returns 5 and
// leaves 8. The 0 returned for an empty range is never a list, as Gl11NewList refuses it.
unsigned Gl11GenLists(int range) {
    if (range < 1) {
        return 0;
    }
    const unsigned first = state.nextList;
    state.nextList += static_cast<unsigned>(range);
    return first;
}

void Gl11NewList(unsigned list, unsigned mode) {
    // Only compiling is taken; GL_COMPILE_AND_EXECUTE is refused, since Submit either records a
    // call or carries it out, never both.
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
    // The new list is built apart from state.lists, so an older list of the same name keeps its
    // content until Gl11EndList replaces it.
    state.compiled = DisplayList();
    state.compiledVertices.clear();
    state.compiledIndices.clear();
    state.compiledLines.clear();
    state.recorded = Attributes();
    // What is current when the list is called cannot be known yet, so each attribute counts as
    // unknown until the list itself sets it.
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
    // A list of state calls alone has no vertices and makes no mesh.
    if (!state.compiledVertices.empty()) {
        // Only the triangles are indexed, so only they gain from sharing; line ends hold whole
        // vertices and go to the mesh as they are.
        ShareVertices(state.compiledVertices, state.compiledIndices);
        state.compiled.mesh =
            Gl11DeviceMakeMesh(state.compiledVertices.data(), state.compiledVertices.size(),
                               state.compiledIndices.data(), state.compiledIndices.size(),
                               state.compiledLines.data(), state.compiledLines.size());
    }
    DisplayList& slot = state.lists[state.compiledName];
    // The replaced list's mesh is freed while the slot still holds its handle; the assignment
    // below overwrites it. A name used for the first time gets a fresh entry here.
    Gl11DeviceFreeMesh(slot.mesh);
    slot = std::move(state.compiled);
    state.compiled = DisplayList();
    // Assigning new vectors gives the memory back, where clear would keep a large list's storage
    // allocated.
    state.compiledVertices = std::vector<Gl11Vertex>();
    state.compiledIndices = std::vector<uint32_t>();
    state.compiledLines = std::vector<Gl11LineVertex>();
}

void Gl11CallList(unsigned list) {
    // Within a list this records the name alone, looked up at replay, so a list may call one that
    // is compiled after it.
    Submit(Make(Op::CallList, list));
}
