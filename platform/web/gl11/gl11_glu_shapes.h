// What GLU's quadrics send to GL for gluCylinder and gluDisk, and how
// gluBuild2DMipmaps sizes and scales an image, without GL itself: the
// shapes go to a sink of the immediate-mode calls.
#ifndef WATCH_PLATFORM_WEB_GL11_GL11_GLU_SHAPES_H
#define WATCH_PLATFORM_WEB_GL11_GL11_GLU_SHAPES_H

#include <vector>

struct Gl11ShapeSink {
    void (*begin)(unsigned mode);
    void (*end)();
    void (*normal)(float x, float y, float z);
    void (*texCoord)(float s, float t);
    void (*vertex)(float x, float y, float z);
};

// A quadric's settings: normals (GLU_SMOOTH or GLU_NONE) and whether texture
// coordinates are sent.
struct Gl11Quadric {
    unsigned normals;
    bool texture;
};

// GLU's filled, outside-facing cylinder along +z from 0 to height: one quad
// strip a stack, slices + 1 vertex pairs each.
void Gl11SendCylinder(const Gl11Quadric& quadric, double baseRadius, double topRadius,
                      double height, int slices, int stacks, const Gl11ShapeSink& sink);

// GLU's filled disk in z = 0 facing +z: a fan for the innermost loop when the
// inner radius is 0, quad strips for the others.
void Gl11SendDisk(const Gl11Quadric& quadric, double innerRadius, double outerRadius, int slices,
                  int loops, const Gl11ShapeSink& sink);

// The size gluBuild2DMipmaps gives a side of `size` texels: the nearest
// power of two (3 rounds up to 4, 5 down to 4, 6 up to 8).
int Gl11MipmapSide(int size);

// Scales an image of width x height pixels of `components` bytes each, rows
// starting on four-byte boundaries, to newWidth x newHeight tightly packed
// pixels, each output pixel the average of the input area it covers.
std::vector<unsigned char> Gl11ScaleImage(const unsigned char* pixels, int width, int height,
                                          int components, int newWidth, int newHeight);

#endif
