#pragma once

// A save dialog adds the extension of the file type the user chose when the
// typed name has none, so the file is listed again by the open dialog that
// filters on that extension. The suffix follows the chosen filter, and Qt's
// own overwrite question sees the full name.

class QFileDialog;
class QString;

// The first extension a name filter names: "png" for
// "Portable Network Graphics (*.png)", empty for "*" or "*.*".
QString filterSuffix(const QString &nameFilter);
// Makes the dialog's default suffix follow its selected name filter.
void followFilterSuffix(QFileDialog &dialog);
