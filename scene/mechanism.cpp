// The gear train behind the dial: eight wheels replayed from the four gear
// lists, each turning about its own axis at a fixed rate of the smoothed
// clock, three of them on an arbor (a pin with a closed lower end).
#include "scene/mechanism.h"

#include <math.h>

#include "core/shared_state.h"
#include "geometry/mechanism_lists.h"

// One row of the wheel table. The angle in degrees is
// sense * clock / divisor + phase; the offset (model units) comes before
// the rotation, and wheel 2's lift after it.
struct WheelRow {
    bool offset;        // whether the wheel is moved off the origin first
    float x, y, z;      // translation before the rotation
    float liftAfter;    // translation along z after the rotation
    int sense;          // +1 or -1: direction of turning
    double divisor;     // milliseconds per degree
    double phase;       // degrees at clock 0
    GLuint* list;       // the wheel's display list
    float arborDepth;   // how far below the wheel's plane the arbor starts (0: none)
    float arborHeight;  // length of the arbor along the axis
};

const WheelRow wheelTable[8] = {
    // wheels 1 to 8 in drawing order
    {false, 0.0f, 0.0f, 0.0f, 0.0f, +1, 40.0, -40.0, &gear32List, 0.0f, 0.0f},
    {false, 0.0f, 0.0f, 0.0f, 0.4f, +1, 5.0, 0.0, &gear11List, 0.6f, 0.8f},
    {true, 2.9f, 0.0f, 0.4f, 0.0f, -1, 10.91, -3.0, &gear24List, 0.0f, 0.0f},
    {true, 2.9f, 0.0f, 0.8f, 0.0f, -1, 4.01, 5.0, &gear11List, 0.6f, 0.8f},
    {true, 3.0f, -2.9f, 0.8f, 0.0f, +1, 8.75, 0.0, &gear24List, 1.0f, 1.2f},
    {true, 3.0f, -2.9f, 0.0f, 0.0f, +1, 8.75, -35.0, &gear7List, 0.0f, 0.0f},
    {true, 1.68f, -3.5f, 0.0f, 0.0f, -1, 13.75, 4.0, &gear11List, 0.0f, 0.0f},
    {true, 0.3f, -4.0f, 0.0f, 0.0f, +1, 8.75, 8.0, &gear7List, 0.0f, 0.0f},
};

// wheel: 1 to 8, the row of the wheel table; clockMs: the smoothed clock in
// milliseconds. Returns the wheel's angle in degrees, in double and not
// reduced modulo 360 (the clock is negated before the division for wheels
// that turn backwards). A wheel number outside 1..8 gives 0.
double WheelAngle(int wheel, int64_t clockMs) {
    if (wheel < 1 || wheel > 8) {
        return 0.0;
    }
    const WheelRow& row = wheelTable[wheel - 1];
    const double clock = static_cast<double>(row.sense < 0 ? -clockMs : clockMs);
    return clock / row.divisor + row.phase;
}

// The same rotation as WheelAngle, reduced modulo 360 in double to within
// (-360, 360) degrees, so that it keeps its fraction of a degree as a float
// however long the clock has run.
double WheelTurn(int wheel, int64_t clockMs) {
    return fmod(WheelAngle(wheel, clockMs), 360.0);
}

// Draws the eight wheels at the angles of elapsedMs, each inside its own push
// and pop, so the transforms the lists leave behind go with it. Expects the
// frame already turned over behind the dial; leaves the colour (0.7, 0.7, 0.7).
void DrawMechanism() {
    glColor3f(0.7f, 0.7f, 0.7f);
    for (int wheel = 1; wheel <= 8; wheel++) {
        const WheelRow& row = wheelTable[wheel - 1];
        glPushMatrix();
        if (row.offset) {
            glTranslatef(row.x, row.y, row.z);
        }
        glRotatef(static_cast<float>(WheelTurn(wheel, elapsedMs)), 0.0f, 0.0f, 1.0f);
        if (row.liftAfter != 0.0f) {
            glTranslatef(0.0f, 0.0f, row.liftAfter);
        }
        glCallList(*row.list);
        if (row.arborHeight > 0.0f) {
            // The arbor turns with its wheel: a cylinder up along +z from
            // below the wheel, and a disk facing -z closing its lower end.
            glTranslatef(0.0f, 0.0f, -row.arborDepth);
            gluCylinder(quadric, 0.15, 0.15, row.arborHeight, 16, 1);
            glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
            gluDisk(quadric, 0.0, 0.15, 16, 1);
        }
        glPopMatrix();
    }
}
