// What GL draws for some drawing code, as triangles in the caller's model
// frame with the normal each corner carries: the code runs twice in
// GL_3D_COLOR feedback under an orthographic box, lit by three directional
// lights along +x, +y, +z and then along -x, -y, -z, each of one primary
// colour, so that a corner's two colours are the positive and negative parts
// of its normal. Normals are not renormalised, so their lengths show too.
//
// Mesa's feedback hands every quad back as two triangles, each ending with
// the quad's provoking vertex (the one whose normal shades it under flat
// shading); the tests rely on that.
#ifndef WATCH_TESTS_DRAWN_GEOMETRY_H
#define WATCH_TESTS_DRAWN_GEOMETRY_H

#include <gtest/gtest.h>
#include <math.h>

#include <array>
#include <vector>

#include "platform/win32.h"

struct DrawnCorner {
    float x, y, z;     // position in the frame the drawing code started in
    float nx, ny, nz;  // the normal it was sent with (unnormalised)
};

struct DrawnTriangle {
    std::array<DrawnCorner, 3> corner;  // in the order GL hands them back
};

// Twice the triangle's area along its winding normal: (p1 - p0) x (p2 - p0).
inline std::array<float, 3> WindingNormal(const DrawnTriangle& t) {
    const DrawnCorner& a = t.corner[0];
    const DrawnCorner& b = t.corner[1];
    const DrawnCorner& c = t.corner[2];
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

// Cosine between the triangle's winding normal and the normal of its last
// corner (the one that shades it); 0 for a triangle of no area.
inline float FacingCosine(const DrawnTriangle& t) {
    const std::array<float, 3> w = WindingNormal(t);
    const DrawnCorner& p = t.corner[2];
    const float wLength = sqrtf(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const float nLength = sqrtf(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz);
    if (wLength < 1e-9f || nLength < 1e-9f) {
        return 0.0f;
    }
    return (w[0] * p.nx + w[1] * p.ny + w[2] * p.nz) / (wLength * nLength);
}

inline bool HasArea(const DrawnTriangle& t) {
    const std::array<float, 3> w = WindingNormal(t);
    return sqrtf(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]) > 1e-7f;
}

namespace drawn_geometry_detail {

const int viewportSize = 2048;  // window units across the box: 256 per model unit at extent 4

// Runs draw once in feedback with the three lights along sign * each axis;
// returns every corner's position and colour (x, y, z, r, g, b) per polygon.
template <class Draw>
std::vector<std::vector<std::array<float, 6>>> FeedbackPass(Draw& draw, float extent, float sign) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (int light = 0; light < 3; ++light) {
        GLfloat direction[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        direction[light] = sign;
        glLightfv(GL_LIGHT0 + light, GL_POSITION, direction);
    }
    std::vector<GLfloat> buffer(1 << 22);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<std::vector<std::array<float, 6>>> polygons;
    if (used < 0) {
        ADD_FAILURE() << "feedback buffer overflowed";
        return polygons;
    }
    const float half = viewportSize / 2.0f;
    for (GLint i = 0; i < used;) {
        const GLenum token = static_cast<GLenum>(buffer[i++]);
        if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
            continue;
        }
        int count = 1;
        if (token == GL_POLYGON_TOKEN) {
            count = static_cast<int>(buffer[i++]);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            count = 2;
        }
        std::vector<std::array<float, 6>> corners;
        for (int k = 0; k < count; ++k, i += 7) {
            corners.push_back({(buffer[i] / half - 1.0f) * extent,
                               (buffer[i + 1] / half - 1.0f) * extent,
                               (1.0f - 2.0f * buffer[i + 2]) * extent, buffer[i + 3], buffer[i + 4],
                               buffer[i + 5]});
        }
        if (token == GL_POLYGON_TOKEN) {
            polygons.push_back(corners);
        } else {
            ADD_FAILURE() << "feedback returned a point, line or image, token 0x" << std::hex
                          << token;
        }
    }
    return polygons;
}

}  // namespace drawn_geometry_detail

// Runs draw (any callable) with the modelview matrix at the identity, inside
// an orthographic box from -extent to +extent on every axis, with culling off
// unless cullBackFaces is set, and returns the triangles it drew. All GL state
// and both matrices are restored afterwards. Fails the test when GL hands back
// anything but triangles, or the two passes disagree.
template <class Draw>
std::vector<DrawnTriangle> CaptureTriangles(Draw draw, float extent = 4.0f,
                                            bool cullBackFaces = false) {
    using drawn_geometry_detail::viewportSize;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-extent, extent, -extent, extent, -extent, extent);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glViewport(0, 0, viewportSize, viewportSize);

    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (cullBackFaces) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_NORMALIZE);
    glDisable(GL_RESCALE_NORMAL);
    glDisable(GL_FOG);
    glEnable(GL_LIGHTING);
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    for (int light = 0; light < 8; ++light) {
        glDisable(GL_LIGHT0 + light);
    }
    for (int light = 0; light < 3; ++light) {
        GLfloat colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        colour[light] = 1.0f;
        glLightfv(GL_LIGHT0 + light, GL_AMBIENT, black);
        glLightfv(GL_LIGHT0 + light, GL_DIFFUSE, colour);
        glLightfv(GL_LIGHT0 + light, GL_SPECULAR, black);
        glLightf(GL_LIGHT0 + light, GL_SPOT_CUTOFF, 180.0f);
        glEnable(GL_LIGHT0 + light);
    }

    const auto positive = drawn_geometry_detail::FeedbackPass(draw, extent, 1.0f);
    const auto negative = drawn_geometry_detail::FeedbackPass(draw, extent, -1.0f);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();

    std::vector<DrawnTriangle> triangles;
    if (positive.size() != negative.size()) {
        ADD_FAILURE() << "the two passes drew " << positive.size() << " and " << negative.size()
                      << " polygons";
        return triangles;
    }
    for (size_t p = 0; p < positive.size(); ++p) {
        if (positive[p].size() != 3 || negative[p].size() != 3) {
            ADD_FAILURE() << "polygon " << p << " has " << positive[p].size()
                          << " corners; expected triangles";
            return triangles;
        }
        DrawnTriangle t;
        for (int k = 0; k < 3; ++k) {
            const std::array<float, 6>& a = positive[p][k];
            const std::array<float, 6>& b = negative[p][k];
            t.corner[k] = {a[0], a[1], a[2], a[3] - b[3], a[4] - b[4], a[5] - b[5]};
        }
        triangles.push_back(t);
    }
    return triangles;
}

#endif
