// The scene: the OpenGL state set once at start-up, the shared textures and
// quadric, the view and display flags steered by the user, and the
// composition of every frame (dial and hands, case and crystal, gear train).
#include "scene/scene.h"

#include <math.h>

#include "assets/texture_loader.h"
#include "core/shared_state.h"
#include "geometry/body_lists.h"
#include "geometry/mechanism_lists.h"
#include "scene/hands.h"
#include "scene/mechanism.h"

int dragMode = -1;                 // -1 sway, 0 idle, 1 rotate, 2 zoom, 3 pan
float viewRotX = -5.0f;            // degrees about X once the sway has ended
float viewRotY = 0.0f;             // degrees about Y once the sway has ended
float viewPanX = 0.0f;             // view translation along X, model units
float viewPanY = -2.5f;            // view translation along Y, model units
float viewZoom = -34.0f;           // view translation along Z: the watch's distance from the eye
bool wireframe = false;            // outlines instead of filled polygons; shows the gear train
bool showDial = true;              // draw the dial and the hands
bool showCase = true;              // draw the case and the crystal
bool lightingOn = true;            // lighting on, and the crystal drawn
GLuint dialTexture = 0;            // texture name of the dial image
GLuint reflectionTexture = 0;      // texture name of the case's sphere map
GLUquadricObj* quadric = nullptr;  // every disk and cylinder is drawn with it

void CreateQuadric() {
    quadric = gluNewQuadric();
    gluQuadricNormals(quadric, GLU_SMOOTH);
    gluQuadricTexture(quadric, GL_TRUE);
}

void InitScene() {
    glClearColor(0.2f, 0.2f, 0.4f, 0.0f);
    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Additive blending for the crystal, which switches blending on itself.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    // A directional light, set while the modelview matrix is the identity and
    // never again: it stays fixed relative to the viewer.
    const GLfloat lightPosition[4] = {-18.0f, 15.0f, 3.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHT0);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50.0f);
    // The case is scaled by 3.3, so its normals need renormalising.
    glEnable(GL_NORMALIZE);
    glEnable(GL_TEXTURE_2D);

    // Textures and quadric first: the lists record both when compiled.
    LoadBmpTexture("watchFace.bmp", &dialTexture);
    LoadBmpTexture("Reflection.bmp", &reflectionTexture);
    CreateQuadric();

    glTexGenf(GL_S, GL_TEXTURE_GEN_MODE, static_cast<GLfloat>(GL_SPHERE_MAP));
    glTexGenf(GL_T, GL_TEXTURE_GEN_MODE, static_cast<GLfloat>(GL_SPHERE_MAP));

    BuildBodyLists();
    BuildMechanismLists();

    wireframe = false;
    showDial = true;
    showCase = true;
    lightingOn = true;
    viewRotX = -5.0f;
    viewPanX = 0.0f;
    viewPanY = -2.5f;
    viewZoom = -34.0f;
    dragMode = -1;
}

void DrawFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(viewPanX, viewPanY, viewZoom);
    if (dragMode == -1) {
        // The sway: one cycle every 600*pi ms, X between -30 and 30 degrees,
        // Y between -20 and 40 degrees a quarter cycle behind.
        const double t = static_cast<double>(elapsedMs) / 300.0;
        glRotatef(static_cast<float>(30.0 * cos(t)), 1.0f, 0.0f, 0.0f);
        glRotatef(static_cast<float>(30.0 * sin(t) + 10.0), 0.0f, 1.0f, 0.0f);
    } else {
        glRotatef(viewRotX, 1.0f, 0.0f, 0.0f);
        glRotatef(viewRotY, 0.0f, 1.0f, 0.0f);
    }

    if (showDial) {
        glCallList(dialList);
        DrawHands();
    }

    if (showCase) {
        glPushMatrix();
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_2D);
        glCallList(caseList);
        glDisable(GL_TEXTURE_2D);
        // The crystal is drawn under the transform the case list left.
        if (lightingOn) {
            glCallList(crystalList);
        }
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glPopMatrix();
    }

    // The gear train lies behind the dial: turn the frame over and draw it.
    if (!showCase || wireframe) {
        glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
        glRotatef(176.0f, 0.0f, 0.0f, 1.0f);
        DrawMechanism();
    }
}
