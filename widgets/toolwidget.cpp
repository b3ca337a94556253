/*
 * Gives a tool window its frame, background, key forwarding and stored placement. closing() writes
 * geometry and visibility under the window's name, and restoreState() reads them back. A restored
 * geometry marks the window as moved, so showEvent() centres only a window that has not been
 * placed yet. Both show and hide events are reported through trackVisible.
 */
#include "toolwidget.h"

#include "settingsvmo.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QPainter>

namespace {

const QColor kBackground(55, 55, 55);
const QString kGeometryKey = QStringLiteral("geometry");
const QString kVisibleKey = QStringLiteral("visible");

constexpr Qt::WindowFlags kToolFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                       | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;

} // namespace

QToolWidget::QToolWidget(QString name, QWidget *parent) : QWidget(parent), m_name(name)
{
    // While this is set closing() returns at once, so a half-built window cannot overwrite the
    // stored geometry.
    m_constructing = true;
    setWindowFlags(kToolFlags);
    setWindowTitle(m_name);
    m_constructing = false;
    installEventFilter(this);
}

bool QToolWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The event belongs to its sender and may be gone afterwards, so receivers must use it during
    // the emit, not through a queued connection.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        emit postKeyEvent(watched, event);
    return QWidget::eventFilter(watched, event);
}

void QToolWidget::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window, as it does the program's dialogs.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QToolWidget::closing()
{
    if (m_constructing)
        return;
    QSettingsVmo settings;
    settings.beginGroup(m_name);
    settings.setValue(kGeometryKey, geometry());
    // Reads the state at this moment: a window hidden before closing() is called is stored as not
    // visible.
    settings.setValue(kVisibleKey, isVisible());
    settings.endGroup();
}

bool QToolWidget::restoreState()
{
    QSettingsVmo settings;
    settings.beginGroup(m_name);
    const QRect rect = settings.value(kGeometryKey).toRect();
    const bool visible = settings.value(kVisibleKey, false).toBool();
    settings.endGroup();
    if (rect.isValid() && !rect.isEmpty())
        setGeometry(rect);
    return visible;
}

void QToolWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
}

void QToolWidget::showEvent(QShowEvent *)
{
    // A window nobody placed opens over the window it belongs to (or in the
    // middle of the screen), not at the screen's corner.
    if (!testAttribute(Qt::WA_Moved)) {
        QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
        QRect over = owner && owner->isVisible() ? owner->geometry() : QRect();
        if (!over.isValid() && screen())
            over = screen()->availableGeometry();
        // For an owner at (100, 100) sized 800x600, the centre is (499, 399), so a 400x300 window
        // moves to (299, 249). move() sets WA_Moved, so later shows keep the position.
        if (over.isValid())
            move(over.center() - QPoint(width() / 2, height() / 2));
    }
    emit trackVisible(m_name, true);
}

void QToolWidget::hideEvent(QHideEvent *)
{
    emit trackVisible(m_name, false);
}
