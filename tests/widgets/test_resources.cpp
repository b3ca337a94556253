/*
 * Checks that the built-in images, window icon, font and style sheet can be loaded and used
 * through their resource paths. The base fixture calls initViremoResources() before each test,
 * which the ":/" paths rely on.
 */
#include "uikit_support.h"

#include "appfont.h"

#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>

using ResourceTest = UiKitTest;

TEST_F(ResourceTest, EveryImageIsThereAtItsSize)
{
    const struct { const char *name; int w, h; } images[] = {
        {"Vmo", 480, 300}, {"button", 64, 64},
        {"checked", 16, 16}, {"unchecked", 16, 16}, {"radio_checked", 16, 16}, {"radio_unchecked", 16, 16},
        {"quad1", 44, 30}, {"quad2", 44, 30}, {"quad31", 44, 30}, {"quad4", 44, 30}, {"quad6", 44, 30},
        {"config", 32, 32},
        {"scope", 40, 40}, {"gear", 40, 40}, {"ipcamera", 40, 40}, {"monitor", 40, 40}, {"question", 40, 40},
        {"shot", 40, 40}, {"data", 40, 40}, {"data_off", 40, 40}, {"web", 40, 40}, {"events", 40, 40},
        {"inner", 40, 40}, {"aroute", 40, 40}, {"info24", 40, 40}, {"hide_sidebar", 40, 40},
        {"grad_flat", 8, 20}, {"slider_knob_flat", 6, 20}, {"grad_sub_flat", 2048, 20},
        {"scene_on", 15, 24}, {"scene_off", 15, 24},
    };
    for (const auto &image : images) {
        // A missing or unreadable image gives a null pixmap of size 0 by 0, so the size check
        // catches that too.
        const QPixmap pixmap(QString(":/image/%1.png").arg(image.name));
        EXPECT_EQ(pixmap.size(), QSize(image.w, image.h)) << image.name;
    }
}

TEST_F(ResourceTest, WindowIconHoldsFourSizes)
{
    QImageReader reader(":/image/Viremo.ico");
    EXPECT_EQ(reader.imageCount(), 4) << qPrintable(reader.errorString());
    const QIcon icon(":/image/Viremo.ico");
    EXPECT_FALSE(icon.isNull());
    // QIcon does not enlarge its images, so a 256 by 256 result shows that one of that size is in
    // the file.
    const QImage big = icon.pixmap(256, 256).toImage();
    EXPECT_EQ(big.size(), QSize(256, 256));
    EXPECT_GT(big.pixelColor(128, 128).alpha(), 200);
}

TEST_F(ResourceTest, ApplicationFontLoadsFromTheResource)
{
    ASSERT_TRUE(QFile::exists(":/font/Libertine.ttf"));
    // This must come before appFont(), whose family is compared with the global name set here.
    loadAppFont();
    EXPECT_TRUE(g_appFontFamily.startsWith("Linux Libertine")) << qPrintable(g_appFontFamily);
    const QFont font = appFont();
    EXPECT_EQ(font.family(), g_appFontFamily);
    EXPECT_EQ(font.pointSize(), validateFontSize(10));
}

TEST_F(ResourceTest, DarkStyleSheetParses)
{
    QFile file(":/theme/default.qss");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(sheet.contains("QLineEdit"));

    // Static, because a lambda used as a plain function pointer cannot capture a local; cleared,
    // because it outlives a repeated run.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type != QtDebugMsg)
                warnings << message;
        });
    QWidget widget;
    widget.setStyleSheet(sheet);
    widget.ensurePolished();
    widget.grab();
    // The handler is process-wide, so the former one is put back before anything is reported.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << qPrintable(warnings.join('\n'));
}
