// Stand-in for the GL 1.1 over WebGL 2 until it is in the tree: nothing is
// drawn but the clear colour.
bool Gl11Start() { return true; }
// SwapBuffers and wglDeleteContext call these two whatever is drawn, so they have to exist even
// with nothing to send or free.
void Gl11Flush() {}
void Gl11Stop() {}

#include <GL/gl.h>
#include <GL/glu.h>

extern "C" {
// The calls from here on ignore their arguments and keep no state.
void glBegin(GLenum) {}
void glEnd(void) {}
void glVertex3f(GLfloat, GLfloat, GLfloat) {}
void glNormal3f(GLfloat, GLfloat, GLfloat) {}
void glColor3f(GLfloat, GLfloat, GLfloat) {}
void glColor4f(GLfloat, GLfloat, GLfloat, GLfloat) {}
void glCallList(GLuint) {}
// Not 0, which in GL means that no lists could be made. Each call gives the same name, and
// glNewList and glCallList ignore it.
GLuint glGenLists(GLsizei) { return 1; }
void glNewList(GLuint, GLenum) {}
void glEndList(void) {}
void glLightfv(GLenum, GLenum, const GLfloat*) {}
void glMaterialf(GLenum, GLenum, GLfloat) {}
void glPolygonMode(GLenum, GLenum) {}
void glPushMatrix(void) {}
void glPopMatrix(void) {}
void glRotatef(GLfloat, GLfloat, GLfloat, GLfloat) {}
void glScalef(GLfloat, GLfloat, GLfloat) {}
void glTranslatef(GLfloat, GLfloat, GLfloat) {}
void glShadeModel(GLenum) {}
void glTexEnvi(GLenum, GLenum, GLint) {}
void glTexGenf(GLenum, GLenum, GLfloat) {}
void glLoadIdentity(void) {}
void glMatrixMode(GLenum) {}
// 0 is GLU's result for success.
GLint gluBuild2DMipmaps(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) { return 0; }
void gluCylinder(GLUquadric*, GLdouble, GLdouble, GLdouble, GLint, GLint) {}
void gluDisk(GLUquadric*, GLdouble, GLdouble, GLint, GLint) {}
// The address of a static serves as a non-null handle, shared by all callers. It is no real
// quadric and must not be freed or read as one.
GLUquadric* gluNewQuadric(void) { static int q; return reinterpret_cast<GLUquadric*>(&q); }
void gluPerspective(GLdouble, GLdouble, GLdouble, GLdouble) {}
void gluQuadricNormals(GLUquadric*, GLenum) {}
void gluQuadricTexture(GLUquadric*, GLboolean) {}
}
