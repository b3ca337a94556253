/*
 * Common ground for the widget tests: a fixture that puts the global drawing state at known
 * values, and helpers that show, picture and measure widgets.
 */
#include "uikit_support.h"

#include "dim.h"
#include "kvColor.h"
#include "viremoresources.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdlib>

void UiKitTest::SetUp()
{
    initViremoResources();
    g_dim = 0;
    setScpColor(QColor(255, 255, 255));
}

void UiKitTest::TearDown()
{
    // Some tests raise the level, and it would otherwise last beyond them.
    g_dim = 0;
}

QImage render(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

int countColor(const QImage &image, const QColor &color, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel is compared on its own, and alpha is ignored.
            if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance
                && std::abs(c.blue() - color.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

void showActive(QWidget *window)
{
    window->show();
    // Focus checks need an active window.
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}
