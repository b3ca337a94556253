#pragma once

#include <QString>

// The texts the editor shows the user, in one place.

inline const QString kNorquilTitle = QStringLiteral("Norquil");
inline const QString kMasterMissingText =
    QStringLiteral("Error locating master config file.\nDefault will be created.");
// %1 the file, %2 the store's reason.
inline const QString kSaveFailedText = QStringLiteral(
    "Unable to save\n%1\n%2\n\nThe file is left as it was; the changes stay here and Apply "
    "tries again.");
// %1 the file, %2 how many values and the first of them.
inline const QString kDuplicatesText = QStringLiteral(
    "The configuration file\n%1\nholds %2.\n\nThe later of each is shown and used; Apply "
    "writes it alone.");
inline const QString kUnsavedText = QStringLiteral("There are unsaved changes");
// %1 the file, %2 the copy the store set aside.
inline const QString kUnreadableText = QStringLiteral(
    "The configuration file\n%1\ncould not be read. It has been kept as\n%2\n\n"
    "A new default configuration is shown; Apply writes it in place of the "
    "unreadable file.");
// %1 the file.
inline const QString kNotOpenedText = QStringLiteral(
    "The configuration file\n%1\ncannot be read: it is a link, not a plain file, or you may "
    "not read it.\n\nIt is left as it is and Apply does not write it. Make it a readable file "
    "of yours and open it again.");
// %1 the file, %2 how many entries.
inline const QString kKeptEntriesText = QStringLiteral(
    "The configuration file\n%1\nholds %2 entries that cannot be shown here (a number or a name "
    "that the store does not accept, or an element it does not know).\n\nThey are kept: Apply "
    "writes them back to the file unchanged.");
// %1 the name of the value or key, %2 the path of the key that holds it.
inline const QString kDeleteQuestion =
    QStringLiteral("Are you sure you want to delete the key \"%1\"\n\nfrom \"%2\"");
