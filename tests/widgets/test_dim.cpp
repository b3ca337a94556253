/*
 * Checks the global dim level from three sides: the painting that darkens a picture by it, the
 * dialog that shows it as a percentage, and openDim, which turns the answer back into a level. A
 * level of 230 counts as 100 %, and both conversions drop the fraction. Since openDim blocks while
 * its dialog runs, the answer has to be queued before the call.
 */
#include "uikit_support.h"

#include "dim.h"
#include "dimselect.h"
#include "shaderrange.h"

#include <QApplication>
#include <QIntValidator>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

using DimTest = UiKitTest;

// Answers the modal dim dialog that openDim is about to run: types the
// percentage into its edit and presses "Done".
void answerDimDialog(const QString &percent)
{
    // The zero timer fires only once an event loop runs, which here is the dialog's own, so by
    // then the dialog is the active modal widget.
    QTimer::singleShot(0, [percent] {
        auto *dialog = qobject_cast<QDimSelect *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
            if (edit->isVisible())
                edit->setText(percent);
        dialog->findChild<QPushButton *>()->click();
    });
}

} // namespace

TEST_F(DimTest, StartsUndimmedAndPaintsTransparentBlack)
{
    EXPECT_EQ(getDim(), 0);
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(QColor(200, 100, 50));
    {
        QPainter painter(&image);
        kvDrawDim(&painter, image.rect());
    }
    EXPECT_EQ(image.pixelColor(1, 1), QColor(200, 100, 50));

    setDim(115);
    EXPECT_EQ(getDim(), 115);
    {
        QPainter painter(&image);
        kvDrawDim(&painter, QRect(0, 0, 2, 4));
    }
    // Black at alpha 115 leaves 140/255 of each channel: 200 * 140 / 255 = 109, with 2 to spare
    // for rounding.
    EXPECT_NEAR(image.pixelColor(0, 0).red(), 200 * (255 - 115) / 255, 2);
    EXPECT_EQ(image.pixelColor(3, 0), QColor(200, 100, 50));
}

TEST_F(DimTest, DialogShowsTheLevelAsTruncatedPercent)
{
    // Level 75 is 32.6 %, shown as 32.
    const struct { int level; int percent; } cases[] = {{0, 0}, {75, 32}, {115, 50}, {230, 100}};
    for (const auto &c : cases) {
        g_dim = c.level;
        QDimSelect dialog(nullptr);
        dialog.init();
        EXPECT_EQ(dialog.getValue(), c.percent) << c.level;
        EXPECT_EQ(dialog.size(), QSize(240, 60));
    }
}

TEST_F(DimTest, OpenDimMapsPercentToLevel)
{
    // The steps build on each other, as each starts from the level the last one left. 33 % of 230
    // is 75.9, cut to 75, so typing 33 again gives the same level and reports no change, although
    // the dialog shows that level as 32.
    const struct { const char *typed; bool changed; int level; } steps[] = {
        {"100", true, 230},
        {"50", true, 115},
        {"33", true, 75},
        {"33", false, 75},   // the percentage of the current level changes nothing
        {"0", true, 0},
    };
    for (const auto &s : steps) {
        answerDimDialog(s.typed);
        EXPECT_EQ(openDim(), s.changed) << s.typed;
        EXPECT_EQ(getDim(), s.level) << s.typed;
    }
}

TEST_F(DimTest, TypedPercentAboveRangeCannotReachTheLevel)
{
    QDimSelect dialog(nullptr);
    dialog.init();
    QLineEdit *edit = nullptr;
    for (QLineEdit *e : dialog.findChildren<QLineEdit *>())
        if (e->validator() && qobject_cast<const QIntValidator *>(e->validator()))
            edit = e;
    ASSERT_NE(edit, nullptr);
    edit->setText("150");   // bypasses the validator, as a paste might
    EXPECT_EQ(dialog.getValue(), 100);
    edit->setText("-20");
    EXPECT_EQ(dialog.getValue(), 0);
}
