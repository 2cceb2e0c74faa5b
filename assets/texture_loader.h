// Textures made from 24-bit BMP images stored as resources of the executable.
#ifndef WATCH_ASSETS_TEXTURE_LOADER_H
#define WATCH_ASSETS_TEXTURE_LOADER_H

#include "platform/win32.h"

// Finds the "BMP" resource named by fileName up to its first dot and makes a
// mipmapped texture of it. texture is written only on success; a failure is
// reported in a message box and gives false.
bool LoadBmpTexture(const char* fileName, GLuint* texture);

// Exchanges the first and third byte of each three-byte pixel.
void SwapRedBlue(unsigned char* pixels, int pixelCount);

// Creates a texture object with linear filters and a full mipmap chain and
// leaves it bound. format GL_RGBA means four bytes a pixel, anything else RGB.
GLuint UploadMipmappedTexture(unsigned short imageWidth, unsigned short imageHeight,
                              unsigned short format, const unsigned char* pixels);

#endif
