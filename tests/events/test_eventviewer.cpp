// The event viewer with the simulated board in the process: tables from a
// file, the information table, the 250 ms poll and what it reads, the file
// list, and the limits request after the dialog's OK.
#include "eventwidget.h"
#include "eventsensitivity.h"
#include "eventwindows.h"

#include "boardgateway.h"

#include <felmar.h>
#include <felmar_sim.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

class EventViewer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zivTestReset();
        felmarSimReset();
        felmarSimSetJournalCapacity(4096);
        g_dChanInt = avOpen(1, 1, 0, nullptr, 0, 0, 0);
        ASSERT_NE(g_dChanInt, 0u);
        m_path = m_dir.filePath("events.csv");
    }
    void TearDown() override
    {
        m_view.reset();
        avClose(&g_dChanInt);
        felmarSimReset();
        zivTestReset();
    }
    void write(const QByteArray &text, QIODevice::OpenMode mode = QIODevice::WriteOnly)
    {
        QFile file(m_path);
        ASSERT_TRUE(file.open(mode));
        file.write(text);
    }
    void answerPath(const QString &path)
    {
        FELMAR_SIM_ANSWER answer{};
        answer.words = FELMAR_SIM_TEXT | FELMAR_SIM_VALUE | FELMAR_SIM_VALUE2;
        answer.value = 0;
        answer.value2 = 1;
        qstrncpy(answer.text, path.toUtf8().constData(), sizeof answer.text);
        answer.result = MEDIACMD_BYTES;
        felmarSimSetAnswer(MCV_EVENT_LOG_PATH, &answer);
    }
    QEventView &open()
    {
        m_view = std::make_unique<QEventView>(m_path, nullptr);
        settle();
        return *m_view;
    }
    // Files are read off the GUI thread and go into the tables by batches:
    // runs the event loop until the viewer has shown what it read.
    void settle(QEventView *view = nullptr)
    {
        if (!view)
            view = m_view.get();
        QElapsedTimer clock;
        clock.start();
        while (view->isLoading() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(view->isLoading());
    }
    QTableView *table(const char *name) const { return m_view->findChild<QTableView *>(name); }
    QStandardItemModel *model(const char *name) const
    {
        QTableView *view = table(name);
        return view ? static_cast<QStandardItemModel *>(view->model()) : nullptr;
    }
    QStringList row(const char *name, int r) const
    {
        QStringList cells;
        for (int c = 0; c < model(name)->columnCount(); ++c)
            cells << cell(name, r, c);
        return cells;
    }
    QString cell(const char *name, int r, int c) const { return model(name)->index(r, c).data().toString(); }
    QCheckBox *check(const QString &text) const
    {
        for (QCheckBox *box : m_view->findChildren<QCheckBox *>())
            if (box->text() == text)
                return box;
        return nullptr;
    }
    int countSent(uint32_t valueId) const
    {
        int count = 0;
        for (size_t i = 0; i < felmarSimJournalCount(); ++i) {
            FELMAR_SIM_BLOCK block{};
            felmarSimJournalEntry(i, &block);
            if (block.received.valueId == valueId)
                ++count;
        }
        return count;
    }
    void poll()
    {
        QMetaObject::invokeMethod(m_view.get(), "onUpdate");
        settle();
    }
    void choose(int entry)
    {
        QMetaObject::invokeMethod(m_view.get(), "onLogFileContentChanged", Q_ARG(int, entry));
        settle();
    }

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<QEventView> m_view;
};

} // namespace

TEST_F(EventViewer, TablesShowTheFileWithEmptyCellsAndTheInformationEvents)
{
    write("Date,Code,subcode_ext\n"
          "a,,b\n"
          "one\n"
          "d,1,5\n"
          "d,2,0x5\n"
          "d,3,4\n"
          "d,4,-1\n"
          "d,5,word\n"
          "d,6,\n"
          "e,7,9,extra,fields\n");
    open();
    ASSERT_NE(model("allEvents"), nullptr);
    EXPECT_EQ(model("allEvents")->rowCount(), 9);
    EXPECT_EQ(model("allEvents")->columnCount(), 3);
    EXPECT_EQ(model("allEvents")->horizontalHeaderItem(2)->text(), "subcode_ext");
    EXPECT_EQ(row("allEvents", 0), QStringList({"a", "", "b"}));
    EXPECT_EQ(row("allEvents", 1), QStringList({"one", "", ""}));
    ASSERT_EQ(model("infoEvents")->rowCount(), 3);
    EXPECT_EQ(row("infoEvents", 0), QStringList({"d", "1", "5"}));
    EXPECT_EQ(row("infoEvents", 1), QStringList({"d", "2", "0x5"}));
    EXPECT_EQ(row("infoEvents", 2), QStringList({"e", "7", "9"}));

    m_view->show();
    EXPECT_TRUE(table("allEvents")->isVisible());
    EXPECT_FALSE(table("infoEvents")->isVisible());
    check("Show info events")->click();
    EXPECT_FALSE(table("allEvents")->isVisible());
    EXPECT_TRUE(table("infoEvents")->isVisible());
}

TEST_F(EventViewer, AMissingFileBuildsNoTablesAndWideOrEmptyFilesStayBounded)
{
    m_path = m_dir.filePath("missing.csv");
    open();
    EXPECT_EQ(table("allEvents"), nullptr);

    m_path = m_dir.filePath("wide.csv");
    write(QByteArray(20000, ',') + "\n" + QByteArray("x\0y\xff", 4) + "\r\rz");
    open();
    EXPECT_EQ(model("allEvents")->columnCount(), 256);
    ASSERT_EQ(model("allEvents")->rowCount(), 2); // the empty line between the CRs holds no event
    EXPECT_EQ(cell("allEvents", 0, 0), QString::fromUtf8("x\xEF\xBF\xBDy\xEF\xBF\xBD"));

    m_path = m_dir.filePath("empty.csv");
    write("");
    open();
    EXPECT_EQ(model("allEvents")->columnCount(), 0);
    EXPECT_EQ(model("allEvents")->rowCount(), 0);
}

TEST_F(EventViewer, PollRunsOnlyWhileShownWithAutoLoadAndAddsOnlyNewRows)
{
    write("Date,Code,SubCode\nd,1,1\n");
    answerPath(m_path);
    open();
    QTimer *timer = m_view->findChild<QTimer *>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 250);
    EXPECT_FALSE(timer->isActive());
    m_view->show();
    EXPECT_TRUE(timer->isActive());
    check("Auto load")->click();
    EXPECT_FALSE(timer->isActive());
    check("Auto load")->click();
    EXPECT_TRUE(timer->isActive());
    m_view->hide();
    EXPECT_FALSE(timer->isActive());
    m_view->show();
    // From here the test polls itself: the running timer would add reads of
    // its own whenever a loaded machine lets 250 ms pass in a step.
    timer->stop();

    felmarSimJournalClear();
    poll(); // "Auto load" forgot what was read: the file is read whole
    EXPECT_EQ(countSent(MCV_EVENT_LOG_PATH), 1);
    EXPECT_EQ(model("allEvents")->rowCount(), 1);

    write("d,2,1\nd,3,1\n", QIODevice::Append);
    poll();
    EXPECT_EQ(model("allEvents")->rowCount(), 3);
    EXPECT_EQ(model("infoEvents")->rowCount(), 0);
    write("d,4,7\n", QIODevice::Append);
    poll();
    EXPECT_EQ(model("allEvents")->rowCount(), 4);
    EXPECT_EQ(model("infoEvents")->rowCount(), 1);

    // The same size with other bytes is not read again.
    write("Date,Code,SubCode\nX,1,1\nd,2,1\nd,3,1\nd,4,7\n");
    poll();
    EXPECT_EQ(cell("allEvents", 0, 0), "d");

    // A new day's file: its own header and rows only.
    const QString next = m_dir.filePath("next.csv");
    QFile file(next);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("When,What\nw,1\n");
    file.close();
    answerPath(next);
    poll();
    EXPECT_EQ(model("allEvents")->columnCount(), 2);
    EXPECT_EQ(model("allEvents")->rowCount(), 1);
    EXPECT_EQ(model("allEvents")->horizontalHeaderItem(0)->text(), "When");
}

TEST_F(EventViewer, OlderFilesListAndShowEvenWhenTheSizeIsTheSame)
{
    char httpd[4096] = {};
    ASSERT_EQ(kvOSGetHTTPDDir(httpd), 0);
    const QString folder = QString::fromUtf8(httpd) + "events/";
    QDir().mkpath(folder);
    for (const char *name : {"events_2024-01-01.csv", "events_2024-01-02.csv"}) {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("H\n") + QByteArray(name).mid(7, 10) + "\n");
    }
    write("H\nxxxxxxxxxx\n");
    open();
    QComboBox *files = m_view->findChild<QComboBox *>();
    check("Auto load")->click();
    choose(0);
    EXPECT_EQ(cell("allEvents", 0, 0), "xxxxxxxxxx"); // never listed: nothing

    QMetaObject::invokeMethod(m_view.get(), "onLogFilesPopulated");
    ASSERT_EQ(files->count(), 2);
    choose(0);
    ASSERT_EQ(model("allEvents")->rowCount(), 1);
    EXPECT_EQ(cell("allEvents", 0, 0), "2024-01-01");
}

TEST_F(EventViewer, LimitsAreRequestedOnceAfterOkAndNeverAfterCancel)
{
    write("H\n");
    open();
    QPushButton *sensitivity = nullptr;
    for (QPushButton *b : m_view->findChildren<QPushButton *>())
        if (b->text() == "Event Sensitivity")
            sensitivity = b;
    ASSERT_NE(sensitivity, nullptr);
    for (const char *button : {"Cancel", "OK"}) {
        felmarSimJournalClear();
        QString title;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QEventSensitivity *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == button)
                    b->click();
        });
        sensitivity->click();
        EXPECT_EQ(title, "Event Sensitivity");
        EXPECT_EQ(countSent(MCV_EVENT_LIMITS), QByteArray(button) == "OK" ? 1 : 0) << button;
    }
}

TEST_F(EventViewer, AutoScrollKeepsBothTablesAtTheNewestRowsAlsoTheHiddenOne)
{
    QByteArray text = "Date,Code,SubCode\n";
    for (int i = 0; i < 200; ++i)
        text += "d," + QByteArray::number(i) + (i % 2 ? ",7\n" : ",1\n");
    write(text);
    answerPath(m_path);
    open().show();
    const auto atBottom = [&](const char *name) {
        const QScrollBar *bar = table(name)->verticalScrollBar();
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    };
    EXPECT_TRUE(atBottom("allEvents"));
    for (const char *shown : {"infoEvents", "allEvents", "infoEvents"}) {
        SCOPED_TRACE(shown);
        QByteArray more;
        for (int i = 0; i < 50; ++i)
            more += "e,1,7\n";
        write(more, QIODevice::Append);
        poll(); // new rows in both tables, one of them hidden
        check("Show info events")->click();
        ASSERT_FALSE(table(shown)->isHidden());
        EXPECT_TRUE(atBottom(shown));
    }
    // Without "Auto scroll" a table shown stays where it was.
    check("Auto scroll")->click();
    table("allEvents")->scrollToTop();
    write("e,1,7\n", QIODevice::Append);
    poll();
    check("Show info events")->click();
    EXPECT_EQ(table("allEvents")->verticalScrollBar()->value(), 0);
}

// The file of the day exists but is still empty: polls read nothing and the
// tables (with their selection and scroll) stay as they are.
TEST_F(EventViewer, AnEmptyFileThatStaysEmptyIsNotShownAnew)
{
    write("");
    answerPath(m_path);
    open().show();
    const QTableView *before = table("allEvents");
    ASSERT_NE(before, nullptr);
    poll();
    poll();
    EXPECT_EQ(table("allEvents"), before);
    write("A,B\na,1\n");
    poll();
    EXPECT_EQ(model("allEvents")->rowCount(), 1);
}

// A line caught while it was being written shows whole once it is complete,
// and moves into the information table when its sub-code says so.
TEST_F(EventViewer, ALineCaughtMidWriteShowsWholeOnceComplete)
{
    write("Date,Code,SubCode\nd,1,1\npart");
    answerPath(m_path);
    open().show();
    ASSERT_EQ(model("allEvents")->rowCount(), 2);
    EXPECT_EQ(row("allEvents", 1), QStringList({"part", "", ""}));
    write("ial,2,5\nd,3,1\n", QIODevice::Append);
    poll();
    ASSERT_EQ(model("allEvents")->rowCount(), 3);
    EXPECT_EQ(row("allEvents", 1), QStringList({"partial", "2", "5"}));
    ASSERT_EQ(model("infoEvents")->rowCount(), 1);
    EXPECT_EQ(row("infoEvents", 0), QStringList({"partial", "2", "5"}));
}

// A file far beyond the tables' bounds: read off the GUI thread (the
// constructor returns before the rows are there), empty lines skipped,
// the rows filled in by batches, and the cells bounded.
TEST_F(EventViewer, AHugeFileLoadsByBatchesWithoutHoldingTheWindow)
{
    QByteArray text = QByteArray(255, ',') + "\n" + QByteArray(1000000, '\n');
    for (int i = 0; i < 60000; ++i)
        text += "d," + QByteArray::number(i) + "\n";
    write(text);
    m_view = std::make_unique<QEventView>(m_path, nullptr);
    EXPECT_TRUE(m_view->isLoading());
    EXPECT_EQ(table("allEvents"), nullptr);
    settle();
    ASSERT_EQ(model("allEvents")->rowCount(), 60000);
    EXPECT_EQ(model("allEvents")->columnCount(), 256);
    EXPECT_EQ(cell("allEvents", 59999, 1), "59999");
    EXPECT_EQ(model("allEvents")->item(0, 2), nullptr); // no item for a field the line lacks
}

// A file beyond what the viewer may hold keeps its newest events and says,
// under the table, how many older ones it left out; appended events that
// push older ones out add to the count.
TEST_F(EventViewer, WhatTheLimitsLeaveOutIsSaid)
{
    answerPath(m_path);
    write("Name,Text\na,1\nb,2\nc,3\nd,4\ne,5\n");
    // Room for three events of two one-byte fields.
    const eventfile::FollowerLimits limits{1000, 3 * eventfile::heldBytes(2, 2)};
    m_view = std::make_unique<QEventView>(m_path, nullptr, limits);
    settle();
    ASSERT_EQ(model("allEvents")->rowCount(), 3);
    EXPECT_EQ(cell("allEvents", 0, 0), "c");
    const QLabel *note = m_view->findChild<QLabel *>("leftOut");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(note->text().startsWith("2 older events of this file are not shown")) << note->text().toStdString();
    write("f,6\ng,7\n", QIODevice::Append);
    poll();
    ASSERT_EQ(model("allEvents")->rowCount(), 3);
    EXPECT_EQ(cell("allEvents", 2, 0), "g");
    EXPECT_TRUE(note->text().startsWith("4 older events")) << note->text().toStdString();
    // A file within the limits shows no note.
    write("Name,Text\na,1\n");
    poll();
    EXPECT_TRUE(note->isHidden());
}

// Bidirectional control characters in a field or a column name would
// reorder what the table shows (an override reverses a name): each is
// shown as its code and the text keeps its written order. The cell's own
// text is kept as read.
TEST_F(EventViewer, BidirectionalControlsAreShownAsTheirCodes)
{
    write(QByteArray("Date,Code\xE2\x80\xAE,Name\n"
                            "d,1,abc\xE2\x80\xAE" "def\n"
                            "d,2,\xE2\x81\xA7x\xE2\x81\xA9 \xE2\x80\x8Fy\n"
                            "d,3,plain\n"));
    open();
    ASSERT_NE(model("allEvents"), nullptr);
    EXPECT_EQ(model("allEvents")->horizontalHeaderItem(1)->text(), "Code<U+202E>");
    EXPECT_EQ(cell("allEvents", 0, 2), "abc<U+202E>def");
    EXPECT_EQ(cell("allEvents", 1, 2), "<U+2067>x<U+2069> <U+200F>y");
    EXPECT_EQ(cell("allEvents", 2, 2), "plain");
    EXPECT_EQ(model("allEvents")->index(0, 2).data(Qt::EditRole).toString(), QString::fromUtf8("abc\xE2\x80\xAE" "def"));
}

// Escape closes the viewer: without a window manager there is no frame
// with a close button.
TEST_F(EventViewer, EscapeClosesTheViewer)
{
    write("Date,Code\nd,1\n");
    QEventView &view = open();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
}

// Nothing but the program places a new viewer where no window manager runs:
// it opens centred on the main window's screen and within it (the screen
// here is narrower than the viewer's usual width), keeps that place when
// its first file shows, and a viewer opened again takes the last one's
// geometry, brought back onto the screen when it lies off it.
TEST_F(EventViewer, OpensWithinTheMainWindowsScreenAndWhereTheLastOneWas)
{
    write("Date,Code\nd,1\n");
    answerPath(m_path);
    QWidget mainWindow;
    mainWindow.setGeometry(200, 150, 400, 300);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    const QRect screen = mainWindow.screen()->availableGeometry();
    QEventView *view = nullptr;
    EventWindows windows(view, &mainWindow, nullptr);

    windows.open();
    ASSERT_NE(view, nullptr);
    settle(view);
    EXPECT_TRUE(screen.contains(view->geometry())) << view->geometry().x() << "," << view->geometry().y() << " "
                                                   << view->width() << "x" << view->height();
    EXPECT_LE(std::abs(view->geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(view->geometry().center().y() - screen.center().y()), 1);
    EXPECT_NE(view->geometry().topLeft(), screen.topLeft());

    const QRect moved = screen.adjusted(20, 10, -20, -50);
    view->setGeometry(moved);
    windows.open();
    settle(view);
    EXPECT_EQ(view->geometry(), moved);

    view->move(screen.right() + 500, screen.bottom() + 500);
    windows.open();
    settle(view);
    EXPECT_TRUE(screen.contains(view->geometry()));
    EXPECT_EQ(view->size(), moved.size());
    delete view;
}
