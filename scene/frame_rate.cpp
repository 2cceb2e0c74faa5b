// The frame-rate counter: seven-segment digits drawn with GL lines in
// window pixels, its GL state saved and restored around it.
#include "scene/frame_rate.h"

// Segments of 0-9, bit 0 top, 1 top right, 2 bottom right, 3 bottom,
// 4 bottom left, 5 top left, 6 middle.
static const int digitSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

int DigitSegments(int digit) {
    return digit >= 0 && digit <= 9 ? digitSegments[digit] : 0;
}

// One digit whose lower left corner is at (x, y), w px wide and 2w tall.
static void DrawDigit(int digit, float x, float y, float w) {
    // Each segment's two ends, in units of the width (y up).
    static const float ends[7][4] = {
        {0, 2, 1, 2}, {1, 2, 1, 1}, {1, 1, 1, 0}, {0, 0, 1, 0},
        {0, 0, 0, 1}, {0, 1, 0, 2}, {0, 1, 1, 1},
    };
    const int segments = DigitSegments(digit);
    for (int i = 0; i < 7; ++i) {
        if ((segments & (1 << i)) != 0) {
            glVertex2f(x + ends[i][0] * w, y + ends[i][1] * w);
            glVertex2f(x + ends[i][2] * w, y + ends[i][3] * w);
        }
    }
}

void DrawFrameRate(int tenthsPerSecond, int width, int height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    if (tenthsPerSecond < 0) {
        tenthsPerSecond = 0;
    }
    // Digits a 40th of the shorter side tall, at least 10 px.
    const int shorter = width < height ? width : height;
    const float w = (shorter / 40 > 10 ? shorter / 40 : 10) / 2.0f;
    const float gap = w * 0.6f;
    const float margin = w;

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(w > 8 ? 3.0f : 2.0f);
    glColor3f(1.0f, 1.0f, 1.0f);

    // The digits of the whole frames, most significant first.
    int whole = tenthsPerSecond / 10;
    int digits[10];
    int count = 0;
    do {
        digits[count++] = whole % 10;
        whole /= 10;
    } while (whole > 0 && count < 10);
    float x = margin;
    glBegin(GL_LINES);
    for (int i = count - 1; i >= 0; --i) {
        DrawDigit(digits[i], x, margin, w);
        x += w + gap;
    }
    // The decimal point, a short stroke on the baseline, then the tenths.
    glVertex2f(x, margin);
    glVertex2f(x + gap * 0.5f, margin);
    x += gap * 0.5f + gap;
    DrawDigit(tenthsPerSecond % 10, x, margin, w);
    glEnd();

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}
