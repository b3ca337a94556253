#include "stylesheet.h"

#include <QFile>
#include <QWidget>

static const char kStyleSheetResource[] = ":/Norquil/default.qss";

// The resource lives in a static library; without an explicit reference the
// linker would drop it from the program. Q_INIT_RESOURCE must stand outside
// any namespace.
static void registerResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(norquil);
        return true;
    }();
    Q_UNUSED(registered);
}

void applyNorquilStyleSheet(QWidget *widget)
{
    registerResources();
    QFile file(QString::fromLatin1(kStyleSheetResource));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    widget->setStyleSheet(QString::fromLatin1(bytes));
}
