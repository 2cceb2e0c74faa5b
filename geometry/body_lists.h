// The display lists of the watch's body: case, crystal and dial.
#ifndef WATCH_GEOMETRY_BODY_LISTS_H
#define WATCH_GEOMETRY_BODY_LISTS_H

#include "platform/win32.h"

extern GLuint caseList;     // sphere-mapped metal case; leaves its transform
extern GLuint crystalList;  // blended glass, drawn under the case's transform
extern GLuint dialList;     // textured dial face and its plain back disc

// Compiles the three lists, in the order case, crystal, dial. Needs the
// textures loaded and the quadric made.
void BuildBodyLists();

#endif
