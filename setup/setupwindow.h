#pragma once

// The set-up dialog. This least dialog carries the signals the main window
// connects while it runs, until the set-up window itself exists.

#include <QDialog>

#include <cstdint>

typedef uint32_t DWORD;

class QSetupWindow : public QDialog
{
    Q_OBJECT
public:
    QSetupWindow(bool buildAll, QWidget *parent);

    // Chooses the "Board Type" entry of that name; a change of board closes
    // the window and asks for the reopen on the new back end.
    void setBoard(char *name);

signals:
    void resetChannel();
    void resetChannelAndReopenSetup(DWORD dwDisableAjaKona, DWORD dwDisableAjaNtv4,
                                    DWORD dwDisable2, DWORD dwDisable3, DWORD dwDisable4,
                                    DWORD dwDisable5, DWORD dwDisable6, DWORD dwDisable7,
                                    DWORD dwDisable8, DWORD dwDisable9, DWORD dwDisable10,
                                    DWORD dwDisable11, DWORD dwDisable12, DWORD dwDisable13,
                                    DWORD dwDisable14, DWORD dwDisable15, DWORD dwDisable16,
                                    DWORD dwDisable17, DWORD dwDisable18, DWORD dwDisable19,
                                    DWORD dwDisableDeltaCast);
    void audioScaleChanged();
    void colorFormatChanged();
    void boardTypeChanged();
    void updateGraticules();
};
