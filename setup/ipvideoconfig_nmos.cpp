// The IP video dialog's NMOS node settings: the override and log switches
// and the "NMOS Config" sub-dialog, kept in the configuration store.
#include "ipvideoconfig.h"

#include "ipkeys.h"
#include "ipseams.h"

#include <lineaddress.h>
#include <zivereraz.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {

const char *const kNodeKey = "HKX\\Internal0\\IpConfig";
constexpr uint32_t kNmosTextBytes = 256;

// The buffer starts zeroed and its last byte is forced to zero, so the conversion always finds an
// end within 256 bytes. The call's result is not looked at; callers test for an empty string.
QString readNmosText(const char *name)
{
    char buffer[kNmosTextBytes] = {};
    uint32_t size = kNmosTextBytes;
    kvCFGValueString(KVCFG_SHARED, kNodeKey, name, buffer, &size, KVCFG_READ);
    buffer[kNmosTextBytes - 1] = '\0';
    return QString::fromUtf8(buffer);
}

} // namespace

// Builds the sub-dialog once; it must run before onShowNmosCfg, which uses the dialog and its
// fields without a null check. The widgets are children of the dialog and the dialog of this
// window, so Qt deletes them.
void QIPVideoConfig::initNmosCfg()
{
    nmosDialog = new QDialog(this);
    nmosDialog->setFixedSize(450, 175);
    nmosDialog->setWindowTitle(tr("NMOS Config"));
    auto *grid = new QGridLayout(nmosDialog);
    grid->setContentsMargins(10, 5, 10, 2);
    grid->setVerticalSpacing(6);
    grid->setAlignment(Qt::AlignBottom);
    nmosDomainEdit = new QLineEdit(nmosDialog);
    nmosNodeAddress = new QLineAddress(nmosDialog);
    nmosServerAddress = new QLineAddress(nmosDialog);
    nmosServerPortEdit = new QLineEdit(nmosDialog);
    const struct {
        const char *label;
        QWidget *field;
    } rows[] = {{"Domain Name", nmosDomainEdit},
                {"Node IP", nmosNodeAddress},
                {"Server IP", nmosServerAddress},
                {"Server Port", nmosServerPortEdit}};
    // The bound must equal the number of rows above. The Set button sits in grid row 4, right
    // below them, and would have to move if a row were added.
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(new QLabel(tr(rows[r].label), nmosDialog), r, 0, Qt::AlignVCenter);
        grid->addWidget(rows[r].field, r, 1, 1, 2, Qt::AlignTop);
    }
    nmosSetButton = new QPushButton(tr("Set"), nmosDialog);
    grid->addWidget(nmosSetButton, 4, 2, 2, 1, Qt::AlignBottom);
    connect(nmosSetButton, &QPushButton::clicked, this, &QIPVideoConfig::onSetNmosCfg);
}

void QIPVideoConfig::onShowNmosCfg()
{
    loadNmosCfg();
    nmosDialog->show();
}

// An empty stored domain or node address leaves the field as it is, while the two server fields
// are always overwritten and so can become blank.
void QIPVideoConfig::loadNmosCfg()
{
    const QString domain = readNmosText("nmosdomain");
    if (!domain.isEmpty())
        nmosDomainEdit->setText(domain);
    const QString node = readNmosText("nmosip");
    if (!node.isEmpty())
        nmosNodeAddress->setAddress(node);
    nmosServerAddress->setAddress(readNmosText("nmosserverip"));
    nmosServerPortEdit->setText(readNmosText("nmosserverport"));
}

void QIPVideoConfig::onSetNmosCfg()
{
    setCfgValue("nmosdomain", nmosDomainEdit->text(), true, 0);
    const QHostAddress node(nmosNodeAddress->address());
    // The node address is stored only if it belongs to this host; otherwise the stored one stays.
    // Comparing as QHostAddress rather than as text lets different spellings of one address match.
    for (const QString &address : ipSeams().hostAllAddresses())
        if (QHostAddress(address).isEqual(node))
            setCfgValue("nmosip", nmosNodeAddress->address(), true, 0);
    setCfgValue("nmosserverip", nmosServerAddress->address(), true, 0);
    setCfgValue("nmosserverport", nmosServerPortEdit->text(), true, 0);
    // Saving comes before the restart, so the store is written by the time restartNmos runs.
    ipkeys::saveStore();
    restartNmos();
    nmosDialog->close();
}

// Page 0 is shown with the override on and page 1 with it off. Only switching it off restarts the
// node, after the new setting is saved.
void QIPVideoConfig::overrideNmos(bool on)
{
    loadData();
    ipkeys::setStoreDword(kNodeKey, "nmosoverride", on ? 1 : 0);
    ipkeys::saveStore();
    if (on) {
        pageStack->setCurrentIndex(0);
    } else {
        pageStack->setCurrentIndex(1);
        restartNmos();
    }
}

void QIPVideoConfig::toggleNmosLog(bool on)
{
    nmosLogging = on;
    uint32_t value = on ? 1 : 0;
    // Saved when the value was written; a failed write has nothing to save.
    if (kvCFGValueDword(KVCFG_SHARED, "HKX\\Advanced\\Debug", "NMOSUseLog", &value, KVCFG_WRITE) == 0)
        ipkeys::saveStore();
    // With the override on no restart is made here; switching the override off later does one in
    // overrideNmos.
    if (!overrideNmosBox->isChecked())
        restartNmos();
}
