// The four display lists of the gear train's wheels.
#ifndef WATCH_GEOMETRY_MECHANISM_LISTS_H
#define WATCH_GEOMETRY_MECHANISM_LISTS_H

#include "platform/win32.h"

extern GLuint gear32List;  // 32 teeth, four spokes and a hollow hub
extern GLuint gear11List;  // 11-tooth solid pinion
extern GLuint gear24List;  // 24 teeth, two crossing spoke bars
extern GLuint gear7List;   // 7-tooth pinion with a small hole

// A pair of square bars along x, from innerEnd to outerEnd and mirrored.
void DrawSpokeBar(float innerEnd, float outerEnd);

// Compiles the four lists. Needs a current context and the scene's quadric.
void BuildMechanismLists();

#endif
