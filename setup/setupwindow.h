#pragma once

// The set-up window: board and back end, input, format, colour, picture,
// caption, audio and region options, applied to the board layer as they
// change, and the update check. Built, loaded and connected in its
// constructor; laid out by hand at fixed positions.

#include <QDialog>
#include <QList>
#include <QString>

#include <mediacmd.h>

#include <cstdint>
#include <ctime>

typedef uint32_t DWORD;

class KVQLineEdit;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFontButton;
class QPaintLabel;
class QRadioButton;

class QSetupWindow : public QDialog
{
    Q_OBJECT
public:
    QSetupWindow(bool buildAll, QWidget *parent);
    ~QSetupWindow() override;

    static bool isTrainingMode();
    // Closes the window accepted.
    void ok();
    void CenterOnScreen();

    // Asks a value: its `value`, with `value2` and `value3` through the
    // pointers. The video input comes back packed with its alpha source.
    uint32_t value(uint32_t valueId, uint32_t *value2, uint32_t *value3);
    // Sets a value (validMask 0x10040); reopen emits resetChannel() after it.
    void setValue(uint32_t valueId, uint32_t value, bool reopen);

    // Seconds since 1970 for "LastUpdateTime"; tests put their own day in.
    std::time_t (*m_updateClock)() = [] { return std::time(nullptr); };

signals:
    void resetChannel();
    void resetChannelAndReopenSetup(DWORD dwDisableAjaKona, DWORD dwDisableAjaNtv4,
                                    DWORD dwDisableAVDirectShow, DWORD dwDisableBlueFish444,
                                    DWORD dwDisableDecklink, DWORD dwDisableUltrascope,
                                    DWORD dwDisableMatrox, DWORD dwDisableMtxUnc,
                                    DWORD dwDisableIPVideo, DWORD dwDisableAVNDI,
                                    DWORD dwDisableAVLinux, DWORD dwDisableScreenCap,
                                    DWORD dwDisableAVShMem, DWORD dwDisableAVMediafile,
                                    DWORD dwForceAjaKonaSlave, DWORD dwDisableStreamClass,
                                    DWORD dwDisableDekTec, DWORD dwDisableMatroxFabric,
                                    DWORD dwDisableMagewell, DWORD dwDisableAVMXL,
                                    DWORD dwDisableDeltaCast);
    void audioScaleChanged();
    void colorFormatChanged();
    void updateGraticules();
    void boardTypeChanged();
    // "Transfer" chosen: on for PQ, whose levels the waveform's PQ scale
    // reads in nits.
    void pqScaleChosen(bool on);

public slots:
    void cancel();
    void ipSetup();
    void setVideoInput(int index);
    void setAudioInput(int index);
    void setSigForm(int index);
    void set12GType(int index);
    void setColorFormat(int index);
    void setColorSpace(int index);
    void setColorTransfer(int index);
    void setDown(int index);
    void setMode(int index);
    void setOutput(int index);
    void setCC(int index);
    void setAudioScale(int index);
    void setRegion();
    void setScanType(int index);
    void selectBoard(int index);
    void setBoard(int index);
    // Chooses the "Board Type" entry of that name (UTF-8; null reads as "").
    void setBoard(char *boardName);
    void onAutoFollow(bool on);
    void onScopeVBlank(bool on);
    void onPlayAudioComputerSpeakers(bool on);
    void onTrainingMode(bool on);
    void onAudio8();
    void onAudio16();
    void onAudio12();
    void onAudio34();
    void onAudio56();
    void onAudio78();
    void onAudio9A();
    void onAudioBC();
    void onAudioDE();
    void onAudioFG();
    void on_checkBoxUpdateAuto_toggled(bool on);
    void on_pushButtonCheckForUpdates_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class SetupWindowProbe;

    void ctrlInit(QWidget *parent);
    void loadSettings();
    void updateMode();
    void loadVideoInputs();
    void loadColourFormats();
    void loadBoardTypes();
    void loadBoardSelect();
    void loadColourSpace();
    // Sends the colour space and transfer the lists hold and keeps them.
    void chooseColour();
    void loadAudioPairs();
    void makeIpButton();
    void setAudioChannels(int channels);
    void setAudioPair(int pair);
    void onChannelCount(int channels);
    void onPair(int pair);
    void correctEncodeFormat();
    uint32_t itemValue(QComboBox *combo, int index) const;
    void setAudioChannelsShown(uint32_t extra3);

    static QString appname();
    QString editStyle() const;
    QString comboStyle() const;

    void initCombo(QComboBox **combo, bool addToList);
    void initLabel(QPaintLabel **label, const QString &text, bool addToList);
    void initRegion(KVQLineEdit **edit);
    void initCheckBox(QCheckBox **box, const QString &label, const char *slot, QObject *target);
    void initRadio1(QRadioButton **radio, const QString &text, const QString &keyLabel,
                    const char *slot, QObject *target);
    void initRadio2(QRadioButton **radio, const QString &text, const char *slot, QObject *target);
    void AddItemData(QComboBox *combo, const QString &text, uint32_t itemValue, bool select);

    QRect rcVidIn(bool control) const;
    QRect rcCancel() const;
    QRect rcCheckForUpdates() const;
    QRect rcCheckForUpdatesAutoToggle() const;
    QRect rcRegion(bool edit, int cell) const;

    QString m_fontFamily;
    int m_pointSize = 10;

    QList<QPaintLabel *> m_labels;
    QList<QComboBox *> m_combos;

    QPaintLabel *m_regionLabel[4] = {};
    KVQLineEdit *m_region[4] = {};

    QComboBox *m_videoInput = nullptr;
    QComboBox *m_12GType = nullptr;
    QComboBox *m_videoFormat = nullptr;
    QComboBox *m_colorFormat = nullptr;
    QComboBox *m_primaries = nullptr;
    QComboBox *m_transfer = nullptr;
    QComboBox *m_pictureMode = nullptr;
    QComboBox *m_downConvert = nullptr;
    QComboBox *m_output = nullptr;
    QComboBox *m_closedCaption = nullptr;
    QComboBox *m_audioInput = nullptr;
    QComboBox *m_audioScale = nullptr;
    QComboBox *m_boardType = nullptr;
    QComboBox *m_boardSelect = nullptr;
    QComboBox *m_preferredScan = nullptr;

    QCheckBox *m_autoFollow = nullptr;
    QCheckBox *m_scopeVBlank = nullptr;
    QCheckBox *m_computerSpeakers = nullptr;
    QCheckBox *m_updateAuto = nullptr;

    QButtonGroup *m_channelGroup = nullptr;
    QButtonGroup *m_pairGroup = nullptr;
    QRadioButton *m_audio8 = nullptr;
    QRadioButton *m_audio16 = nullptr;
    QRadioButton *m_pair[8] = {};

    QFontButton *m_checkForUpdates = nullptr;
    QFontButton *m_done = nullptr;
    QFontButton *m_ipSetup = nullptr;

    uint32_t m_videoInputValue = 0;
    uint32_t m_audioInputValue = 0;
    uint32_t m_signalFormat = 0;
    uint32_t m_12GTypeValue = 0;
    uint32_t m_colorFormatValue = 0;
    uint32_t m_colorSpace = 0;
    uint32_t m_transferValue = 0;
    uint32_t m_conversion = 0;
    uint32_t m_pictureModeValue = 0;
    uint32_t m_outputValue = 0;
    uint32_t m_bitDepth = 0;
    uint32_t m_scan = 0;

    bool m_channelBusy = false;
    bool m_pairBusy = false;
};
