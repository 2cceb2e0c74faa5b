// The display lists of the watch's body, compiled once at start-up: the
// sphere-mapped metal case, the blended crystal over the dial, and the
// textured dial with a plain disc on its back.
#include "geometry/body_lists.h"

#include "assets/mesh_tables.h"
#include "core/shared_state.h"

GLuint caseList = 0;     // the case; leaves its translation and scale in force
GLuint crystalList = 0;  // the crystal, drawn in the frame the case list leaves
GLuint dialList = 0;     // the dial face and its back disc, matrix restored

// Sends faceCount triangles of a mesh, each corner's normal then its
// position, in table order (no texture coordinates).
static void SendMesh(const MeshFace* faces, int faceCount, const MeshVertex* vertices,
                     const MeshVertex* normals) {
    glBegin(GL_TRIANGLES);
    for (int f = 0; f < faceCount; ++f) {
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& normal = normals[faces[f].normalIndex[k]];
            const MeshVertex& position = vertices[faces[f].vertexIndex[k]];
            glNormal3f(normal.x, normal.y, normal.z);
            glVertex3f(position.x, position.y, position.z);
        }
    }
    glEnd();
}

// The case: the reflection image bound, placed by translation (0, 2, -1.1)
// and scale 3.3 (left in force, so the crystal lands on it), drawn white.
static void CompileCaseList() {
    caseList = glGenLists(1);
    glNewList(caseList, GL_COMPILE);
    glBindTexture(GL_TEXTURE_2D, reflectionTexture);
    glTranslatef(0.0f, 2.0f, -1.1f);
    glScalef(3.3f, 3.3f, 3.3f);
    glColor3f(1.0f, 1.0f, 1.0f);
    SendMesh(caseFaces, caseFaceCount, caseVertices, caseNormals);
    glEndList();
}

// The crystal, in the case's frame: translated by (0, -0.6, 0.58), scaled by
// 0.65, grey at half alpha, added onto the picture with depth testing off so
// that both layers show and nothing is hidden behind it.
static void CompileCrystalList() {
    crystalList = glGenLists(1);
    glNewList(crystalList, GL_COMPILE);
    glTranslatef(0.0f, -0.6f, 0.58f);
    glScalef(0.65f, 0.65f, 0.65f);
    glColor4f(0.8f, 0.8f, 0.8f, 0.5f);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    SendMesh(crystalFaces, crystalFaceCount, crystalVertices, crystalNormals);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEndList();
}

// The dial: a white textured disc of radius 6.8 at z 0.3 facing +z, and
// after the flip a (0.6, 0.6, 0.7) untextured disc facing -z, translated a
// further 0.1 along the flipped axis, which puts it at z 0.4. Restores the
// matrix and the colour.
static void CompileDialList() {
    dialList = glGenLists(1);
    glNewList(dialList, GL_COMPILE);
    glBindTexture(GL_TEXTURE_2D, dialTexture);
    glPushMatrix();
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glTranslatef(0.0f, 0.0f, 0.3f);
    gluDisk(quadric, 0.0, 6.8, 64, 1);
    glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
    glColor3f(0.6f, 0.6f, 0.7f);
    glDisable(GL_TEXTURE_2D);
    glTranslatef(0.0f, 0.0f, -0.1f);
    gluDisk(quadric, 0.0, 6.8, 64, 1);
    glColor3f(1.0f, 1.0f, 1.0f);
    glPopMatrix();
    glEndList();
}

void BuildBodyLists() {
    CompileCaseList();
    CompileCrystalList();
    CompileDialList();
}
