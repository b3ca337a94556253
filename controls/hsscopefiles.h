#pragma once

// The H/S scope's file commands: calibration, emulation and last-light curve
// files are read and written by the board layer; this passes it the
// operation and, for loads and saves, a path the user picks in a file
// dialog that opens in the folder the board names. GUI thread only.

#include <mediacmd.h>

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

class HSScopeFiles
{
public:
    // Parent, save (else open), caption, folder, filter; returns the chosen
    // path, empty when cancelled.
    using FileDialog = std::function<QString(QWidget *, bool, const QString &, const QString &, const QString &)>;
    // Replaces the toolkit's modal dialog (tests); an empty function restores it.
    static void setFileDialog(FileDialog dialog);

    // `send` is the board gateway the commands go through; the dialogs open
    // over `dialogParent`.
    HSScopeFiles(QWidget *dialogParent, std::function<int64_t(MEDIACMD *)> send);

    void calibSet();
    void calibReset();
    void calibLoad();
    void calibSave();
    void emuReset();
    void emuLoad();
    void curveSet();
    void curveReset();
    void curveLoad();
    void curveSave();

    // One operation word without a path.
    void command(int32_t value);
    // Asks the board for the folder of `queryValue`'s files, lets the user
    // pick a path there and sends it with `sendValue`.
    void runFile(int32_t queryValue, bool save, const QString &caption, int32_t sendValue);

private:
    QWidget *m_dialogParent;
    std::function<int64_t(MEDIACMD *)> m_send;
};
