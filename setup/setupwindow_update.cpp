// The set-up window's update controls: the manual check and the switch of
// the automatic check at start. The query itself belongs to the utility
// library; only a web address from its answer is handed to the desktop.
#include "setupwindow.h"

#include "ipseams.h"
#include "setuplists.h"

#include <settingsvmo.h>
#include "updaterule.h"
#include <zivereraz.h>

#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

const char kProduct[] = "ZivorurEdiza";

} // namespace

void QSetupWindow::on_checkBoxUpdateAuto_toggled(bool on)
{
    QSettingsVmo settings;
    settings.setValue("CheckForUpdates", on);
}

void QSetupWindow::on_pushButtonCheckForUpdates_clicked()
{
    const QByteArray product = QString(kProduct).toLower().toUtf8();
    QSettingsVmo settings;
    char *version = nullptr;
    char *address = nullptr;
    char *message = nullptr;
    const int result = kvOSGetAppVersion(product.constData(), 8, 0, 216, &version, &address, &message);
    if (result != 0 && result != 1 && result != -1)
        return;

    QMessageBox box(this);
    box.setWindowTitle(kProduct);
    box.setStandardButtons(QMessageBox::NoButton);
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (result != 1) {
        box.setIcon(result == 0 ? QMessageBox::Information : QMessageBox::Warning);
        box.setText(QString::fromUtf8(message ? message : ""));
        box.addButton("Ok", QMessageBox::YesRole);
        ipSeams().runModal(&box);
        return;
    }

    box.setIcon(QMessageBox::Information);
    box.setText(tr("A new version is available.\nVersion: %1 \nWould you like to download now?")
                    .arg(QString::fromUtf8(version ? version : "")));
    QPushButton *download = box.addButton("Download", QMessageBox::AcceptRole);
    box.addButton("Cancel", QMessageBox::RejectRole);
    ipSeams().runModal(&box);
    if (box.clickedButton() != download)
        return;

    // The address is the answer's: anything but a web address (a file, a
    // custom handler) could run something on this machine.
    const QString url = QString::fromLatin1(address ? address : "");
    if (!isDownloadAddress(url)) {
        ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "Update address refused: %s", url.toUtf8().constData());
        QMessageBox refused(this);
        refused.setIcon(QMessageBox::Warning);
        refused.setWindowTitle(kProduct);
        refused.setText(tr("The download address is not a web address and was not opened."));
        refused.setStandardButtons(QMessageBox::NoButton);
        refused.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        refused.addButton("Ok", QMessageBox::YesRole);
        ipSeams().runModal(&refused);
        return;
    }
    ipSeams().openUrl(QUrl(url, QUrl::TolerantMode), {});
    settings.setValue("LastUpdateTime", qulonglong(setuplists::dayNumber(m_updateClock())));
}
