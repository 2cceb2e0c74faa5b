// The frame-rate counter a screen saver shows when asked: the frames a second
// in stroke digits in the lower left corner, drawn over the finished frame.
#ifndef WATCH_SCENE_FRAME_RATE_H
#define WATCH_SCENE_FRAME_RATE_H

#include "platform/win32.h"

// The segments of a seven-segment digit (bit 0 the top, then clockwise: top
// right, bottom right, bottom, bottom left, top left; bit 6 the middle) that
// draw `digit` (0-9); 0 for anything else.
int DigitSegments(int digit);

// Draws tenthsPerSecond / 10 with one decimal ("29.7") in the lower left
// corner of a client area of width × height px, in white lines over whatever
// is drawn. Every GL state it touches (matrices, lighting, texturing, depth,
// blending, colour, line width) is as it was afterwards.
void DrawFrameRate(int tenthsPerSecond, int width, int height);

#endif
