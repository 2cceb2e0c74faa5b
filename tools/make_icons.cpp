// Draws the program's icon, a pocket watch showing 10:08, at the sizes
// desktops and Windows ask for, and writes it in their two forms:
//   hicolor/<n>x<n>/apps/velquist.png   for n = 16, 24, 32, 48, 64, 128, 256:
//                                       8-bit RGBA PNGs on a transparent ground
//   velquist.ico                        the same seven images in one icon file
//                                       (32-bit DIBs, the 256-pixel one as PNG)
// Usage: make_icons <assetsDir> <outDir>. The large sizes show the program's
// own dial image (<assetsDir>/watchFace.bmp) under the hands; the small ones
// are drawn for their size instead: a plain face with fewer marks, bolder
// hands and a thicker case, so that the watch still reads at 16 pixels.
//
// Everything is drawn on a supersampled canvas (sampleScale canvas pixels to
// an image pixel in each direction) holding colour premultiplied by coverage,
// with analytically anti-aliased edges, then averaged down to the image size.
// Positions and lengths are in image pixels, x to the right and y downward
// from the top-left corner of the picture; angles are degrees clockwise from
// 12 o'clock.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

// Canvas pixels per image pixel, in each direction.
static const int sampleScale = 8;
// Side of the square canvas in canvas pixels (image side times sampleScale).
static int canvasSide = 0;
// The canvas: canvasSide * canvasSide pixels, top row first, each red, green,
// blue premultiplied by alpha, then alpha, all from 0 to 1.
static std::vector<float> canvas;

// The dial image the large sizes show: its side in pixels and its pixels,
// top row first, red, green and blue from 0 to 1.
static int dialSide = 0;
static std::vector<float> dialPixels;
// Radius of the dial's face in the dial image, about the image centre.
static const double dialFaceRadius = 127.0;

static const double pi = 3.14159265358979323846;

// A colour as display values from 0 to 1.
struct Colour {
    float r, g, b;
};

// How one size of the icon is drawn. Lengths are in image pixels.
struct IconStyle {
    int side;           // width and height of the image
    bool dialImage;     // the face shows the dial image; else a plain face
    int hourMarks;      // on a plain face: 4 (at 12, 3, 6, 9) or 12
    double caseRadius;  // outer radius of the case
    double centreX;     // centre of the dial
    double centreY;
    double rimWidth;   // width of the case ring around the face
    double handWidth;  // on a plain face: the hour hand's width (the minute hand's is less)
    double markWidth;  // the hour marks' width on a plain face
    bool subDial;      // on a plain face: the seconds dial's ring
    bool bow;          // the pendant's ring above the crown
};

// Hand-fitted for each size: the small ones keep the centre on a pixel
// centre or corner that lets the marks at 12, 3, 6 and 9 fall on whole
// pixels, and widths that stay visible once averaged down.
static const IconStyle iconStyles[] = {
    // side image marks caseR  cx     cy     rim   hand  mark  sub    bow
    {16, false, 4, 6.5, 7.5, 8.5, 1.2, 1.9, 1.0, false, false},
    {24, false, 4, 10.0, 11.5, 13.5, 1.6, 2.3, 1.0, false, false},
    {32, false, 12, 13.0, 15.5, 18.5, 1.9, 2.6, 1.0, false, true},
    {48, false, 12, 19.5, 24.0, 28.0, 2.5, 3.3, 1.43, true, true},
    {64, false, 12, 26.0, 32.0, 37.0, 3.1, 4.1, 1.43, true, true},
    {128, true, 0, 52.0, 64.0, 74.4, 4.8, 0.0, 0.0, false, true},
    {256, true, 0, 104.0, 128.0, 149.0, 7.5, 0.0, 0.0, false, true},
};

// Starts an empty (transparent) canvas for an image of imageSide pixels.
static void StartCanvas(int imageSide) {
    canvasSide = imageSide * sampleScale;
    canvas.assign(static_cast<size_t>(canvasSide) * canvasSide * 4, 0.0f);
}

// Lays colour over canvas pixel (x, y) with the given coverage (0 to 1).
static void BlendCanvasPixel(int x, int y, Colour colour, float coverage) {
    if (x < 0 || y < 0 || x >= canvasSide || y >= canvasSide || coverage <= 0.0f) {
        return;
    }
    coverage = std::min(coverage, 1.0f);
    float* p = &canvas[(static_cast<size_t>(y) * canvasSide + x) * 4];
    float keep = 1.0f - coverage;
    p[0] = colour.r * coverage + p[0] * keep;
    p[1] = colour.g * coverage + p[1] * keep;
    p[2] = colour.b * coverage + p[2] * keep;
    p[3] = coverage + p[3] * keep;
}

// Coverage of a canvas pixel by an edge that is signedDistance image pixels
// inside it (negative outside): a one-canvas-pixel ramp across the edge.
static float EdgeCoverage(double signedDistance) {
    double c = signedDistance * sampleScale + 0.5;
    return static_cast<float>(c < 0.0 ? 0.0 : (c > 1.0 ? 1.0 : c));
}

// The range of canvas pixels that can touch [low, high] (image pixels).
static void CanvasSpan(double low, double high, int* first, int* last) {
    *first = std::max(0, static_cast<int>(std::floor(low * sampleScale)) - 1);
    *last = std::min(canvasSide - 1, static_cast<int>(std::ceil(high * sampleScale)) + 1);
}

// The unit vector pointing at dialAngle degrees clockwise from 12 o'clock.
static void DialDirection(double dialAngle, double* ux, double* uy) {
    double a = dialAngle * pi / 180.0;
    *ux = std::sin(a);
    *uy = -std::cos(a);
}

// Fills the ring between radii innerRadius and outerRadius about (cx, cy);
// innerRadius 0 gives a disc. shade(x, y) gives the colour at image point
// (x, y).
template <typename Shade>
static void FillRingShaded(double cx, double cy, double innerRadius, double outerRadius,
                           Shade shade) {
    int x0, x1, y0, y1;
    CanvasSpan(cx - outerRadius, cx + outerRadius, &x0, &x1);
    CanvasSpan(cy - outerRadius, cy + outerRadius, &y0, &y1);
    for (int y = y0; y <= y1; ++y) {
        double py = (y + 0.5) / sampleScale;
        for (int x = x0; x <= x1; ++x) {
            double px = (x + 0.5) / sampleScale;
            double d = std::hypot(px - cx, py - cy);
            float coverage = EdgeCoverage(outerRadius - d);
            if (innerRadius > 0.0) {
                coverage = std::min(coverage, EdgeCoverage(d - innerRadius));
            }
            if (coverage > 0.0f) {
                BlendCanvasPixel(x, y, shade(px, py), coverage);
            }
        }
    }
}

// The same ring in one colour.
static void FillRing(double cx, double cy, double innerRadius, double outerRadius, Colour colour) {
    FillRingShaded(cx, cy, innerRadius, outerRadius, [colour](double, double) { return colour; });
}

// Fills the convex polygon of count corners (x, y pairs, in either turning
// order).
static void FillConvexPolygon(const double* corners, int count, Colour colour) {
    double minX = corners[0], maxX = corners[0], minY = corners[1], maxY = corners[1];
    double area = 0.0;
    for (int i = 0; i < count; ++i) {
        const double* a = &corners[2 * i];
        const double* b = &corners[2 * ((i + 1) % count)];
        minX = std::min(minX, a[0]);
        maxX = std::max(maxX, a[0]);
        minY = std::min(minY, a[1]);
        maxY = std::max(maxY, a[1]);
        area += a[0] * b[1] - b[0] * a[1];
    }
    double turn = area > 0.0 ? 1.0 : -1.0;
    int x0, x1, y0, y1;
    CanvasSpan(minX, maxX, &x0, &x1);
    CanvasSpan(minY, maxY, &y0, &y1);
    for (int y = y0; y <= y1; ++y) {
        double py = (y + 0.5) / sampleScale;
        for (int x = x0; x <= x1; ++x) {
            double px = (x + 0.5) / sampleScale;
            // Distance inside the nearest edge.
            double inside = 1e9;
            for (int i = 0; i < count; ++i) {
                const double* a = &corners[2 * i];
                const double* b = &corners[2 * ((i + 1) % count)];
                double ex = b[0] - a[0], ey = b[1] - a[1];
                double length = std::hypot(ex, ey);
                double d = turn * (ex * (py - a[1]) - ey * (px - a[0])) / length;
                inside = std::min(inside, d);
            }
            BlendCanvasPixel(x, y, colour, EdgeCoverage(inside));
        }
    }
}

// Draws a bar about (cx, cy) from radius innerRadius to outerRadius, width
// wide, pointing at dialAngle.
static void DrawRadialBar(double cx, double cy, double dialAngle, double innerRadius,
                          double outerRadius, double width, Colour colour) {
    double ux, uy;
    DialDirection(dialAngle, &ux, &uy);
    double wx = -uy * width / 2.0, wy = ux * width / 2.0;
    double corners[8] = {cx + ux * innerRadius - wx, cy + uy * innerRadius - wy,
                         cx + ux * outerRadius - wx, cy + uy * outerRadius - wy,
                         cx + ux * outerRadius + wx, cy + uy * outerRadius + wy,
                         cx + ux * innerRadius + wx, cy + uy * innerRadius + wy};
    FillConvexPolygon(corners, 4, colour);
}

// Draws a hand as the program models it: a lozenge pointing at dialAngle
// from tail behind the pivot (cx, cy) to tip ahead of it, halfWidth to either
// side at the pivot, its left and right halves in two shades, as the raised
// hands of the watch catch the light on one side.
static void DrawHand(double cx, double cy, double dialAngle, double tail, double tip,
                     double halfWidth, Colour left, Colour right) {
    double ux, uy;
    DialDirection(dialAngle, &ux, &uy);
    double wx = -uy * halfWidth, wy = ux * halfWidth;
    double tailX = cx - ux * tail, tailY = cy - uy * tail;
    double tipX = cx + ux * tip, tipY = cy + uy * tip;
    double leftHalf[6] = {tailX, tailY, cx - wx, cy - wy, tipX, tipY};
    double rightHalf[6] = {tailX, tailY, tipX, tipY, cx + wx, cy + wy};
    FillConvexPolygon(leftHalf, 3, left);
    FillConvexPolygon(rightHalf, 3, right);
}

// Reads the 24-bit bottom-up BMP at path into the dial image; false (with a
// message) if it is missing or of another kind.
static bool ReadDialImage(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_icons: cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    auto get32 = [&bytes](size_t at) {
        return static_cast<long>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                 (static_cast<unsigned>(bytes[at + 3]) << 24));
    };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || bytes[28] != 24 ||
        get32(18) != get32(22) || get32(18) <= 0 ||
        static_cast<size_t>(get32(10) + get32(18) * get32(18) * 3) > bytes.size()) {
        std::fprintf(stderr, "make_icons: %s is not a square 24-bit BMP\n", path.c_str());
        return false;
    }
    dialSide = static_cast<int>(get32(18));
    size_t pixelsAt = static_cast<size_t>(get32(10));
    size_t rowBytes = (static_cast<size_t>(dialSide) * 3 + 3) & ~static_cast<size_t>(3);
    dialPixels.resize(static_cast<size_t>(dialSide) * dialSide * 3);
    for (int y = 0; y < dialSide; ++y) {
        const unsigned char* row = &bytes[pixelsAt + (dialSide - 1 - y) * rowBytes];
        for (int x = 0; x < dialSide; ++x) {
            float* p = &dialPixels[(static_cast<size_t>(y) * dialSide + x) * 3];
            p[0] = row[x * 3 + 2] / 255.0f;
            p[1] = row[x * 3 + 1] / 255.0f;
            p[2] = row[x * 3] / 255.0f;
        }
    }
    return true;
}

// The dial image's colour at point (x, y) of the image (pixel centres at
// half-integers), interpolated bilinearly.
static Colour DialColourAt(double x, double y) {
    double fx = std::clamp(x - 0.5, 0.0, dialSide - 1.0);
    double fy = std::clamp(y - 0.5, 0.0, dialSide - 1.0);
    int x0 = std::min(static_cast<int>(fx), dialSide - 2);
    int y0 = std::min(static_cast<int>(fy), dialSide - 2);
    double ax = fx - x0, ay = fy - y0;
    float c[3];
    for (int k = 0; k < 3; ++k) {
        auto at = [k](int px, int py) {
            return dialPixels[(static_cast<size_t>(py) * dialSide + px) * 3 + k];
        };
        c[k] = static_cast<float>((at(x0, y0) * (1 - ax) + at(x0 + 1, y0) * ax) * (1 - ay) +
                                  (at(x0, y0 + 1) * (1 - ax) + at(x0 + 1, y0 + 1) * ax) * ay);
    }
    return Colour{c[0], c[1], c[2]};
}

// A grey of the case's metal lit from the top left: lightness for a point
// at (dx, dy) from the dial's centre, radius the case's radius; brighter
// toward the light, darker away from it.
static Colour MetalAt(double dx, double dy, double radius, float base, float swing) {
    double towardLight = (-dx - dy) / (std::sqrt(2.0) * radius);  // -1 to 1
    float v = base + swing * static_cast<float>(towardLight);
    return Colour{v, v, v * 1.02f};
}

// Draws a hand for the small sizes: a baton pointing at dialAngle from tail
// behind the pivot (cx, cy) to length ahead of it, width wide, narrowing to
// a short point; bolder than the program's lozenge so that it survives being
// a pixel or two wide.
static void DrawBatonHand(double cx, double cy, double dialAngle, double tail, double length,
                          double width, Colour colour) {
    double ux, uy;
    DialDirection(dialAngle, &ux, &uy);
    double px = -uy, py = ux;  // across the hand
    double half = width / 2.0, tipHalf = width * 0.32, shoulder = length - width * 0.45;
    double corners[10] = {cx - ux * tail - px * half,
                          cy - uy * tail - py * half,
                          cx + ux * shoulder - px * tipHalf,
                          cy + uy * shoulder - py * tipHalf,
                          cx + ux * length,
                          cy + uy * length,
                          cx + ux * shoulder + px * tipHalf,
                          cy + uy * shoulder + py * tipHalf,
                          cx - ux * tail + px * half,
                          cy - uy * tail + py * half};
    FillConvexPolygon(corners, 5, colour);
}

// Fills the ring between two ellipses about (cx, cy), the outer one with
// half-axes outerX and outerY, the inner one thickness inside it; shade(x, y)
// gives the colour at image point (x, y).
template <typename Shade>
static void FillEllipseRing(double cx, double cy, double outerX, double outerY, double thickness,
                            Shade shade) {
    int x0, x1, y0, y1;
    CanvasSpan(cx - outerX, cx + outerX, &x0, &x1);
    CanvasSpan(cy - outerY, cy + outerY, &y0, &y1);
    double innerX = outerX - thickness, innerY = outerY - thickness;
    for (int y = y0; y <= y1; ++y) {
        double py = (y + 0.5) / sampleScale;
        for (int x = x0; x <= x1; ++x) {
            double px = (x + 0.5) / sampleScale;
            double dx = px - cx, dy = py - cy;
            // Distances to the ellipses, near enough for an edge's ramp: the
            // scaled radius less one, times the local half-axis.
            double outer = std::hypot(dx / outerX, dy / outerY);
            double inner = std::hypot(dx / innerX, dy / innerY);
            double outerScale = outer > 0 ? std::hypot(dx, dy) / outer : outerX;
            double innerScale = inner > 0 ? std::hypot(dx, dy) / inner : innerX;
            float coverage = std::min(EdgeCoverage((1.0 - outer) * outerScale),
                                      EdgeCoverage((inner - 1.0) * innerScale));
            if (coverage > 0.0f) {
                BlendCanvasPixel(x, y, shade(px, py), coverage);
            }
        }
    }
}

// Fills the box from (left, top) to (right, bottom) with fill inside a
// border of colour edge, outline wide.
static void FillOutlinedBox(double left, double top, double right, double bottom, double outline,
                            Colour edge, Colour fill) {
    double outer[8] = {left, top, right, top, right, bottom, left, bottom};
    FillConvexPolygon(outer, 4, edge);
    double inner[8] = {left + outline,  top + outline,    right - outline, top + outline,
                       right - outline, bottom - outline, left + outline,  bottom - outline};
    FillConvexPolygon(inner, 4, fill);
}

// Draws the icon of style on a fresh canvas.
static void DrawIcon(const IconStyle& style) {
    const Colour faceWhite{0.98f, 0.98f, 0.98f};
    const Colour ink{0.10f, 0.10f, 0.11f};
    const Colour fineInk{0.45f, 0.45f, 0.47f};
    const Colour edge{0.16f, 0.16f, 0.17f};  // the metal's outline
    const Colour handLight{1.0f, 0.2f, 0.2f};
    const Colour handDark{0.8f, 0.2f, 0.2f};
    // Small hands are one deeper red, which holds against the white face.
    const Colour smallHand{0.80f, 0.07f, 0.07f};

    StartCanvas(style.side);
    const double cx = style.centreX, cy = style.centreY;
    const double caseRadius = style.caseRadius;
    const double faceRadius = caseRadius - style.rimWidth;
    // The metal's dark outline: at least a little over half a pixel.
    const double outline = std::max(0.6, caseRadius * 0.02);

    // The pendant above the case, from the case up: a short stem, the crown
    // and the bow, an oval ring through the top of the crown.
    const double caseTop = cy - caseRadius;
    const double stemHeight = std::max(caseRadius * 0.05, 0.5);
    const double crownHeight = std::max(caseRadius * 0.12, 1.5);
    const double crownWidth = std::max(caseRadius * 0.26, 3.0);
    const double stemWidth = crownWidth * 0.55;
    const double crownBottom = caseTop - stemHeight;
    const double crownTop = crownBottom - crownHeight;
    if (style.bow) {
        double bowHalfWidth = caseRadius * 0.27, bowHalfHeight = caseRadius * 0.17;
        double bowThickness = std::max(caseRadius * 0.085, 1.5);
        double bowCentreY = crownTop + crownHeight * 0.3 - bowHalfHeight + bowThickness;
        FillEllipseRing(cx, bowCentreY, bowHalfWidth, bowHalfHeight, bowThickness,
                        [edge](double, double) { return edge; });
        FillEllipseRing(cx, bowCentreY, bowHalfWidth - outline, bowHalfHeight - outline,
                        bowThickness - 2 * outline, [&](double x, double y) {
                            return MetalAt(x - cx, y - bowCentreY, bowHalfWidth, 0.58f, 0.2f);
                        });
    }
    const Colour crownMetal{0.62f, 0.62f, 0.64f};
    FillOutlinedBox(cx - stemWidth / 2, crownBottom - 0.5, cx + stemWidth / 2,
                    caseTop + outline * 2, outline, edge, crownMetal);
    FillOutlinedBox(cx - crownWidth / 2, crownTop, cx + crownWidth / 2, crownBottom, outline, edge,
                    crownMetal);
    // The crown's knurling, dark grooves across it where there are pixels
    // enough to show them.
    int grooves = style.side >= 128 ? 7 : (style.side >= 32 ? 3 : 0);
    double pitch = crownWidth / (grooves + 1);
    for (int i = 1; i <= grooves; ++i) {
        double x = cx - crownWidth / 2 + i * pitch;
        FillOutlinedBox(x - pitch * 0.22, crownTop, x + pitch * 0.22, crownBottom, 0.0, edge, edge);
    }

    // The case: the dark outline, the lit metal ring, a dark line where the
    // crystal meets it.
    FillRing(cx, cy, 0.0, caseRadius, edge);
    FillRingShaded(cx, cy, faceRadius - outline, caseRadius - outline, [&](double x, double y) {
        return MetalAt(x - cx, y - cy, caseRadius, 0.55f, 0.22f);
    });
    FillRing(cx, cy, 0.0, faceRadius, edge);

    // The face.
    const double modelUnit = faceRadius / 6.8;  // the program's dial radius is 6.8
    const double subY = cy + 3.94 * modelUnit;  // the seconds dial's centre
    if (style.dialImage) {
        double toDial = dialFaceRadius / faceRadius;
        FillRingShaded(cx, cy, 0.0, faceRadius, [&](double x, double y) {
            return DialColourAt(dialSide / 2.0 + (x - cx) * toDial,
                                dialSide / 2.0 + (y - cy) * toDial);
        });
    } else {
        FillRing(cx, cy, 0.0, faceRadius, faceWhite);
        const double outer = faceRadius - std::max(faceRadius * 0.06, 0.5);
        for (int hour = 0; hour < 12; hour += 12 / style.hourMarks) {
            bool quarter = hour % 3 == 0;
            double width = style.markWidth, length = faceRadius * 0.26;
            if (style.hourMarks == 12) {
                width = quarter ? std::round(style.markWidth * 1.4) : style.markWidth;
                length = faceRadius * (quarter ? 0.26 : 0.18);
            }
            if (hour == 6 && style.subDial) {
                continue;
            }
            DrawRadialBar(cx, cy, hour * 30.0, outer - length, outer, width, ink);
        }
        if (style.subDial) {
            // The seconds dial where the dial image has it: a tinted disc,
            // its rim and its hand.
            double subRadius = 34.0 / 127.0 * faceRadius;
            FillRing(cx, subY, 0.0, subRadius, Colour{0.94f, 0.94f, 0.95f});
            FillRing(cx, subY, subRadius - 0.7, subRadius, fineInk);
            DrawBatonHand(cx, subY, 37 * 6.0, 0.0, subRadius * 0.85, 1.0, smallHand);
        }
    }

    // The hands at 10:08 (the hour hand two fifteenths of the way from 10 to
    // 11). On the dial image they are the program's: in its model, where the
    // dial's radius is 6.8, the hour hand reaches 4 and the minute hand 6,
    // both 1 behind the pivot and 0.2 to either side, and the seconds hand on
    // its own small dial 3.94 below the centre reaches 1.6 (shown at 37
    // seconds).
    const double hourAngle = (10.0 + 8.0 / 60.0) * 30.0, minuteAngle = 8.0 * 6.0;
    if (style.dialImage) {
        DrawHand(cx, cy, hourAngle, 1.0 * modelUnit, 4.0 * modelUnit, 0.2 * modelUnit, handLight,
                 handDark);
        DrawHand(cx, cy, minuteAngle, 1.0 * modelUnit, 6.0 * modelUnit, 0.2 * modelUnit, handLight,
                 handDark);
        DrawHand(cx, subY, 37 * 6.0, 0.1 * modelUnit, 1.6 * modelUnit, 0.07 * modelUnit, handDark,
                 handDark);
        FillRing(cx, subY, 0.0, 0.15 * modelUnit, handDark);
        FillRing(cx, cy, 0.0, 0.22 * modelUnit, handDark);
    } else {
        double width = style.handWidth;
        DrawBatonHand(cx, cy, hourAngle, width * 0.5, faceRadius * 0.56, width, smallHand);
        DrawBatonHand(cx, cy, minuteAngle, width * 0.5, faceRadius * 0.88, width * 0.85, smallHand);
        FillRing(cx, cy, 0.0, width * 0.62, smallHand);
    }
}

// Averages the canvas down to image pixels: side * side RGBA bytes, top row
// first, colour no longer premultiplied.
static std::vector<unsigned char> CanvasToImage() {
    int side = canvasSide / sampleScale;
    std::vector<unsigned char> image(static_cast<size_t>(side) * side * 4);
    float samples = static_cast<float>(sampleScale * sampleScale);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < sampleScale; ++sy) {
                const float* p = &canvas[(static_cast<size_t>(y * sampleScale + sy) * canvasSide +
                                          static_cast<size_t>(x) * sampleScale) *
                                         4];
                for (int sx = 0; sx < sampleScale; ++sx, p += 4) {
                    for (int k = 0; k < 4; ++k) {
                        sum[k] += p[k];
                    }
                }
            }
            unsigned char* out = &image[(static_cast<size_t>(y) * side + x) * 4];
            float alpha = sum[3] / samples;
            int alphaByte = static_cast<int>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
            for (int k = 0; k < 3; ++k) {
                float v = alphaByte > 0 ? sum[k] / sum[3] : 0.0f;
                out[k] =
                    static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            }
            out[3] = static_cast<unsigned char>(alphaByte);
        }
    }
    return image;
}

// Compresses a side * side RGBA image to PNG bytes; empty on failure.
static std::vector<unsigned char> EncodePng(const std::vector<unsigned char>& image, int side) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(side);
    png.height = static_cast<png_uint_32>(side);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.data(), 0, nullptr)) {
        return {};
    }
    std::vector<unsigned char> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.data(), 0, nullptr)) {
        return {};
    }
    bytes.resize(size);
    return bytes;
}

// An image of the icon file: a 32-bit DIB (colour rows bottom-up, blue,
// green, red, alpha, then the 1-bit mask, set where the image is fully
// transparent), or for 256 pixels the PNG itself, as Windows Vista and later
// read it.
static std::vector<unsigned char> IcoEntryImage(const std::vector<unsigned char>& image, int side,
                                                const std::vector<unsigned char>& png) {
    if (side >= 256) {
        return png;
    }
    size_t maskRowBytes = ((static_cast<size_t>(side) + 31) / 32) * 4;
    std::vector<unsigned char> dib(40 + static_cast<size_t>(side) * side * 4 + maskRowBytes * side);
    auto put16 = [&dib](size_t at, unsigned v) {
        dib[at] = static_cast<unsigned char>(v);
        dib[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    auto put32 = [&dib](size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i) {
            dib[at + i] = static_cast<unsigned char>(v >> (8 * i));
        }
    };
    put32(0, 40);  // information header size
    put32(4, static_cast<unsigned>(side));
    put32(8, static_cast<unsigned>(side) * 2);  // colour rows and mask rows
    put16(12, 1);                               // planes
    put16(14, 32);                              // bits per pixel
    put32(20, static_cast<unsigned>(dib.size() - 40));
    unsigned char* colour = &dib[40];
    unsigned char* mask = colour + static_cast<size_t>(side) * side * 4;
    for (int y = 0; y < side; ++y) {
        const unsigned char* row = &image[static_cast<size_t>(side - 1 - y) * side * 4];
        for (int x = 0; x < side; ++x) {
            const unsigned char* p = row + x * 4;
            unsigned char* q = colour + (static_cast<size_t>(y) * side + x) * 4;
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = p[3];
            if (p[3] == 0) {
                mask[y * maskRowBytes + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
        }
    }
    return dib;
}

// Writes bytes to path; false (with a message) on failure.
static bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = (std::fclose(file) == 0) && written;
    if (!written) {
        std::fprintf(stderr, "make_icons: failed writing %s\n", path.c_str());
    }
    return written;
}

// Makes the folders of path below base, one at a time; false (with a
// message) if one cannot be made.
static bool MakeFolders(const std::string& base, const std::string& path) {
    std::string made = base;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        made += "/" + path.substr(start, end - start);
        if (mkdir(made.c_str(), 0755) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "make_icons: cannot make the folder %s\n", made.c_str());
            return false;
        }
        start = end + 1;
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icons <assetsDir> <outDir>\n");
        return 2;
    }
    std::string assetsDir = argv[1], outDir = argv[2];
    if (!ReadDialImage(assetsDir + "/watchFace.bmp")) {
        return 1;
    }
    // The icon file: a six-byte header, a 16-byte entry per image, then the
    // images in the same order.
    const int count = sizeof iconStyles / sizeof iconStyles[0];
    std::vector<unsigned char> ico(6 + 16 * count);
    ico[2] = 1;  // an icon, not a cursor
    ico[4] = static_cast<unsigned char>(count);
    for (int i = 0; i < count; ++i) {
        const IconStyle& style = iconStyles[i];
        DrawIcon(style);
        std::vector<unsigned char> image = CanvasToImage();
        std::vector<unsigned char> png = EncodePng(image, style.side);
        if (png.empty()) {
            std::fprintf(stderr, "make_icons: libpng could not encode the %d-pixel icon\n",
                         style.side);
            return 1;
        }
        std::string folder =
            "hicolor/" + std::to_string(style.side) + "x" + std::to_string(style.side) + "/apps";
        if (!MakeFolders(outDir, folder) ||
            !WriteFile(outDir + "/" + folder + "/velquist.png", png)) {
            return 1;
        }
        std::vector<unsigned char> entryImage = IcoEntryImage(image, style.side, png);
        unsigned char* entry = &ico[6 + 16 * i];
        entry[0] = static_cast<unsigned char>(style.side % 256);  // 0 stands for 256
        entry[1] = static_cast<unsigned char>(style.side % 256);
        entry[4] = 1;   // planes
        entry[6] = 32;  // bits per pixel
        size_t size = entryImage.size(), offset = ico.size();
        for (int b = 0; b < 4; ++b) {
            entry[8 + b] = static_cast<unsigned char>(size >> (8 * b));
            entry[12 + b] = static_cast<unsigned char>(offset >> (8 * b));
        }
        ico.insert(ico.end(), entryImage.begin(), entryImage.end());
    }
    return WriteFile(outDir + "/velquist.ico", ico) ? 0 : 1;
}
