/*
 * Copies a rectangle of the back buffer to the screen through a GLX extension whose entry points
 * are looked up at run time. copySubBuffer turns away contexts that are not GLX, fetches the
 * shared table of calls and then asks GLX for the current display and drawable, so the context
 * must be current when it is called.
 */
#include "panelswap.h"

#include <QOpenGLContext>
#include <QtPlatformHeaders/QGLXNativeContext>

#include <cstring>

namespace {

struct GlxCalls {
    Display *(*currentDisplay)() = nullptr;
    GLXDrawable (*currentDrawable)() = nullptr;
    void (*copySubBuffer)(Display *, GLXDrawable, int, int, int, int) = nullptr;
};

template <typename F> void resolve(QOpenGLContext &context, const char *name, F *f)
{
    *f = reinterpret_cast<F>(context.getProcAddress(name));
}

// Looked up once, with the first context: every panel's context speaks to
// the same display and driver.
const GlxCalls *glxCalls(QOpenGLContext &context)
{
    // The first outcome is kept for the whole run, a failed lookup included, so that call too
    // needs a current context.
    static const GlxCalls calls = [&] {
        GlxCalls c;
        const char *(*queryExtensions)(Display *, int) = nullptr;
        resolve(context, "glXGetCurrentDisplay", &c.currentDisplay);
        resolve(context, "glXGetCurrentDrawable", &c.currentDrawable);
        resolve(context, "glXQueryExtensionsString", &queryExtensions);
        Display *display = c.currentDisplay ? c.currentDisplay() : nullptr;
        const char *extensions = display && queryExtensions ? queryExtensions(display, DefaultScreen(display)) : nullptr;
        // A GLX lookup can return a pointer for a function the driver lacks, so the extension
        // string decides.
        if (c.currentDrawable && extensions && std::strstr(extensions, "GLX_MESA_copy_sub_buffer"))
            resolve(context, "glXCopySubBufferMESA", &c.copySubBuffer);
        return c;
    }();
    return calls.copySubBuffer ? &calls : nullptr;
}

} // namespace

bool copySubBuffer(QOpenGLContext &context, const QRect &rect)
{
    // Only a GLX context names the calls looked up here.
    if (!context.nativeHandle().canConvert<QGLXNativeContext>())
        return false;
    const GlxCalls *glx = glxCalls(context);
    Display *display = glx ? glx->currentDisplay() : nullptr;
    const GLXDrawable drawable = display ? glx->currentDrawable() : 0;
    if (!drawable)
        return false;
    glx->copySubBuffer(display, drawable, rect.x(), rect.y(), rect.width(), rect.height());
    return true;
}
