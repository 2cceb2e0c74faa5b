// The OpenGL 1.1 and GLU the watch draws with, over a WebGL 2 context.
//
// This is written for the watch, not taken from a general translation layer.
// Emscripten's own legacy GL emulation passes every vertex through JavaScript
// each frame and lacks display lists, materials, sphere-map texgen, quad
// strips, polygon modes and flat shading. gl4es, the well-kept GL 1.x to GLES
// translation with an Emscripten target, is some 70 000 lines of C, reaches
// WebGL through Emscripten's client-side-array emulation of GLES 2
// (-sFULL_ES2) and carries GLU's headers but not GLU; the watch needs a few
// hundred lines of it, its display lists as static buffers, and GLU's
// quadrics.
//
// Supported, with GL 1.1's meaning:
//   matrices      glMatrixMode (GL_MODELVIEW, GL_PROJECTION), glLoadIdentity,
//                 glPushMatrix, glPopMatrix (32 modelview and 4 projection
//                 levels), glTranslatef, glRotatef, glScalef, glOrtho (an
//                 empty volume leaves the matrix as it was, as GL does),
//                 gluPerspective
//   primitives    glBegin/glEnd with GL_LINES, GL_TRIANGLES, GL_QUADS,
//                 GL_QUAD_STRIP and GL_TRIANGLE_FAN (the last for GLU's
//                 disks); glVertex2f, glVertex3f, glNormal3f, glColor3f,
//                 glColor4f, glTexCoord2f. Quads become two triangles that
//                 both end on the quad's last vertex, so flat shading takes
//                 GL's colour for every polygon. Lines draw as lines in
//                 either polygon mode and are never culled; under flat
//                 shading a segment takes its second vertex's colour.
//                 glLineWidth sets the width of lines and of wireframe edges;
//                 WebGL draws only the widths its context reports (often
//                 only 1), and a width outside them is drawn at the nearest.
//   lists         glGenLists, glNewList(GL_COMPILE), glEndList, glCallList:
//                 a list is compiled once into one vertex buffer; its batches
//                 and the state calls between them are replayed in order,
//                 nested lists included. A list's vertices take the colour,
//                 normal and texture coordinate current when it is called
//                 unless the list set them first, as in GL.
//   state         glEnable/glDisable of GL_BLEND, GL_COLOR_MATERIAL,
//                 GL_CULL_FACE, GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0,
//                 GL_NORMALIZE, GL_TEXTURE_2D, GL_TEXTURE_GEN_S,
//                 GL_TEXTURE_GEN_T; glShadeModel (GL_FLAT, GL_SMOOTH);
//                 glPolygonMode(GL_FRONT_AND_BACK, GL_LINE or GL_FILL);
//                 glBlendFunc, glDepthFunc, glClearColor, glClearDepth,
//                 glClear, glViewport, glHint (accepted, WebGL interpolates
//                 perspective-correct anyway)
//   attributes    glPushAttrib, glPopAttrib (16 levels) of any mask, for the
//                 state kept here, each in its GL groups: current (colour,
//                 normal, texture coordinate), enable (every capability
//                 above), lighting (GL_LIGHTING, GL_LIGHT0, GL_COLOR_MATERIAL,
//                 the shade model, the light's and the material's
//                 parameters), polygon (the polygon mode, GL_CULL_FACE),
//                 color buffer (GL_BLEND, the blend function, the clear
//                 colour), depth buffer (GL_DEPTH_TEST, the depth function,
//                 the clear depth), texture (GL_TEXTURE_2D, the texgen
//                 enables, the bound texture; not the textures' own
//                 parameters), transform (the matrix mode, GL_NORMALIZE),
//                 line (the width), viewport (the last glViewport, when there
//                 was one before the push). GL_ALL_ATTRIB_BITS is all of
//                 them; the other groups hold nothing this GL keeps.
//   lighting      GL_LIGHT0 with glLightfv GL_POSITION (taken through the
//                 modelview matrix current at the call), GL_AMBIENT,
//                 GL_DIFFUSE, GL_SPECULAR; glMaterialf GL_SHININESS;
//                 GL_COLOR_MATERIAL as GL_AMBIENT_AND_DIFFUSE; lit per vertex
//                 with a viewer at infinity and one-sided, as GL 1.1 does
//   textures      glGenTextures, glBindTexture, glTexParameteri (filters and
//                 wrap modes), glTexEnvi GL_MODULATE, glTexGenf GL_SPHERE_MAP
//                 for S and T, gluBuild2DMipmaps of GL_UNSIGNED_BYTE GL_RGB or
//                 GL_RGBA images (sizes that are not powers of two are scaled
//                 to the nearest power first, as GLU does)
//   GLU           gluNewQuadric, gluDeleteQuadric, gluQuadricNormals
//                 (GLU_SMOOTH, GLU_NONE), gluQuadricTexture, gluCylinder and
//                 gluDisk with GLU's vertex order, normals and texture
//                 coordinates (filled, outside orientation)
//
// Refused: every other GL or GLU call, enum or mode (display lists other than
// GL_COMPILE, a list begun inside a list, other lights, texgen modes, texture
// environments, material parameters, primitives, a matrix or attribute
// stack pushed past its depth or popped empty, a line width of 0 or less).
// In a debug build a refused call prints its name and enum to standard error
// and aborts; in a release build it does nothing. The GL 1.1 calls WebGL also
// has (glCullFace, glTexImage2D, glGetError, ...) are defined here to refuse,
// so that none reaches WebGL behind the subset; the other GL 1.1 and GLU calls
// do not link.
//
// Wireframe draws each polygon's edges (a quad's four, never its diagonal)
// from a line buffer of each batch, made when a list is compiled; the edges
// of a polygon that faces away are culled with it, and under flat shading
// they take the polygon's colour, as in GL.
#ifndef WATCH_PLATFORM_WEB_GL11_GL11_WEBGL_H
#define WATCH_PLATFORM_WEB_GL11_GL11_WEBGL_H

// After the WebGL 2 context is made current: compiles the one shader and
// makes the streaming buffers. Returns false (and says why on standard
// error) when the shader does not compile or link.
bool Gl11Start();

// At each SwapBuffers: the frame's immediate-mode vertices are done with, the
// streaming buffer starts over.
void Gl11Flush();

// Before the context is deleted: frees the shader, buffers, lists and
// textures, and forgets all state.
void Gl11Stop();

#endif
