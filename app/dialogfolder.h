#pragma once

// Where an open-file dialog starts. Given a folder that does not exist, a
// file dialog opens in the program's working directory (or takes the
// folder's last name for a file name): it starts in the nearest folder
// above that exists instead, the one the user will find the files under.

#include <QString>

// folder itself when it exists, else its nearest existing parent; empty
// for an empty folder.
QString dialogStartFolder(const QString &folder);
