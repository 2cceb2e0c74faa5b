// The hour, minute and second hands over the dial, pointed by the computer's
// local time and drawn every frame in immediate mode. Each hand is modelled
// lying along +x from its pivot, its face toward +z; a rotation about z of
// 90 degrees points it at twelve.
#include "scene/hands.h"

#include "core/shared_state.h"

// hour 0..23, minute 0..59, second 0..59 of a local time. Returns the three
// hands' angles in degrees about z, unreduced: the hour hand advances half a
// degree a minute, the minute hand a tenth of a degree a second, the second
// hand a whole 6 degrees a second.
HandAngles ComputeHandAngles(int hour, int minute, int second) {
    HandAngles angles;
    angles.hour = static_cast<float>(90 - 30 * hour - minute / 2.0);
    angles.minute = static_cast<float>(90 - 6 * minute - second / 10.0);
    angles.second = static_cast<float>(90 - 6 * second);
    return angles;
}

// One of the two long hands: a pointed lozenge from 1 behind the pivot to
// `tip` ahead of it, 0.2 to either side at the pivot and raised 0.1 there,
// its two halves in two shades of red. angle: degrees about z; z: the hand's
// plane above the hands' base.
static void DrawRaisedHand(float angle, float tip, float z) {
    glPushMatrix();
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    glColor3f(1.0f, 0.2f, 0.2f);
    glVertex3f(-1.0f, 0.0f, z);
    glVertex3f(0.0f, -0.2f, z);
    glVertex3f(tip, 0.0f, z);
    glVertex3f(0.0f, 0.0f, z + 0.1f);
    glColor3f(0.8f, 0.2f, 0.2f);
    glVertex3f(-1.0f, 0.0f, z);
    glVertex3f(0.0f, 0.0f, z + 0.1f);
    glVertex3f(tip, 0.0f, z);
    glVertex3f(0.0f, 0.2f, z);
    glEnd();
    glPopMatrix();
}

// Reads the local clock once and draws the three hands from that reading.
// Expects the dial's centre at the origin with its face toward +z and
// texturing off; returns with the modelview matrix as it found it. The hands
// lie 0.4 in front of the dial's centre plane; the second hand turns on the
// small seconds dial 3.94 below the centre. The second hand takes no colour
// of its own: it keeps the minute hand's darker red.
void DrawHands() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const HandAngles angles = ComputeHandAngles(now.wHour, now.wMinute, now.wSecond);

    glPushMatrix();
    glTranslatef(0.0f, 0.0f, 0.4f);
    glNormal3f(0.0f, 0.0f, 1.0f);  // one normal for every quad of the hands

    DrawRaisedHand(angles.hour, 4.0f, 0.0f);
    DrawRaisedHand(angles.minute, 6.0f, 0.1f);  // 0.1 above the hour hand

    // Second hand: a flat narrow lozenge on the seconds dial, capped by a
    // small disk over its pivot.
    glPushMatrix();
    glTranslatef(0.0f, -3.94f, 0.0f);
    glRotatef(angles.second, 0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex3f(-0.1f, 0.0f, 0.0f);
    glVertex3f(0.0f, -0.07f, 0.0f);
    glVertex3f(1.6f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.07f, 0.0f);
    glEnd();
    gluDisk(quadric, 0.0, 0.15, 8, 1);
    glPopMatrix();

    glPopMatrix();
}
