// Draws the watch's two texture images and writes them as 24-bit BMP files:
//   watchFace.bmp   256 x 256, the dial: white face, hour numerals, minute
//                   track with red five-minute figures, seconds sub-dial
//   Reflection.bmp  128 x 128, grey only: the sphere map the case mirrors
// Usage: make_images <outDir>. The output depends only on this file and the
// DejaVu fonts, so the committed images can be redrawn at any time.
//
// Everything is drawn on a supersampled canvas (sampleScale canvas pixels to
// an image pixel in each direction) with analytically anti-aliased edges and
// FreeType's anti-aliased glyphs, then averaged down to the image size. All
// positions and lengths below are in image pixels, x to the right and y
// downward from the top-left corner of the picture.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Canvas pixels per image pixel, in each direction.
static const int sampleScale = 8;
// Side of the square canvas in canvas pixels (image side times sampleScale).
static int canvasSide = 0;
// The canvas: canvasSide * canvasSide pixels, top row first, red, green and
// blue each from 0 to 1 (display values, not linear light).
static std::vector<float> canvas;
// The FreeType library, opened once for all text.
static FT_Library fontLibrary = nullptr;

static const double pi = 3.14159265358979323846;
static const char* fontDir = "/usr/share/fonts/truetype/dejavu/";

// A colour as display values from 0 to 1.
struct Colour {
    float r, g, b;
};

// Starts a canvas for an image of imageSide x imageSide pixels filled with
// colour.
static void StartCanvas(int imageSide, Colour colour) {
    canvasSide = imageSide * sampleScale;
    canvas.assign(static_cast<size_t>(canvasSide) * canvasSide * 3, 0.0f);
    for (size_t i = 0; i < canvas.size(); i += 3) {
        canvas[i] = colour.r;
        canvas[i + 1] = colour.g;
        canvas[i + 2] = colour.b;
    }
}

// Lays colour over canvas pixel (x, y) with the given coverage (0 to 1).
static void BlendCanvasPixel(int x, int y, Colour colour, float coverage) {
    if (x < 0 || y < 0 || x >= canvasSide || y >= canvasSide || coverage <= 0.0f)
        return;
    if (coverage > 1.0f)
        coverage = 1.0f;
    float* p = &canvas[(static_cast<size_t>(y) * canvasSide + x) * 3];
    p[0] += (colour.r - p[0]) * coverage;
    p[1] += (colour.g - p[1]) * coverage;
    p[2] += (colour.b - p[2]) * coverage;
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

// Fills the ring between radii innerRadius and outerRadius about (cx, cy);
// innerRadius 0 gives a disc.
static void FillRing(double cx, double cy, double innerRadius, double outerRadius, Colour colour) {
    int x0, x1, y0, y1;
    CanvasSpan(cx - outerRadius, cx + outerRadius, &x0, &x1);
    CanvasSpan(cy - outerRadius, cy + outerRadius, &y0, &y1);
    for (int y = y0; y <= y1; ++y) {
        double py = (y + 0.5) / sampleScale - cy;
        for (int x = x0; x <= x1; ++x) {
            double px = (x + 0.5) / sampleScale - cx;
            double d = std::sqrt(px * px + py * py);
            float coverage = EdgeCoverage(outerRadius - d);
            if (innerRadius > 0.0)
                coverage = std::min(coverage, EdgeCoverage(d - innerRadius));
            BlendCanvasPixel(x, y, colour, coverage);
        }
    }
}

// Draws a circle line of the given width centred on radius about (cx, cy).
static void StrokeCircle(double cx, double cy, double radius, double width, Colour colour) {
    FillRing(cx, cy, radius - width / 2.0, radius + width / 2.0, colour);
}

// Draws a radial bar about (cx, cy) from radius innerRadius to outerRadius,
// width wide, at dialAngle degrees clockwise from 12 o'clock.
static void DrawRadialBar(double cx, double cy, double dialAngle, double innerRadius,
                          double outerRadius, double width, Colour colour) {
    double a = dialAngle * pi / 180.0;
    double ux = std::sin(a), uy = -std::cos(a);  // outward along the bar
    double mid = (innerRadius + outerRadius) / 2.0, halfLength = (outerRadius - innerRadius) / 2.0;
    double mx = cx + ux * mid, my = cy + uy * mid;
    double reach = halfLength + width;
    int x0, x1, y0, y1;
    CanvasSpan(mx - reach, mx + reach, &x0, &x1);
    CanvasSpan(my - reach, my + reach, &y0, &y1);
    for (int y = y0; y <= y1; ++y) {
        double py = (y + 0.5) / sampleScale - my;
        for (int x = x0; x <= x1; ++x) {
            double px = (x + 0.5) / sampleScale - mx;
            double along = px * ux + py * uy;
            double across = -px * uy + py * ux;
            float coverage = std::min(EdgeCoverage(halfLength - std::fabs(along)),
                                      EdgeCoverage(width / 2.0 - std::fabs(across)));
            BlendCanvasPixel(x, y, colour, coverage);
        }
    }
}

// Opens the DejaVu font file fontFile; false (with a message) if it cannot.
static bool OpenFont(const char* fontFile, FT_Face* face) {
    std::string path = std::string(fontDir) + fontFile;
    if (FT_New_Face(fontLibrary, path.c_str(), 0, face) != 0) {
        std::fprintf(stderr, "make_images: cannot open the font %s\n", path.c_str());
        return false;
    }
    return true;
}

// Where the ink of a text lies relative to its pen: image pixels, y downward.
struct TextBox {
    double left, top, right, bottom;
};

// Sizes face so that its digits are capHeight image pixels tall on the canvas.
static void SizeFontForCapHeight(FT_Face face, double capHeight) {
    // Digits of DejaVu rise 0.729 em above the baseline.
    double emCanvasPixels = capHeight / 0.729 * sampleScale;
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(emCanvasPixels * 64.0)), 72, 72);
}

// Runs through the glyphs of text laid out from pen (penX, penY) in 26.6
// canvas units (y downward), turned clockwise by rotation radians about the
// pen; with draw set, renders each in colour, otherwise only measures. Gives
// the ink box in canvas 26.6 units (y downward).
static void LayOutText(FT_Face face, const char* text, FT_Pos penX, FT_Pos penY, double rotation,
                       bool draw, Colour colour, FT_BBox* ink) {
    // FreeType's y grows upward, so a clockwise turn on the canvas is a
    // counter-clockwise one in its terms.
    double c = std::cos(rotation), s = std::sin(rotation);
    FT_Matrix turn;
    turn.xx = static_cast<FT_Fixed>(std::lround(c * 65536.0));
    turn.xy = static_cast<FT_Fixed>(std::lround(s * 65536.0));
    turn.yx = static_cast<FT_Fixed>(std::lround(-s * 65536.0));
    turn.yy = turn.xx;
    FT_Set_Transform(face, &turn, nullptr);

    ink->xMin = ink->yMin = 1L << 30;
    ink->xMax = ink->yMax = -(1L << 30);
    FT_UInt previous = 0;
    for (const char* character = text; *character != '\0'; ++character) {
        FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(*character));
        if (previous != 0 && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &kern);
            FT_Pos along = FT_MulFix(kern.x, face->size->metrics.x_scale);
            penX += static_cast<FT_Pos>(std::lround(along * c));
            penY += static_cast<FT_Pos>(std::lround(along * s));
        }
        previous = glyph;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        FT_GlyphSlot slot = face->glyph;
        // Render about the whole canvas pixel below the pen, the fraction
        // moved into the outline.
        FT_Pos wholeX = penX & ~63L, wholeY = penY & ~63L;
        FT_Outline_Translate(&slot->outline, penX - wholeX, -(penY - wholeY));
        FT_BBox box;
        FT_Outline_Get_BBox(&slot->outline, &box);
        ink->xMin = std::min(ink->xMin, wholeX + box.xMin);
        ink->xMax = std::max(ink->xMax, wholeX + box.xMax);
        ink->yMin = std::min(ink->yMin, wholeY - box.yMax);
        ink->yMax = std::max(ink->yMax, wholeY - box.yMin);
        if (draw && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bitmap = slot->bitmap;
            int originX = static_cast<int>(wholeX >> 6) + slot->bitmap_left;
            int originY = static_cast<int>(wholeY >> 6) - slot->bitmap_top;
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
                for (unsigned column = 0; column < bitmap.width; ++column) {
                    BlendCanvasPixel(originX + static_cast<int>(column),
                                     originY + static_cast<int>(row), colour,
                                     line[column] / 255.0f);
                }
            }
        }
        // The advance comes turned with the glyph, y upward.
        penX += slot->advance.x;
        penY -= slot->advance.y;
    }
    FT_Set_Transform(face, nullptr, nullptr);
}

// Measures text in face turned clockwise by rotation radians: its ink box in
// image pixels relative to the pen.
static TextBox MeasureText(FT_Face face, const char* text, double rotation) {
    FT_BBox ink;
    LayOutText(face, text, 0, 0, rotation, false, Colour{0, 0, 0}, &ink);
    double unit = 64.0 * sampleScale;
    return TextBox{ink.xMin / unit, ink.yMin / unit, ink.xMax / unit, ink.yMax / unit};
}

// Draws text in face and colour, turned clockwise by rotation radians, with
// the centre of its ink at (x, y).
static void DrawTextCentred(FT_Face face, const char* text, double x, double y, double rotation,
                            Colour colour) {
    TextBox box = MeasureText(face, text, rotation);
    double penX = x - (box.left + box.right) / 2.0;
    double penY = y - (box.top + box.bottom) / 2.0;
    double unit = 64.0 * sampleScale;
    FT_BBox ink;
    LayOutText(face, text, static_cast<FT_Pos>(std::lround(penX * unit)),
               static_cast<FT_Pos>(std::lround(penY * unit)), rotation, true, colour, &ink);
}

// Draws upright text so that its ink box touches, from inside, the circle of
// radius outerRadius about (cx, cy) in the direction dialAngle (degrees
// clockwise from 12 o'clock). Keeps the gap between a ring of numerals and
// the circle outside it even, whatever each numeral's shape.
static void DrawTextInsideCircle(FT_Face face, const char* text, double cx, double cy,
                                 double dialAngle, double outerRadius, Colour colour) {
    TextBox box = MeasureText(face, text, 0.0);
    double halfWidth = (box.right - box.left) / 2.0, halfHeight = (box.bottom - box.top) / 2.0;
    double a = dialAngle * pi / 180.0;
    double ux = std::sin(a), uy = -std::cos(a);
    // Farthest reach of the box along the outward direction, softened toward
    // its inscribed ellipse: digits do not fill their boxes' corners.
    double boxReach = std::fabs(ux) * halfWidth + std::fabs(uy) * halfHeight;
    double ellipseReach =
        std::sqrt(ux * ux * halfWidth * halfWidth + uy * uy * halfHeight * halfHeight);
    double reach = 0.5 * (boxReach + ellipseReach);
    double distance = outerRadius - reach;
    DrawTextCentred(face, text, cx + ux * distance, cy + uy * distance, 0.0, colour);
}

// Draws text centred on the circle of radius radius about (cx, cy) in the
// direction dialAngle (degrees clockwise from 12 o'clock), its baseline
// along the circle: the top of the text faces outward on the upper half of
// the dial and inward on the lower half, so that every figure reads from
// outside the circle's top or bottom like the figures on a bezel.
static void DrawTextAlongCircle(FT_Face face, const char* text, double cx, double cy,
                                double dialAngle, double radius, Colour colour) {
    double turn = dialAngle;
    if (turn > 90.0 && turn < 270.0)
        turn -= 180.0;
    double a = dialAngle * pi / 180.0;
    DrawTextCentred(face, text, cx + std::sin(a) * radius, cy - std::cos(a) * radius,
                    turn * pi / 180.0, colour);
}

// Averages the canvas down to image pixels and writes them as a 24-bit
// uncompressed bottom-up BMP file at path. False (with a message) on failure.
static bool WriteBmp(const std::string& path) {
    int side = canvasSide / sampleScale;
    int rowBytes = side * 3;  // a multiple of four for the sides used here
    unsigned pixelBytes = static_cast<unsigned>(rowBytes) * side;
    unsigned char header[54] = {0};
    auto put16 = [&header](int at, unsigned v) {
        header[at] = static_cast<unsigned char>(v);
        header[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    auto put32 = [&header](int at, unsigned v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, 54 + pixelBytes);  // file size
    put32(10, 54);              // where the pixels begin
    put32(14, 40);              // information header size
    put32(18, static_cast<unsigned>(side));
    put32(22, static_cast<unsigned>(side));  // positive: bottom row first
    put16(26, 1);                            // planes
    put16(28, 24);                           // bits per pixel
    put32(30, 0);                            // no compression
    put32(34, pixelBytes);
    put32(38, 2835);  // 72 dots per inch
    put32(42, 2835);
    put32(46, 0);  // colours used: no colour table
    put32(50, 0);

    std::vector<unsigned char> pixels(pixelBytes);
    float samples = static_cast<float>(sampleScale * sampleScale);
    for (int y = 0; y < side; ++y) {
        unsigned char* row = &pixels[static_cast<size_t>(side - 1 - y) * rowBytes];
        for (int x = 0; x < side; ++x) {
            float sum[3] = {0, 0, 0};
            for (int sy = 0; sy < sampleScale; ++sy) {
                const float* p = &canvas[(static_cast<size_t>(y * sampleScale + sy) * canvasSide +
                                          static_cast<size_t>(x) * sampleScale) *
                                         3];
                for (int sx = 0; sx < sampleScale; ++sx, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            for (int k = 0; k < 3; ++k) {
                float v = sum[k] / samples;
                v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
                // BMP order: blue, green, red.
                row[x * 3 + (2 - k)] = static_cast<unsigned char>(std::lround(v * 255.0f));
            }
        }
    }

    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_images: cannot write %s\n", path.c_str());
        return false;
    }
    bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
                   std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
    written = (std::fclose(file) == 0) && written;
    if (!written)
        std::fprintf(stderr, "make_images: failed writing %s\n", path.c_str());
    return written;
}

// Draws the 256 x 256 dial. Its centre is the image centre (128, 128); the
// face has radius 127. The seconds sub-dial (radius 34) is centred 74.16
// pixels below, under the seconds hand's pivot, which sits 3.94 of the
// dial's 6.8 units below the centre (3.94 / 6.8 * 128). False if a font is
// missing.
static bool DrawDial() {
    const double cx = 128.0, cy = 128.0;
    const double subX = cx, subY = cy + 3.94 / 6.8 * 128.0;
    const Colour white{1.0f, 1.0f, 1.0f};
    const Colour ink{0.07f, 0.07f, 0.08f};      // numerals and bold marks
    const Colour fineInk{0.20f, 0.20f, 0.22f};  // fine ticks and lines
    const Colour deepRed{0.70f, 0.03f, 0.06f};  // five-minute figures
    const Colour subDialTint{0.955f, 0.955f, 0.96f};
    const Colour outside{0.72f, 0.72f, 0.74f};  // corners beyond the face

    FT_Face numeralFace, figureFace;
    if (!OpenFont("DejaVuSerif.ttf", &numeralFace))
        return false;
    if (!OpenFont("DejaVuSans-Bold.ttf", &figureFace))
        return false;

    StartCanvas(256, outside);
    FillRing(cx, cy, 0.0, 127.0, white);

    // Minute track: two fine circles with a tick every minute between them,
    // a bolder, longer mark every five minutes.
    const double trackInner = 111.0, trackOuter = 116.0;
    StrokeCircle(cx, cy, trackInner, 0.55, fineInk);
    StrokeCircle(cx, cy, trackOuter, 0.55, fineInk);
    for (int minute = 0; minute < 60; ++minute) {
        double angle = minute * 6.0;
        if (minute % 5 == 0) {
            // At 30 the sub-dial's rim comes within 3 pixels of the track:
            // that mark stays inside the track so as not to run into it.
            double inner = minute == 30 ? trackInner - 0.3 : trackInner - 2.5;
            DrawRadialBar(cx, cy, angle, inner, trackOuter + 1.0, 1.8, ink);
        } else {
            DrawRadialBar(cx, cy, angle, trackInner, trackOuter, 0.6, fineInk);
        }
    }

    // Five-minute figures, deep red, set along the circle outside the track.
    SizeFontForCapHeight(figureFace, 7.4);
    for (int figure = 5; figure <= 60; figure += 5) {
        char text[4];
        std::snprintf(text, sizeof text, "%02d", figure);
        DrawTextAlongCircle(figureFace, text, cx, cy, figure * 6.0, 122.2, deepRed);
    }

    // Hour numerals; the sub-dial takes the place of the 6.
    SizeFontForCapHeight(numeralFace, 17.0);
    for (int hour = 1; hour <= 12; ++hour) {
        if (hour == 6)
            continue;
        char text[4];
        std::snprintf(text, sizeof text, "%d", hour);
        DrawTextInsideCircle(numeralFace, text, cx, cy, hour * 30.0, 102.0, ink);
    }

    // Seconds sub-dial: a faintly tinted disc with its own fine track.
    const double subRadius = 34.0;
    FillRing(subX, subY, 0.0, subRadius, subDialTint);
    StrokeCircle(subX, subY, subRadius - 0.4, 0.8, fineInk);
    StrokeCircle(subX, subY, subRadius - 4.6, 0.4, fineInk);
    for (int second = 0; second < 60; ++second) {
        double angle = second * 6.0;
        if (second % 15 == 0) {
            DrawRadialBar(subX, subY, angle, subRadius - 7.5, subRadius - 0.4, 1.3, ink);
        } else if (second % 5 == 0) {
            DrawRadialBar(subX, subY, angle, subRadius - 6.0, subRadius - 0.4, 1.0, ink);
        } else {
            DrawRadialBar(subX, subY, angle, subRadius - 4.6, subRadius - 0.4, 0.45, fineInk);
        }
    }
    SizeFontForCapHeight(numeralFace, 5.6);
    for (int second = 15; second <= 60; second += 15) {
        char text[4];
        std::snprintf(text, sizeof text, "%d", second);
        DrawTextInsideCircle(numeralFace, text, subX, subY, second * 6.0, subRadius - 9.0, ink);
    }
    // The hand's pivot: a fine ring around a dot, centred exactly under it.
    StrokeCircle(subX, subY, 4.2, 0.6, fineInk);
    FillRing(subX, subY, 0.0, 1.4, ink);

    // Centre mark under the hour and minute hands.
    StrokeCircle(cx, cy, 5.0, 0.6, fineInk);
    FillRing(cx, cy, 0.0, 1.6, ink);

    FT_Done_Face(numeralFace);
    FT_Done_Face(figureFace);
    return true;
}

// Draws the 128 x 128 reflection map: grey only, a soft white highlight near
// the centre (a little above and left of it) falling off to about 80 of 255
// toward the edges.
static void DrawReflection() {
    StartCanvas(128, Colour{0, 0, 0});
    const double hx = 60.0, hy = 58.0;  // highlight centre
    for (int y = 0; y < canvasSide; ++y) {
        for (int x = 0; x < canvasSide; ++x) {
            double dx = (x + 0.5) / sampleScale - hx, dy = (y + 0.5) / sampleScale - hy;
            double d = std::sqrt(dx * dx + dy * dy);
            // A broad glow and a tighter core, both smooth.
            double glow = std::exp(-(d * d) / (2.0 * 30.0 * 30.0));
            double core = std::exp(-(d * d) / (2.0 * 9.0 * 9.0));
            double v = 80.0 + 135.0 * glow + 40.0 * core;
            v = std::min(255.0, v) / 255.0;
            float g = static_cast<float>(v);
            float* p = &canvas[(static_cast<size_t>(y) * canvasSide + x) * 3];
            p[0] = p[1] = p[2] = g;
        }
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_images <outDir>\n");
        return 2;
    }
    std::string outDir = argv[1];
    if (FT_Init_FreeType(&fontLibrary) != 0) {
        std::fprintf(stderr, "make_images: FreeType would not start\n");
        return 1;
    }
    bool done = DrawDial() && WriteBmp(outDir + "/watchFace.bmp");
    if (done) {
        DrawReflection();
        done = WriteBmp(outDir + "/Reflection.bmp");
    }
    FT_Done_FreeType(fontLibrary);
    return done ? 0 : 1;
}
