// The hour, minute and second hands, showing the computer's local time.
#ifndef WATCH_SCENE_HANDS_H
#define WATCH_SCENE_HANDS_H

// Angles in degrees about Z of the three hands for a local time: 90 points a
// hand at twelve, smaller angles turn it clockwise seen from the front.
struct HandAngles {
    float hour;
    float minute;
    float second;
};
HandAngles ComputeHandAngles(int hour, int minute, int second);

// Draws the three hands over the dial (whose centre is the origin and whose
// face looks along +Z) from one reading of the local clock.
void DrawHands();

#endif
