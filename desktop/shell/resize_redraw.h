#pragma once

class QQuickWindow;

// Draws one more frame after the first one at a new window size. Mesa's software OpenGL on X11
// reads the size of a window's drawable once a frame is swapped, not when the window is resized, so
// the first frame at a new size goes into a buffer of the old one: shown shifted by the height
// gained or lost, with a band of nothing, until the next frame. The frame after it is drawn right,
// so one more frame mends what the resize showed. Costs one frame per size change, nothing at rest;
// only worth it where the scene is drawn with OpenGL.
void redrawAfterResize(QQuickWindow *window);
