// The scene's fixed OpenGL state, its shared drawing resources, the view
// state steered by the mouse, the display flags, and the composition of a frame.
#ifndef WATCH_SCENE_SCENE_H
#define WATCH_SCENE_SCENE_H

#include "platform/win32.h"

extern int dragMode;              // -1 automatic sway, 0 idle, 1 rotate, 2 zoom, 3 pan
extern float viewRotX;            // degrees about X when not swaying
extern float viewRotY;            // degrees about Y when not swaying
extern float viewPanX;            // view translation along X
extern float viewPanY;            // view translation along Y
extern float viewZoom;            // view translation along Z (distance from the eye)
extern bool wireframe;            // polygons as outlines; also shows the gear train
extern bool showDial;             // dial and hands
extern bool showCase;             // case and crystal
extern bool lightingOn;           // lighting, and with it the crystal
extern GLuint dialTexture;        // the dial image
extern GLuint reflectionTexture;  // the sphere map on the case
extern GLUquadricObj* quadric;    // every disk and cylinder is drawn with it

// Makes the scene's one quadric: smooth normals, texture coordinates on.
void CreateQuadric();

// Sets the GL state once, loads the textures, creates the quadric, compiles
// the display lists and gives the view and the flags their starting values.
void InitScene();

// Draws one frame into the back buffer.
void DrawFrame();

#endif
