#pragma once

// The "IP Video Setup" dialog: the ST 2110 flows, clock, PTP read-out, NMOS
// settings, address locks, settings files and SDP files of an IP video
// channel. Embedded (the program) it exchanges every change with the board
// layer; stand-alone (the configuration tool) it reads and writes the
// configuration keys only. Its operations live in one file per job:
// ipvideoconfig.cpp (frame and controls), _exchange (board layer), _ptp,
// _nmos, _keys, _files (.ipp), _sdp, _intake, _locks and _checks.

#include <array>

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QString>
#include <QThread>
#include <QUrl>

#include <mediacmd.h>

#include "ipkeys.h"

#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineAddress;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextEdit;
class QTimer;
class QTreeWidgetItem;

// The dialog's mode, fixed by the last dialog built.
extern bool g_standAlone;
// g_fontFactor (appfont.h): the desktop's logical vertical DPI over 96; the
// dialog multiplies its fixed sizes by it.
#include <appfont.h>

// Asks the platform to pass UDP traffic on a port; nothing to do here.
int windowsSetUdpPortFilter(unsigned int port, bool enable);

// The NMOS node's worker. The node is not part of this system: nothing
// creates the thread and its start does nothing.
class NmosThread : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;
    QString m_domain;
    QString m_nodeAddress;
    QString m_serverAddress;

signals:
    void serverReady(int port);

public slots:
    void onCloseLater() {}

protected:
    void run() override { nmosInitNode(); }

private:
    void nmosInitNode() {}
};

class QIPVideoConfig : public QDialog
{
    Q_OBJECT
public:
    explicit QIPVideoConfig(QWidget *parent);
    QIPVideoConfig(bool standAlone, QWidget *parent);
    ~QIPVideoConfig() override;

    void setLiveUpdates(bool live) { liveUpdates = live; }

    // Board-layer exchange.
    int ipSetMode(MEDIACMD *cmd, int reserved);
    void loadData();
    void updateSettings(bool final);
    void reloadMedia();

    // Kind predicates.
    static bool isMultiType(unsigned type);
    bool isMultiType(int index) const;
    bool isMultiType() const;
    bool isVideo() const;
    bool isAudio() const;
    bool isAnc() const;
    bool isType(unsigned type) const;
    void getRecSndTypes(unsigned int *receive, unsigned int *send) const;
    static void selectFromData(QComboBox *combo, unsigned value);

    void connectSignals();
    void disconnectSignals();
    void shutdown();
    void CenterOnScreen();
    void reposition();
    int findDefaultInterface() { return 0; }

    // Configuration keys.
    static QString channelIpKeyName(int channel);
    QString cfgValue(const char *name, bool text, int channel, bool portFilter = false);
    void setCfgValue(const char *name, QString value, bool text, int channel);
    static void useSetting(QCheckBox *box, uint32_t flags, uint32_t bit);
    void loadDataStandAlone();
    void saveDataStandAlone();
    void findConfigs();

    // PTP client.
    void checkPTP();

    // NMOS node settings.
    void initNmosCfg();
    void loadNmosCfg();
    void overrideNmos(bool on);
    void restartNmos() {}
    void asyncPopulateSenders(QString const &, QString const &, QJsonArray const &, QJsonArray const &) {}

    // SDP files.
    void getSignalFormatValues(QString *width, QString *height, QString *rate);
    void loadSdp(long long handle);
    // Applies a session description held in memory to the current channel.
    void applySdp(const QByteArray &text);
    void nmosEventTimeout(int channel);

    // Locks and checks.
    void checkLocksForConfig();
    // Each lock box with the base of its key (the channel number follows).
    struct LockBox {
        const char *base;
        QCheckBox *box;
    };
    std::array<LockBox, 10> lockBoxes() const;
    int checkErrors();
    static QString GetIP(QString text);
    static QString GetIPCombo(QComboBox *) { return QString(); }
    static QString GetIDCombo(QComboBox *) { return QString(); }

    // The sender of a lock or interface handler is passed as a value; these
    // forms are what the slots call with sender().
    void updateLockedItemsFrom(QObject *origin);
    void onInterfaceEditFrom(QObject *origin);
    void onInterfaceAlertFrom(QObject *origin);
    void onLockSettingFrom(QObject *origin);

    // Controls (named as the dialog's tables name them).
    QLabel *channelLabel = nullptr;
    QComboBox *channelCombo = nullptr;
    QComboBox *configCombo = nullptr;
    QCheckBox *checkErrorsBox = nullptr;
    QCheckBox *overrideNmosBox = nullptr;
    QCheckBox *nmosLogBox = nullptr;
    QPushButton *nmosConfigButton = nullptr;
    QStackedWidget *pageStack = nullptr;
    QGroupBox *settingsGroup = nullptr;
    QGridLayout *settingsGrid = nullptr;
    QGridLayout *multicastGrid = nullptr;
    QComboBox *typeCombo = nullptr;
    QComboBox *formatCombo = nullptr;
    QComboBox *audioChannelsCombo = nullptr;
    QComboBox *audioFlowsCombo = nullptr;
    QComboBox *receivePacketCombo = nullptr;
    QComboBox *transmitPacketCombo = nullptr;
    QComboBox *receiveIpVersionCombo = nullptr;
    QComboBox *transmitIpVersionCombo = nullptr;
    QGroupBox *kindGroup = nullptr;
    QRadioButton *videoRadio = nullptr;
    QRadioButton *audioRadio = nullptr;
    QRadioButton *ancRadio = nullptr;
    QGroupBox *flowGroup = nullptr;
    QLabel *flowLabel = nullptr;
    QRadioButton *flowRadio[8] = {};
    QCheckBox *lockAllBox = nullptr;
    QCheckBox *receiveSourceAddressBox = nullptr;
    QCheckBox *receiveSourcePortBox = nullptr;
    QCheckBox *receiveDestinationAddressBox = nullptr;
    QCheckBox *receiveDestinationPortBox = nullptr;
    QCheckBox *receiveInterfaceBox = nullptr;
    QCheckBox *transmitSourceAddressBox = nullptr;
    QCheckBox *transmitSourcePortBox = nullptr;
    QCheckBox *transmitDestinationAddressBox = nullptr;
    QCheckBox *transmitDestinationPortBox = nullptr;
    QCheckBox *transmitInterfaceBox = nullptr;
    QCheckBox *receiveSourceAddressLock = nullptr;
    QCheckBox *receiveSourcePortLock = nullptr;
    QCheckBox *receiveDestinationAddressLock = nullptr;
    QCheckBox *receiveDestinationPortLock = nullptr;
    QCheckBox *receiveInterfaceLock = nullptr;
    QCheckBox *transmitSourceAddressLock = nullptr;
    QCheckBox *transmitSourcePortLock = nullptr;
    QCheckBox *transmitDestinationAddressLock = nullptr;
    QCheckBox *transmitDestinationPortLock = nullptr;
    QCheckBox *transmitInterfaceLock = nullptr;
    QLineAddress *receiveSourceAddress = nullptr;
    QLineEdit *receiveSourcePort = nullptr;
    QLineAddress *receiveDestinationAddress = nullptr;
    QLineEdit *receiveDestinationPort = nullptr;
    QLineAddress *receiveInterface = nullptr;
    QLineAddress *transmitSourceAddress = nullptr;
    QLineEdit *transmitSourcePort = nullptr;
    QLineAddress *transmitDestinationAddress = nullptr;
    QLineEdit *transmitDestinationPort = nullptr;
    QLineAddress *transmitInterface = nullptr;
    QLabel *multicastLabel = nullptr;
    QLineAddress *multicastAddress = nullptr;
    QPushButton *saveSdpButton = nullptr;
    QGroupBox *clockGroup = nullptr;
    QComboBox *clockSourceCombo = nullptr;
    QLineEdit *clockInfoEdit = nullptr;
    QLabel *clockTimeLabel = nullptr;
    QLineEdit *clockTimeEdit = nullptr;
    QCheckBox *clockIdBox = nullptr;
    QLineEdit *clockIdEdit = nullptr;
    QLineEdit *domainEdit = nullptr;
    QPushButton *loadButton = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *acceptButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *showUrlsButton = nullptr;
    QDialog *errorDialog = nullptr;
    QTextEdit *errorText = nullptr;
    QPushButton *errorOkButton = nullptr;
    QDialog *nmosDialog = nullptr;
    QLineEdit *nmosDomainEdit = nullptr;
    QLineAddress *nmosNodeAddress = nullptr;
    QLineAddress *nmosServerAddress = nullptr;
    QLineEdit *nmosServerPortEdit = nullptr;
    QPushButton *nmosSetButton = nullptr;

    // State.
    bool acceptedFlag = false;
    bool liveUpdates = true;
    int timerId = 0;
    void *ptpHandle = nullptr;
    QByteArray ptpInterface;
    int ptpDomain = -1;
    QString ptpClockId;
    QMap<QString, bool> lockMap;
    bool nmosLogging = false;
    QString lastFolder;
    // The channel's keys as they were when the dialog opened: what Cancel
    // puts back (the board layer keeps its flows in these keys).
    ipkeys::Snapshot m_openedKeys;
    // Lines the last file load refused, shown to the user.
    QStringList m_loadRefusals;

    // Largest SDP the intake takes in.
    static constexpr int kMaxSdpBytes = 1 << 20;

signals:
    void loadFile(QString name);
    void nmosCloseThread();

public slots:
    void ok();
    void load();
    void save();
    void saveElement();
    void cancel();
    void showurls();
    void onSettingChanged();
    void onBoardSettingChanged(bool on);
    void onSelectionChanged(bool on);
    void onFileSettingChanged(bool on);
    int onTypeSettingChanged(int index);
    void onChannelSettingChanged(int index);
    void onSettingChanged(int index);
    void onSettingChanged(bool on);
    void onItemChanged(QTreeWidgetItem *item, int column);
    void timerEvent(QTimerEvent *event) override;
    void onLockSetting(bool on);
    void onLockGroup(bool on);
    void updateLockedItems(QObject *origin);
    void updateLockedItemsForScopes(QObject *origin);
    void onFormatChanged(int index);
    void enableAudChannel(int index);
    void enableAudFlow(int index);
    void onInterfaceEdit();
    void onInterfaceAlert();
    void audChanUseSingle(bool single);
    void onUseGmId(bool on);
    void onSendSdp(void *buffer, int size, int channel, bool send);
    void onShowNmosCfg();
    void onSetNmosCfg();
    void onSetConfig();
    void onMdnsDeviceFound(QString, QUrl, QJsonDocument) {}
    void onMdnsConnect() {}
    void onNmosThreadReady(int) {}
    void toggleNmosLog(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void init(bool standAlone);
    void initCtrls();
    void popCombos();
    void applyStyleSheet(const char *resource);
    void fixSize(int width, int height);
    int currentChannel() const;
    int checkedFlow() const;
    uint32_t packedChannels() const;
    uint32_t useFlags(bool send) const;
    void setUseFlags(bool send, uint32_t flags);
    void readFlow(MEDIACMD *cmd, bool send);
    void writeFlow(MEDIACMD *cmd, bool send);
    void sendAllFlowKinds();
    void updateFlowButtons(int flows);
    void showError(const QString &text);
    void showRefusals();
    bool isHostIPv4(const QString &address) const;
    QByteArray readTextFile(const QString &path, bool *ok);
    // Replaces the file at path by bytes as a whole (a temporary file,
    // flushed, renamed over it); on any failure the old file stays and
    // the user is told. False when nothing was written.
    bool writeWholeFile(const QString &path, const QByteArray &bytes);
    void writeSdpPair(const QString &base, bool element);

    // The control links that connectSignals makes and disconnectSignals breaks.
    QList<QMetaObject::Connection> m_links;
    QTimer *m_nmosTimers[8] = {};
    char m_nmosDirection[8] = {};
    QButtonGroup *m_kindButtons = nullptr;
    QButtonGroup *m_flowButtons = nullptr;
};
