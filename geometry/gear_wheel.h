// Procedural spur gear: a flat wheel with a central hole and trapezoidal teeth.
#ifndef WATCH_GEOMETRY_GEAR_WHEEL_H
#define WATCH_GEOMETRY_GEAR_WHEEL_H

// Issues the immediate-mode commands of one gear centred on the origin, axis
// along z, faces at z = +-width/2. Lengths in model units, teeth >= 1.
void BuildGearWheel(float innerRadius, float outerRadius, float width, int teeth, float toothDepth);

#endif
