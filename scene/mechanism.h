// The gear train behind the dial: eight wheels turning at fixed rates of the
// smoothed clock.
#ifndef WATCH_SCENE_MECHANISM_H
#define WATCH_SCENE_MECHANISM_H

#include <stdint.h>

// Angle in degrees of wheel 1..8 at a clock value, computed in double and
// not reduced modulo 360.
double WheelAngle(int wheel, int64_t clockMs);

// The wheel's angle reduced modulo 360 (within -360 .. 360 degrees): the
// rotation DrawMechanism applies, exact to a float's precision at any clock.
double WheelTurn(int wheel, int64_t clockMs);

// Draws the eight wheels with their arbors; restores the modelview matrix and
// leaves the current colour at (0.7, 0.7, 0.7).
void DrawMechanism();

#endif
