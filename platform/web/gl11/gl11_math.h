// Column-major 4x4 matrices as GL keeps them, and the transforms of the
// GL 1.1 matrix calls and gluPerspective.
#ifndef WATCH_PLATFORM_WEB_GL11_GL11_MATH_H
#define WATCH_PLATFORM_WEB_GL11_GL11_MATH_H

#include <array>

typedef std::array<float, 16> Gl11Matrix;
typedef std::array<float, 9> Gl11Matrix3;

Gl11Matrix Gl11Identity();
// left * right, as glMultMatrix applies right to the current matrix left.
Gl11Matrix Gl11Multiply(const Gl11Matrix& left, const Gl11Matrix& right);
Gl11Matrix Gl11Translation(float x, float y, float z);
// angle in degrees about the axis (x, y, z), which need not be unit length;
// a zero axis gives the identity.
Gl11Matrix Gl11Rotation(float angle, float x, float y, float z);
Gl11Matrix Gl11Scaling(float x, float y, float z);
// glOrtho's matrix, computed in double; an empty volume (left == right,
// bottom == top or zNear == zFar) gives the identity.
Gl11Matrix Gl11Ortho(double left, double right, double bottom, double top, double zNear,
                     double zFar);
// gluPerspective's matrix, computed in double as GLU does.
Gl11Matrix Gl11Perspective(double fovy, double aspect, double zNear, double zFar);
// The matrix that takes object normals to eye space: the inverse transpose of
// the upper 3x3 of the modelview. A singular matrix gives its transpose.
Gl11Matrix3 Gl11NormalMatrix(const Gl11Matrix& modelview);
// matrix * (x, y, z, w).
std::array<float, 4> Gl11Transform(const Gl11Matrix& matrix, const std::array<float, 4>& v);

#endif
