// The GL 1.1 state machine under the subset's GL entry points: current
// state, matrix stacks, immediate-mode batches and display lists, talking
// to the device of gl11_device.h. Each procedure is the GL call of the same
// name without its prefix; gl11_entry_points.cpp gives them GL's names.
#ifndef WATCH_PLATFORM_WEB_GL11_GL11_STATE_H
#define WATCH_PLATFORM_WEB_GL11_GL11_STATE_H

#include "platform/web/gl11/gl11_math.h"

// A call outside the subset: in a debug build names it (and its enum, when
// there is one) on standard error and aborts; in a release build returns.
void Gl11Refuse(const char* call, unsigned value = 0);

// Forgets every list, texture and setting, freeing what the device holds.
void Gl11ResetState();

void Gl11Begin(unsigned mode);
void Gl11End();
void Gl11Vertex3f(float x, float y, float z);
void Gl11Normal3f(float x, float y, float z);
void Gl11Color4f(float r, float g, float b, float a);
void Gl11TexCoord2f(float s, float t);

void Gl11MatrixMode(unsigned mode);
void Gl11LoadIdentity();
void Gl11PushMatrix();
void Gl11PopMatrix();
void Gl11MultMatrix(const Gl11Matrix& matrix);

void Gl11Enable(unsigned cap);
void Gl11Disable(unsigned cap);
void Gl11ShadeModel(unsigned mode);
void Gl11PolygonMode(unsigned face, unsigned mode);
void Gl11BlendFunc(unsigned source, unsigned destination);
void Gl11DepthFunc(unsigned func);
void Gl11ClearColor(float r, float g, float b, float a);
void Gl11ClearDepth(float depth);
void Gl11Clear(unsigned mask);
void Gl11Viewport(int x, int y, int width, int height);
void Gl11Hint(unsigned target, unsigned mode);
void Gl11LineWidth(float width);
void Gl11PushAttrib(unsigned mask);
void Gl11PopAttrib();
void Gl11Lightfv(unsigned light, unsigned name, const float* values);
void Gl11Materialf(unsigned face, unsigned name, float value);
void Gl11TexGenf(unsigned coord, unsigned name, float value);
void Gl11TexEnvi(unsigned target, unsigned name, int value);

void Gl11GenTextures(int count, unsigned* names);
void Gl11BindTexture(unsigned target, unsigned name);
void Gl11TexParameteri(unsigned target, unsigned name, int value);
// gluBuild2DMipmaps of GL_UNSIGNED_BYTE GL_RGB or GL_RGBA rows aligned to
// four bytes; returns GLU's 0 or its error code.
int Gl11Build2DMipmaps(unsigned target, int components, int width, int height, unsigned format,
                       unsigned type, const void* pixels);

unsigned Gl11GenLists(int range);
void Gl11NewList(unsigned list, unsigned mode);
void Gl11EndList();
void Gl11CallList(unsigned list);

// For tests: the top of a matrix stack and the current colour.
Gl11Matrix Gl11CurrentMatrix(unsigned mode);
const float* Gl11CurrentColour();

#endif
