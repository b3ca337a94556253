// The meter panel, the loudness dialog and the routing window painted
// offscreen into build/gallery/meters-*.png for a person to look at.
#include "audiometerctrl.h"
#include "audiorouting.h"
#include "audiotest.h"
#include "loudnessmeterconfig.h"
#include "settingsvmo.h"

#include <zivereraz.h>

#include <QComboBox>
#include <QDir>
#include <QTreeWidget>

namespace {

// Has exactly the size given to the panel, so the panel fills it.
class GalleryOwner : public QWidget
{
public:
    GalleryOwner() { resize(192, 486); }
};

class AudioGallery : public AudioTest
{
protected:
    // save() creates no directories, so the gallery folder is made first. mkpath() also succeeds
    // when the folder is already there.
    static QString page(const QString &name)
    {
        QDir().mkpath(QStringLiteral(VIREMO_BINARY_DIR "/gallery"));
        return QStringLiteral(VIREMO_BINARY_DIR "/gallery/meters-%1.png").arg(name);
    }
    // The scale reaches the panel through the settings, so it is stored before the panel is built.
    // The owner deletes the panel when the function returns.
    void panelPage(const QString &name, int channels, int scale)
    {
        QSettingsVmo().setValue(QStringLiteral("Settings/audioScaleType"), scale);
        GalleryOwner owner;
        auto *panel = new QAudioMeterCtrl(&owner);
        panel->setGeometry(0, 0, 192, 486);
        panel->setAudioChannels(channels);
        owner.show();
        // The masks pick channels 0, 2, 5, 8 and 9. The second, quieter feed adds 14 and 15, so
        // those two show only the low level.
        feedSquare(0x0005 | 0x0020 | 0x0300, 0.3);
        feedSquare(0x0005 | 0x0020 | 0x0300 | 0xC000, 0.07);
        panel->onLoudnessCfgAcpt();
        // Called directly so that the picture shows the fed levels without waiting for a timer.
        panel->audioTimeoutEvent();
        EXPECT_TRUE(panel->grab().save(page(name)));
    }
};

TEST_F(AudioGallery, Pages)
{
    panelPage(QStringLiteral("level8"), 8, 0);
    panelPage(QStringLiteral("level16-smpte"), 16, 0x10000);
    // Has to come before the loop below, because formats stay in the store for the pages that
    // follow.
    panelPage(QStringLiteral("loudness-unset"), 8, 256);
    for (int n = 1; n <= 4; ++n) {
        std::string format = n <= 2 ? "stereo1" : "stereo2";
        uint32_t size = uint32_t(format.size());
        kvCFGValueString(KVCFG_SHARED, "HKX\\Advanced\\AudioMeters", ("LoudnessMeterFormat" + std::to_string(n)).c_str(),
                         &format[0], &size, KVCFG_WRITE);
    }
    panelPage(QStringLiteral("loudness16"), 16, 256);

    QLoudnessMeterConfig dialog(nullptr);
    dialog.reload();
    dialog.show();
    EXPECT_TRUE(dialog.grab().save(page(QStringLiteral("config"))));

    QAudioChannelsWidget routing(QStringLiteral("Audio Routing"), nullptr);
    // Picks Scene 2 because a click in Default would not stay: that scene keeps its identity
    // routing.
    routing.sceneList()->setCurrentItem(routing.sceneList()->topLevelItem(2));
    routing.channelAt(1, 0)->click();
    routing.show();
    EXPECT_TRUE(routing.grab().save(page(QStringLiteral("routing8"))));
    routing.rangeCombo()->setCurrentIndex(3);
    EXPECT_TRUE(routing.grab().save(page(QStringLiteral("routing32"))));
}

} // namespace
