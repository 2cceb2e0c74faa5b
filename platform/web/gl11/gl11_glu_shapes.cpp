/*
 * Computes the vertices of GLU's cylinders and discs, and the sizes and pixels of images scaled to
 * power-of-two sides. The shape functions call no GL themselves: they send begin, normals, texture
 * coordinates, vertices and end to a sink. A normal or texture coordinate goes out before the
 * vertex it belongs to, because GL attaches the current values when a vertex arrives. The image
 * functions are independent of the shapes and keep no state.
 */
#include "platform/web/gl11/gl11_glu_shapes.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

// GLU works its angles and radii in float from double expressions; the same
// steps here give the same vertices bit for bit in the common cases.
static const double gluPi = 3.14159265358979323846;

void Gl11SendCylinder(const Gl11Quadric& quadric, double baseRadius, double topRadius,
                      double height, int slices, int stacks, const Gl11ShapeSink& sink) {
    // Bad input sends nothing at all, not even a begin, so the sink is never left inside an open
    // primitive.
    if (slices < 2 || stacks < 1 || baseRadius < 0.0 || topRadius < 0.0 || height < 0.0) {
        return;
    }
    const float deltaRadius = static_cast<float>(baseRadius - topRadius);
    // The slanted side's length scales the normal to unit length. Base 3, top 0 and height 4 give
    // length 5, zNormal 0.6 and xyNormalRatio 0.8.
    const float length = static_cast<float>(
        std::sqrt(static_cast<double>(deltaRadius) * deltaRadius + height * height));
    // Zero height with equal radii has no side, and the divisions below would be by zero.
    if (length == 0.0f) {
        return;
    }
    const float zNormal = deltaRadius / length;
    const float xyNormalRatio = static_cast<float>(height / length);
    std::vector<float> sines(slices + 1), cosines(slices + 1);
    for (int i = 0; i < slices; i++) {
        const float angle = static_cast<float>(2 * gluPi * i / slices);
        sines[i] = static_cast<float>(std::sin(angle));
        cosines[i] = static_cast<float>(std::cos(angle));
    }
    // The seam reuses the first entry, since the float sine of a full turn is not exactly 0 and
    // the last vertices would miss the first.
    sines[slices] = sines[0];
    cosines[slices] = cosines[0];
    for (int j = 0; j < stacks; j++) {
        const float zLow = static_cast<float>(j * height / stacks);
        const float zHigh = static_cast<float>((j + 1) * height / stacks);
        // One stack's high ring and the next one's low ring use the same expression, so they meet
        // without a crack. Base 3, top 1 and 2 stacks give radii 3 to 2, then 2 to 1.
        const float radiusLow =
            static_cast<float>(baseRadius - deltaRadius * (static_cast<float>(j) / stacks));
        const float radiusHigh =
            static_cast<float>(baseRadius - deltaRadius * (static_cast<float>(j + 1) / stacks));
        sink.begin(GL_QUAD_STRIP);
        // The loop includes slices to close the ring: 8 slices send 9 pairs, which make 8 quads.
        for (int i = 0; i <= slices; i++) {
            if (quadric.normals == GLU_SMOOTH) {
                sink.normal(xyNormalRatio * sines[i], xyNormalRatio * cosines[i], zNormal);
            }
            if (quadric.texture) {
                sink.texCoord(1 - static_cast<float>(i) / slices, static_cast<float>(j) / stacks);
            }
            sink.vertex(radiusLow * sines[i], radiusLow * cosines[i], zLow);
            if (quadric.texture) {
                sink.texCoord(1 - static_cast<float>(i) / slices,
                              static_cast<float>(j + 1) / stacks);
            }
            sink.vertex(radiusHigh * sines[i], radiusHigh * cosines[i], zHigh);
        }
        sink.end();
    }
}

void Gl11SendDisk(const Gl11Quadric& quadric, double innerRadius, double outerRadius, int slices,
                  int loops, const Gl11ShapeSink& sink) {
    // An outer radius of 0 is turned away because the texture coordinates divide by it.
    if (slices < 2 || loops < 1 || outerRadius <= 0.0 || innerRadius < 0.0 ||
        innerRadius > outerRadius) {
        return;
    }
    const float deltaRadius = static_cast<float>(outerRadius - innerRadius);
    std::vector<float> sines(slices + 1), cosines(slices + 1);
    for (int i = 0; i <= slices; i++) {
        const float angle = static_cast<float>(((gluPi * 360.0) / 180.0) * i / slices);
        sines[i] = static_cast<float>(std::sin(angle));
        cosines[i] = static_cast<float>(std::cos(angle));
    }
    sines[slices] = sines[0];
    cosines[slices] = cosines[0];
    if (quadric.normals == GLU_SMOOTH) {
        // The disc is flat, so one normal sent ahead of the primitives serves all its vertices.
        sink.normal(0.0f, 0.0f, 1.0f);
    }
    int finish = loops;
    if (innerRadius == 0.0) {
        // Without a hole the innermost ring is a fan round the centre, and the strips below cover
        // the rest. With loops 1, finish is 0 and the fan is the whole disc.
        finish = loops - 1;
        sink.begin(GL_TRIANGLE_FAN);
        if (quadric.texture) {
            sink.texCoord(0.5f, 0.5f);
        }
        sink.vertex(0.0f, 0.0f, 0.0f);
        const float radiusLow =
            static_cast<float>(outerRadius - deltaRadius * (static_cast<float>(loops - 1) / loops));
        const float texLow = static_cast<float>(radiusLow / outerRadius / 2);
        // With sine as x and cosine as y, rising angles run clockwise seen from +z. Counting down
        // makes the fan counterclockwise, the same facing as the strips.
        for (int i = slices; i >= 0; i--) {
            if (quadric.texture) {
                sink.texCoord(texLow * sines[i] + 0.5f, texLow * cosines[i] + 0.5f);
            }
            sink.vertex(radiusLow * sines[i], radiusLow * cosines[i], 0.0f);
        }
        sink.end();
    }
    for (int j = 0; j < finish; j++) {
        const float radiusLow =
            static_cast<float>(outerRadius - deltaRadius * (static_cast<float>(j) / loops));
        const float radiusHigh =
            static_cast<float>(outerRadius - deltaRadius * (static_cast<float>(j + 1) / loops));
        // The texture's inscribed circle covers the disc: the rim lies 0.5 from the centre (0.5,
        // 0.5), and half the outer radius lies 0.25 from it.
        const float texLow = static_cast<float>(radiusLow / outerRadius / 2);
        const float texHigh = static_cast<float>(radiusHigh / outerRadius / 2);
        sink.begin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; i++) {
            if (quadric.texture) {
                sink.texCoord(texLow * sines[i] + 0.5f, texLow * cosines[i] + 0.5f);
            }
            sink.vertex(radiusLow * sines[i], radiusLow * cosines[i], 0.0f);
            if (quadric.texture) {
                sink.texCoord(texHigh * sines[i] + 0.5f, texHigh * cosines[i] + 0.5f);
            }
            sink.vertex(radiusHigh * sines[i], radiusHigh * cosines[i], 0.0f);
        }
        sink.end();
    }
}

int Gl11MipmapSide(int size) {
    // Zero would keep the loop below running for ever, as it never becomes 1 or 3.
    if (size <= 0) {
        return 0;
    }
    int power = 1;
    unsigned value = static_cast<unsigned>(size);
    for (;;) {
        if (value == 1) {
            return power;
        }
        // The two leading bits decide the rounding: 11 goes up, 10 goes down. Size 6 halves to 3
        // with power 2 and gives 8; size 5 halves to 2, then 1, and gives 4.
        if (value == 3) {
            return power * 4;
        }
        value >>= 1;
        power *= 2;
    }
}

// Each output pixel is the average of the source area it covers, weighted by overlap. components
// may be at most 4, the size of sum.
std::vector<unsigned char> Gl11ScaleImage(const unsigned char* pixels, int width, int height,
                                          int components, int newWidth, int newHeight) {
    std::vector<unsigned char> out(static_cast<size_t>(newWidth) * newHeight * components);
    // Source rows are padded to 4 bytes: 3 RGB pixels take 9 bytes and occupy 12. The output rows
    // are tightly packed.
    const size_t rowBytes = (static_cast<size_t>(width) * components + 3) & ~static_cast<size_t>(3);
    const double stepX = static_cast<double>(width) / newWidth;
    const double stepY = static_cast<double>(height) / newHeight;
    for (int y = 0; y < newHeight; y++) {
        const double y0 = y * stepY, y1 = (y + 1) * stepY;
        for (int x = 0; x < newWidth; x++) {
            const double x0 = x * stepX, x1 = (x + 1) * stepX;
            double sum[4] = {0, 0, 0, 0};
            double area = 0.0;
            for (int sy = static_cast<int>(y0); sy < height && sy < y1; sy++) {
                // The overlap of source row and output pixel. Scaling 3 rows to 2 makes a step of
                // 1.5, so output row 0 takes row 0 with weight 1 and row 1 with weight 0.5.
                const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                for (int sx = static_cast<int>(x0); sx < width && sx < x1; sx++) {
                    const double wx = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
                    const unsigned char* p =
                        pixels + sy * rowBytes + static_cast<size_t>(sx) * components;
                    for (int c = 0; c < components; c++) {
                        sum[c] += p[c] * wx * wy;
                    }
                    area += wx * wy;
                }
            }
            unsigned char* q = out.data() + (static_cast<size_t>(y) * newWidth + x) * components;
            for (int c = 0; c < components; c++) {
                // Adding 0.5 rounds to the nearest value; plain truncation would darken the image.
                q[c] = static_cast<unsigned char>(area > 0.0 ? sum[c] / area + 0.5 : 0.0);
            }
        }
    }
    return out;
}
