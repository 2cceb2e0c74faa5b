// The spur-gear generator: one flat wheel with a central hole (solid when the
// hole's radius is 0) and trapezoidal teeth, issued as immediate-mode quads
// and quad strips. It is called while a display list is being compiled, so
// the geometry is made once and replayed every frame.
#include "geometry/gear_wheel.h"

#include <math.h>

#include "platform/win32.h"

const double pi = 3.14159265358979323846;  // pi; angles are rounded to float once made

// innerRadius: radius of the hole (0 for a solid wheel); outerRadius: mean
// radius of the toothed rim; width: thickness along z; teeth: number of teeth
// (at least 1); toothDepth: radial height of a tooth, root to tip (above 0).
// Lengths in model units; angles inside are radians from +x towards +y.
// Leaves the shade model smooth and the current normal at the bore wall's
// last normal; touches no matrix, colour or enable.
void BuildGearWheel(float innerRadius, float outerRadius, float width, int teeth,
                    float toothDepth) {
    const float rootRadius = outerRadius - toothDepth / 2.0f;
    const float tipRadius = outerRadius + toothDepth / 2.0f;
    // A tooth's pitch is four of these: leading flank, tip land, trailing
    // flank, gap.
    const float quarterPitch = static_cast<float>(2.0 * pi / teeth / 4.0);
    const float q = quarterPitch;
    const float frontZ = width * 0.5f;
    const float backZ = -width * 0.5f;

    glShadeModel(GL_FLAT);

    // Face ring at +z: the annulus from the hole to the roots. The last pass
    // (angle 2*pi) repeats the first, closing the strip over itself.
    glNormal3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= teeth; i++) {
        const float a = static_cast<float>(2.0 * i * pi / teeth);
        glVertex3f(innerRadius * cosf(a + q / 2.0f), innerRadius * sinf(a + q / 2.0f), frontZ);
        glVertex3f(rootRadius * cosf(a), rootRadius * sinf(a), frontZ);
        glVertex3f(innerRadius * cosf(a + 5.0f * q / 2.0f), innerRadius * sinf(a + 5.0f * q / 2.0f),
                   frontZ);
        glVertex3f(rootRadius * cosf(a + 3.0f * q), rootRadius * sinf(a + 3.0f * q), frontZ);
    }
    glEnd();

    // Face ring at -z, each pair swapped so that it faces -z.
    glNormal3f(0.0f, 0.0f, -1.0f);
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= teeth; i++) {
        const float a = static_cast<float>(2.0 * i * pi / teeth);
        glVertex3f(rootRadius * cosf(a), rootRadius * sinf(a), backZ);
        glVertex3f(innerRadius * cosf(a + q / 2.0f), innerRadius * sinf(a + q / 2.0f), backZ);
        glVertex3f(rootRadius * cosf(a + 3.0f * q), rootRadius * sinf(a + 3.0f * q), backZ);
        glVertex3f(innerRadius * cosf(a + 5.0f * q / 2.0f), innerRadius * sinf(a + 5.0f * q / 2.0f),
                   backZ);
    }
    glEnd();

    // Tooth faces at +z: one trapezoid per tooth, root to tip and back.
    glNormal3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    for (int i = 0; i < teeth; i++) {
        const float a = static_cast<float>(2.0 * i * pi / teeth);
        glVertex3f(rootRadius * cosf(a), rootRadius * sinf(a), frontZ);
        glVertex3f(tipRadius * cosf(a + q), tipRadius * sinf(a + q), frontZ);
        glVertex3f(tipRadius * cosf(a + 2.0f * q), tipRadius * sinf(a + 2.0f * q), frontZ);
        glVertex3f(rootRadius * cosf(a + 3.0f * q), rootRadius * sinf(a + 3.0f * q), frontZ);
    }
    glEnd();

    // Tooth faces at -z: the same trapezoids in reverse order.
    glNormal3f(0.0f, 0.0f, -1.0f);
    glBegin(GL_QUADS);
    for (int i = 0; i < teeth; i++) {
        const float a = static_cast<float>(2.0 * i * pi / teeth);
        glVertex3f(rootRadius * cosf(a + 3.0f * q), rootRadius * sinf(a + 3.0f * q), backZ);
        glVertex3f(tipRadius * cosf(a + 2.0f * q), tipRadius * sinf(a + 2.0f * q), backZ);
        glVertex3f(tipRadius * cosf(a + q), tipRadius * sinf(a + q), backZ);
        glVertex3f(rootRadius * cosf(a), rootRadius * sinf(a), backZ);
    }
    glEnd();

    // The rim: leading flank, tip land, trailing flank and gap of every
    // tooth in one strip. Under flat shading each quad takes the normal set
    // before its last pair, so the first pair's normal, still (0, 0, -1),
    // shades nothing.
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < teeth; i++) {
        const float a = static_cast<float>(2.0 * i * pi / teeth);
        glVertex3f(rootRadius * cosf(a), rootRadius * sinf(a), frontZ);
        glVertex3f(rootRadius * cosf(a), rootRadius * sinf(a), backZ);

        // Leading flank: its direction in the xy plane, made unit length and
        // turned a quarter turn clockwise to point out of the tooth.
        float u = tipRadius * cosf(a + q) - rootRadius * cosf(a);
        float v = tipRadius * sinf(a + q) - rootRadius * sinf(a);
        const float len = sqrtf(u * u + v * v);
        u = u / len;
        v = v / len;
        glNormal3f(v, -u, 0.0f);
        glVertex3f(tipRadius * cosf(a + q), tipRadius * sinf(a + q), frontZ);
        glVertex3f(tipRadius * cosf(a + q), tipRadius * sinf(a + q), backZ);

        // Tip land.
        glNormal3f(cosf(a), sinf(a), 0.0f);
        glVertex3f(tipRadius * cosf(a + 2.0f * q), tipRadius * sinf(a + 2.0f * q), frontZ);
        glVertex3f(tipRadius * cosf(a + 2.0f * q), tipRadius * sinf(a + 2.0f * q), backZ);

        // Trailing flank: turned the same way but left at its own length;
        // the scene renormalises normals, so only the direction counts.
        u = rootRadius * cosf(a + 3.0f * q) - tipRadius * cosf(a + 2.0f * q);
        v = rootRadius * sinf(a + 3.0f * q) - tipRadius * sinf(a + 2.0f * q);
        glNormal3f(v, -u, 0.0f);
        glVertex3f(rootRadius * cosf(a + 3.0f * q), rootRadius * sinf(a + 3.0f * q), frontZ);
        glVertex3f(rootRadius * cosf(a + 3.0f * q), rootRadius * sinf(a + 3.0f * q), backZ);

        // The gap after the tooth, shaded with the tooth's own radial normal.
        glNormal3f(cosf(a), sinf(a), 0.0f);
    }
    // Close the last gap at angle 0.
    glVertex3f(rootRadius * cosf(0.0f), rootRadius * sinf(0.0f), frontZ);
    glVertex3f(rootRadius * cosf(0.0f), rootRadius * sinf(0.0f), backZ);
    glEnd();

    glShadeModel(GL_SMOOTH);

    // Bore wall: smooth-shaded, normals towards the axis, on the same hole
    // points as the face rings; its first and last pairs coincide.
    glBegin(GL_QUAD_STRIP);
    for (int k = 0; k <= 2 * teeth; k++) {
        const float angle = static_cast<float>(k * pi / teeth + q / 2.0f);
        glNormal3f(-cosf(angle), -sinf(angle), 0.0f);
        glVertex3f(innerRadius * cosf(angle), innerRadius * sinf(angle), backZ);
        glVertex3f(innerRadius * cosf(angle), innerRadius * sinf(angle), frontZ);
    }
    glEnd();
}
