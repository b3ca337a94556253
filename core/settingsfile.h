#pragma once

// The application settings file (Korvane.conf): its look before the first
// settings object reads it, the run's working copy of it, and the problems
// with it that the window tells the user.
//
// A settings file is written only to a regular file of the user, or through
// a link to one (as dotfile managers make them). Anything else at its name
// (a device, a FIFO, a folder, a link to one of them or to another user's
// file) is left alone and logged, and the run keeps its settings in memory.
// The same holds for a file that becomes one of them during the run.
// A damaged file (bytes that are no settings text, a file cut short) is
// renamed aside as "<file>.corrupt-<date>-<time>" and logged, and the run
// starts from the defaults.
//
// The settings objects work on a copy of the file in a private folder of
// the run, removed at its end: the settings library's saves resolve links
// and rename over what they find, so they never touch the user's file. Each
// save of the program writes the copy back into the user's file while it is
// a regular file of the user or a link to one: through a temporary renamed
// over it (over a link's target, the link kept), so that a failed save
// leaves the previous file. A change someone else made to the user's file
// is taken into the copy before the next settings object opens.
//
// Thread-safe: one lock keeps the look, the copy and the writing back.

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
// at once) and makes the run's working copy of it.
void checkSettingsFile();

// The file the settings objects open: the run's working copy ("" when the
// run has no private folder), with any outside change to the user's file
// taken in first.
QString workingSettingsFile();

// Saves what the settings object (one of the working copy's) holds, and
// writes the copy back into the user's file while it may be written.
void saveSettings(QSettings &settings);

// What went wrong with the settings file, in the window's words, oldest
// first; empty when nothing did.
QStringList settingsFileProblems();

// Reads a value that must be a boolean ("true", "false", 1, 0); anything
// else is logged as a value of the wrong kind and gives the default.
bool storedBool(const QSettings &settings, const QString &key, bool defaultValue);
