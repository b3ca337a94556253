// Screenshots of the scope view (made by ScopeShots), the panels' framebuffers
// and picture sizes.
#include "scopeview.h"

#include "GLVideo.h"
#include "GLVideoContainer.h"
#include "imagebutton.h"
#include "scopeshots.h"

void QScopeView::onTakeScreenShot(int i)
{
    m_shots->takeForSlot(i);
}

void QScopeView::onTakeScreenShot()
{
    m_shots->takeForAllSlots();
}

std::unique_ptr<QPixmap> QScopeView::fillScreenShot(int panel)
{
    return m_shots->fill(panel);
}

QPixmap QScopeView::screenShot(int panel)
{
    return m_shots->panel(panel);
}

QPixmap QScopeView::screenShot(bool unused)
{
    return m_shots->view(unused);
}

int QScopeView::screenShot(char *&buffer, bool unused)
{
    return m_shots->viewBmp(buffer, unused);
}

// An index outside 0 to 5 falls back to panel 0, so both -1 and 6 give the first panel's
// framebuffer. A caller cannot tell this from a real request for panel 0.
QImage QScopeView::grabFrameBuffer(int panel)
{
    return m_container->grabFrameBuffer(panel >= 0 && panel <= 5 ? panel : 0);
}

// The width of the panel's video, not of its area on screen; 0 when the container has no such
// panel, so check before dividing by it. cyTexture does the same for the height.
int QScopeView::cxTexture(int panel) const
{
    const GLVideo *p = m_container->panel(panel);
    return p ? p->videoSize().width() : 0;
}

int QScopeView::cyTexture(int panel) const
{
    const GLVideo *p = m_container->panel(panel);
    return p ? p->videoSize().height() : 0;
}

const char *QScopeView::screenShotFormat(const QString &filter)
{
    return ScopeShots::format(filter);
}

void QScopeView::onScreenShot()
{
    m_shots->saveToUserFile(m_menuButton);
}
