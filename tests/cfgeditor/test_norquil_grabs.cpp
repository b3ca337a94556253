// Pictures of the window and its dialogs as the user sees them, written to
// <build>/screenshots/ for a person to look at.
#include "norquil_fixture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Puts the editor through its main states (a number selected, a string selected, the new-value
// dialog, the search tab, the delete question) and saves a picture of each. One test does it all
// in one editor, so every step starts from the state the step before left. Each picture goes
// through one helper that saves it under the build directory and also checks that it is mostly
// dark.
QString grabPath(const char *name)
{
    const QString dir = QStringLiteral(VIREMO_BINARY_DIR "/screenshots/");
    QDir().mkpath(dir);
    return dir + QLatin1String(name);
}

// The window is dark: most of a grab is far from white.
void expectDarkGrab(const QPixmap &pixmap, const char *name)
{
    ASSERT_FALSE(pixmap.isNull()) << name;
    EXPECT_TRUE(pixmap.save(grabPath(name))) << name;
    // Shrinking to 32 by 32 leaves 1024 pixels to count, so more than 512 of them must have a grey
    // below 96.
    const QImage image = pixmap.toImage().scaled(32, 32);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 96;
    EXPECT_GT(dark, image.width() * image.height() / 2) << name;
}

} // namespace

using NorquilGrabTest = NorquilTest;

TEST_F(NorquilGrabTest, WindowAndDialogsAreGrabbed)
{
    writeSampleStore();
    openEditor();
    EXPECT_EQ(m_editor->size(), QSize(650, 460));
    EXPECT_EQ(m_editor->windowTitle(), QStringLiteral("Norquil"));
    tree()->expandAll();
    selectKey("HKX\\Panel");
    clickValue("Level");
    expectDarkGrab(m_editor->grab(), "norquil-main.png");

    toolButton("hexButton")->click();
    clickValue("comPort");
    expectDarkGrab(m_editor->grab(), "norquil-string-selected.png");

    toolButton("newButton")->click();
    QWidget *dialog = nullptr;
    // The click has returned with the dialog still open, so it is looked up by type among the
    // top-level widgets.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<NewValueDialog *>(widget))
            dialog = widget;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("NewValueDialog"));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    expectDarkGrab(dialog->grab(), "norquil-new-value.png");
    dialog->close();

    m_editor->findChild<QTabWidget *>("tabWidget")->setCurrentIndex(1);
    QTest::keyClicks(searchInput(), "a");
    expectDarkGrab(m_editor->grab(), "norquil-search.png");

    QPixmap question;
    ModalAnswerer answer([&](QWidget *modal) {
        // The picture is taken inside the callback because the question is gone once No is clicked
        // and click() returns.
        question = modal->grab();
        static_cast<QMessageBox *>(modal)->button(QMessageBox::No)->click();
    });
    m_editor->findChild<QTabWidget *>("tabWidget")->setCurrentIndex(0);
    selectKey("HKX\\Panel");
    clickValue("Level");
    toolButton("deleteButton")->click();
    expectDarkGrab(question, "norquil-delete-question.png");
}
