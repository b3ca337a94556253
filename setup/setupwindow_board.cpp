// The set-up window's board choice: the device of the back end, applied at
// once, and the back end itself, which closes the window for a reopen.
#include "setupwindow.h"

#include "setuplists.h"

#include <appglobals.h>
#include <boardgateway.h>
#include <mediacmdblock.h>
#include <settingsvmo.h>

#include <QComboBox>
#include <QSettings>

void QSetupWindow::selectBoard(int index)
{
    const uint32_t device = itemValue(m_boardSelect, index);
    // Kept whether or not an earlier session stored one.
    writeSettings(QStringLiteral("Settings"),
                  [device](QSettings &settings) { settings.setValue(QStringLiteral("SkipBoards"), int(device)); });
    setValue(MCV_BOARD_SELECT, device, false);
    if (m_boardType->currentText() == QLatin1String("NDI In"))
        gqstrNetworkAddress = "ndi://" + m_boardSelect->currentText();
    emit resetChannel();
    emit boardTypeChanged();
}

void QSetupWindow::setBoard(int index)
{
    const uint32_t type = itemValue(m_boardType, index);
    if (index < 0 || type == gdwBoard)
        return;
    gdwBoard = type;
    setValue(MCV_BOARD_SELECT, 0, false);
    const setuplists::BackEndSwitches f = setuplists::backEndSwitches(type);
    emit resetChannelAndReopenSetup(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11],
                                    f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20]);
    emit boardTypeChanged();
    ok();
}

void QSetupWindow::setBoard(char *boardName)
{
    const QString name = QString::fromUtf8(boardName ? boardName : "");
    for (int i = 0; i < m_boardType->count(); ++i)
        if (m_boardType->itemText(i) == name)
            setBoard(i);
}
