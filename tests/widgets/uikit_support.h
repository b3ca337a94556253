#pragma once
#include <QColor>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

class QWidget;

// Every UI-kit test starts undimmed, with the accent colour of a fresh start
// and the compiled-in resources registered.
class UiKitTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// The widget as it paints itself, in ARGB32.
QImage render(QWidget *widget);

// Number of pixels within `tolerance` (per channel) of `color`.
int countColor(const QImage &image, const QColor &color, int tolerance = 8);

// Shows a top-level widget offscreen and makes it the active window, so that
// focus moves as it would for a user.
void showActive(QWidget *window);
