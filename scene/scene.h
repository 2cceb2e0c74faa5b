// The scene's fixed OpenGL state and the composition of a frame. The view,
// the display flags, the textures and the quadric it owns are declared in
// core/shared_state.h.
#ifndef WATCH_SCENE_SCENE_H
#define WATCH_SCENE_SCENE_H

// Makes the scene's one quadric: smooth normals, texture coordinates on.
void CreateQuadric();

// Sets the GL state once, loads the textures, creates the quadric, compiles
// the display lists and gives the view and the flags their starting values.
void InitScene();

// Draws one frame into the back buffer.
void DrawFrame();

#endif
