#pragma once

// The application settings file (Korvane.conf) before the first settings
// object reads it, and the problems with it that the window tells the user.
//
// A settings file is written only to a regular file of the user, or through
// a link to one (as dotfile managers make them). Anything else at its name
// (a device, a FIFO, a folder, a link to one of them or to another user's
// file) is left alone and logged, and the run keeps its settings in memory:
// the settings objects use a private copy that the run removes at its end.
// A damaged file (bytes that are no settings text, a file cut short) is
// renamed aside as "<file>.corrupt-<date>-<time>" and logged, and the run
// starts from the defaults.
//
// Thread-safe: the check runs once, under a lock, whichever thread opens the
// first settings object.

#include <QSettings>
#include <QString>
#include <QStringList>

// What a look at a settings file found.
struct SettingsFileVerdict {
    QString refusal; // why the file may not be written ("" when it may): it is left alone
    QString damage;  // why the file was no settings text ("" when it was)
    QString aside;   // where a damaged file was moved ("" when it was not)
};

// Why a settings file (the application's, a preset) may not be written at
// path: "" for a regular file of the user, a link to one, or nothing there;
// else what is there ("a FIFO", "a link to a character device", ...).
QString settingsFileRefusal(const QString &path);

// Looks at the settings file at path: a file that may not be written is
// left alone; a damaged one is renamed aside. Both are logged.
SettingsFileVerdict examineSettingsFile(const QString &path);

// Examines the program's settings file once per process (later calls return
// at once) and, when it may not be written, points every settings object at
// a private copy for this run.
void checkSettingsFile();

// What went wrong with the settings file, in the window's words, oldest
// first; empty when nothing did.
QStringList settingsFileProblems();

// Reads a value that must be a boolean ("true", "false", 1, 0); anything
// else is logged as a value of the wrong kind and gives the default.
bool storedBool(const QSettings &settings, const QString &key, bool defaultValue);
