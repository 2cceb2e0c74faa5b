// The layer's windows as the desktop sees them, read back by this test as
// another X client reads them: the class, the title, the process id and the
// hints a window manager reads; the icon's type, its sizes and pixels (the
// executable's own icon, and images of each kind an icon may hold); and the
// desktop's scale, which makes a window's pixels that many times its size in
// the program's units.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/test_seam.h"
#include "tests/layer_fixture.h"

// The X window of an SDL window, 0 when it has none.
static Window XIdOf(SDL_Window* native) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (native == nullptr || !SDL_GetWindowWMInfo(native, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    return info.info.x11.window;
}

// A property of a window as a client reads it: its type's name, format and
// items (format 32 items, one each).
struct Property {
    std::string type;  // "" when the window has none
    int format = 0;
    std::vector<unsigned char> bytes;  // format 8
    std::vector<unsigned long> items;  // format 32
};

static Property ReadProperty(Display* display, Window window, const char* name) {
    Property result;
    Atom type = None;
    unsigned long count = 0;
    unsigned long bytesAfter = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 24, False,
                           AnyPropertyType, &type, &result.format, &count, &bytesAfter,
                           &data) != Success ||
        type == None) {
        return result;
    }
    char* typeName = XGetAtomName(display, type);
    result.type = typeName;
    XFree(typeName);
    if (result.format == 8) {
        result.bytes.assign(data, data + count);
    } else if (result.format == 32) {
        // Xlib widens each 32-bit item to a long, sign and all: the item
        // is its low 32 bits.
        const unsigned long* longs = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            result.items.push_back(longs[i] & 0xfffffffful);
        }
    }
    XFree(data);
    return result;
}

// The images of a _NET_WM_ICON value: width, height and 0xAARRGGBB pixels
// from the top row down, as the desktop splits it; empty when the value
// does not split into whole images.
struct IconImage {
    unsigned long width;
    unsigned long height;
    std::vector<unsigned long> pixels;
};

static std::vector<IconImage> SplitIcon(const std::vector<unsigned long>& items) {
    std::vector<IconImage> images;
    size_t at = 0;
    while (at + 2 <= items.size()) {
        const unsigned long width = items[at];
        const unsigned long height = items[at + 1];
        if (width == 0 || height == 0 || at + 2 + width * height > items.size()) {
            return {};
        }
        images.push_back({width, height,
                          std::vector<unsigned long>(items.begin() + at + 2,
                                                     items.begin() + at + 2 + width * height)});
        at += 2 + width * height;
    }
    return at == items.size() ? images : std::vector<IconImage>{};
}

// A PNG file's pixels as 0xAARRGGBB, top row first; empty when unreadable.
static std::vector<unsigned long> PngPixels(const std::string& path, unsigned* width) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return {};
    }
    image.format = PNG_FORMAT_BGRA;  // in memory: the bytes of a little-endian 0xAARRGGBB
    std::vector<uint32_t> pixels(image.width * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    *width = image.width;
    return std::vector<unsigned long>(pixels.begin(), pixels.end());
}

class DesktopTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        own = XOpenDisplay(nullptr);
        ASSERT_NE(own, nullptr) << "no X display";
    }
    void TearDown() override {
        PlatformSetResourceTable(nullptr, 0);
        if (own != nullptr) {
            XCloseDisplay(own);
        }
        LayerTest::TearDown();
    }
    // A new plain window's X window, shown (it has its icon from the start).
    Window NewXWindow(DWORD style, int width, int height) {
        HWND window = NewWindow(style, 10, 10, width, height);
        if (window == nullptr) {
            return 0;
        }
        ShowWindow(window, SW_SHOW);  // a window has its native one once shown
        const Window id = XIdOf(Native());
        EXPECT_NE(id, 0UL) << "no X window";
        XSync(own, False);
        return id;
    }
    Display* own = nullptr;  // this test's own connection, another client's
};

// The properties a window manager, a task bar and a pager read: the class
// (instance and class both the window class's name), the title in both its
// legacy and its UTF-8 form, the process id as one 32-bit CARDINAL, the
// input hint, and the icon as 32-bit CARDINALs.
TEST_F(DesktopTest, WindowPropertiesHaveTheTypesAndUnitsTheDesktopReads) {
    const Window id = NewXWindow(WS_OVERLAPPEDWINDOW, 300, 200);
    ASSERT_NE(id, 0UL);
    struct Expected {
        const char* name;
        const char* type;
        int format;
    };
    const Expected expected[] = {
        {"WM_CLASS", "STRING", 8},        {"_NET_WM_NAME", "UTF8_STRING", 8},
        {"_NET_WM_PID", "CARDINAL", 32},  {"WM_HINTS", "WM_HINTS", 32},
        {"_NET_WM_ICON", "CARDINAL", 32}, {"WM_NORMAL_HINTS", "WM_SIZE_HINTS", 32},
    };
    for (const Expected& e : expected) {
        const Property property = ReadProperty(own, id, e.name);
        EXPECT_EQ(property.type, e.type) << e.name;
        EXPECT_EQ(property.format, e.format) << e.name;
    }
    const std::string classNames = std::string(className) + '\0' + className + '\0';
    const Property windowClass = ReadProperty(own, id, "WM_CLASS");
    EXPECT_EQ(std::string(windowClass.bytes.begin(), windowClass.bytes.end()), classNames);
    const Property name = ReadProperty(own, id, "_NET_WM_NAME");
    EXPECT_EQ(std::string(name.bytes.begin(), name.bytes.end()), title);
    XTextProperty legacyName = {};
    ASSERT_NE(XGetWMName(own, id, &legacyName), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(legacyName.value), legacyName.nitems), title);
    XFree(legacyName.value);
    const Property pid = ReadProperty(own, id, "_NET_WM_PID");
    ASSERT_EQ(pid.items.size(), 1u);
    EXPECT_EQ(pid.items[0], static_cast<unsigned long>(getpid()));
    XWMHints* hints = XGetWMHints(own, id);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE((hints->flags & InputHint) != 0 && hints->input) << "a window that takes keys";
    XFree(hints);
}

// The executable's icon, every size it holds from 16 to 256 pixels (its
// 32-bit DIB images and its PNG one), smallest first, each with the pixels
// of the PNG of that size the desktop entry installs: colours where a pixel
// shows, and its alpha.
TEST_F(DesktopTest, TheIconHoldsEverySizeWithTheExecutablesPixels) {
    const Window id = NewXWindow(WS_OVERLAPPEDWINDOW, 100, 100);
    ASSERT_NE(id, 0UL);
    const std::vector<IconImage> images = SplitIcon(ReadProperty(own, id, "_NET_WM_ICON").items);
    const unsigned sizes[] = {16, 24, 32, 48, 64, 128, 256};
    ASSERT_EQ(images.size(), sizeof(sizes) / sizeof(sizes[0])) << "images in the icon";
    for (size_t i = 0; i < images.size(); ++i) {
        const unsigned size = sizes[i];
        SCOPED_TRACE(std::to_string(size) + " px");
        EXPECT_EQ(images[i].width, size);
        EXPECT_EQ(images[i].height, size);
        unsigned pngWidth = 0;
        const std::vector<unsigned long> expected = PngPixels(
            std::string(SOURCE_DIR) + "/assets/icons/hicolor/" + std::to_string(size) + "x" +
                std::to_string(size) + "/apps/velquist.png",
            &pngWidth);
        ASSERT_EQ(expected.size(), images[i].pixels.size());
        int differing = 0;
        size_t first = 0;
        for (size_t p = 0; p < expected.size(); ++p) {
            const unsigned long got = images[i].pixels[p];
            const bool same = (got >> 24) == (expected[p] >> 24) &&
                              ((expected[p] >> 24) == 0 || got == expected[p]);
            if (!same && differing++ == 0) {
                first = p;
            }
        }
        EXPECT_EQ(differing, 0) << "first at row " << first / size << ", column " << first % size
                                << ": " << std::hex << images[i].pixels[first] << " for "
                                << expected[first];
    }
}

// Little-endian bytes of a resource built by the test.
static void PutWord(std::vector<unsigned char>* bytes, unsigned value) {
    bytes->push_back(value & 0xff);
    bytes->push_back((value >> 8) & 0xff);
}
static void PutLong(std::vector<unsigned char>* bytes, unsigned long value) {
    PutWord(bytes, value & 0xffff);
    PutWord(bytes, (value >> 16) & 0xffff);
}

// A 32-bit DIB as an icon image stores one: the header (its height the
// colour and mask rows together), blue, green, red, alpha from the bottom
// row up, then the 1-bit mask (rows of whole 32-bit words, bottom up).
static std::vector<unsigned char> Dib(int width, int height,
                                      const std::vector<unsigned long>& topDownArgb,
                                      const std::vector<int>& maskedTopDown) {
    std::vector<unsigned char> bytes;
    PutLong(&bytes, 40);
    PutLong(&bytes, width);
    PutLong(&bytes, 2 * height);
    PutWord(&bytes, 1);
    PutWord(&bytes, 32);
    for (int i = 0; i < 6; ++i) {
        PutLong(&bytes, 0);
    }
    for (int row = height - 1; row >= 0; --row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long argb = topDownArgb[row * width + column];
            bytes.push_back(argb & 0xff);
            bytes.push_back((argb >> 8) & 0xff);
            bytes.push_back((argb >> 16) & 0xff);
            bytes.push_back((argb >> 24) & 0xff);
        }
    }
    const int maskRow = (width + 31) / 32 * 4;
    for (int row = height - 1; row >= 0; --row) {
        std::vector<unsigned char> bits(maskRow, 0);
        for (int column = 0; column < width; ++column) {
            if (maskedTopDown[row * width + column]) {
                bits[column / 8] |= 0x80 >> (column % 8);
            }
        }
        bytes.insert(bytes.end(), bits.begin(), bits.end());
    }
    return bytes;
}

// A PNG of the given 0xAARRGGBB pixels, top row first.
static std::vector<unsigned char> Png(int width, int height,
                                      const std::vector<unsigned long>& topDownArgb) {
    std::vector<unsigned char> rgba;
    for (unsigned long argb : topDownArgb) {
        rgba.push_back((argb >> 16) & 0xff);
        rgba.push_back((argb >> 8) & 0xff);
        rgba.push_back(argb & 0xff);
        rgba.push_back((argb >> 24) & 0xff);
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<unsigned char> bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

// Each kind of image an icon holds, decoded to what the desktop shows: a DIB
// with alpha keeps it; a DIB whose alpha is all 0 shows where its mask bit
// is clear (fully) and nothing where it is set; a PNG keeps its alpha; an
// image of another kind (24-bit) is left out; the images in the directory's
// order.
TEST_F(DesktopTest, IconImagesOfEachKindGiveTheirPixels) {
    // 2 x 2, with alpha.
    const std::vector<unsigned long> withAlpha = {0x80102030, 0xff405060, 0x01708090, 0x00a0b0c0};
    // 33 x 2 without alpha: its mask rows take two words each.
    std::vector<unsigned long> opaque(66);
    std::vector<int> masked(66);
    for (int i = 0; i < 66; ++i) {
        opaque[i] = 0x00000000ul | static_cast<unsigned long>(i * 0x030201);
        masked[i] = (i % 3 == 0 || i == 32 || i == 65) ? 1 : 0;
    }
    // 3 x 1 PNG.
    const std::vector<unsigned long> pngPixels = {0xff0000ff, 0x7f00ff00, 0x00000000};
    std::vector<unsigned char> twentyFourBit = Dib(1, 1, {0xffffffff}, {0});
    twentyFourBit[14] = 24;

    const std::vector<unsigned char> images[] = {
        Dib(2, 2, withAlpha, {0, 0, 1, 1}),  // the mask does not count where there is alpha
        Dib(33, 2, opaque, masked),
        twentyFourBit,
        Png(3, 1, pngPixels),
    };
    const char* const imageNames[] = {"#11", "#12", "#13", "#14"};
    std::vector<unsigned char> group;
    PutWord(&group, 0);
    PutWord(&group, 1);
    PutWord(&group, 4);
    for (int i = 0; i < 4; ++i) {
        group.insert(group.end(), {0, 0, 0, 0});
        PutWord(&group, 1);
        PutWord(&group, 32);
        PutLong(&group, images[i].size());
        PutWord(&group, 11 + i);
    }
    std::vector<PlatformResource> table = {{"#1", "#14", group.data(), group.size()}};
    for (int i = 0; i < 4; ++i) {
        table.push_back({imageNames[i], "#3", images[i].data(), images[i].size()});
    }
    PlatformSetResourceTable(table.data(), static_cast<int>(table.size()));

    const Window id = NewXWindow(WS_OVERLAPPEDWINDOW, 100, 100);
    ASSERT_NE(id, 0UL);
    const std::vector<IconImage> got = SplitIcon(ReadProperty(own, id, "_NET_WM_ICON").items);
    std::vector<unsigned long> shownOpaque(66);
    for (int i = 0; i < 66; ++i) {
        shownOpaque[i] = masked[i] ? opaque[i] : (0xff000000ul | opaque[i]);
    }
    const IconImage expected[] = {
        {2, 2, withAlpha},
        {33, 2, shownOpaque},
        {3, 1, pngPixels},
    };
    ASSERT_EQ(got.size(), 3u) << "images in the icon";
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        EXPECT_EQ(got[i].width, expected[i].width);
        EXPECT_EQ(got[i].height, expected[i].height);
        EXPECT_EQ(got[i].pixels, expected[i].pixels);
    }
}

// The scale a child run of this program finds (see DISABLED_ScaleChildReport): the
// pixels of a 200 x 100 popup window, as another client sees them.
struct ScaleCase {
    const char* what;
    const char* screen;  // the private server's screen, WIDTHxHEIGHTxDEPTH
    const char* xftDpi;  // the server's Xft.dpi resource, nullptr for none
    std::vector<std::string> environment;
    double scale;
};

// The child's side: writes "WIDTH HEIGHT" of its window to SCALE_TEST_REPORT
// (disabled: only DesktopScaleTest's own starts of this program run it).
TEST_F(DesktopTest, DISABLED_ScaleChildReport) {
    const char* report = getenv("SCALE_TEST_REPORT");
    if (report == nullptr) {
        GTEST_SKIP() << "run by DesktopScaleTest";
    }
    const Window id = NewXWindow(WS_POPUP, 200, 100);
    ASSERT_NE(id, 0UL);
    XWindowAttributes attributes = {};
    ASSERT_NE(XGetWindowAttributes(own, id, &attributes), 0);
    std::ofstream(report) << attributes.width << " " << attributes.height;
}

// The desktop's scale: Xft.dpi over 96, replaced by GDK_SCALE or else by
// QT_SCALE_FACTOR, kept between 1 and 8 and to what leaves the program a
// screen of 800 x 600 of its units.
TEST(DesktopScaleTest, WindowsAreScaledAsTheDesktopSays) {
    const char* const large = "1600x1200x16";  // room for a scale of 2
    const ScaleCase cases[] = {
        {"nothing said", large, nullptr, {}, 1.0},
        {"Xft.dpi 192", large, "192", {}, 2.0},
        {"Xft.dpi 144", large, "144", {}, 1.5},
        {"Xft.dpi 72, below 96", large, "72", {}, 1.0},
        {"GDK_SCALE over Xft.dpi", "2400x1800x16", "192", {"GDK_SCALE=3"}, 3.0},
        {"QT_SCALE_FACTOR", large, nullptr, {"QT_SCALE_FACTOR=1.25"}, 1.25},
        {"GDK_SCALE before QT_SCALE_FACTOR", large, nullptr, {"GDK_SCALE=2", "QT_SCALE_FACTOR=1.5"},
         2.0},
        {"GDK_SCALE 0 says nothing", large, "144", {"GDK_SCALE=0"}, 1.5},
        {"at most 8", "6800x5000x16", nullptr, {"GDK_SCALE=20"}, 8.0},
        {"at most what leaves 800 x 600", large, nullptr, {"GDK_SCALE=3"}, 2.0},
        {"at most what leaves 600 rows on a wide screen", "2400x1200x16", nullptr, {"GDK_SCALE=3"},
         2.0},
        {"at least 1", large, nullptr, {"QT_SCALE_FACTOR=0.5"}, 1.0},
    };
    const std::string report = std::string(BINARY_DIR) + "/platform_desktop_test_scale";
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateServer server({"-screen", "0", c.screen});
        ASSERT_NE(server.Display(), "") << "no Xvfb of the test's own";
        // Held open while the child runs: the server resets itself, and
        // forgets its resources, when its last client goes.
        Display* display = XOpenDisplay(server.Display().c_str());
        ASSERT_NE(display, nullptr);
        if (c.xftDpi != nullptr) {
            const std::string resources = std::string("Xft.dpi:\t") + c.xftDpi + "\n";
            XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                            PropModeReplace,
                            reinterpret_cast<const unsigned char*>(resources.c_str()),
                            static_cast<int>(resources.size()));
            XSync(display, False);
        }
        std::remove(report.c_str());
        std::vector<std::string> environment = {"SCALE_TEST_REPORT=" + report};
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        for (const char* variable : {"GDK_SCALE", "QT_SCALE_FACTOR"}) {
            bool given = false;
            for (const std::string& entry : c.environment) {
                given = given || entry.compare(0, std::strlen(variable) + 1,
                                               std::string(variable) + "=") == 0;
            }
            if (!given) {
                environment.push_back(std::string(variable) + "=");  // not the test's own
            }
        }
        const pid_t child =
            StartSelf(server.Display(), {"--gtest_filter=DesktopTest.DISABLED_ScaleChildReport",
                       "--gtest_also_run_disabled_tests"},
                      environment, "");
        const int status = WaitChild(child, 60);
        XCloseDisplay(display);
        ASSERT_EQ(status, 0) << "the child's report within a minute";
        int width = 0;
        int height = 0;
        std::ifstream(report) >> width >> height;
        EXPECT_EQ(width, std::lround(200 * c.scale));
        EXPECT_EQ(height, std::lround(100 * c.scale));
    }
}
