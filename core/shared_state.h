// The program's shared state: every global that more than one folder uses,
// declared here once, below everything that reads or writes it. Each is
// defined (with its starting value) in the one file that owns it, named in
// its comment with the files that read it.
//
// This header sits just above platform/win32.h and below everything else:
// app/ → scene/ → geometry/ and assets/texture_loader → assets/mesh_tables →
// core/shared_state.h → platform/win32.h.
#ifndef WATCH_CORE_SHARED_STATE_H
#define WATCH_CORE_SHARED_STATE_H

#include <stdint.h>

#include "platform/win32.h"

// --- The clock -------------------------------------------------------------

// Smoothed milliseconds since the frame loop began: each drawn frame moves it
// half-way from its previous value toward the true elapsed time. 0 until the
// first frame; 64 bits, so it never overflows.
// Owner: app/frame_loop.cpp. Readers: scene/scene.cpp (the sway),
// scene/mechanism.cpp (the wheels' angles).
extern int64_t elapsedMs;

// --- The window and its contexts --------------------------------------------

// The executable, whose resources hold the two images. Set at entry, before
// the window is made; cleared when its class cannot be unregistered.
// Owner: app/main.cpp sets it, app/main_window.cpp defines and clears it.
// Readers: app/main_window.cpp (the window class), assets/texture_loader.cpp
// (FindResourceA, LoadResource, SizeofResource).
extern HINSTANCE appInstance;

// The program's one window; nullptr until created and after it is destroyed.
// Owner: app/main_window.cpp. Reader: app/view_control.cpp (mouse capture).
extern HWND mainWindow;

// The window's own device context (its class has CS_OWNDC); nullptr when
// there is none. Owner: app/main_window.cpp. Reader: app/frame_loop.cpp
// (SwapBuffers).
extern HDC deviceContext;

// The OpenGL rendering context, current on the one thread while the window
// lives; nullptr when there is none. Owner: app/main_window.cpp.
extern HGLRC renderContext;

// --- Input ------------------------------------------------------------------

// By virtual-key code: true from a key's WM_KEYDOWN to its WM_KEYUP, or to
// the end of the next frame when the key-up came before any frame saw the
// key-down, so that a tap shorter than a frame is not lost.
// Owner: app/key_table.cpp (the window procedure has it set and clear entries).
// Readers: app/frame_loop.cpp (Escape ends the loop), app/view_control.cpp
// (W, L, F and C, whose entries it clears when it acts on them).
extern bool keyDown[256];

// --- The view, steered by the mouse -----------------------------------------
// Owner: scene/scene.cpp defines them and InitScene gives them their starting
// values. Writer: app/view_control.cpp (drags). Reader: scene/scene.cpp
// (DrawFrame).

extern int dragMode;    // -1 automatic sway, 0 idle, 1 rotate, 2 zoom, 3 pan
extern float viewRotX;  // degrees about X once the sway has ended
extern float viewRotY;  // degrees about Y once the sway has ended
extern float viewPanX;  // view translation along X, model units
extern float viewPanY;  // view translation along Y, model units
extern float viewZoom;  // view translation along Z (the distance from the eye), model units

// --- The display flags, flipped by the toggle keys --------------------------
// Owner: scene/scene.cpp defines them and InitScene gives them their starting
// values. Writer: app/view_control.cpp (ProcessToggleKeys). Reader:
// scene/scene.cpp (DrawFrame).

extern bool wireframe;   // W: polygons as outlines; also shows the gear train
extern bool lightingOn;  // L: lighting, and with it the crystal
extern bool showDial;    // F: dial and hands
extern bool showCase;    // C: case and crystal

// --- Shared drawing resources -----------------------------------------------

// Texture names of the dial image and of the case's sphere map; 0 until
// loaded. Owner: scene/scene.cpp (InitScene loads them).
// Reader: geometry/body_lists.cpp (bound inside the dial and case lists).
extern GLuint dialTexture;
extern GLuint reflectionTexture;

// The one quadric every disk and cylinder is drawn with: smooth normals,
// texture coordinates on. Owner: scene/scene.cpp (CreateQuadric).
// Readers: geometry/body_lists.cpp, geometry/mechanism_lists.cpp,
// scene/hands.cpp, scene/mechanism.cpp.
extern GLUquadricObj* quadric;

#endif  // WATCH_CORE_SHARED_STATE_H
