// The automatic update check: at most once a week, and only a web address
// from the answer goes to the desktop's browser.
#include "mainwindow.h"

#include "settingsvmo.h"
#include "updaterule.h"

#include <zivereraz.h>

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

void MainWindow::checkForUpdatesAuto()
{
    const uint64_t today = static_cast<uint64_t>(m_updateClock()) / 86400;
    {
        QSettingsVmo settings;
        if (updateCheckStep(settings, today) != UpdateStep::Ask)
            return;
    }

    char *version = nullptr;
    char *address = nullptr;
    char *unused = nullptr;
    const QByteArray product = QStringLiteral("ZivorurEdiza").toLower().toUtf8();
    if (kvOSGetAppVersion(product.constData(), 8, 0, 216, &version, &address, &unused) != 1)
        return;

    QMessageBox box(this);
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle("ZivorurEdiza");
    box.setText(tr("A new version is available.\nVersion: %1 \nWould you like to download now?")
                    .arg(QString::fromUtf8(version ? version : "")));
    box.setStandardButtons(QMessageBox::NoButton);
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QPushButton *download = box.addButton("Download", QMessageBox::AcceptRole);
    box.addButton("Later", QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() != download)
        return;

    // The address is the answer's, not ours: only a web address is opened.
    const QString url = QString::fromUtf8(address ? address : "");
    if (!isDownloadAddress(url)) {
        ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "Update address refused: %s", url.toUtf8().constData());
        return;
    }
    QDesktopServices::openUrl(QUrl(url));
}
