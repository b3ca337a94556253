#pragma once

// The event viewer: a top-level window showing an event file as a table,
// following the file the board layer writes now (asked every 250 ms while
// shown with "Auto load" on), with the information events split off into a
// second table, older files from the event folder, the event folder in the
// file manager, and the event-limit dialog.

#include "eventfile.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <future>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;

class QEventView : public QWidget
{
    Q_OBJECT
public:
    // The limits bound what the viewer keeps of a file (the newest events
    // within them); what they leave out is said under the table.
    QEventView(QString logPath, QWidget *parent, eventfile::FollowerLimits limits = {});
    ~QEventView() override;

    QString path() const { return m_startPath; }
    // The size the viewer takes when it shows a file anew (the opening
    // size, with the minimum width) and the place it opens at: set before
    // it is shown. A rectangle narrower than the minimum width (a small
    // screen) lowers that minimum to fit.
    QSize openingSize() const { return m_openingSize.expandedTo(minimumSize()); }
    void setOpeningGeometry(const QRect &geometry);
    // A file is being read, or its rows are still going into the tables.
    bool isLoading() const;

signals:
    void popTable(QStringList headers, QList<QStringList> csvData, bool reposition);

private slots:
    void onPopTable(QStringList headers, QList<QStringList> csvData, bool reposition);
    void onUpdate();
    void onShowInfoEvents(bool value);
    void onShowLogFiles(bool value);
    void onShowLogs();
    void onEventSensitivity();
    void onLogFileContentChanged(int value);
    void onLogFilesPopulated();
    void onRefreshEventViewLimits();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void parseEvents(QString path);
    void parseInfoEvents(const QList<QStringList> &events, QList<QStringList> &infoEvents);
    void showEventsPerLog(QString path);
    void killObject(QObject *object);

    QTableView *buildTable(QStandardItemModel *model, const char *name);
    // What a read off the GUI thread hands over.
    struct Read {
        QString path;
        uint64_t generation = 0;
        eventfile::Follower::Change change = eventfile::Follower::Change::None;
        bool replacesLast = false;
        uint64_t dropped = 0;
        QStringList header;
        QList<QStringList> events;
    };
    void onReadDone(std::shared_ptr<Read> read);
    void fillBatch();
    bool hasPending() const { return !m_pending.isEmpty(); }
    QList<QStringList> takePending(int count);
    void addRows(const QList<QStringList> &events);
    void replaceLastEvent(const QStringList &event);
    void appendEvents(QList<QStringList> events, bool replacesLast);
    void keepNewestEvents();
    void forgetEvents();
    void scrollTables();
    // Counts events of the file shown that are not kept, and says so.
    void noteLeftOut(uint64_t events);
    void placeTables();
    bool isInformation(const QStringList &event) const;

    QStringList m_header;
    QList<QStringList> m_allRows;
    QList<QStringList> m_infoRows;
    QString m_startPath;
    eventfile::FollowerLimits m_limits;
    // Used by the reader thread alone while m_reading is set.
    eventfile::Follower m_follower{m_limits};
    std::future<void> m_read;
    bool m_reading = false;
    bool m_readAgain = false;
    QString m_nextPath;
    bool m_forgetNext = false;
    // Counts the times the events were forgotten; a read begun before
    // the last of them is not shown.
    uint64_t m_generation = 0;
    bool m_reposition = false;
    QSize m_openingSize;
    // Rows read and not yet in the tables (from m_pendingFrom on).
    QList<QStringList> m_pending;
    int m_pendingFrom = 0;
    QTimer *m_batchTimer = nullptr;
    // What m_allRows costs (eventfile::heldBytes), and the events of the
    // file shown that were left out.
    uint64_t m_heldBytes = 0;
    uint64_t m_leftOutEvents = 0;
    QLabel *m_leftOut = nullptr;
    int m_subCodeColumn = -1;
    QTableView *m_allTable = nullptr;
    QTableView *m_infoTable = nullptr;
    QStandardItemModel *m_allModel = nullptr;
    QStandardItemModel *m_infoModel = nullptr;
    QCheckBox *m_showInfo = nullptr;
    QCheckBox *m_autoScroll = nullptr;
    QCheckBox *m_autoLoad = nullptr;
    QComboBox *m_files = nullptr;
    QPushButton *m_sensitivity = nullptr;
    QPushButton *m_showLogs = nullptr;
    QTimer *m_timer = nullptr;
    bool m_filesListed = false;
    // The hidden table missed a scroll to the bottom.
    bool m_scrollWhenShown = false;
};
