#pragma once

// Copies part of a GL window's back buffer to the screen, where the GL
// driver offers it (a window system extension of software drivers): a
// window larger than what it shows then sends only the part shown. The
// rectangle is in GL window coordinates (origin at the bottom left).

#include <QRect>

class QOpenGLContext;

// Copies from the window the context is current on. False where the driver
// has no such copy: the caller swaps instead.
bool copySubBuffer(QOpenGLContext &context, const QRect &rect);
