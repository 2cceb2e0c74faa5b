// The two committed images: their BMP headers and sizes, the reflection's
// greys, where the dial's marks sit relative to the hands' pivots, its
// colours, and that the generator redraws both files exactly.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/own_programs.h"

static std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>());
}

static std::vector<unsigned char> ReadAsset(const char* name) {
    return ReadFile(std::string(SOURCE_DIR) + "/assets/" + name);
}

static uint32_t Little32(const std::vector<unsigned char>& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

static unsigned Little16(const std::vector<unsigned char>& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8);
}

struct Rgb {
    int r, g, b;
};

// Pixel (x, y) of a square 24-bit bottom-up BMP with pixels at byte 54, y
// counted from the top of the picture.
static Rgb PixelFromTop(const std::vector<unsigned char>& bmp, int side, int x, int y) {
    size_t at = 54 + (static_cast<size_t>(side - 1 - y) * side + x) * 3;
    return Rgb{bmp[at + 2], bmp[at + 1], bmp[at]};
}

// 0 for white up to 255 for black.
static double Darkness(Rgb p) {
    return 255.0 - (p.r + p.g + p.b) / 3.0;
}

// The darkness of the picture at the point (x, y) in continuous image
// coordinates (pixel centres at half-integers), interpolated bilinearly.
static double DarknessAt(const std::vector<unsigned char>& bmp, int side, double x, double y) {
    double fx = x - 0.5, fy = y - 0.5;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    double ax = fx - x0, ay = fy - y0;
    double d00 = Darkness(PixelFromTop(bmp, side, x0, y0));
    double d10 = Darkness(PixelFromTop(bmp, side, x0 + 1, y0));
    double d01 = Darkness(PixelFromTop(bmp, side, x0, y0 + 1));
    double d11 = Darkness(PixelFromTop(bmp, side, x0 + 1, y0 + 1));
    return (d00 * (1 - ax) + d10 * ax) * (1 - ay) + (d01 * (1 - ax) + d11 * ax) * ay;
}

const double dialCentre = 128.0;
// The seconds hand turns 3.94 of the dial's 6.8 units below its centre; the
// 256-pixel image spans the dial's 13.6 units.
const double subDialCentreY = 128.0 + 3.94 / 6.8 * 128.0;  // 202.16

TEST(ImageFiles, AreUncompressedBottomUp24BitBmpsWithoutColourTable) {
    struct Case {
        const char* name;
        size_t fileSize;
        uint32_t side;
    };
    const Case cases[] = {{"watchFace.bmp", 196662, 256}, {"Reflection.bmp", 49206, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bmp = ReadAsset(c.name);
        ASSERT_EQ(bmp.size(), c.fileSize);
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(Little32(bmp, 2), c.fileSize);  // file size
        EXPECT_EQ(Little32(bmp, 10), 54u);        // pixels begin
        EXPECT_EQ(Little32(bmp, 14), 40u);        // information header size
        EXPECT_EQ(Little32(bmp, 18), c.side);     // width
        EXPECT_EQ(Little32(bmp, 22), c.side);     // height, positive: bottom-up
        EXPECT_EQ(Little16(bmp, 26), 1u);         // planes
        EXPECT_EQ(Little16(bmp, 28), 24u);        // bits per pixel
        EXPECT_EQ(Little32(bmp, 30), 0u);         // no compression
        EXPECT_EQ(Little32(bmp, 46), 0u);         // colours used
        EXPECT_EQ(54 + c.side * c.side * 3, c.fileSize);
    }
}

TEST(ReflectionImage, IsGreyWithAWhiteHighlightNearTheCentreFadingToDarkGrey) {
    std::vector<unsigned char> bmp = ReadAsset("Reflection.bmp");
    ASSERT_EQ(bmp.size(), 49206u);
    int brightestX = 0, brightestY = 0, brightest = -1, darkest = 256;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            Rgb p = PixelFromTop(bmp, 128, x, y);
            ASSERT_TRUE(p.r == p.g && p.g == p.b)
                << "pixel (" << x << ", " << y << ") is " << p.r << ", " << p.g << ", " << p.b;
            if (p.r > brightest) {
                brightest = p.r;
                brightestX = x;
                brightestY = y;
            }
            if (p.r < darkest)
                darkest = p.r;
        }
    }
    EXPECT_GE(brightest, 250);
    EXPECT_LT(std::hypot(brightestX + 0.5 - 64.0, brightestY + 0.5 - 64.0), 16.0)
        << "highlight at (" << brightestX << ", " << brightestY << ")";
    EXPECT_GE(darkest, 70);
    EXPECT_LE(darkest, 90);
    // Toward every edge the grey falls to near the darkest.
    const int edgePoints[][2] = {{0, 64}, {127, 64}, {64, 0}, {64, 127}, {0, 0}, {127, 127}};
    for (const auto& point : edgePoints) {
        int grey = PixelFromTop(bmp, 128, point[0], point[1]).r;
        EXPECT_LE(grey, 110) << "at (" << point[0] << ", " << point[1] << ")";
    }
}

// The centre of the ink of a mark drawn around (x, y): the darkness-weighted
// mean position of the pixels within radius, counting only darkness above
// floor (the flat tint of the area around the mark).
static void InkCentre(const std::vector<unsigned char>& bmp, double x, double y, double radius,
                      double floor, double* inkX, double* inkY) {
    double sum = 0, sumX = 0, sumY = 0;
    for (int py = static_cast<int>(y - radius) - 1; py <= static_cast<int>(y + radius) + 1; ++py) {
        for (int px = static_cast<int>(x - radius) - 1; px <= static_cast<int>(x + radius) + 1;
             ++px) {
            if (std::hypot(px + 0.5 - x, py + 0.5 - y) > radius)
                continue;
            double weight = Darkness(PixelFromTop(bmp, 256, px, py)) - floor;
            if (weight <= 0)
                continue;
            sum += weight;
            sumX += weight * (px + 0.5);
            sumY += weight * (py + 0.5);
        }
    }
    *inkX = sum > 0 ? sumX / sum : -1;
    *inkY = sum > 0 ? sumY / sum : -1;
}

TEST(DialImage, PivotMarksSitWhereTheHandsTurn) {
    std::vector<unsigned char> bmp = ReadAsset("watchFace.bmp");
    ASSERT_EQ(bmp.size(), 196662u);
    struct Case {
        const char* mark;
        double x, y;  // from the top-left corner of the picture
    };
    // The sub-dial's centre lies below the dial's centre in the upright
    // picture, so this also fixes the row order.
    const Case cases[] = {{"centre mark", dialCentre, dialCentre},
                          {"seconds sub-dial centre", dialCentre, subDialCentreY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        double inkX, inkY;
        InkCentre(bmp, c.x, c.y, 6.0, 30.0, &inkX, &inkY);
        EXPECT_NEAR(inkX, c.x, 0.25);
        EXPECT_NEAR(inkY, c.y, 0.25);
        EXPECT_GT(Darkness(PixelFromTop(bmp, 256, static_cast<int>(c.x), static_cast<int>(c.y))),
                  128.0);
    }
}

TEST(DialImage, SubDialRingHasRadius34AboutThePivot) {
    std::vector<unsigned char> bmp = ReadAsset("watchFace.bmp");
    ASSERT_EQ(bmp.size(), 196662u);
    // Along diagonals (between the sub-dial's ticks) the darkest point out
    // from the pivot is its outer ring.
    for (double degrees : {45.0, 135.0, 225.0, 315.0}) {
        SCOPED_TRACE(degrees);
        double ux = std::sin(degrees * M_PI / 180.0), uy = -std::cos(degrees * M_PI / 180.0);
        double ringRadius = 0, ringDarkness = -1;
        for (double r = 31.0; r <= 38.0; r += 0.05) {
            double d = DarknessAt(bmp, 256, dialCentre + ux * r, subDialCentreY + uy * r);
            if (d > ringDarkness) {
                ringDarkness = d;
                ringRadius = r;
            }
        }
        EXPECT_NEAR(ringRadius, 33.6, 0.6);
        EXPECT_GT(ringDarkness, 60.0);
        // Just outside the sub-dial lies the white face.
        EXPECT_LT(DarknessAt(bmp, 256, dialCentre + ux * 36.5, subDialCentreY + uy * 36.5), 6.0);
    }
}

TEST(DialImage, FaceIsWhiteAndOnlyTheFiveMinuteFiguresAreRed) {
    std::vector<unsigned char> bmp = ReadAsset("watchFace.bmp");
    ASSERT_EQ(bmp.size(), 196662u);
    int redInSector[12] = {0};
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            Rgb p = PixelFromTop(bmp, 256, x, y);
            double dx = x + 0.5 - dialCentre, dy = y + 0.5 - dialCentre;
            double r = std::hypot(dx, dy);
            // Where the hands sweep near the centre, the face is blank white.
            if (r >= 10.0 && r <= 35.0) {
                ASSERT_TRUE(p.r >= 250 && p.g >= 250 && p.b >= 250)
                    << "(" << x << ", " << y << ") is " << p.r << ", " << p.g << ", " << p.b;
            }
            bool red = p.r >= 120 && p.g <= 60 && p.b <= 60;
            if (!red)
                continue;
            ASSERT_TRUE(r >= 114.0 && r <= 127.0) << "red at (" << x << ", " << y << ")";
            // Which five-minute figure: 0 for 60 at the top, 1 for 05, ...
            double angle = std::atan2(dx, -dy) * 180.0 / M_PI;
            int sector =
                static_cast<int>(std::lround((angle < 0 ? angle + 360.0 : angle) / 30.0)) % 12;
            ++redInSector[sector];
        }
    }
    for (int sector = 0; sector < 12; ++sector) {
        EXPECT_GT(redInSector[sector], 8) << "figure " << (sector == 0 ? 60 : sector * 5);
    }
}

TEST(ImageGenerator, RedrawsTheCommittedImagesByteForByte) {
    std::string generator = std::string(BINARY_DIR) + "/make_images";
    ASSERT_EQ(access(generator.c_str(), X_OK), 0) << generator << " has not been built";
    char outDir[] = "/tmp/make_images_XXXXXX";
    ASSERT_NE(mkdtemp(outDir), nullptr);
    std::string command = OwnProgramCommand("'" + generator + "' '" + outDir + "'");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* name : {"watchFace.bmp", "Reflection.bmp"}) {
        SCOPED_TRACE(name);
        std::string drawn = std::string(outDir) + "/" + name;
        EXPECT_TRUE(ReadFile(drawn) == ReadAsset(name))
            << "assets/" << name << " differs from the generator's output";
        std::remove(drawn.c_str());
    }
    rmdir(outDir);
}
