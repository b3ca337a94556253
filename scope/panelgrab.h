#pragma once

// A picture of a widget with the scope panels in it as they show. A panel
// draws into a native GL window of its own, which QWidget::grab leaves out:
// each visible panel's grab is drawn over the widgets' picture.

#include <QImage>

class QWidget;

QImage grabWithPanels(QWidget *widget);
