/*
 * Turns a primitive mode and a vertex count into index lists for filled triangles, polygon
 * outlines or line pairs. No vertex data is read and nothing is kept between calls. Results go
 * behind what the caller's vector already holds, so one vector can gather several batches told
 * apart by base. The edge list is built from the segment and polygon lists, so a change to either
 * shows up in wireframe too.
 */
#include "platform/web/gl11/gl11_assembly.h"

#include <GL/gl.h>

bool Gl11KnownPrimitive(unsigned mode) {
    return mode == GL_LINES || mode == GL_TRIANGLES || mode == GL_QUADS || mode == GL_QUAD_STRIP ||
           mode == GL_TRIANGLE_FAN;
}

bool Gl11LinePrimitive(unsigned mode) {
    return mode == GL_LINES;
}

static void Push3(std::vector<uint32_t>& out, uint32_t a, uint32_t b, uint32_t c) {
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

void Gl11AppendTriangles(unsigned mode, uint32_t count, uint32_t base, std::vector<uint32_t>& out) {
    switch (mode) {
        case GL_TRIANGLES:
            // The count is unsigned, so the bound is i + 3 <= count; count - 3 would wrap round
            // for two vertices. With 7 vertices, i takes 0 and 3, and vertex 6 is dropped.
            for (uint32_t i = 0; i + 3 <= count; i += 3) {
                Push3(out, base + i, base + i + 1, base + i + 2);
            }
            break;
        case GL_QUADS:
            // Quad a b c d: (a, b, d) and (b, c, d), both ending on d.
            for (uint32_t i = 0; i + 4 <= count; i += 4) {
                Push3(out, base + i, base + i + 1, base + i + 3);
                Push3(out, base + i + 1, base + i + 2, base + i + 3);
            }
            break;
        case GL_QUAD_STRIP:
            // Quad k has the outline v2k, v2k+1, v2k+3, v2k+2 and GL's flat
            // colour from v2k+3: (v2k, v2k+1, v2k+3) and (v2k+2, v2k, v2k+3).
            for (uint32_t i = 0; i + 4 <= count; i += 2) {
                Push3(out, base + i, base + i + 1, base + i + 3);
                Push3(out, base + i + 2, base + i, base + i + 3);
            }
            break;
        case GL_TRIANGLE_FAN:
            for (uint32_t i = 1; i + 2 <= count; i++) {
                Push3(out, base, base + i, base + i + 1);
            }
            break;
        default:
            break;
    }
}

void Gl11AppendPolygons(unsigned mode, uint32_t count, uint32_t base,
                        std::vector<Gl11Polygon>& out) {
    switch (mode) {
        case GL_TRIANGLES:
            for (uint32_t i = 0; i + 3 <= count; i += 3) {
                // The fourth corner is filler; a cornerCount of 3 keeps Gl11AppendEdges from
                // reading it.
                out.push_back({{base + i, base + i + 1, base + i + 2, 0}, 3, base + i + 2});
            }
            break;
        case GL_QUADS:
            for (uint32_t i = 0; i + 4 <= count; i += 4) {
                out.push_back(
                    {{base + i, base + i + 1, base + i + 2, base + i + 3}, 4, base + i + 3});
            }
            break;
        case GL_QUAD_STRIP:
            for (uint32_t i = 0; i + 4 <= count; i += 2) {
                // Strip vertices zigzag, so the outline swaps the last two: vertices 0 to 3 give
                // corners 0, 1, 3, 2. The provoking vertex is therefore corners[2], not the last
                // corner.
                out.push_back(
                    {{base + i, base + i + 1, base + i + 3, base + i + 2}, 4, base + i + 3});
            }
            break;
        case GL_TRIANGLE_FAN:
            for (uint32_t i = 1; i + 2 <= count; i++) {
                out.push_back({{base, base + i, base + i + 1, 0}, 3, base + i + 1});
            }
            break;
        default:
            break;
    }
}

void Gl11AppendSegments(unsigned mode, uint32_t count, uint32_t base, std::vector<uint32_t>& out) {
    if (mode != GL_LINES) {
        return;
    }
    for (uint32_t i = 0; i + 2 <= count; i += 2) {
        out.push_back(base + i);
        out.push_back(base + i + 1);
    }
}

void Gl11AppendEdges(unsigned mode, uint32_t count, uint32_t base, std::vector<uint32_t>& out) {
    Gl11AppendSegments(mode, count, base, out);
    std::vector<Gl11Polygon> polygons;
    Gl11AppendPolygons(mode, count, base, polygons);
    for (const Gl11Polygon& polygon : polygons) {
        for (uint32_t k = 0; k < polygon.cornerCount; k++) {
            out.push_back(polygon.corners[k]);
            // The modulo closes the outline: a triangle 0, 1, 2 gives the pairs 0 1, 1 2 and 2 0.
            out.push_back(polygon.corners[(k + 1) % polygon.cornerCount]);
        }
    }
}
