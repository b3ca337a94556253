// Norquil: the configuration editor. Takes no command-line options.
#include "norquil.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    auto *window = new Norquil;
    window->show();
    const int result = app.exec();
    delete window;
    return result;
}
