// The texture loader: how file names become resource names, the boxes for
// missing and unreadable resources, refusal of BMPs it cannot read, the
// colour swap, and the textures it leaves in GL (read back through GL).
#include "assets/texture_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "core/shared_state.h"
#include "platform/test_seam.h"
#include "tests/gl_support.h"

// ---------------------------------------------------------------------------
// SwapRedBlue needs no GL.

TEST(SwapRedBlue, ExchangesFirstAndThirdByteOfEachCountedPixel) {
    struct Case {
        int pixelCount;
        std::vector<unsigned char> expected;
    };
    // Three pixels and a guard byte after them.
    const std::vector<unsigned char> start = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA};
    // The guard byte shows a swap that runs one pixel too far. Counts of zero and below must leave
    // the buffer alone; the last one is the lowest int, written as a subtraction because
    // 2147483648 does not fit an int.
    const Case cases[] = {
        {3, {3, 2, 1, 6, 5, 4, 9, 8, 7, 0xAA}},
        {1, {3, 2, 1, 4, 5, 6, 7, 8, 9, 0xAA}},
        {0, start},
        {-1, start},
        {-2147483647 - 1, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelCount);
        // The swap works in place, so each case needs its own copy.
        std::vector<unsigned char> pixels = start;
        SwapRedBlue(pixels.data(), c.pixelCount);
        EXPECT_EQ(pixels, c.expected);
    }
}

// ---------------------------------------------------------------------------
// Fixtures: small BMP files served as resources through the test seam.

static void Put16(std::vector<unsigned char>& bytes, size_t at, unsigned value) {
    // BMP fields are stored low byte first: 24 becomes 0x18, 0x00. Nothing checks the range, so
    // the vector must already reach at + 1.
    bytes[at] = static_cast<unsigned char>(value);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
}

// Signed fields arrive here cast to unsigned, which keeps their two's complement bits: a height of
// -2 is stored as FE FF FF FF.
static void Put32(std::vector<unsigned char>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// The description of a fixture BMP's headers.
struct BmpFields {
    // The default row of 4 pixels takes 12 bytes, a multiple of 4, so it needs no fill bytes.
    int32_t width = 4;
    int32_t height = 2;
    unsigned bitCount = 24;
    uint32_t compression = 0;
    // This is only what the header claims; tableEntriesWritten decides what is really there.
    // Keeping them apart lets a fixture claim a table it does not have.
    uint32_t coloursUsed = 0;
    // Changes the stored number only: MakeBmp lays out 54 header bytes whatever it says.
    uint32_t headerSize = 40;
    // Colour-table entries actually written (0xCC bytes), and pixel bytes
    // written after them (a counting pattern); by default what a 24-bit
    // picture of width x height needs.
    uint32_t tableEntriesWritten = 0;
    // Any negative value asks for the computed size; 0 is taken literally and writes no pixels.
    long pixelBytesWritten = -1;
};

// Sizes the whole file first, then fills in headers, colour table and pixels. The defaults give 54
// + 0 + 24 = 78 bytes. The computed size leaves out row fill bytes, so a width whose rows need
// them must set pixelBytesWritten.
static std::vector<unsigned char> MakeBmp(const BmpFields& f) {
    // A negative height (rows top-down) still needs |height| rows.
    long pixelBytes = f.pixelBytesWritten >= 0 ? f.pixelBytesWritten
                                               : 3L * std::labs(f.width) * std::labs(f.height);
    size_t tableBytes = 4u * f.tableEntriesWritten;
    std::vector<unsigned char> bytes(54 + tableBytes + pixelBytes, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    // The pixel offset follows the table really written, not coloursUsed.
    Put32(bytes, 10, static_cast<uint32_t>(54 + tableBytes));
    Put32(bytes, 14, f.headerSize);
    Put32(bytes, 18, static_cast<uint32_t>(f.width));
    Put32(bytes, 22, static_cast<uint32_t>(f.height));
    Put16(bytes, 26, 1);
    Put16(bytes, 28, f.bitCount);
    Put32(bytes, 30, f.compression);
    Put32(bytes, 34, static_cast<uint32_t>(pixelBytes));
    Put32(bytes, 46, f.coloursUsed);
    for (size_t i = 0; i < tableBytes; ++i)
        bytes[54 + i] = 0xCC;
    for (long i = 0; i < pixelBytes; ++i) {
        // In a 24-byte picture the values run from 10 to 171 without wrapping, so no two bytes are
        // equal and a shifted or reordered read shows up.
        bytes[54 + tableBytes + i] = static_cast<unsigned char>(10 + i * 7);
    }
    return bytes;
}

// What the test's message-box hook saw.
struct RecordedBox {
    // The strings are copies, so they can be examined after the loader has returned, whatever
    // becomes of the pointers it passed.
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
// Shared by the hook and all the fixture's tests. Loops that expect a box must clear it on each
// round, because ExpectOneBox counts everything recorded since.
static std::vector<RecordedBox> boxes;

// Answers as if OK had been pressed, so no test waits for a user. A null text or caption is
// recorded as an empty string.
static int RecordBox(HWND owner, const char* text, const char* caption, UINT type) {
    boxes.push_back(RecordedBox{owner, text ? text : "", caption ? caption : "", type});
    return IDOK;
}

// Expects exactly one box with no owner, an OK button only, and this text
// and caption.
static void ExpectOneBox(const std::string& text, const std::string& caption) {
    // Stops before boxes[0] is read from an empty vector. The assertion leaves only this helper;
    // the calling test carries on.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].caption, caption);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
}

static GLuint BoundTexture() {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return static_cast<GLuint>(bound);
}

static GLint LevelParameter(int level, GLenum parameter) {
    // Starts at -1 so that a query that writes nothing cannot pass for a real size or for the 0 of
    // a missing level.
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, parameter, &value);
    return value;
}

// The bound texture's base level as tightly packed bytes.
static std::vector<unsigned char> ReadBaseLevel(GLenum format, int bytesPerPixel) {
    int width = LevelParameter(0, GL_TEXTURE_WIDTH), height = LevelParameter(0, GL_TEXTURE_HEIGHT);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * bytesPerPixel);
    // With the default alignment of 4, a row of two RGB pixels would be packed to 8 bytes instead
    // of 6, and GL could write past the end of the vector. The default is put back afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

// A texture name the loader must leave alone when it fails.
const GLuint untouched = 4242;

class TextureLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes googletest skip the test body, while TearDown still runs.
        ASSERT_TRUE(OpenGlTestContext());
        appInstance = GetModuleHandleA(nullptr);
        boxes.clear();
        PlatformSetMessageBoxHook(RecordBox);
        // With nothing bound at the start, a binding found later must come from the code under
        // test.
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    void TearDown() override {
        // Runs even when an assertion cut the test short, so no fault or hook reaches the next
        // test. The resource tables are locals of the test bodies and are gone by now, so lookups
        // must not go on using them.
        PlatformClearFaults();
        PlatformSetResourceTable(nullptr, 0);
        PlatformSetMessageBoxHook(nullptr);
    }
};

TEST_F(TextureLoaderTest, ResourceNameIsTheFileNameBeforeItsFirstDot) {
    static const std::vector<unsigned char> good = MakeBmp(BmpFields{});
    // A 32-bit picture is refused with a different box, so choosing the wrong entry fails the test
    // instead of passing unnoticed.
    static const std::vector<unsigned char> unreadable = MakeBmp([] {
        BmpFields f;
        f.bitCount = 32;
        return f;
    }());
    // "a.b" is there but unreadable: looking it up instead of "a" would show.
    const PlatformResource table[] = {
        {"WATCHFACE", "BMP", good.data(), static_cast<unsigned long>(good.size())},
        {"a", "BMP", good.data(), static_cast<unsigned long>(good.size())},
        {"a.b", "BMP", unreadable.data(), static_cast<unsigned long>(unreadable.size())},
        {"NoExtension", "BMP", good.data(), static_cast<unsigned long>(good.size())},
        {"picture", "RCDATA", good.data(), static_cast<unsigned long>(good.size())},
    };
    // The count is written by hand and must change together with the rows above.
    PlatformSetResourceTable(table, 5);

    struct Case {
        const char* fileName;
        bool found;
    };
    // Names match without regard to case, but the type must match too: "picture" exists only as
    // RCDATA. Reflection.bmp is among the program's own images, yet it is not found here, because
    // the test table takes their place.
    const Case cases[] = {
        {"watchFace.bmp", true},
        {"WATCHFACE.BMP", true},
        {"watchface", true},
        {"a.b.bmp", true},
        {"noextension", true},
        {".bmp", false},
        {"", false},
        {"Reflection.bmp", false},
        {"picture.bmp", false},
        {"watchFace_bmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        boxes.clear();
        glBindTexture(GL_TEXTURE_2D, 0);
        GLuint texture = untouched;
        bool loaded = LoadBmpTexture(c.fileName, &texture);
        EXPECT_EQ(loaded, c.found);
        if (c.found) {
            // The message is evaluated only when the expectation fails, so boxes[0] is read only
            // when there is a box.
            EXPECT_TRUE(boxes.empty()) << boxes[0].caption << ": " << boxes[0].text;
            EXPECT_NE(texture, untouched);
            EXPECT_TRUE(glIsTexture(texture));
            EXPECT_EQ(BoundTexture(), texture);
        } else {
            // The box shows the file name as the caller gave it, extension included, not the
            // resource name cut from it.
            ExpectOneBox(std::string("File not found in resource - ") + c.fileName, "BMP Texture");
            EXPECT_EQ(texture, untouched);
            EXPECT_EQ(BoundTexture(), 0u) << "no texture may be made after a failure";
        }
    }
}

TEST_F(TextureLoaderTest, RefusesResourcesItCannotReadCorrectly) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        unsigned long servedSize;  // what SizeofResource says; 0: all of bytes
    };
    // Takes a plain function pointer, so the lambdas passed to it cannot capture anything.
    auto with = [](void (*change)(BmpFields&)) {
        BmpFields f;
        change(f);
        return MakeBmp(f);
    };
    const std::vector<unsigned char> good = MakeBmp(BmpFields{});
    // The good file has 78 bytes. The first two rows leave its bytes intact and only report a
    // smaller size: 53 is one less than the 54 header bytes, 77 one less than the whole file.
    std::vector<Case> cases = {
        {"shorter than its two headers", good, 53},
        {"one pixel byte short", good, static_cast<unsigned long>(good.size() - 1)},
        {"32 bits a pixel", with([](BmpFields& f) { f.bitCount = 32; }), 0},
        {"8 bits a pixel with a palette", with([](BmpFields& f) {
             f.bitCount = 8;
             // The whole palette is present, and the 24 pixel bytes exceed the 8 that this depth
             // needs, so a short file cannot be the reason for the refusal.
             f.coloursUsed = f.tableEntriesWritten = 256;
         }),
         0},
        {"run-length compressed", with([](BmpFields& f) { f.compression = 1; }), 0},
        {"bit-field masks", with([](BmpFields& f) { f.compression = 3; }), 0},
        {"rows stored top-down", with([](BmpFields& f) { f.height = -2; }), 0},
        {"zero width", with([](BmpFields& f) {
             f.width = 0;
             // Without this the computed size would be 0, and the file would have no pixels at
             // all.
             f.pixelBytesWritten = 24;
         }),
         0},
        {"negative width", with([](BmpFields& f) {
             f.width = -4;
             f.pixelBytesWritten = 24;
         }),
         0},
        {"zero height", with([](BmpFields& f) {
             f.height = 0;
             f.pixelBytesWritten = 24;
         }),
         0},
        // 3 pixels make 9 bytes, so each row ends in 3 fill bytes.
        {"rows with fill bytes", with([](BmpFields& f) {
             f.width = 3;
             // The computed size would be 18 bytes; two rows of 9 + 3 bytes make 24, so the file
             // is complete and only its fill bytes can cause the refusal.
             f.pixelBytesWritten = 24;
         }),
         0},
        // 4 x 0x40000000 wraps a 32-bit sum to 0, as if there were no table.
        {"colour count that wraps the offset",
         with([](BmpFields& f) { f.coloursUsed = 0x40000000u; }), 0},
        {"core header of 12 bytes", with([](BmpFields& f) { f.headerSize = 12; }), 0},
        {"width beyond 16 bits", with([](BmpFields& f) {
             // Cut to 16 bits, 65536 becomes 0. All 196608 pixel bytes are present, so the width
             // itself has to be refused.
             f.width = 65536;
             f.height = 1;
         }),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        glBindTexture(GL_TEXTURE_2D, 0);
        const PlatformResource table[] = {
            {"FIX", "BMP", c.bytes.data(),
             c.servedSize != 0 ? c.servedSize : static_cast<unsigned long>(c.bytes.size())}};
        PlatformSetResourceTable(table, 1);
        GLuint texture = untouched;
        EXPECT_FALSE(LoadBmpTexture("fix.bmp", &texture));
        ExpectOneBox("Unable to read from resource - fix.bmp", "BMP Unit");
        // A refusal must leave the caller's variable alone as well as return false, so an earlier
        // texture name stays usable.
        EXPECT_EQ(texture, untouched);
        EXPECT_EQ(BoundTexture(), 0u);
    }
}

TEST_F(TextureLoaderTest, ReportsResourcesThatCannotBeLoadedOrLocked) {
    static const std::vector<unsigned char> good = MakeBmp(BmpFields{});
    const PlatformResource table[] = {
        {"FIX", "BMP", good.data(), static_cast<unsigned long>(good.size())}};
    PlatformSetResourceTable(table, 1);
    // The resource is found in both rounds, so the box must be the one for unreadable data, not
    // the one for a missing file.
    for (const char* failing : {"LoadResource", "LockResource"}) {
        SCOPED_TRACE(failing);
        boxes.clear();
        PlatformFailCall(failing, 1);
        GLuint texture = untouched;
        EXPECT_FALSE(LoadBmpTexture("fix.bmp", &texture));
        ExpectOneBox("Unable to read from resource - fix.bmp", "BMP Unit");
        EXPECT_EQ(texture, untouched);
        // Cleared inside the loop so that the LoadResource fault cannot cause the failure expected
        // from LockResource.
        PlatformClearFaults();
    }
}

TEST_F(TextureLoaderTest, UploadsPixelsAfterTheColourTableInStoredRowOrderAsRgb) {
    // Two colour-table entries put the pixels at byte 62; the resource ends
    // exactly at the last pixel byte.
    BmpFields f;
    f.coloursUsed = f.tableEntriesWritten = 2;
    static std::vector<unsigned char> bytes;
    bytes = MakeBmp(f);
    // Also guards the iterator arithmetic below, which steps 62 bytes into the file.
    ASSERT_EQ(bytes.size(), 62u + 24u);
    const PlatformResource table[] = {
        {"FIX", "BMP", bytes.data(), static_cast<unsigned long>(bytes.size())}};
    PlatformSetResourceTable(table, 1);

    GLuint texture = untouched;
    // Fatal, because the checks below read whatever texture is bound.
    ASSERT_TRUE(LoadBmpTexture("fix.bmp", &texture));
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(BoundTexture(), texture);
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_HEIGHT), 2);
    // The texture's first row is the file's first (bottom) row.
    std::vector<unsigned char> expected(bytes.begin() + 62, bytes.end());
    // Swapped by hand rather than with SwapRedBlue, so an error there cannot cancel itself out.
    // The first pixel, 10, 17, 24 in the file, must come back as 24, 17, 10.
    for (size_t i = 0; i < expected.size(); i += 3)
        std::swap(expected[i], expected[i + 2]);
    EXPECT_EQ(ReadBaseLevel(GL_RGB, 3), expected);
}

TEST_F(TextureLoaderTest, ProgramImagesBecomeLinearModulatedTexturesWithFullMipmapChains) {
    PlatformSetResourceTable(nullptr, 0);  // the images the build embedded
    struct Case {
        const char* fileName;
        int side;
        int levels;
    };
    // A full chain halves the side down to 1: 256 is 2 to the 8th, which gives levels 0 to 8, nine
    // in all; 128 gives eight.
    const Case cases[] = {{"watchFace.bmp", 256, 9}, {"Reflection.bmp", 128, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        // GL_MODULATE is also GL's initial mode, so another one is set first to show that the
        // loader itself sets it.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        GLuint texture = 0;
        ASSERT_TRUE(LoadBmpTexture(c.fileName, &texture));
        EXPECT_TRUE(boxes.empty());
        ASSERT_NE(texture, 0u);
        ASSERT_EQ(BoundTexture(), texture);
        for (int level = 0; level < c.levels; ++level) {
            SCOPED_TRACE(level);
            EXPECT_EQ(LevelParameter(level, GL_TEXTURE_WIDTH), c.side >> level);
            EXPECT_EQ(LevelParameter(level, GL_TEXTURE_HEIGHT), c.side >> level);
            GLint internal = LevelParameter(level, GL_TEXTURE_INTERNAL_FORMAT);
            // GL also accepts the component count 3 as an internal format, so either answer
            // passes.
            EXPECT_TRUE(internal == 3 || internal == GL_RGB) << internal;
        }
        EXPECT_EQ(LevelParameter(c.levels, GL_TEXTURE_WIDTH), 0) << "no level past 1 x 1";
        GLint minFilter = 0, magFilter = 0, envMode = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
        // This filter samples only the base level, even though the smaller levels exist. GL's
        // initial minifying filter is a mipmap one, so the value shows that the loader set it.
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(magFilter, GL_LINEAR);
        EXPECT_EQ(envMode, GL_MODULATE);

        // The base level is the committed file's pixels, swapped to RGB: the
        // dial's red figures stay red.
        std::ifstream file(std::string(SOURCE_DIR) + "/assets/" + c.fileName, std::ios::binary);
        std::vector<unsigned char> expected((std::istreambuf_iterator<char>(file)),
                                            std::istreambuf_iterator<char>());
        // For the dial this is 54 + 196608 = 196662 bytes: no colour table and no fill bytes. A
        // file that could not be opened reads as empty and stops here, before the erase.
        ASSERT_EQ(expected.size(), 54u + 3u * c.side * c.side);
        expected.erase(expected.begin(), expected.begin() + 54);
        for (size_t i = 0; i < expected.size(); i += 3)
            std::swap(expected[i], expected[i + 2]);
        EXPECT_TRUE(ReadBaseLevel(GL_RGB, 3) == expected);
    }
}

TEST_F(TextureLoaderTest, UploadReadsFourBytesAPixelOnlyForRgba) {
    // Eight bytes: two RGBA pixels, or two RGB pixels and two spare bytes.
    const unsigned char pixels[] = {200, 10, 20, 255, 30, 220, 40, 128, 0, 0, 0, 0};
    struct Case {
        unsigned short format;
        GLenum readFormat;
        int bytesPerPixel;
    };
    // Every value here other than GL_RGBA is read as three bytes a pixel in the order given. Even
    // the GL_BGR value leaves red and blue where they are, so callers must swap before uploading.
    const Case cases[] = {{GL_RGBA, GL_RGBA, 4},
                          {GL_RGB, GL_RGB, 3},
                          {0x80E0, GL_RGB, 3},  // GL_BGR
                          {0, GL_RGB, 3},
                          {GL_RGBA + 1, GL_RGB, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glBindTexture(GL_TEXTURE_2D, 0);
        GLuint texture = UploadMipmappedTexture(2, 1, c.format, pixels);
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(BoundTexture(), texture);
        EXPECT_EQ(LevelParameter(0, GL_TEXTURE_WIDTH), 2);
        EXPECT_EQ(LevelParameter(1, GL_TEXTURE_WIDTH), 1);
        GLint internal = LevelParameter(0, GL_TEXTURE_INTERNAL_FORMAT);
        if (c.bytesPerPixel == 4) {
            EXPECT_TRUE(internal == 4 || internal == GL_RGBA) << internal;
        } else {
            EXPECT_TRUE(internal == 3 || internal == GL_RGB) << internal;
        }
        // Two pixels take 8 bytes as RGBA and 6 as RGB, so a wrong pixel size shows from the
        // second pixel on.
        std::vector<unsigned char> expected(pixels, pixels + 2 * c.bytesPerPixel);
        EXPECT_EQ(ReadBaseLevel(c.readFormat, c.bytesPerPixel), expected);
        GLint minFilter = 0, magFilter = 0, envMode = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(magFilter, GL_LINEAR);
        EXPECT_EQ(envMode, GL_MODULATE);
    }
}
