// The four wheels of the gear train, compiled once into display lists: the
// 32-tooth wheel with four spokes and a hollow hub, the 11-tooth solid
// pinion, the 24-tooth wheel with two crossing spoke bars, and the 7-tooth
// pinion with a small hole. Each wheel is centred on its list's origin with
// its axis along z and its faces at z = +-0.15.
#include "geometry/mechanism_lists.h"

#include <math.h>

#include "geometry/gear_wheel.h"
#include "core/shared_state.h"

GLuint gear32List = 0;  // list name of the 32-tooth wheel with spokes and hub
GLuint gear11List = 0;  // list name of the 11-tooth solid pinion
GLuint gear24List = 0;  // list name of the 24-tooth wheel with spoke bars
GLuint gear7List = 0;   // list name of the 7-tooth pinion

const double pi = 3.14159265358979323846;  // pi; angles are rounded to float once made

// innerEnd, outerEnd: distances from the axis, in model units, where the bar
// on +x starts and ends (the bar on -x is its mirror image); innerEnd must be
// below outerEnd for the sides to face outwards. The bars' square section
// spans -0.15 .. 0.15 in y and z; their ends are left open.
void DrawSpokeBar(float innerEnd, float outerEnd) {
    const float a = innerEnd;
    const float b = outerEnd;
    const float h = 0.15f;
    glBegin(GL_QUADS);
    // Top sides.
    glNormal3f(0.0f, 1.0f, 0.0f);
    glVertex3f(a, h, -h);
    glVertex3f(a, h, h);
    glVertex3f(b, h, h);
    glVertex3f(b, h, -h);
    glVertex3f(-b, h, -h);
    glVertex3f(-b, h, h);
    glVertex3f(-a, h, h);
    glVertex3f(-a, h, -h);
    // Bottom sides.
    glNormal3f(0.0f, -1.0f, 0.0f);
    glVertex3f(a, -h, -h);
    glVertex3f(b, -h, -h);
    glVertex3f(b, -h, h);
    glVertex3f(a, -h, h);
    glVertex3f(-b, -h, -h);
    glVertex3f(-a, -h, -h);
    glVertex3f(-a, -h, h);
    glVertex3f(-b, -h, h);
    // Sides flush with the wheel's +z face.
    glNormal3f(0.0f, 0.0f, 1.0f);
    glVertex3f(a, -h, h);
    glVertex3f(b, -h, h);
    glVertex3f(b, h, h);
    glVertex3f(a, h, h);
    glVertex3f(-b, -h, h);
    glVertex3f(-a, -h, h);
    glVertex3f(-a, h, h);
    glVertex3f(-b, h, h);
    // Sides flush with the wheel's -z face.
    glNormal3f(0.0f, 0.0f, -1.0f);
    glVertex3f(a, -h, -h);
    glVertex3f(a, h, -h);
    glVertex3f(b, h, -h);
    glVertex3f(b, -h, -h);
    glVertex3f(-b, -h, -h);
    glVertex3f(-b, h, -h);
    glVertex3f(-a, h, -h);
    glVertex3f(-a, -h, -h);
    glEnd();
}

// The hollow hub of the 32-tooth wheel, drawn with the scene's quadric from
// the wheel's own frame: outer wall radius 0.4, bore radius 0.2, from z = -0.15
// to z = +0.15, closed by flat rings. Leaves the modelview matrix moved by
// translate(0, 0, -0.15), rotate(15, z), rotate(180, x) from where it found it.
static void DrawHub() {
    glTranslatef(0.0f, 0.0f, -0.15f);
    // Turns the hub's facets; the hub is round, so this only places seams.
    glRotatef(15.0f, 0.0f, 0.0f, 1.0f);
    gluCylinder(quadric, 0.4, 0.4, 0.3, 16, 1);
    glTranslatef(0.0f, 0.0f, 0.15f);

    // The bore, seen from the axis.
    glBegin(GL_QUAD_STRIP);
    for (int j = 0; j <= 16; j++) {
        const float angle = static_cast<float>(j * pi / 8.0);
        glNormal3f(-cosf(angle), -sinf(angle), 0.0f);
        glVertex3f(0.2f * cosf(angle), 0.2f * sinf(angle), -0.15f);
        glVertex3f(0.2f * cosf(angle), 0.2f * sinf(angle), 0.15f);
    }
    glEnd();

    // The ring at +z, then the frame flipped over for the ring at -z.
    glTranslatef(0.0f, 0.0f, 0.15f);
    gluDisk(quadric, 0.2, 0.4, 16, 1);
    glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
    glTranslatef(0.0f, 0.0f, 0.3f);
    gluDisk(quadric, 0.2, 0.4, 16, 1);
}

// Compiles the four wheel lists in the order 32, 11, 24, 7 teeth, one name
// each. Needs a current context and the scene's quadric. The lists do not
// restore the modelview matrix: gear32List leaves the hub's transform and
// gear24List a quarter turn about z; the pinions leave it unchanged.
void BuildMechanismLists() {
    gear32List = glGenLists(1);
    glNewList(gear32List, GL_COMPILE);
    BuildGearWheel(2.5f, 3.0f, 0.3f, 32, 0.3f);
    // Spokes from inside the hub's wall to 0.01 into the rim, along x then y.
    DrawSpokeBar(0.3f, 2.51f);
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    DrawSpokeBar(0.3f, 2.51f);
    DrawHub();
    glEndList();

    gear11List = glGenLists(1);
    glNewList(gear11List, GL_COMPILE);
    BuildGearWheel(0.0f, 0.8f, 0.3f, 11, 0.3f);
    glEndList();

    gear24List = glGenLists(1);
    glNewList(gear24List, GL_COMPILE);
    BuildGearWheel(1.5f, 2.0f, 0.3f, 24, 0.3f);
    // Two full-width bars crossing at the centre.
    DrawSpokeBar(0.0f, 1.51f);
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    DrawSpokeBar(0.0f, 1.51f);
    glEndList();

    gear7List = glGenLists(1);
    glNewList(gear7List, GL_COMPILE);
    BuildGearWheel(0.1f, 0.6f, 0.3f, 7, 0.3f);
    glEndList();
}
