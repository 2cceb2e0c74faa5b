// The GL 1.1 and GLU names the program calls, over the state machine of
// gl11_state.cpp and gl11_lists.cpp. The program's own headers declare
// them; the real WebGL calls below this file go through Emscripten's
// emscripten_gl* names, so these definitions are the only glEnable,
// glClear, ... of the build.
#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/web/gl11/gl11_device.h"
#include "platform/web/gl11/gl11_glu_shapes.h"
#include "platform/web/gl11/gl11_state.h"
#include "platform/web/gl11/gl11_webgl.h"

// The state is reset whether or not the device then starts; the result is the device's alone.
bool Gl11Start() {
    Gl11ResetState();
    return Gl11DeviceStart();
}

// Positions returned by Gl11DeviceStream count within one frame's buffers, so this belongs after
// the frame's last draw.
void Gl11Flush() {
    Gl11DeviceEndFrame();
}

// The state machine sits on the device, so it lets go of its state first, while the device is
// still up.
void Gl11Stop() {
    Gl11ResetState();
    Gl11DeviceStop();
}

extern "C" {

// From here to glCallList the wrappers convert arguments at most and hand them on without checking
// them, so a rule about modes or call order belongs in the state machine.
void glBegin(GLenum mode) {
    Gl11Begin(mode);
}
void glEnd(void) {
    Gl11End();
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    Gl11Vertex3f(x, y, z);
}
void glVertex2f(GLfloat x, GLfloat y) {
    Gl11Vertex3f(x, y, 0.0f);
}
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    Gl11Normal3f(x, y, z);
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
    Gl11Color4f(r, g, b, 1.0f);
}
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    Gl11Color4f(r, g, b, a);
}
void glTexCoord2f(GLfloat s, GLfloat t) {
    Gl11TexCoord2f(s, t);
}

void glMatrixMode(GLenum mode) {
    Gl11MatrixMode(mode);
}
void glLoadIdentity(void) {
    Gl11LoadIdentity();
}
void glPushMatrix(void) {
    Gl11PushMatrix();
}
void glPopMatrix(void) {
    Gl11PopMatrix();
}
// As in GL, this multiplies the current matrix instead of replacing it; without a glLoadIdentity
// before it, projections pile up.
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
             GLdouble zFar) {
    Gl11MultMatrix(Gl11Ortho(left, right, bottom, top, zNear, zFar));
}
// The matrix calls build a matrix and multiply it on. By GL's rule the last one given acts on the
// vertices first: glTranslatef followed by glRotatef turns an object about its own origin and then
// moves it.
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    Gl11MultMatrix(Gl11Translation(x, y, z));
}
// The angle is handed on in degrees, GL's unit.
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    Gl11MultMatrix(Gl11Rotation(angle, x, y, z));
}
void glScalef(GLfloat x, GLfloat y, GLfloat z) {
    Gl11MultMatrix(Gl11Scaling(x, y, z));
}

void glEnable(GLenum cap) {
    Gl11Enable(cap);
}
void glDisable(GLenum cap) {
    Gl11Disable(cap);
}
void glShadeModel(GLenum mode) {
    Gl11ShadeModel(mode);
}
void glPolygonMode(GLenum face, GLenum mode) {
    Gl11PolygonMode(face, mode);
}
void glBlendFunc(GLenum source, GLenum destination) {
    Gl11BlendFunc(source, destination);
}
void glDepthFunc(GLenum func) {
    Gl11DepthFunc(func);
}
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    Gl11ClearColor(r, g, b, a);
}
// GL takes this depth as a double, but the device clears with a float, so it is narrowed here.
void glClearDepth(GLclampd depth) {
    Gl11ClearDepth(static_cast<float>(depth));
}
void glClear(GLbitfield mask) {
    Gl11Clear(mask);
}
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    Gl11Viewport(x, y, width, height);
}
void glHint(GLenum target, GLenum mode) {
    Gl11Hint(target, mode);
}
void glLineWidth(GLfloat width) {
    Gl11LineWidth(width);
}
void glPushAttrib(GLbitfield mask) {
    Gl11PushAttrib(mask);
}
void glPopAttrib(void) {
    Gl11PopAttrib();
}
void glLightfv(GLenum light, GLenum name, const GLfloat* values) {
    Gl11Lightfv(light, name, values);
}
void glMaterialf(GLenum face, GLenum name, GLfloat value) {
    Gl11Materialf(face, name, value);
}
void glTexGenf(GLenum coord, GLenum name, GLfloat value) {
    Gl11TexGenf(coord, name, value);
}
void glTexEnvi(GLenum target, GLenum name, GLint value) {
    Gl11TexEnvi(target, name, value);
}

void glGenTextures(GLsizei count, GLuint* names) {
    Gl11GenTextures(count, names);
}
void glBindTexture(GLenum target, GLuint name) {
    Gl11BindTexture(target, name);
}
void glTexParameteri(GLenum target, GLenum name, GLint value) {
    Gl11TexParameteri(target, name, value);
}

GLuint glGenLists(GLsizei range) {
    return Gl11GenLists(range);
}
void glNewList(GLuint list, GLenum mode) {
    Gl11NewList(list, mode);
}
void glEndList(void) {
    Gl11EndList();
}
void glCallList(GLuint list) {
    Gl11CallList(list);
}

// A quadric is its two settings.
struct GLUquadric {
    // Read when a shape is sent, so a change affects later shapes and not those already drawn.
    Gl11Quadric settings;
};

// Starts with GLU's defaults, smooth normals and no texture coordinates. The caller owns the
// result and gives it back through gluDeleteQuadric.
GLUquadric* gluNewQuadric(void) {
    return new GLUquadric{{GLU_SMOOTH, false}};
}

void gluDeleteQuadric(GLUquadric* quadric) {
    delete quadric;
}

void gluQuadricNormals(GLUquadric* quadric, GLenum normals) {
    // The shape code tests for GLU_SMOOTH alone, so a stored GLU_FLAT would silently draw without
    // normals. It is refused instead, and the earlier setting stays.
    if (normals != GLU_SMOOTH && normals != GLU_NONE) {
        Gl11Refuse("gluQuadricNormals", normals);
        return;
    }
    quadric->settings.normals = normals;
}

void gluQuadricTexture(GLUquadric* quadric, GLboolean texture) {
    quadric->settings.texture = texture != GL_FALSE;
}

// The sinks feed GLU shapes into the same state machine calls as the program's own glBegin and
// glVertex3f, so both kinds of geometry take one path.
static void SinkBegin(unsigned mode) {
    Gl11Begin(mode);
}
static void SinkEnd() {
    Gl11End();
}
static void SinkNormal(float x, float y, float z) {
    Gl11Normal3f(x, y, z);
}
static void SinkTexCoord(float s, float t) {
    Gl11TexCoord2f(s, t);
}
static void SinkVertex(float x, float y, float z) {
    Gl11Vertex3f(x, y, z);
}
// The members are filled by position. SinkNormal and SinkVertex have the same signature, so
// swapping them would still compile.
static const Gl11ShapeSink stateSink = {SinkBegin, SinkEnd, SinkNormal, SinkTexCoord, SinkVertex};

// The quadric must be a live one from gluNewQuadric, as it is read unchecked. The shape's last
// normal and texture coordinate stay current afterwards, as with hand-written vertices.
void gluCylinder(GLUquadric* quadric, GLdouble base, GLdouble top, GLdouble height, GLint slices,
                 GLint stacks) {
    Gl11SendCylinder(quadric->settings, base, top, height, slices, stacks, stateSink);
}

void gluDisk(GLUquadric* quadric, GLdouble inner, GLdouble outer, GLint slices, GLint loops) {
    Gl11SendDisk(quadric->settings, inner, outer, slices, loops, stateSink);
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    Gl11MultMatrix(Gl11Perspective(fovy, aspect, zNear, zFar));
}

GLint gluBuild2DMipmaps(GLenum target, GLint components, GLsizei width, GLsizei height,
                        GLenum format, GLenum type, const void* pixels) {
    return Gl11Build2DMipmaps(target, components, width, height, format, type, pixels);
}

// GL 1.1 calls outside the subset that WebGL has under the same names: were
// they left undefined, Emscripten would bind them to WebGL itself, behind the
// state the subset keeps. They are refused like every other call outside it.
// (The GL 1.1 calls WebGL does not have, and GLU's others, fail to link.)
void glClearStencil(GLint) {
    Gl11Refuse("glClearStencil");
}
void glColorMask(GLboolean, GLboolean, GLboolean, GLboolean) {
    Gl11Refuse("glColorMask");
}
// Where a refused call has an enum that tells one use from another, it is passed along with the
// name.
void glCopyTexImage2D(GLenum target, GLint, GLenum, GLint, GLint, GLsizei, GLsizei, GLint) {
    Gl11Refuse("glCopyTexImage2D", target);
}
void glCopyTexSubImage2D(GLenum target, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei) {
    Gl11Refuse("glCopyTexSubImage2D", target);
}
void glCullFace(GLenum mode) {
    Gl11Refuse("glCullFace", mode);
}
void glDeleteTextures(GLsizei, const GLuint*) {
    Gl11Refuse("glDeleteTextures");
}
void glDepthMask(GLboolean) {
    Gl11Refuse("glDepthMask");
}
void glDrawArrays(GLenum mode, GLint, GLsizei) {
    Gl11Refuse("glDrawArrays", mode);
}
void glDrawElements(GLenum mode, GLsizei, GLenum, const GLvoid*) {
    Gl11Refuse("glDrawElements", mode);
}
void glFinish(void) {
    Gl11Refuse("glFinish");
}
void glFlush(void) {
    Gl11Refuse("glFlush");
}
void glFrontFace(GLenum mode) {
    Gl11Refuse("glFrontFace", mode);
}
// The glGet wrappers with an output pointer do not write through it, so the caller's variable
// keeps what it held before.
void glGetBooleanv(GLenum name, GLboolean*) {
    Gl11Refuse("glGetBooleanv", name);
}
// GL_NO_ERROR ends the usual loop that calls glGetError until nothing is left. It does not show
// that earlier calls succeeded.
GLenum glGetError(void) {
    Gl11Refuse("glGetError");
    return GL_NO_ERROR;
}
void glGetFloatv(GLenum name, GLfloat*) {
    Gl11Refuse("glGetFloatv", name);
}
void glGetIntegerv(GLenum name, GLint*) {
    Gl11Refuse("glGetIntegerv", name);
}
// The null result must be tested before it is given to a string function.
const GLubyte* glGetString(GLenum name) {
    Gl11Refuse("glGetString", name);
    return nullptr;
}
void glGetTexParameterfv(GLenum, GLenum name, GLfloat*) {
    Gl11Refuse("glGetTexParameterfv", name);
}
void glGetTexParameteriv(GLenum, GLenum name, GLint*) {
    Gl11Refuse("glGetTexParameteriv", name);
}
// The answer is GL_FALSE whatever was enabled through glEnable.
GLboolean glIsEnabled(GLenum cap) {
    Gl11Refuse("glIsEnabled", cap);
    return GL_FALSE;
}
GLboolean glIsTexture(GLuint) {
    Gl11Refuse("glIsTexture");
    return GL_FALSE;
}
// Unpack alignment therefore cannot be changed from here, which fits Gl11ScaleImage: it takes
// source rows as padded to 4 bytes, GL's default.
void glPixelStorei(GLenum name, GLint) {
    Gl11Refuse("glPixelStorei", name);
}
void glPolygonOffset(GLfloat, GLfloat) {
    Gl11Refuse("glPolygonOffset");
}
void glReadPixels(GLint, GLint, GLsizei, GLsizei, GLenum format, GLenum, GLvoid*) {
    Gl11Refuse("glReadPixels", format);
}
void glScissor(GLint, GLint, GLsizei, GLsizei) {
    Gl11Refuse("glScissor");
}
void glStencilFunc(GLenum func, GLint, GLuint) {
    Gl11Refuse("glStencilFunc", func);
}
void glStencilMask(GLuint) {
    Gl11Refuse("glStencilMask");
}
void glStencilOp(GLenum fail, GLenum, GLenum) {
    Gl11Refuse("glStencilOp", fail);
}
// Among these entry points, images reach a texture through gluBuild2DMipmaps.
void glTexImage2D(GLenum target, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                  const GLvoid*) {
    Gl11Refuse("glTexImage2D", target);
}
void glTexParameterf(GLenum, GLenum name, GLfloat) {
    Gl11Refuse("glTexParameterf", name);
}
void glTexParameterfv(GLenum, GLenum name, const GLfloat*) {
    Gl11Refuse("glTexParameterfv", name);
}
void glTexParameteriv(GLenum, GLenum name, const GLint*) {
    Gl11Refuse("glTexParameteriv", name);
}
void glTexSubImage2D(GLenum target, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                     const GLvoid*) {
    Gl11Refuse("glTexSubImage2D", target);
}

}  // extern "C"
