// The web build's GL 1.1 state machine over a device that records what it
// is asked: display lists compiled once and replayed with their state calls,
// attributes a list leaves to its caller, matrices, immediate-mode batches,
// wireframe, lines, the attribute stack, and the calls it refuses.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/web/gl11/gl11_device.h"
#include "platform/web/gl11/gl11_state.h"

namespace {

struct RecordedMesh {
    std::vector<Gl11Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Gl11LineVertex> lines;
};

struct RecordedDraw {
    unsigned mesh;
    bool lines;
    uint32_t first, count;
    Gl11DrawState state;
};

struct Recorder {
    std::map<unsigned, RecordedMesh> meshes;  // 0: everything streamed
    unsigned nextMesh = 1;
    int meshesMade = 0;
    std::vector<RecordedDraw> draws;
    std::vector<unsigned> clears;
    unsigned nextTexture = 1;
    std::vector<int> images;  // width of each image uploaded
};

Recorder recorder;

// The vertex of a draw's index i (or line vertex i).
const Gl11Vertex& VertexOf(const RecordedDraw& draw, uint32_t i) {
    const RecordedMesh& mesh = recorder.meshes[draw.mesh];
    if (draw.lines) {
        return mesh.lines[draw.first + i].vertex;
    }
    return mesh.vertices[mesh.indices[draw.first + i]];
}

const Gl11LineVertex& LineVertexOf(const RecordedDraw& draw, uint32_t i) {
    return recorder.meshes[draw.mesh].lines[draw.first + i];
}

class WebGlLists : public testing::Test {
protected:
    void SetUp() override {
        Gl11ResetState();
        recorder = Recorder();
    }
};

void Quad(float z) {
    Gl11Begin(GL_QUADS);
    Gl11Vertex3f(0, 0, z);
    Gl11Vertex3f(1, 0, z);
    Gl11Vertex3f(1, 1, z);
    Gl11Vertex3f(0, 1, z);
    Gl11End();
}

}  // namespace

bool Gl11DeviceStart() {
    return true;
}
void Gl11DeviceStop() {}
void Gl11DeviceEndFrame() {
    recorder.meshes.erase(0);
}
unsigned Gl11DeviceMakeMesh(const Gl11Vertex* vertices, size_t vertexCount, const uint32_t* indices,
                            size_t indexCount, const Gl11LineVertex* lines, size_t lineCount) {
    const unsigned name = recorder.nextMesh++;
    recorder.meshes[name] = {std::vector<Gl11Vertex>(vertices, vertices + vertexCount),
                             std::vector<uint32_t>(indices, indices + indexCount),
                             std::vector<Gl11LineVertex>(lines, lines + lineCount)};
    recorder.meshesMade++;
    return name;
}
void Gl11DeviceFreeMesh(unsigned mesh) {
    recorder.meshes.erase(mesh);
}
uint32_t Gl11DeviceStream(const Gl11Vertex* vertices, size_t vertexCount, const uint32_t* indices,
                          size_t indexCount) {
    RecordedMesh& stream = recorder.meshes[0];
    const uint32_t base = static_cast<uint32_t>(stream.vertices.size());
    const uint32_t first = static_cast<uint32_t>(stream.indices.size());
    stream.vertices.insert(stream.vertices.end(), vertices, vertices + vertexCount);
    for (size_t i = 0; i < indexCount; i++) {
        stream.indices.push_back(indices[i] + base);
    }
    return first;
}
uint32_t Gl11DeviceStreamLines(const Gl11LineVertex* lines, size_t lineCount) {
    RecordedMesh& stream = recorder.meshes[0];
    const uint32_t first = static_cast<uint32_t>(stream.lines.size());
    stream.lines.insert(stream.lines.end(), lines, lines + lineCount);
    return first;
}
void Gl11DeviceDraw(unsigned mesh, bool lines, uint32_t first, uint32_t count,
                    const Gl11DrawState& state) {
    recorder.draws.push_back({mesh, lines, first, count, state});
}
unsigned Gl11DeviceMakeTexture() {
    return recorder.nextTexture++;
}
void Gl11DeviceFreeTexture(unsigned) {}
void Gl11DeviceTextureParameter(unsigned, unsigned, int) {}
void Gl11DeviceTextureImage(unsigned, int width, int, bool, const unsigned char*) {
    recorder.images.push_back(width);
}
void Gl11DeviceViewport(int, int, int, int) {}
void Gl11DeviceClear(unsigned mask, const float*, float) {
    recorder.clears.push_back(mask);
}

// A list is one mesh made at glEndList; each call replays its batches in
// order with the state calls between them, and makes nothing new.
TEST_F(WebGlLists, CompiledOnceAndReplayedWithItsStateCalls) {
    const unsigned list = Gl11GenLists(1);
    Gl11NewList(list, GL_COMPILE);
    Gl11Color4f(0.8f, 0.8f, 0.8f, 0.5f);
    Gl11Enable(GL_BLEND);
    Gl11Disable(GL_DEPTH_TEST);
    Quad(0);
    Gl11Enable(GL_DEPTH_TEST);
    Gl11Disable(GL_BLEND);
    Gl11Begin(GL_TRIANGLES);
    Gl11Vertex3f(0, 0, 0);
    Gl11Vertex3f(1, 1, 0);
    Gl11Vertex3f(0, 1, 1);
    Gl11End();
    Gl11EndList();
    EXPECT_EQ(recorder.meshesMade, 1);
    EXPECT_EQ(recorder.meshes[1].vertices.size(), 5u)
        << "the triangle's two corners on the quad's are kept once";
    EXPECT_TRUE(recorder.draws.empty()) << "compiling draws nothing";
    EXPECT_EQ(Gl11CurrentColour()[3], 1.0f) << "compiling sets no colour";

    for (int call = 0; call < 2; call++) {
        Gl11CallList(list);
    }
    EXPECT_EQ(recorder.meshesMade, 1);
    ASSERT_EQ(recorder.draws.size(), 4u);
    for (int call = 0; call < 2; call++) {
        const RecordedDraw& quad = recorder.draws[2 * call];
        const RecordedDraw& triangle = recorder.draws[2 * call + 1];
        EXPECT_EQ(quad.count, 6u);
        EXPECT_TRUE(quad.state.blend);
        EXPECT_FALSE(quad.state.depthTest);
        EXPECT_FALSE(quad.state.inheritColour);
        EXPECT_FLOAT_EQ(VertexOf(quad, 0).colour[3], 0.5f);
        EXPECT_EQ(triangle.count, 3u);
        EXPECT_FALSE(triangle.state.blend);
        EXPECT_TRUE(triangle.state.depthTest);
        EXPECT_FLOAT_EQ(VertexOf(triangle, 2).position[2], 1.0f);
    }
    // The list's colour stays current after it, as in GL.
    EXPECT_FLOAT_EQ(Gl11CurrentColour()[3], 0.5f);
}

// A list that sets no colour (a gear wheel) takes the caller's at each call;
// a list calling another takes what the inner list left.
TEST_F(WebGlLists, AttributesTheListDoesNotSetComeFromTheCaller) {
    const unsigned wheel = Gl11GenLists(1);
    Gl11NewList(wheel, GL_COMPILE);
    Gl11Normal3f(0, 0, -1);
    Quad(0);
    Gl11EndList();
    const unsigned outer = Gl11GenLists(1);
    Gl11NewList(outer, GL_COMPILE);
    Gl11Color4f(0.1f, 0.2f, 0.3f, 1.0f);
    Gl11CallList(wheel);
    Quad(1);  // after a nested call: the colour current at replay
    Gl11EndList();

    Gl11Color4f(0.7f, 0.7f, 0.7f, 1.0f);
    Gl11CallList(wheel);
    Gl11CallList(outer);
    ASSERT_EQ(recorder.draws.size(), 3u);
    const RecordedDraw& alone = recorder.draws[0];
    EXPECT_TRUE(alone.state.inheritColour);
    EXPECT_FLOAT_EQ(alone.state.colour[0], 0.7f);
    EXPECT_FALSE(alone.state.inheritNormal) << "the list set its normal";
    EXPECT_FLOAT_EQ(VertexOf(alone, 0).normal[2], -1.0f);
    EXPECT_TRUE(alone.state.inheritTexCoord);
    for (int i = 1; i < 3; i++) {
        EXPECT_TRUE(recorder.draws[i].state.inheritColour);
        EXPECT_FLOAT_EQ(recorder.draws[i].state.colour[0], 0.1f) << "draw " << i;
    }
    // A batch's own colour inside glBegin, after its first vertex: mixed
    // attributes are refused.
    EXPECT_DEATH(
        {
            Gl11NewList(Gl11GenLists(1), GL_COMPILE);
            Gl11Begin(GL_TRIANGLES);
            Gl11Vertex3f(0, 0, 0);
            Gl11Color4f(1, 0, 0, 1);
            Gl11Vertex3f(1, 0, 0);
            Gl11Vertex3f(0, 1, 0);
            Gl11End();
        },
        "sets an attribute after its first vertex");
}

// Matrix calls in a list act on the caller's matrix at replay, and each
// batch is drawn under the matrix current at its place in the list.
TEST_F(WebGlLists, MatricesFollowTheReplay) {
    const unsigned list = Gl11GenLists(1);
    Gl11NewList(list, GL_COMPILE);
    Gl11MultMatrix(Gl11Translation(0, 2, -1.1f));
    Quad(0);
    Gl11PushMatrix();
    Gl11MultMatrix(Gl11Scaling(3, 3, 3));
    Quad(0);
    Gl11PopMatrix();
    Gl11MultMatrix(Gl11Scaling(2, 2, 2));
    Gl11EndList();

    Gl11MultMatrix(Gl11Translation(5, 0, 0));
    Gl11CallList(list);
    ASSERT_EQ(recorder.draws.size(), 2u);
    EXPECT_FLOAT_EQ(recorder.draws[0].state.modelview[12], 5.0f);
    EXPECT_FLOAT_EQ(recorder.draws[0].state.modelview[13], 2.0f);
    EXPECT_FLOAT_EQ(recorder.draws[0].state.modelview[0], 1.0f);
    EXPECT_FLOAT_EQ(recorder.draws[1].state.modelview[0], 3.0f);
    EXPECT_FLOAT_EQ(recorder.draws[1].state.normalMatrix[0], 1.0f / 3.0f);
    const Gl11Matrix after = Gl11CurrentMatrix(GL_MODELVIEW);
    EXPECT_FLOAT_EQ(after[0], 2.0f) << "the list's last scale is left in force";
    EXPECT_FLOAT_EQ(after[13], 2.0f);

    // The light's position is taken through the modelview of its call.
    Gl11LoadIdentity();
    Gl11MultMatrix(Gl11Rotation(90, 0, 0, 1));
    const float position[4] = {1, 0, 0, 0};
    Gl11Lightfv(GL_LIGHT0, GL_POSITION, position);
    Gl11LoadIdentity();
    Quad(0);
    EXPECT_NEAR(recorder.draws.back().state.lightPosition[0], 0.0f, 1e-6f);
    EXPECT_NEAR(recorder.draws.back().state.lightPosition[1], 1.0f, 1e-6f);

    // Projection has a stack of its own.
    Gl11MatrixMode(GL_PROJECTION);
    Gl11MultMatrix(Gl11Perspective(45, 1, 1, 100));
    Gl11MatrixMode(GL_MODELVIEW);
    EXPECT_FLOAT_EQ(Gl11CurrentMatrix(GL_PROJECTION)[11], -1.0f);
    EXPECT_FLOAT_EQ(Gl11CurrentMatrix(GL_MODELVIEW)[11], 0.0f);
}

// Immediate mode streams each glEnd's batch and draws it at once; in
// wireframe every batch, streamed or listed, draws its edges instead.
TEST_F(WebGlLists, ImmediateBatchesAndWireframe) {
    const unsigned list = Gl11GenLists(1);
    Gl11NewList(list, GL_COMPILE);
    Gl11Begin(GL_QUAD_STRIP);
    for (int i = 0; i < 6; i++) {
        Gl11Vertex3f(static_cast<float>(i / 2), static_cast<float>(i % 2), 0);
    }
    Gl11End();
    Gl11EndList();

    Gl11Color4f(1, 0.2f, 0.2f, 1);
    Quad(0);
    Gl11ShadeModel(GL_FLAT);
    Quad(1);
    ASSERT_EQ(recorder.draws.size(), 2u);
    EXPECT_EQ(recorder.draws[0].mesh, 0u);
    EXPECT_EQ(recorder.draws[0].count, 6u);
    EXPECT_FALSE(recorder.draws[0].state.flat);
    EXPECT_TRUE(recorder.draws[1].state.flat);
    EXPECT_FLOAT_EQ(VertexOf(recorder.draws[1], 5).position[2], 1.0f);
    EXPECT_FLOAT_EQ(VertexOf(recorder.draws[1], 0).colour[1], 0.2f);

    Gl11PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    Quad(2);
    Gl11CallList(list);
    Gl11PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    Gl11CallList(list);
    ASSERT_EQ(recorder.draws.size(), 5u);
    const RecordedDraw& quadEdges = recorder.draws[2];
    EXPECT_TRUE(quadEdges.lines);
    EXPECT_EQ(quadEdges.count, 8u) << "four edges, no diagonal";
    const RecordedDraw& stripEdges = recorder.draws[3];
    EXPECT_TRUE(stripEdges.lines);
    EXPECT_EQ(stripEdges.count, 16u);
    // Each end carries its polygon: the strip's second quad is vertices 2, 3,
    // 5, 4 in outline order, which winds clockwise seen from +z.
    const Gl11LineVertex& end = LineVertexOf(stripEdges, 8);
    EXPECT_FLOAT_EQ(end.vertex.position[0], 1.0f);
    EXPECT_FLOAT_EQ(end.vertex.position[1], 0.0f);
    EXPECT_FLOAT_EQ(end.faceNormal[0], 0.0f);
    EXPECT_FLOAT_EQ(end.faceNormal[1], 0.0f);
    EXPECT_LT(end.faceNormal[2], 0.0f);
    EXPECT_GT(LineVertexOf(quadEdges, 0).faceNormal[2], 0.0f);
    EXPECT_FLOAT_EQ(LineVertexOf(quadEdges, 0).flatColour[1], 0.2f);
    EXPECT_FALSE(recorder.draws[4].lines);
    EXPECT_EQ(recorder.draws[4].count, 12u);

    Gl11Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(recorder.clears.size(), 1u);
}

// GL_LINES draws its segments as lines in either polygon mode, never culled,
// a segment flat-shaded in its second vertex's colour, at the line width.
TEST_F(WebGlLists, LinesDrawAsLinesInEitherPolygonMode) {
    auto segments = [] {
        Gl11Begin(GL_LINES);
        Gl11Color4f(1, 0, 0, 1);
        Gl11Vertex3f(0, 0, 0);
        Gl11Color4f(0, 1, 0, 1);
        Gl11Vertex3f(2, 0, 0);
        Gl11Vertex3f(5, 5, 5);  // no second end: left out
        Gl11End();
    };
    const unsigned list = Gl11GenLists(1);
    Gl11NewList(list, GL_COMPILE);
    segments();
    Gl11EndList();
    Gl11Enable(GL_CULL_FACE);
    Gl11ShadeModel(GL_FLAT);
    Gl11LineWidth(3);
    for (unsigned mode : {GL_FILL, GL_LINE}) {
        Gl11PolygonMode(GL_FRONT_AND_BACK, mode);
        segments();
        Gl11CallList(list);
    }
    ASSERT_EQ(recorder.draws.size(), 4u);
    for (const RecordedDraw& draw : recorder.draws) {
        SCOPED_TRACE(testing::Message() << "mesh " << draw.mesh);
        EXPECT_TRUE(draw.lines);
        EXPECT_EQ(draw.count, 2u);
        EXPECT_FALSE(draw.state.cullFace);
        EXPECT_FLOAT_EQ(draw.state.lineWidth, 3.0f);
        EXPECT_FLOAT_EQ(LineVertexOf(draw, 1).vertex.position[0], 2.0f);
        EXPECT_FLOAT_EQ(LineVertexOf(draw, 0).vertex.colour[0], 1.0f);
        EXPECT_FLOAT_EQ(LineVertexOf(draw, 0).flatColour[1], 1.0f);
    }
    EXPECT_EQ(recorder.draws[0].mesh, 0u);
    EXPECT_NE(recorder.draws[1].mesh, 0u);
    Quad(0);
    EXPECT_TRUE(recorder.draws.back().state.cullFace) << "polygons are still culled";
}

// glPopAttrib puts back the groups its glPushAttrib named and only those:
// each case changes everything the frame-rate counter changes (and more)
// between the two, then looks at what is in force.
TEST_F(WebGlLists, PopAttribRestoresTheGroupsPushed) {
    enum Probe {
        blend = 1 << 0,
        blendFunc = 1 << 1,
        lighting = 1 << 2,
        flat = 1 << 3,
        wireframe = 1 << 4,
        cull = 1 << 5,
        depthFunc = 1 << 6,
        binding = 1 << 7,
        colour = 1 << 8,
        lineWidth = 1 << 9,
        matrixMode = 1 << 10,
        probeCount = 11
    };
    struct Case {
        unsigned mask;
        unsigned restored;
    };
    const Case cases[] = {
        {GL_ALL_ATTRIB_BITS, (1u << probeCount) - 1},
        {GL_ENABLE_BIT, blend | lighting | cull},
        {GL_CURRENT_BIT, colour},
        {GL_LIGHTING_BIT, lighting | flat},
        {GL_POLYGON_BIT, wireframe | cull},
        {GL_COLOR_BUFFER_BIT, blend | blendFunc},
        {GL_DEPTH_BUFFER_BIT, depthFunc},
        {GL_TEXTURE_BIT, binding},
        {GL_TRANSFORM_BIT, matrixMode},
        {GL_LINE_BIT, lineWidth},
        {GL_ENABLE_BIT | GL_LINE_BIT, blend | lighting | cull | lineWidth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << c.mask);
        Gl11ResetState();
        recorder = Recorder();
        unsigned names[2];
        Gl11GenTextures(2, names);
        Gl11BindTexture(GL_TEXTURE_2D, names[0]);
        const unsigned char pixel[4] = {1, 2, 3, 0};
        Gl11Build2DMipmaps(GL_TEXTURE_2D, 3, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
        Gl11Enable(GL_TEXTURE_2D);
        Gl11Enable(GL_BLEND);
        Gl11BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        Gl11Enable(GL_LIGHTING);
        Gl11ShadeModel(GL_FLAT);
        Gl11PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        Gl11Enable(GL_CULL_FACE);
        Gl11DepthFunc(GL_LEQUAL);
        Gl11Color4f(0.25f, 0.5f, 0.75f, 1);

        Gl11PushAttrib(c.mask);
        Gl11MatrixMode(GL_PROJECTION);
        Gl11Disable(GL_BLEND);
        Gl11BlendFunc(GL_ONE, GL_ZERO);
        Gl11Disable(GL_LIGHTING);
        Gl11ShadeModel(GL_SMOOTH);
        Gl11PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        Gl11Disable(GL_CULL_FACE);
        Gl11DepthFunc(GL_ALWAYS);
        Gl11BindTexture(GL_TEXTURE_2D, names[1]);  // no image: draws untextured
        Gl11LineWidth(3);
        Gl11Color4f(1, 1, 1, 1);
        Gl11PopAttrib();

        Quad(0);
        Gl11MultMatrix(Gl11Scaling(2, 2, 2));
        const RecordedDraw& draw = recorder.draws.back();
        const bool kept[probeCount] = {
            draw.state.blend,
            draw.state.blendSource == GL_SRC_ALPHA,
            draw.state.lighting,
            draw.state.flat,
            draw.lines,
            draw.state.cullFace,
            draw.state.depthFunc == GL_LEQUAL,
            draw.state.texture,
            Gl11CurrentColour()[0] == 0.25f,
            draw.state.lineWidth == 1.0f,
            Gl11CurrentMatrix(GL_MODELVIEW)[0] == 2.0f,
        };
        for (int probe = 0; probe < probeCount; probe++) {
            EXPECT_EQ(kept[probe], (c.restored & (1u << probe)) != 0) << "probe " << probe;
        }
    }

    // Compiled into a list, the pair acts at each replay; a vertex after the
    // pop takes the colour then in force.
    Gl11ResetState();
    recorder = Recorder();
    const unsigned list = Gl11GenLists(1);
    Gl11NewList(list, GL_COMPILE);
    Gl11PushAttrib(GL_ALL_ATTRIB_BITS);
    Gl11Enable(GL_BLEND);
    Gl11Color4f(1, 0, 0, 1);
    Quad(0);
    Gl11PopAttrib();
    Quad(1);
    Gl11EndList();
    Gl11Color4f(0, 0, 1, 1);
    Gl11CallList(list);
    ASSERT_EQ(recorder.draws.size(), 2u);
    EXPECT_TRUE(recorder.draws[0].state.blend);
    EXPECT_FALSE(recorder.draws[1].state.blend);
    EXPECT_TRUE(recorder.draws[1].state.inheritColour);
    EXPECT_FLOAT_EQ(recorder.draws[1].state.colour[2], 1.0f);
}

// Textures: a bound texture draws only once it has an image; images whose
// sides are not powers of two are scaled to the nearest power first.
TEST_F(WebGlLists, TexturesDrawOnceTheyHaveAnImage) {
    unsigned names[2];
    Gl11GenTextures(2, names);
    Gl11BindTexture(GL_TEXTURE_2D, names[0]);
    Gl11Enable(GL_TEXTURE_2D);
    Quad(0);
    EXPECT_FALSE(recorder.draws.back().state.texture);
    std::vector<unsigned char> pixels(100 * 3 * 4, 200);  // 3x100... rows of 12 bytes
    EXPECT_EQ(Gl11Build2DMipmaps(GL_TEXTURE_2D, 3, 3, 100, GL_RGB, GL_UNSIGNED_BYTE, pixels.data()),
              0);
    ASSERT_EQ(recorder.images.size(), 1u);
    EXPECT_EQ(recorder.images[0], 4);
    Quad(0);
    EXPECT_TRUE(recorder.draws.back().state.texture);
    Gl11Disable(GL_TEXTURE_2D);
    Quad(0);
    EXPECT_FALSE(recorder.draws.back().state.texture);
}

// Calls outside the subset abort with their name and enum (this build keeps
// the assertions of a debug build).
TEST_F(WebGlLists, CallsOutsideTheSubsetAbortNamingThem) {
    struct Case {
        void (*call)();
        const char* message;
    };
    const Case cases[] = {
        {[] { Gl11Enable(GL_FOG); }, "glEnable \\(0x0B60\\)"},
        {[] { Gl11Begin(GL_POLYGON); }, "glBegin \\(0x0009\\)"},
        {[] { Gl11NewList(1, GL_COMPILE_AND_EXECUTE); }, "glNewList \\(0x1301\\)"},
        {[] { Gl11TexGenf(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR); }, "glTexGenf \\(0x2400\\)"},
        {[] {
             const float v[4] = {0, 0, 1, 0};
             Gl11Lightfv(GL_LIGHT1, GL_POSITION, v);
         },
         "glLightfv \\(0x4001\\)"},
        {[] { Gl11Materialf(GL_FRONT_AND_BACK, GL_AMBIENT, 1); }, "glMaterialf \\(0x1200\\)"},
        {[] { Gl11TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); },
         "glTexEnvi \\(0x2101\\)"},
        {[] { Gl11PopMatrix(); }, "glPopMatrix of an empty stack"},
        {[] {
             for (int i = 0; i < 40; i++) {
                 Gl11PushMatrix();
             }
         },
         "glPushMatrix past the stack's depth"},
        {[] { Gl11PopAttrib(); }, "glPopAttrib of an empty stack"},
        {[] {
             for (int i = 0; i < 17; i++) {
                 Gl11PushAttrib(GL_ALL_ATTRIB_BITS);
             }
         },
         "glPushAttrib past the stack's depth"},
        {[] { Gl11LineWidth(0); }, "glLineWidth of no width"},
        {[] {
             Gl11NewList(1, GL_COMPILE);
             Gl11NewList(2, GL_COMPILE);
         },
         "glNewList inside a list"},
        {[] {
             Gl11Begin(GL_QUADS);
             Gl11Enable(GL_BLEND);
         },
         "a state call between glBegin and glEnd"},
    };
    for (const Case& c : cases) {
        EXPECT_DEATH(c.call(), c.message);
    }
}

// A list that calls itself stops at GL's nesting depth instead of recursing
// without end.
TEST_F(WebGlLists, SelfCallingListStopsAtTheNestingDepth) {
    const unsigned list = Gl11GenLists(1);
    Gl11NewList(list, GL_COMPILE);
    Quad(0);
    Gl11CallList(list);
    Gl11EndList();
    Gl11CallList(list);
    EXPECT_EQ(recorder.draws.size(), 64u);
    Gl11CallList(list + 5);  // never compiled: nothing
    EXPECT_EQ(recorder.draws.size(), 64u);
}
