// Textures made from the 24-bit BMP images stored as "BMP" resources of the
// executable: find the resource from a file-style name, check that it holds a
// picture this loader reads correctly, turn its blue-green-red pixels into
// red-green-blue and upload them as a mipmapped texture.
#include "assets/texture_loader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/shared_state.h"

// Bytes of the BMP file header that precedes the information header.
const unsigned long fileHeaderBytes = 14;
// Bytes of the information header (BITMAPINFOHEADER) this loader reads.
const unsigned long infoHeaderBytes = 40;
// Longest resource name looked up, in characters.
const size_t maxResourceName = 255;

// The little-endian 16-bit value at bytes[0..1].
static unsigned ReadLittle16(const unsigned char* bytes) {
    return static_cast<unsigned>(bytes[0]) | (static_cast<unsigned>(bytes[1]) << 8);
}

// The little-endian 32-bit value at bytes[0..3].
static unsigned long ReadLittle32(const unsigned char* bytes) {
    return static_cast<unsigned long>(bytes[0]) | (static_cast<unsigned long>(bytes[1]) << 8) |
           (static_cast<unsigned long>(bytes[2]) << 16) |
           (static_cast<unsigned long>(bytes[3]) << 24);
}

// Shows the box "<message>" followed by fileName under caption, with an OK
// button and no owner window. Very long names are cut to fit the box's text.
static void ReportFailure(const char* message, const char* fileName, const char* caption) {
    char text[512];
    std::snprintf(text, sizeof text, "%s%s", message, fileName);
    MessageBoxA(nullptr, text, caption, MB_OK);
}

// Where the pixels of a BMP resource begin and how big the picture is.
struct BmpLayout {
    unsigned long pixelOffset;  // byte of the resource where the pixel rows begin
    long width;                 // pixels, at least 1
    long height;                // pixels, at least 1; rows stored bottom-up
};

// Checks that the size bytes at data are a BMP this loader reads correctly:
// the information header is whole and 40 bytes long, 24 bits a pixel, no
// compression, positive width and height that fit 16 bits, rows that need no
// fill bytes (3 x width a multiple of four), and the colour table and every
// pixel byte lie inside the resource. Fills layout and gives true if so.
static bool ReadBmpLayout(const unsigned char* data, unsigned long size, BmpLayout* layout) {
    if (size < fileHeaderBytes + infoHeaderBytes) {
        return false;
    }
    unsigned char info[infoHeaderBytes];
    std::memcpy(info, data + fileHeaderBytes, infoHeaderBytes);
    unsigned long headerSize = ReadLittle32(info + 0);
    long width = static_cast<long>(static_cast<int32_t>(ReadLittle32(info + 4)));
    long height = static_cast<long>(static_cast<int32_t>(ReadLittle32(info + 8)));
    unsigned bitCount = ReadLittle16(info + 14);
    unsigned long compression = ReadLittle32(info + 16);
    unsigned long coloursUsed = ReadLittle32(info + 32);
    if (headerSize != infoHeaderBytes || bitCount != 24 || compression != 0) {
        return false;
    }
    // A negative height would mean rows stored top-down; padded rows would
    // need skipping. Neither occurs in the program's images, so both are
    // refused rather than shown scrambled.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
        return false;
    }
    if ((width * 3) % 4 != 0) {
        return false;
    }
    // 64-bit sums: a huge colour count must not wrap around past the end.
    unsigned long long pixelOffset =
        fileHeaderBytes + infoHeaderBytes + 4ULL * static_cast<unsigned long long>(coloursUsed);
    unsigned long long pixelBytes =
        3ULL * static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height);
    if (pixelOffset + pixelBytes > size) {
        return false;
    }
    layout->pixelOffset = static_cast<unsigned long>(pixelOffset);
    layout->width = width;
    layout->height = height;
    return true;
}

// fileName: the image's file name, e.g. "watchFace.bmp"; the resource name is
// its text before the first dot. texture: receives the new texture's name,
// and only on success.
bool LoadBmpTexture(const char* fileName, GLuint* texture) {
    if (fileName == nullptr) {
        fileName = "";
    }

    // The resource name: everything before the first dot, or the whole name.
    const char* dot = std::strchr(fileName, '.');
    size_t nameLength =
        dot != nullptr ? static_cast<size_t>(dot - fileName) : std::strlen(fileName);
    char resourceName[maxResourceName + 1];
    HRSRC resource = nullptr;
    if (nameLength <= maxResourceName) {
        std::memcpy(resourceName, fileName, nameLength);
        resourceName[nameLength] = '\0';
        resource = FindResourceA(appInstance, resourceName, "BMP");
    }
    if (resource == nullptr) {
        ReportFailure("File not found in resource - ", fileName, "BMP Texture");
        return false;
    }

    HGLOBAL handle = LoadResource(appInstance, resource);
    const unsigned char* data =
        handle != nullptr ? static_cast<const unsigned char*>(LockResource(handle)) : nullptr;
    unsigned long size = data != nullptr ? SizeofResource(appInstance, resource) : 0;
    BmpLayout layout;
    if (data == nullptr || !ReadBmpLayout(data, size, &layout)) {
        ReportFailure("Unable to read from resource - ", fileName, "BMP Unit");
        return false;
    }

    // The resource's bytes are read-only: swap the colours in a copy.
    int pixelCount = static_cast<int>(layout.width * layout.height);
    size_t pixelBytes = static_cast<size_t>(pixelCount) * 3;
    unsigned char* pixels = static_cast<unsigned char*>(std::malloc(pixelBytes));
    if (pixels == nullptr) {
        ReportFailure("Unable to read from resource - ", fileName, "BMP Unit");
        return false;
    }
    std::memcpy(pixels, data + layout.pixelOffset, pixelBytes);
    SwapRedBlue(pixels, pixelCount);
    GLuint name =
        UploadMipmappedTexture(static_cast<unsigned short>(layout.width),
                               static_cast<unsigned short>(layout.height), GL_RGB, pixels);
    std::free(pixels);  // OpenGL keeps its own copy
    if (texture != nullptr) {
        *texture = name;
    }
    return true;
}

// pixels: pixelCount three-byte pixels in a row; a count of 0 or less does
// nothing.
void SwapRedBlue(unsigned char* pixels, int pixelCount) {
    for (int i = 0; i < pixelCount; ++i) {
        unsigned char* pixel = pixels + 3 * static_cast<size_t>(i);
        unsigned char first = pixel[0];
        pixel[0] = pixel[2];
        pixel[2] = first;
    }
}

// imageWidth, imageHeight: the picture's size in pixels. format: GL_RGBA for
// four bytes a pixel, any other value for three (red, green, blue). pixels:
// the rows, bottom row first, each starting on a four-byte boundary.
GLuint UploadMipmappedTexture(unsigned short imageWidth, unsigned short imageHeight,
                              unsigned short format, const unsigned char* pixels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Texels multiply the lit colour; a setting of the texture unit.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only the base level is sampled, although the whole chain is built.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (format == GL_RGBA) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, imageWidth, imageHeight, GL_RGBA,
                          GL_UNSIGNED_BYTE, pixels);
    } else {
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, imageWidth, imageHeight, GL_RGB, GL_UNSIGNED_BYTE,
                          pixels);
    }
    return name;
}
