// panelshot: the scope panels' pictures outside the program.
//   panelshot graticule --type N [--flags X] [--brightness P] --size WxH --structure FILE OUT.png
//   panelshot panel --size WxH [--type N] [--flags X] [--still FILE] [--safe action,title,graphic,frame,region]
//                   [--region L,R,T,B] [--select X1,Y1,X2,Y2] OUT.png
#include "shots.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 2 || (std::strcmp(argv[1], "graticule") != 0 && std::strcmp(argv[1], "panel") != 0)) {
        std::fprintf(stderr, "usage: panelshot graticule|panel ...\n");
        return 2;
    }
    const bool graticule = std::strcmp(argv[1], "graticule") == 0;
    // A graticule is painted into a pixmap: no display needed.
    if (graticule && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(2);
    return graticule ? graticuleShot(args) : panelShot(args);
}
