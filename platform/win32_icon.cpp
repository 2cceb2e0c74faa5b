// The icon the layer gives its windows, as Windows' task bar shows the
// executable's own icon for a window whose class has none: the images of the
// executable's icon group 1 (RT_GROUP_ICON), every size it holds, read from
// the resource table (without counting calls of the public resource
// functions, by which faults find the program's own lookups) and decoded to
// the 0xAARRGGBB pixels X11's _NET_WM_ICON takes. An image is a 32-bit DIB
// (rows from the bottom up, blue, green, red, alpha, then the 1-bit mask) or
// a PNG, which libpng decodes.
#include "platform/win32_icon.h"

#include <png.h>

#include <cstring>

#include "platform/win32_resources.h"

// Resource types of an icon's images and of its directory.
static const WORD iconImageType = 3;
static const WORD iconGroupType = 14;

// The decoded icon and the directory it was decoded from (the table may be
// replaced by a test; a new directory is decoded anew).
static struct {
    const void* directory = nullptr;  // bytes of the group decoded, NULL before
    std::vector<unsigned long> icon;  // its images, as ExecutableIcon gives them
} iconState;

// Little-endian fields.
static unsigned Word(const unsigned char* at) {
    return at[0] | (at[1] << 8);
}
static unsigned long Long(const unsigned char* at) {
    return Word(at) | (static_cast<unsigned long>(Word(at + 2)) << 16);
}

// Appends one image: its width, height and pixels from the top row down.
static void AppendImage(std::vector<unsigned long>* icon, unsigned width, unsigned height,
                        const std::vector<unsigned long>& pixels) {
    icon->push_back(width);
    icon->push_back(height);
    icon->insert(icon->end(), pixels.begin(), pixels.end());
}

// A PNG image; false when libpng cannot read it.
static bool DecodePng(const unsigned char* bytes, unsigned long size,
                      std::vector<unsigned long>* icon) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    std::vector<unsigned long> pixels(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const unsigned char* p = &rgba[4 * i];
        pixels[i] = (static_cast<unsigned long>(p[3]) << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
    }
    AppendImage(icon, image.width, image.height, pixels);
    return true;
}

// A 32-bit DIB image (its height field counts the colour rows and the mask
// rows together); false for any other kind, or one that does not fit.
static bool DecodeDib(const unsigned char* bytes, unsigned long size,
                      std::vector<unsigned long>* icon) {
    if (size < 40) {
        return false;
    }
    const unsigned long headerSize = Long(bytes);
    const long width = static_cast<long>(Long(bytes + 4));
    const long height = static_cast<long>(Long(bytes + 8)) / 2;
    const unsigned bitCount = Word(bytes + 14);
    const unsigned long compression = Long(bytes + 16);
    if (headerSize < 40 || width <= 0 || height <= 0 || width > 1024 || height > 1024 ||
        bitCount != 32 || compression != 0) {
        return false;
    }
    const unsigned long colourBytes = 4ul * width * height;
    const unsigned long maskRow = ((width + 31) / 32) * 4;
    if (headerSize + colourBytes > size) {
        return false;
    }
    const unsigned char* colours = bytes + headerSize;
    const bool hasMask = headerSize + colourBytes + maskRow * height <= size;
    const unsigned char* mask = colours + colourBytes;
    bool anyAlpha = false;
    for (unsigned long i = 0; i < static_cast<unsigned long>(width * height); ++i) {
        anyAlpha = anyAlpha || colours[4 * i + 3] != 0;
    }
    std::vector<unsigned long> pixels(static_cast<size_t>(width) * height);
    for (long row = 0; row < height; ++row) {
        const long sourceRow = height - 1 - row;  // bottom up
        for (long column = 0; column < width; ++column) {
            const unsigned char* p = colours + 4 * (sourceRow * width + column);
            unsigned long alpha = p[3];
            if (!anyAlpha) {  // an image without alpha: the mask says what shows
                const bool masked =
                    hasMask && (mask[sourceRow * maskRow + column / 8] & (0x80 >> (column % 8)));
                alpha = masked ? 0 : 255;
            }
            pixels[row * width + column] = (alpha << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
        }
    }
    AppendImage(icon, static_cast<unsigned>(width), static_cast<unsigned>(height), pixels);
    return true;
}

const std::vector<unsigned long>& layer::ExecutableIcon(void) {
    unsigned long groupSize = 0;
    const unsigned char* group = layer::ResourceBytes(1, iconGroupType, &groupSize);
    if (group == iconState.directory) {
        return iconState.icon;
    }
    iconState.directory = group;
    iconState.icon.clear();
    if (group == nullptr || groupSize < 6) {
        return iconState.icon;
    }
    const unsigned count = Word(group + 4);
    for (unsigned i = 0; i < count && 6 + 14 * (i + 1) <= groupSize; ++i) {
        const unsigned char* entry = group + 6 + 14 * i;
        unsigned long size = 0;
        const unsigned char* image =
            layer::ResourceBytes(static_cast<WORD>(Word(entry + 12)), iconImageType, &size);
        if (image == nullptr) {
            continue;
        }
        const unsigned char pngSignature[] = {0x89, 'P', 'N', 'G'};
        if (size >= 8 && std::memcmp(image, pngSignature, 4) == 0) {
            DecodePng(image, size, &iconState.icon);
        } else {
            DecodeDib(image, size, &iconState.icon);
        }
    }
    return iconState.icon;
}
