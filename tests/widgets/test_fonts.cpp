// Fonts and density. The density is the desktop's logical DPI, fixed when
// the application starts, so each DPI of the table runs in a child process
// of this test program started with QT_FONT_DPI; the child reports what the
// font functions answered and the parent compares.
#include "uikit_support.h"

#include "appfont.h"
#include "fontprop.h"
#include "locktrace.h"
#include "version.h"

#include <QApplication>
#include <QFontDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

const char *const kProbeVar = "VIREMO_DENSITY_PROBE";
const int kProbeSizes[] = {8, 10, 12, 15, 20};
const int kWindowFontSize = 9;

// In the child: answer the probe and leave before any test runs.
class DensityProbe : public testing::Environment
{
public:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kProbeVar))
            return;
        QString line = QString("before|%1|%2|%3").arg(validateFontSize(12)).arg(appFont().family())
                           .arg(QFont().family());
        std::printf("%s\n", qPrintable(line));

        QWidget window;
        QFont font = window.font();
        font.setPointSize(kWindowFontSize);
        window.setFont(font);
        systemFontSize(&window);
        line = QString("after %1 %2 %3 %4").arg(g_widgetFontSize).arg(g_fontFactor).arg(g_cxWindow)
                   .arg(window.font().pointSize());
        for (int size : kProbeSizes)
            line += QString(" %1").arg(validateFontSize(size));
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
        std::_Exit(0);
    }
};

testing::Environment *const g_probe = testing::AddGlobalTestEnvironment(new DensityProbe);

QStringList runProbe(int dpi)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kProbeVar, "1");
    env.insert("QT_FONT_DPI", QString::number(dpi));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    // Environments set up only when a test is selected; the probe leaves first.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=Version.VersionStringIsV8_0_216"});
    if (!child.waitForFinished(30000))
        return {};
    QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return lines.filter(QRegularExpression("^(before|after)"));
}

struct DensityCase {
    int dpi;
    const char *before;   // validateFontSize(12) before systemFontSize
    const char *after;    // widget size, factor, g_cxWindow, window font, then sizes 8 10 12 15 20
};

} // namespace

TEST(Fonts, ValidateFontSizeFollowsTheDesktopDensity)
{
    const DensityCase cases[] = {
        {96, "12", "9 1 0 9 8 10 12 15 20"},
        {120, "8", "9 1.25 0 9 9 9 9 9 9"},
        {143, "12", "9 1.48958 0 9 8 10 12 15 20"},
        {144, "12", "9 1.5 72 13 9 9 9 10 13"},
        {192, "12", "9 2 96 18 9 9 9 9 10"},
    };
    for (const DensityCase &c : cases) {
        SCOPED_TRACE(c.dpi);
        const QStringList lines = runProbe(c.dpi);
        ASSERT_EQ(lines.size(), 2) << qPrintable(lines.join('|'));
        const QStringList before = lines[0].split('|');
        ASSERT_EQ(before.size(), 4);
        EXPECT_EQ(before[1], c.before);
        EXPECT_EQ(lines[1], QString("after ") + c.after);
    }
}

TEST(Fonts, AppFontBeforeLoadingAsksForLibertineAndGetsTheDefaultFont)
{
    const QStringList lines = runProbe(96);
    ASSERT_EQ(lines.size(), 2);
    // "before|size|appFont family|default family": with no font database
    // yet, appFont is the default font.
    const QStringList before = lines[0].split('|');
    ASSERT_EQ(before.size(), 4);
    EXPECT_EQ(before[2], before[3]);
}

TEST(Fonts, ValidateFontSizeForRectShrinksUntilTheTextFits)
{
    QFont font;
    const QString text = "Start Pixel";
    const int fitted = validateFontSize(QRect(0, 0, 40, 20), font, text, 30);
    EXPECT_LT(fitted, 30);
    EXPECT_GE(fitted, 1);
    EXPECT_EQ(font.pointSize(), fitted);
    if (fitted > 1) {
        EXPECT_LE(QFontMetrics(font).boundingRect(text).width(), 40);
    }

    QFont tiny;
    EXPECT_EQ(validateFontSize(QRect(0, 0, 0, 0), tiny, "WWWWWWWW", 12), 1);
    QFont wide;
    EXPECT_EQ(validateFontSize(QRect(0, 0, 2000, 20), wide, "ok", 12), 12);
}

TEST(Fonts, FontPropUsesItsDatabaseOnceCreated)
{
    QFontProp prop;
    prop.use("DejaVu Sans", "normal", false, 17, 0);
    EXPECT_EQ(prop.get(), QFont());
    EXPECT_TRUE(prop.checkDB());
    EXPECT_EQ(prop.get().pointSize(), 17);
    EXPECT_EQ(prop.add(":/no/such/font.ttf"), -1);
}

TEST(Version, VersionStringIsV8_0_216)
{
    EXPECT_EQ(versionString(), "v8.0.216");
}

TEST(Version, LockEventsCountUpAndDown)
{
    const qint64 start = g_lockCount;
    char file[] = "file.cpp";
    qLockEvent(file, 1, "m_mutex", "locking");
    qLockEvent(file, 2, "m_mutex", "locking");
    qLockEvent(file, 3, "m_mutex", "unlocking");
    qLockEvent(file, 4, "m_mutex", "Unlocking");
    EXPECT_EQ(g_lockCount - start, 2);
}
