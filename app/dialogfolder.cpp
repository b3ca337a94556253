/*
 * Climbs from a cleaned absolute path to the nearest existing directory, stopping at the root,
 * whose parent is itself.
 */
#include "dialogfolder.h"

#include <QDir>
#include <QFileInfo>

QString dialogStartFolder(const QString &folder)
{
    if (folder.isEmpty())
        return QString();
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return path;
}
