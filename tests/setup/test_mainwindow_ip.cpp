// The main window's network sources: the "IP Setup" command on the simulated
// board (source list, IP video dialog, back ends), the web page address and
// the merging of discovered sources, with the journal file as users see it.
#include "../app/mainwindow_fixture.h"
#include "qtprint.h"

#include "ipseams.h"
#include "mainwindow.h"
#include "mainwindowinside.h"
#include "multiinput.h"
#include "ndiinfo.h"
#include "ndithread.h"

#include <audiometerctrl.h>
#include <boardchannel.h>
#include <settingsvmo.h>
#include <zivereraz.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

class MainWindowIpTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QSettingsVmo().clear(); // the process's settings outlive each test
        // The remote serves on any free port (the page's address still
        // names the default one), whatever else runs beside the test.
        uint32_t anyPort = 0;
        kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "Port", &anyPort, KVCFG_WRITE);
        IpSeams &s = ipSeams();
        s.runModal = [this](QDialog *dialog) {
            titles << dialog->windowTitle();
            if (auto *list = qobject_cast<QMultiInput *>(dialog))
                return answerList(list);
            return answers.isEmpty() ? 0 : answers.takeFirst();
        };
        s.openUrl = [this](const QUrl &url, const std::function<void()> &) { opened << url.toString(); };
        s.hostIPv4Addresses = [] { return QStringList{"127.0.0.1", "192.168.50.10"}; };
        g_ndiStrings.clear();
        g_ndiInfoList.clear();
    }
    void TearDown() override
    {
        ipSeams() = desktopIpSeams();
        g_ndiStrings.clear();
        g_ndiInfoList.clear();
        MainWindowTest::TearDown();
    }

    // Types the next source into the list and presses its button.
    int answerList(QMultiInput *list)
    {
        const QString choice = choices.isEmpty() ? QString() : choices.takeFirst();
        offered.clear();
        auto *combo = list->findChild<QComboBox *>();
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        if (choice.isEmpty())
            return QMultiInput::Cancelled;
        if (choice == "2110 IP Config") {
            list->onIpConfigClicked();
            return QMultiInput::IpConfig;
        }
        combo->setEditText(choice);
        list->onAcceptClicked();
        return QMultiInput::Accepted;
    }

    QStringList sourceTexts()
    {
        QStringList out;
        for (const FELMAR_SIM_BLOCK &b : blocks())
            if (b.received.valueId == 800 && b.received.command == MCMD_SET_VALUE)
                out << QString::fromUtf8(b.received.text);
        return out;
    }

    QStringList titles;
    QStringList choices;
    QStringList offered;
    QList<int> answers;
    QStringList opened;
};

} // namespace

TEST_F(MainWindowIpTest, StreamUrlIsStoredSentAndKeepsSetupWorking)
{
    enableJournalFile();
    MainWindow &w = build();
    felmarSimJournalClear();
    choices = QStringList{"rtsp://10.0.0.5/live"};
    w.onIpSetup();
    EXPECT_EQ(titles.value(0), "Open URL");
    EXPECT_EQ(sourceTexts(), QStringList{"rtsp://10.0.0.5/live"});
    QSettingsVmo settings;
    EXPECT_EQ(settings.value("net_source").toStringList(), QStringList{"rtsp://10.0.0.5/live"});
    EXPECT_EQ(settings.value("NetworkAddress").toString(), "rtsp://10.0.0.5/live");
    // The stream back end was chosen: the set-up window closed for the
    // reopen without running, and the reopen's own "Setup" 100 ms later
    // takes the skip flag, so the user's next "Setup" is not swallowed.
    EXPECT_EQ(titles.size(), 1);
    EXPECT_EQ(gdwBoard, 19u);
    EXPECT_TRUE(QTest::qWaitFor([&w] { return !inside(w).m_skipSetup; }, 5000));
    bool journalled = false;
    for (const QString &line : journalFileLines())
        journalled |= line.startsWith("set id=800 ") && line.endsWith("text=" + QByteArray("rtsp://10.0.0.5/live").toHex());
    EXPECT_TRUE(journalled) << journalFileLines().join('\n').toStdString();

    // The list offers the recent source next time, newest first.
    choices = QStringList{"srt://10.0.0.6:9000"};
    w.onIpSetup();
    EXPECT_EQ(offered.value(0), "rtsp://10.0.0.5/live");
    EXPECT_EQ(QSettingsVmo().value("net_source").toStringList(),
              (QStringList{"srt://10.0.0.6:9000", "rtsp://10.0.0.5/live"}));
}

// A source on the back end already in use opens the set-up window as
// "Setup" does: a channel-count change made in it reaches the meter panel.
TEST_F(MainWindowIpTest, SetupWindowOfTheBackEndInUseReachesTheMeters)
{
    MainWindow &w = build();
    choices = QStringList{"rtsp://10.0.0.5/live"};
    w.onIpSetup(); // switches to the stream back end; the window reopens itself
    ASSERT_EQ(gdwBoard, 19u);
    ASSERT_TRUE(QTest::qWaitFor([&w] { return !inside(w).m_skipSetup; }, 5000));
    ASSERT_NE(inside(w).m_audioMeter, nullptr);
    ASSERT_NE(inside(w).m_audioMeter->audioChannels(), 16);
    ipSeams().runModal = [this](QDialog *dialog) {
        titles << dialog->windowTitle();
        if (auto *list = qobject_cast<QMultiInput *>(dialog))
            return answerList(list);
        setIntViremo("AudioChannels", 16); // as the window's channel list stores it
        return 1;
    };
    titles.clear();
    choices = QStringList{"rtsp://10.0.0.6/live"};
    w.onIpSetup();
    EXPECT_EQ(titles.size(), 2) << titles.join('|').toStdString(); // the list, then the set-up window
    EXPECT_EQ(inside(w).m_audioMeter->audioChannels(), 16);
}

TEST_F(MainWindowIpTest, NdiSourceIsNotARecent)
{
    MainWindow &w = build();
    choices = QStringList{"ndi://Cam 1"};
    w.onIpSetup();
    QSettingsVmo settings;
    EXPECT_FALSE(settings.contains("net_source"));
    EXPECT_EQ(settings.value("NetworkAddress").toString(), "ndi://Cam 1");
}

TEST_F(MainWindowIpTest, OverlongAddressIsRefused)
{
    MainWindow &w = build();
    felmarSimJournalClear();
    choices = QStringList{QString(4112, 'a')};
    w.onIpSetup();
    EXPECT_TRUE(sourceTexts().isEmpty());
    EXPECT_FALSE(QSettingsVmo().contains("NetworkAddress"));
}

TEST_F(MainWindowIpTest, IpConfigFromTheListOpensTheDialogThenTheListAgain)
{
    MainWindow &w = build();
    choices = QStringList{"2110 IP Config", ""};
    answers = {3}; // the IP video dialog's "Show URLs"
    w.onIpSetup();
    EXPECT_EQ(titles, (QStringList{"Open URL", "IP Video Setup", "Open URL"}));
}

TEST_F(MainWindowIpTest, WebPageAndDiscoveredSources)
{
    MainWindow &w = build();
    w.onWebVmo();
    EXPECT_EQ(opened, QStringList{"http://192.168.50.10:1080"});
    // The configured port; one the server cannot listen on gives its default.
    for (const auto &[stored, url] : {std::pair<uint32_t, const char *>{8088, "http://192.168.50.10:8088"},
                                      {70000, "http://192.168.50.10:1080"}}) {
        uint32_t port = stored;
        kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "Port", &port, KVCFG_WRITE);
        opened.clear();
        w.onWebVmo();
        EXPECT_EQ(opened, QStringList{url});
    }
    w.onNewNdiStrings({"A", "B"});
    w.onNewNdiStrings({"B", "C"});
    EXPECT_EQ(g_ndiStrings, (QStringList{"A", "B", "C"}));
    w.onNewNdiInfo({{"A", "1", "x"}});
    w.onNewNdiInfo({{"A", "2", "y"}, {"D", "3", "z"}});
    ASSERT_EQ(g_ndiInfoList.size(), 2);
    EXPECT_EQ(g_ndiInfoList[0].address, "1");
    // Discovered names come first in the list.
    choices = QStringList{""};
    w.onIpSetup();
    EXPECT_EQ(offered.mid(0, 3), (QStringList{"A", "B", "C"}));
}

TEST_F(MainWindowIpTest, DiscoveredSourcesCrossToTheWindow)
{
    int calls = 0;
    QThreadNDI::setSearch([&calls](QStringList *names, QNdiInfoList *records) {
        ++calls;
        *names = QStringList{"Cam A", "Cam B"};
        *records = QNdiInfoList{{"Cam A", "10.0.0.7", "studio"}};
        return calls < 3; // three rounds, the same sources each time
    });
    build();
    EXPECT_TRUE(QTest::qWaitFor([] { return g_ndiStrings.size() == 2; }, 10000));
    QThreadNDI::setSearch(nullptr);
    destroy();
    EXPECT_EQ(g_ndiStrings, (QStringList{"Cam A", "Cam B"}));
    EXPECT_EQ(g_ndiInfoList.size(), 1);
}

TEST_F(MainWindowIpTest, StoppingASearchThatNeverEnds)
{
    QThreadNDI::setSearch([](QStringList *, QNdiInfoList *) { return true; });
    MainWindow &w = build();
    ASSERT_NE(inside(w).m_ndiThread, nullptr);
    QThreadNDI::setSearch(nullptr);
    // The search looks at the stop flag between rounds, so closing ends it.
    inside(w).m_ndiThread->closing();
    EXPECT_TRUE(inside(w).m_ndiThread->isFinished());
}

// The desktop's opener that finds no browser to start (as on a machine
// without one) ends with a failure status: the user gets the address in a
// message, as Help gives the manual's place. The opener here is a stand-in
// first on the PATH, so no browser starts.
TEST_F(MainWindowIpTest, AWebPageNoBrowserTakesIsShownAsItsAddress)
{
    MainWindow &w = build();
    const std::function<QStringList()> addresses = ipSeams().hostIPv4Addresses;
    ipSeams() = desktopIpSeams(); // the desktop's own opener
    ipSeams().hostIPv4Addresses = addresses;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile opener(dir.filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/asked\"\nexit 4\n");
    opener.close();
    opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()) + ":" + path);

    w.onWebVmo();
    QMessageBox *box = nullptr;
    for (int i = 0; i < 600 && !box; ++i) {
        QTest::qWait(50);
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(top); b && b->isVisible())
                box = b;
    }
    qputenv("PATH", path);
    QFile asked(dir.filePath("asked"));
    ASSERT_TRUE(asked.open(QIODevice::ReadOnly)) << "the opener was not asked";
    EXPECT_EQ(asked.readAll().trimmed(), "http://192.168.50.10:1080");
    ASSERT_NE(box, nullptr) << "the failure was not shown";
    EXPECT_EQ(box->windowTitle(), "Web Page Access");
    EXPECT_TRUE(box->text().contains("http://192.168.50.10:1080")) << qPrintable(box->text());
    box->close();
}
