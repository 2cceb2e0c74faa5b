// The platform-neutral geometry of the web build's GL 1.1: how primitives
// become triangles and edges, the matrices, and GLU's shapes, checked
// against what the desktop's real GL and GLU do with the same calls.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/web/gl11/gl11_assembly.h"
#include "platform/web/gl11/gl11_glu_shapes.h"
#include "platform/web/gl11/gl11_math.h"
#include "tests/gl_support.h"

namespace {

std::vector<uint32_t> Triangles(unsigned mode, uint32_t count) {
    std::vector<uint32_t> out;
    Gl11AppendTriangles(mode, count, 0, out);
    return out;
}

std::vector<uint32_t> Edges(unsigned mode, uint32_t count) {
    std::vector<uint32_t> out;
    Gl11AppendEdges(mode, count, 0, out);
    return out;
}

// Everything real GL writes in GL_3D_COLOR_TEXTURE feedback for `draw`:
// window coordinates, lit colour and texture coordinates of each vertex.
std::vector<float> Feedback(void (*draw)()) {
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    EXPECT_GT(used, 0);
    buffer.resize(used > 0 ? used : 0);
    return buffer;
}

}  // namespace

TEST(WebGlAssembly, QuadsAndStripsBecomeTrianglesEndingOnGlsFlatVertex) {
    struct Case {
        unsigned mode;
        uint32_t count;
        std::vector<uint32_t> triangles;
        std::vector<uint32_t> edges;
    };
    const Case cases[] = {
        {GL_TRIANGLES, 7, {0, 1, 2, 3, 4, 5}, {0, 1, 1, 2, 2, 0, 3, 4, 4, 5, 5, 3}},
        {GL_QUADS,
         9,
         {0, 1, 3, 1, 2, 3, 4, 5, 7, 5, 6, 7},
         {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4}},
        {GL_QUAD_STRIP,
         7,
         {0, 1, 3, 2, 0, 3, 2, 3, 5, 4, 2, 5},
         {0, 1, 1, 3, 3, 2, 2, 0, 2, 3, 3, 5, 5, 4, 4, 2}},
        {GL_TRIANGLE_FAN, 4, {0, 1, 2, 0, 2, 3}, {0, 1, 1, 2, 2, 0, 0, 2, 2, 3, 3, 0}},
        {GL_LINES, 5, {}, {0, 1, 2, 3}},
        {GL_QUADS, 3, {}, {}},
        {GL_QUAD_STRIP, 3, {}, {}},
        {GL_POLYGON, 5, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode << std::dec << ", "
                                        << c.count << " vertices");
        EXPECT_EQ(Triangles(c.mode, c.count), c.triangles);
        EXPECT_EQ(Edges(c.mode, c.count), c.edges);
    }
    std::vector<uint32_t> based;
    Gl11AppendTriangles(GL_QUADS, 4, 10, based);
    EXPECT_EQ(based, (std::vector<uint32_t>{10, 11, 13, 11, 12, 13}));
}

// Real GL draws each polygon under flat shading in the colour of one of its
// vertices, and culls it by its facing on screen: the middle of each of our
// triangles must show the colour of the triangle's last vertex, and be culled
// exactly when our triangle turns clockwise.
TEST(WebGlAssembly, FlatColourAndFacingMatchRealGl) {
    ASSERT_TRUE(OpenGlTestContext());
    struct Case {
        unsigned mode;
        float x[8], y[8];
    };
    // Both facings in each mode; the triangles' list has two vertices over.
    static const Case cases[] = {
        {GL_TRIANGLES, {0, 1, 0, 2, 2, 3, 3, 3}, {0, 0, 1, 0, 1, 0, 2, 3}},
        {GL_QUADS, {0, 1, 1, 0, 2, 2, 3, 3}, {0, 0, 1, 1, 0, 1, 1, 0}},
        {GL_QUAD_STRIP, {0, 0, 1, 1, 2, 3, 3, 2}, {0, 1, 0, 1, 0, 1, 0, -1}},
        {GL_TRIANGLE_FAN,
         {0, 3, 2.7f, 1.8f, 0.6f, -0.9f, -2.1f, -3},
         {0, 0, 1.2f, 2.4f, 3, 2.7f, 1.8f, 0.3f}},
    };
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-4, 4, -4, 4, -1, 1);  // 32 pixels a unit on the 256-pixel window
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_FLAT);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glReadBuffer(GL_BACK);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode);
        const std::vector<uint32_t> ours = Triangles(c.mode, 8);
        ASSERT_FALSE(ours.empty());
        for (bool cull : {false, true}) {
            glClearColor(0, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            if (cull) {
                glEnable(GL_CULL_FACE);
            } else {
                glDisable(GL_CULL_FACE);
            }
            glBegin(c.mode);
            for (int i = 0; i < 8; i++) {
                glColor3f(i / 8.0f, 0, 0);
                glVertex2f(c.x[i], c.y[i]);
            }
            glEnd();
            for (size_t t = 0; t < ours.size(); t += 3) {
                const uint32_t a = ours[t], b = ours[t + 1], d = ours[t + 2];
                const float mx = (c.x[a] + c.x[b] + c.x[d]) / 3,
                            my = (c.y[a] + c.y[b] + c.y[d]) / 3;
                unsigned char pixel[3] = {};
                glReadPixels(static_cast<int>((mx + 4) * 32), static_cast<int>((my + 4) * 32), 1, 1,
                             GL_RGB, GL_UNSIGNED_BYTE, pixel);
                const float area =
                    (c.x[b] - c.x[a]) * (c.y[d] - c.y[a]) - (c.x[d] - c.x[a]) * (c.y[b] - c.y[a]);
                const bool shown = pixel[2] == 0;
                EXPECT_EQ(shown, !cull || area > 0) << "triangle " << t / 3 << " culled " << cull;
                if (shown) {
                    EXPECT_NEAR(pixel[0], d / 8.0 * 255, 1.0) << "triangle " << t / 3;
                }
            }
        }
    }
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
}

TEST(WebGlMath, MatricesMatchRealGl) {
    ASSERT_TRUE(OpenGlTestContext());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Gl11Matrix ours = Gl11Identity();
    struct Step {
        char kind;  // t, r, s
        float a, x, y, z;
    };
    const Step steps[] = {{'t', 0, 1.5f, -2.5f, -34}, {'r', -5, 1, 0, 0},
                          {'r', 37.5f, 0, 1, 0},      {'r', 180, 1, 0, 0},
                          {'s', 0, 3.3f, 3.3f, 3.3f}, {'r', 123, 1, 2, -3},
                          {'s', 0, 0.65f, -1, 2},     {'r', 90, 0, 0, 1}};
    for (const Step& s : steps) {
        switch (s.kind) {
            case 't':
                glTranslatef(s.x, s.y, s.z);
                ours = Gl11Multiply(ours, Gl11Translation(s.x, s.y, s.z));
                break;
            case 'r':
                glRotatef(s.a, s.x, s.y, s.z);
                ours = Gl11Multiply(ours, Gl11Rotation(s.a, s.x, s.y, s.z));
                break;
            default:
                glScalef(s.x, s.y, s.z);
                ours = Gl11Multiply(ours, Gl11Scaling(s.x, s.y, s.z));
                break;
        }
        const std::array<float, 16> real = ReadMatrix(GL_MODELVIEW_MATRIX);
        for (int i = 0; i < 16; i++) {
            EXPECT_NEAR(ours[i], real[i], 2e-4f * std::max(1.0f, std::fabs(real[i])))
                << "element " << i << " after step " << s.kind;
        }
    }
    // The normal matrix undoes the modelview's scale and shear: a normal of a
    // plane stays perpendicular to the plane's transformed directions.
    const Gl11Matrix3 normals = Gl11NormalMatrix(ours);
    const std::array<float, 4> along = Gl11Transform(ours, {1, -1, 0, 0});
    const float n[3] = {normals[6], normals[7], normals[8]};  // (0, 0, 1) taken through
    EXPECT_NEAR(n[0] * along[0] + n[1] * along[1] + n[2] * along[2], 0.0f, 1e-4f);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 800.0 / 577.0, 1.0, 100.0);
    const std::array<float, 16> real = ReadMatrix(GL_PROJECTION_MATRIX);
    const Gl11Matrix perspective = Gl11Perspective(45.0, 800.0 / 577.0, 1.0, 100.0);
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(perspective[i], real[i], 1e-6f) << "element " << i;
    }

    // glOrtho: the frame-rate counter's window pixels, an off-centre and
    // mirrored volume, and an empty one, which GL refuses and leaves the
    // matrix as it was.
    const double orthos[][6] = {
        {0, 800, 0, 577, -1, 1}, {-3.5, 12, 40, -2, 0.25, 90}, {1, 1, 0, 1, -1, 1}};
    for (const auto& o : orthos) {
        glLoadIdentity();
        glTranslatef(0.5f, -2, 3);
        glOrtho(o[0], o[1], o[2], o[3], o[4], o[5]);
        const std::array<float, 16> realOrtho = ReadMatrix(GL_PROJECTION_MATRIX);
        const Gl11Matrix ortho = Gl11Multiply(Gl11Translation(0.5f, -2, 3),
                                              Gl11Ortho(o[0], o[1], o[2], o[3], o[4], o[5]));
        for (int i = 0; i < 16; i++) {
            EXPECT_NEAR(ortho[i], realOrtho[i], 1e-6f * std::max(1.0f, std::fabs(realOrtho[i])))
                << "element " << i << " of glOrtho(" << o[0] << ", " << o[1] << ", " << o[2] << ", "
                << o[3] << ", " << o[4] << ", " << o[5] << ")";
        }
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Each shape drawn by the desktop's GLU and by ours through the same real GL,
// lit (so that the normals show in the colours) and textured coordinates on:
// the feedback is the same, vertex for vertex.
TEST(WebGlGlu, ShapesMatchRealGlu) {
    ASSERT_TRUE(OpenGlTestContext());
    struct Case {
        bool cylinder;
        double a, b, c;  // radii and height, or inner and outer radius
        int slices, stacks;
        bool texture;
        unsigned normals;
    };
    static Case current;
    const Case cases[] = {
        {true, 0.4, 0.4, 0.3, 16, 1, true, GLU_SMOOTH},
        {true, 0.15, 0.15, 2.6, 16, 1, true, GLU_SMOOTH},
        {true, 1.0, 0.5, 1.0, 7, 3, true, GLU_SMOOTH},
        {true, 0.3, 0.3, 0.5, 5, 2, false, GLU_NONE},
        {false, 0.0, 6.8, 0, 64, 1, true, GLU_SMOOTH},
        {false, 0.2, 0.4, 0, 16, 1, true, GLU_SMOOTH},
        {false, 0.0, 0.15, 0, 8, 1, true, GLU_SMOOTH},
        {false, 0.3, 1.0, 0, 12, 3, true, GLU_SMOOTH},
        {false, 0.0, 1.0, 0, 10, 3, false, GLU_SMOOTH},
    };
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.0, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -20.0f);
    glRotatef(35.0f, 1.0f, 0.4f, 0.0f);
    const GLfloat light[4] = {-18.0f, 15.0f, 3.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    glColor3f(0.7f, 0.6f, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.cylinder ? "cylinder " : "disk ") << c.a << " " << c.b
                                        << " " << c.c << " " << c.slices << "x" << c.stacks);
        current = c;
        const std::vector<float> real = Feedback([] {
            GLUquadric* quadric = gluNewQuadric();
            gluQuadricNormals(quadric, current.normals);
            gluQuadricTexture(quadric, current.texture ? GL_TRUE : GL_FALSE);
            glNormal3f(0.0f, 0.0f, 1.0f);
            glTexCoord2f(0.0f, 0.0f);
            if (current.cylinder) {
                gluCylinder(quadric, current.a, current.b, current.c, current.slices,
                            current.stacks);
            } else {
                gluDisk(quadric, current.a, current.b, current.slices, current.stacks);
            }
            gluDeleteQuadric(quadric);
        });
        const std::vector<float> ours = Feedback([] {
            const Gl11ShapeSink sink = {[](unsigned mode) { glBegin(mode); }, [] { glEnd(); },
                                        [](float x, float y, float z) { glNormal3f(x, y, z); },
                                        [](float s, float t) { glTexCoord2f(s, t); },
                                        [](float x, float y, float z) { glVertex3f(x, y, z); }};
            const Gl11Quadric quadric = {current.normals, current.texture};
            glNormal3f(0.0f, 0.0f, 1.0f);
            glTexCoord2f(0.0f, 0.0f);
            if (current.cylinder) {
                Gl11SendCylinder(quadric, current.a, current.b, current.c, current.slices,
                                 current.stacks, sink);
            } else {
                Gl11SendDisk(quadric, current.a, current.b, current.slices, current.stacks, sink);
            }
        });
        ASSERT_EQ(ours.size(), real.size());
        for (size_t i = 0; i < ours.size(); i++) {
            ASSERT_NEAR(ours[i], real[i], 1e-4f) << "feedback value " << i;
        }
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
    glLoadIdentity();
}

TEST(WebGlGlu, MipmapSidesAndScaling) {
    const int sides[][2] = {{1, 1},   {2, 2},     {3, 4},     {5, 4},     {6, 8},     {7, 8},
                            {12, 16}, {100, 128}, {128, 128}, {256, 256}, {383, 256}, {384, 512}};
    for (const auto& side : sides) {
        EXPECT_EQ(Gl11MipmapSide(side[0]), side[1]) << side[0];
    }
    // A 3x1 RGB image, rows padded to 12 bytes, to 4x1: each output pixel
    // averages the three quarters of input it covers; a 2x2 to 1x1 averages all.
    const unsigned char row[12] = {0, 0, 0, 120, 120, 120, 240, 240, 240, 9, 9, 9};
    const std::vector<unsigned char> wide = Gl11ScaleImage(row, 3, 1, 3, 4, 1);
    const std::vector<unsigned char> expectedWide = {0,   0,   0,   80,  80,  80,
                                                     160, 160, 160, 240, 240, 240};
    EXPECT_EQ(wide, expectedWide);
    const unsigned char square[8] = {0, 40, 255, 255, 100, 60, 1, 1};  // 2x2 one byte, rows of 4
    const std::vector<unsigned char> one = Gl11ScaleImage(square, 2, 2, 1, 1, 1);
    EXPECT_EQ(one, (std::vector<unsigned char>{50}));
}
