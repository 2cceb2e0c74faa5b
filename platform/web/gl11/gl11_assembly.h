// How the primitives of glBegin become the triangles and the edge lines
// WebGL draws, as indices into the vertices sent between glBegin and glEnd.
#ifndef WATCH_PLATFORM_WEB_GL11_GL11_ASSEMBLY_H
#define WATCH_PLATFORM_WEB_GL11_GL11_ASSEMBLY_H

#include <cstdint>
#include <vector>

// Whether mode is a primitive this GL draws (GL_LINES, GL_TRIANGLES,
// GL_QUADS, GL_QUAD_STRIP, GL_TRIANGLE_FAN).
bool Gl11KnownPrimitive(unsigned mode);

// Whether mode draws lines rather than polygons (GL_LINES): lines whatever
// the polygon mode, never culled.
bool Gl11LinePrimitive(unsigned mode);

// Appends base + the triangle indices of count vertices of mode. Every
// triangle ends on the vertex GL takes a flat colour from (a quad's last,
// a quad strip's quad's last, a fan triangle's last), which is WebGL's
// provoking vertex too, and keeps the polygon's winding. Vertices that make
// no whole primitive are left out, as GL does.
void Gl11AppendTriangles(unsigned mode, uint32_t count, uint32_t base, std::vector<uint32_t>& out);

// A polygon as glPolygonMode(GL_LINE) outlines it: its corners in order
// (three or four) and the vertex GL takes its flat colour from.
struct Gl11Polygon {
    uint32_t corners[4];
    uint32_t cornerCount;
    uint32_t provoking;
};

// Appends the polygons of count vertices of mode, indices offset by base
// (none for a line primitive).
void Gl11AppendPolygons(unsigned mode, uint32_t count, uint32_t base,
                        std::vector<Gl11Polygon>& out);

// Appends base + the index pairs of a line primitive's segments, each pair
// ending on the vertex GL takes the segment's flat colour from (GL_LINES:
// vertices 2k and 2k + 1; an odd last vertex is left out, as GL does).
void Gl11AppendSegments(unsigned mode, uint32_t count, uint32_t base, std::vector<uint32_t>& out);

// Appends base + the index pairs of the lines drawn in glPolygonMode(GL_LINE):
// each triangle's three edges, each quad's four (never the diagonal), a fan
// triangle's three; a line primitive's segments.
void Gl11AppendEdges(unsigned mode, uint32_t count, uint32_t base, std::vector<uint32_t>& out);

#endif
