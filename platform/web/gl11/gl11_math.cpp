/*
 * Builds and combines GL's transforms as plain values, keeping no state between calls. Row r,
 * column c of a 4x4 matrix is element c * 4 + r, so a translation sits in elements 12 to 14. The
 * builders start from the identity and overwrite only what differs, and callers chain them with
 * Gl11Multiply, whose right operand acts on a point first. Where a zero length, extent or
 * determinant would be divided by, the functions return a fallback matrix instead.
 */
#include "platform/web/gl11/gl11_math.h"

#include <cmath>

Gl11Matrix Gl11Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Gl11Matrix Gl11Multiply(const Gl11Matrix& left, const Gl11Matrix& right) {
    Gl11Matrix product;
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) {
                // Row of left times column of right. Translation by (1, 0, 0) times scaling by 2
                // takes the point (1, 0, 0) to (3, 0, 0): doubled first, then moved.
                sum += left[k * 4 + row] * right[column * 4 + k];
            }
            product[column * 4 + row] = sum;
        }
    }
    return product;
}

Gl11Matrix Gl11Translation(float x, float y, float z) {
    Gl11Matrix m = Gl11Identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Gl11Matrix Gl11Rotation(float angle, float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f) {
        return Gl11Identity();
    }
    x /= length;
    y /= length;
    z /= length;
    // The angle is converted in double and only the sine and cosine are rounded to float.
    const double radians = static_cast<double>(angle) * M_PI / 180.0;
    const float s = static_cast<float>(std::sin(radians));
    const float c = static_cast<float>(std::cos(radians));
    const float t = 1.0f - c;
    Gl11Matrix m = Gl11Identity();
    // For 90 degrees about z, s is 1 and c about 0, so m[1] is 1 and m[4] is -1: the x axis turns
    // to y.
    m[0] = x * x * t + c;
    m[1] = y * x * t + z * s;
    m[2] = x * z * t - y * s;
    m[4] = x * y * t - z * s;
    m[5] = y * y * t + c;
    m[6] = y * z * t + x * s;
    m[8] = x * z * t + y * s;
    m[9] = y * z * t - x * s;
    m[10] = z * z * t + c;
    return m;
}

Gl11Matrix Gl11Scaling(float x, float y, float z) {
    Gl11Matrix m = Gl11Identity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

Gl11Matrix Gl11Ortho(double left, double right, double bottom, double top, double zNear,
                     double zFar) {
    Gl11Matrix m = Gl11Identity();
    if (left == right || bottom == top || zNear == zFar) {
        return m;
    }
    // With left 0 and right 640, m[0] is 2/640 and m[12] is -1, so x = 0 lands on -1 and x = 640
    // on 1. m[10] is negative because the eye looks along -z: z = -zNear lands on -1.
    m[0] = static_cast<float>(2.0 / (right - left));
    m[5] = static_cast<float>(2.0 / (top - bottom));
    m[10] = static_cast<float>(-2.0 / (zFar - zNear));
    m[12] = static_cast<float>(-(right + left) / (right - left));
    m[13] = static_cast<float>(-(top + bottom) / (top - bottom));
    m[14] = static_cast<float>(-(zFar + zNear) / (zFar - zNear));
    return m;
}

Gl11Matrix Gl11Perspective(double fovy, double aspect, double zNear, double zFar) {
    const double radians = fovy / 2.0 * M_PI / 180.0;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    Gl11Matrix m = Gl11Identity();
    if (deltaZ == 0.0 || sine == 0.0 || aspect == 0.0) {
        return m;  // GLU leaves the matrix as it was
    }
    // A fovy of 90 halves to 45 degrees and gives a cotangent of 1.
    const double cotangent = std::cos(radians) / sine;
    m[0] = static_cast<float>(cotangent / aspect);
    m[5] = static_cast<float>(cotangent);
    m[10] = static_cast<float>(-(zFar + zNear) / deltaZ);
    // Makes w equal to -z, so the division by w shrinks what is far. m[15] must lose the
    // identity's 1 for that to hold exactly.
    m[11] = -1.0f;
    m[14] = static_cast<float>(-2.0 * zNear * zFar / deltaZ);
    m[15] = 0.0f;
    return m;
}

Gl11Matrix3 Gl11NormalMatrix(const Gl11Matrix& m) {
    // a(r, c): row r, column c of the upper 3x3.
    auto a = [&m](int r, int c) { return static_cast<double>(m[c * 4 + r]); };
    // The signs of the cofactors are already in the order of the terms, so no alternating factor
    // follows.
    const double c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    const double c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    const double c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    const double c10 = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2);
    const double c11 = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0);
    const double c12 = a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1);
    const double c20 = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
    const double c21 = a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2);
    const double c22 = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
    const double det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    Gl11Matrix3 n;
    // A matrix that flattens space has no inverse; this path avoids dividing by 0.
    if (det == 0.0) {
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) {
                n[c * 3 + r] = static_cast<float>(a(c, r));
            }
        }
        return n;
    }
    // The inverse transpose is the cofactor matrix over the determinant;
    // stored column-major: n(r, c) = cofactor(r, c) / det.
    const double cofactor[3][3] = {{c00, c01, c02}, {c10, c11, c12}, {c20, c21, c22}};
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            // A scaling by 2 along x gives 1/2 here, which keeps normals at right angles to the
            // stretched surface.
            n[c * 3 + r] = static_cast<float>(cofactor[r][c] / det);
        }
    }
    return n;
}

std::array<float, 4> Gl11Transform(const Gl11Matrix& m, const std::array<float, 4>& v) {
    std::array<float, 4> out;
    for (int row = 0; row < 4; row++) {
        // With w at 0 the last column drops out, so a direction is turned but not moved.
        out[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
    }
    return out;
}
