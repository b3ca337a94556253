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

class QCheckBox;
class QComboBox;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;

class QEventView : public QWidget
{
    Q_OBJECT
public:
    QEventView(QString logPath, QWidget *parent);
    ~QEventView() override;

    QString path() const { return m_startPath; }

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
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void parseEvents(QString path);
    void parseInfoEvents(const QList<QStringList> &events, QList<QStringList> &infoEvents);
    void showEventsPerLog(QString path);
    void killObject(QObject *object);

    QTableView *buildTable(QStandardItemModel *model, const char *name);
    void appendEvents(const eventfile::Follower::Result &result);
    void keepNewestEvents();
    void forgetEvents();
    void scrollTables();
    bool isInformation(const QStringList &event) const;

    QStringList m_header;
    QList<QStringList> m_allRows;
    QList<QStringList> m_infoRows;
    QString m_startPath;
    eventfile::Follower m_follower;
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
