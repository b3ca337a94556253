#include "eventwidget.h"

#include "eventboard.h"
#include "eventsensitivity.h"

#include <zivereraz.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QSignalBlocker>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

constexpr int kPollMs = 250;
// Rows added to the tables per turn of the event loop while a file fills them.
constexpr int kBatchRows = 20000;
// The line under the tables that says what was left out.
constexpr int kNoteHeight = 22;
constexpr int kMinimumWidth = 1150, kMinimumHeight = 100;
constexpr QSize kOpeningSize(1080, 800);

QStringList toStrings(const eventfile::Fields &fields)
{
    QStringList out;
    out.reserve(int(fields.size()));
    for (const std::string &field : fields)
        out << QString::fromUtf8(field.data(), int(field.size()));
    return out;
}

// The events as the tables take them. Each event read is released as soon
// as it is converted, so that its memory serves the next conversions and
// the table cells, and a long file is not held twice.
QList<QStringList> takeEvents(std::deque<eventfile::Fields> &events)
{
    QList<QStringList> out;
    out.reserve(int(events.size()));
    while (!events.empty()) {
        out << toStrings(events.front());
        events.pop_front();
    }
    return out;
}

// A text as the tables show it: a bidirectional control character would
// reorder what follows it (an override reverses a name), so each is shown
// as its code, "<U+202E>", and the text reads in the order it was written.
QString withVisibleControls(const QString &text)
{
    const auto isControl = [](QChar c) {
        const ushort u = c.unicode();
        return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
               (u >= 0x2066 && u <= 0x2069);
    };
    if (std::none_of(text.begin(), text.end(), isControl))
        return text;
    QString shown;
    shown.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (isControl(c))
            shown += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

// A table cell: an item holding one field's text. It keeps the text in a
// member rather than in the item's list of role values, which costs two
// more allocations per cell (a million cells for a long file) and is
// answered the same for the display and edit roles.
class EventCell : public QStandardItem
{
public:
    explicit EventCell(const QString &text) : m_text(text) {}

    QVariant data(int role) const override
    {
        if (role == Qt::DisplayRole)
            return withVisibleControls(m_text);
        if (role == Qt::EditRole)
            return m_text;
        return QStandardItem::data(role);
    }

    void setData(const QVariant &value, int role) override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole) {
            QStandardItem::setData(value, role);
            return;
        }
        m_text = value.toString();
        emitDataChanged();
    }

    QStandardItem *clone() const override { return new EventCell(*this); }

private:
    EventCell(const EventCell &other) = default;

    QString m_text;
};

// A row's cells: one per field under a column name. A cell without a field
// stays empty without an item, so short lines under a wide header cost
// nothing.
void setRow(QStandardItemModel *model, int row, const QStringList &event, int columns)
{
    for (int c = 0; c < columns; ++c)
        model->setItem(row, c, c < event.size() ? new EventCell(event[c]) : nullptr);
}

// Appends the events as rows: one insertion the views hear of, the cells
// set quietly, then one change for the range.
void appendRows(QStandardItemModel *model, const QList<QStringList> &events, int columns)
{
    if (events.isEmpty() || !model)
        return;
    const int at = model->rowCount();
    model->insertRows(at, events.size());
    {
        const QSignalBlocker quiet(model);
        for (int r = 0; r < events.size(); ++r)
            setRow(model, at + r, events[r], columns);
    }
    if (columns > 0)
        emit model->dataChanged(model->index(at, 0), model->index(at + events.size() - 1, columns - 1));
}

uint64_t bytesOf(const QStringList &event)
{
    std::size_t text = 0;
    for (const QString &field : event)
        text += std::size_t(field.size());
    return eventfile::heldBytes(std::size_t(event.size()), text);
}

void logDropped(const QString &path, uint64_t dropped)
{
    if (dropped > 0)
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): Event file %s: %llu older events not shown\n\r",
                  path.toUtf8().constData(), static_cast<unsigned long long>(dropped));
}

} // namespace

QEventView::QEventView(QString logPath, QWidget *parent, eventfile::FollowerLimits limits)
    : QWidget(parent), m_limits(limits)
{
    qRegisterMetaType<QList<QStringList>>("QList<QStringList>");
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    m_openingSize = kOpeningSize;
    setWindowTitle(tr("Event Log"));

    m_showInfo = new QCheckBox(tr("Show info events"), this);
    m_autoScroll = new QCheckBox(tr("Auto scroll"), this);
    m_autoScroll->setChecked(true);
    m_autoLoad = new QCheckBox(tr("Auto load"), this);
    m_autoLoad->setChecked(true);
    m_files = new QComboBox(this);
    m_files->setEditable(false);
    m_files->setEnabled(false);
    m_files->setFocusPolicy(Qt::ClickFocus);
    m_files->installEventFilter(this);
    m_sensitivity = new QPushButton("Event Sensitivity", this);
    m_showLogs = new QPushButton("Show Logs", this);
    m_leftOut = new QLabel(this);
    m_leftOut->setObjectName("leftOut");
    m_leftOut->hide();
    connect(m_showInfo, &QCheckBox::clicked, this, &QEventView::onShowInfoEvents);
    connect(m_autoLoad, &QCheckBox::clicked, this, &QEventView::onShowLogFiles);
    connect(m_files, QOverload<int>::of(&QComboBox::activated), this, &QEventView::onLogFileContentChanged);
    connect(m_sensitivity, &QPushButton::clicked, this, &QEventView::onEventSensitivity);
    connect(m_showLogs, &QPushButton::clicked, this, &QEventView::onShowLogs);
    connect(this, &QEventView::popTable, this, &QEventView::onPopTable, Qt::DirectConnection);

    m_timer = new QTimer(this);
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, &QEventView::onUpdate);

    m_batchTimer = new QTimer(this);
    m_batchTimer->setSingleShot(true);
    m_batchTimer->setInterval(0);
    connect(m_batchTimer, &QTimer::timeout, this, &QEventView::fillBatch);

    m_startPath = logPath;
    m_reposition = true;
    parseEvents(logPath);
}

QEventView::~QEventView()
{
    // The reader posts its result to this object: once it has ended, the
    // post is dropped with the object.
    if (m_read.valid())
        m_read.wait();
    m_batchTimer->stop();
    m_timer->stop();
    disconnect(m_timer, nullptr, this, nullptr);
    killObject(m_allModel);
    killObject(m_infoModel);
    killObject(m_allTable);
    killObject(m_infoTable);
    killObject(m_timer);
}

void QEventView::killObject(QObject *object)
{
    delete object;
}

bool QEventView::isInformation(const QStringList &event) const
{
    if (m_subCodeColumn < 0 || m_subCodeColumn >= event.size())
        return false;
    return eventfile::isInformationSubCode(event[m_subCodeColumn].toStdString());
}

void QEventView::parseInfoEvents(const QList<QStringList> &events, QList<QStringList> &infoEvents)
{
    infoEvents.clear();
    for (const QStringList &event : events)
        if (isInformation(event))
            infoEvents << event;
}

QTableView *QEventView::buildTable(QStandardItemModel *model, const char *name)
{
    auto *table = new QTableView(this);
    table->setObjectName(name);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setModel(model);
    table->setGeometry(0, 28, width(), height() - 28 - (m_leftOut->isHidden() ? 0 : kNoteHeight));
    return table;
}

void QEventView::noteLeftOut(uint64_t events)
{
    if (events == 0)
        return;
    m_leftOutEvents += events;
    m_leftOut->setText(tr("%L1 older events of this file are not shown: the viewer keeps the newest %L2 events "
                          "within %3 MB.")
                           .arg(m_leftOutEvents)
                           .arg(qulonglong(m_limits.events))
                           .arg(qulonglong(m_limits.bytes >> 20)));
    if (m_leftOut->isHidden()) {
        m_leftOut->show();
        placeTables();
    }
}

void QEventView::placeTables()
{
    const int note = m_leftOut->isHidden() ? 0 : kNoteHeight;
    m_leftOut->setGeometry(4, height() - note, width() - 8, note);
    for (QTableView *table : {m_allTable, m_infoTable})
        if (table)
            table->setGeometry(0, 28, width(), height() - 28 - note);
}

void QEventView::onPopTable(QStringList headers, QList<QStringList> csvData, bool reposition)
{
    killObject(m_allModel);
    killObject(m_infoModel);
    killObject(m_allTable);
    killObject(m_infoTable);
    m_header = headers;
    std::vector<std::string> header;
    for (const QString &name : headers)
        header.push_back(name.toStdString());
    m_subCodeColumn = eventfile::subCodeColumn(header);
    m_allRows.clear();
    m_infoRows.clear();
    m_heldBytes = 0;
    // A file shown anew: what was left out of the one before no longer counts.
    m_leftOutEvents = 0;
    m_leftOut->hide();
    // The rows go in by batches from the event loop, so that a long file
    // never holds the window up; the first batch goes in at once.
    m_pending = std::move(csvData);
    m_pendingFrom = 0;

    const int columns = headers.size();
    QStringList shownHeaders;
    for (const QString &name : headers)
        shownHeaders << withVisibleControls(name);
    m_allModel = new QStandardItemModel(0, columns);
    m_allModel->setHorizontalHeaderLabels(shownHeaders);
    m_infoModel = new QStandardItemModel(0, columns);
    m_infoModel->setHorizontalHeaderLabels(shownHeaders);
    addRows(takePending(kBatchRows));

    m_allTable = buildTable(m_allModel, "allEvents");
    m_infoTable = buildTable(m_infoModel, "infoEvents");
    // The check box decides which table shows, also for a file read anew.
    m_allTable->setVisible(!m_showInfo->isChecked());
    m_infoTable->setVisible(m_showInfo->isChecked());
    m_scrollWhenShown = false; // the tables are new
    if (reposition)
        resize(m_openingSize);
    if (m_autoScroll->isChecked())
        scrollTables();
    // Texts shown whole: the widths come from the rows in view only, so a
    // long file costs no more than a short one.
    for (QTableView *table : {m_allTable, m_infoTable})
        table->resizeColumnsToContents();
    if (hasPending())
        m_batchTimer->start();
}

void QEventView::setOpeningGeometry(const QRect &geometry)
{
    if (geometry.width() < minimumWidth())
        setMinimumWidth(geometry.width());
    m_openingSize = geometry.size();
    setGeometry(geometry);
}

bool QEventView::isLoading() const
{
    return m_reading || hasPending();
}

QList<QStringList> QEventView::takePending(int count)
{
    const int end = std::min(m_pending.size(), m_pendingFrom + count);
    QList<QStringList> out;
    out.reserve(end - m_pendingFrom);
    for (; m_pendingFrom < end; ++m_pendingFrom)
        out << std::move(m_pending[m_pendingFrom]);
    if (m_pendingFrom >= m_pending.size()) {
        m_pending.clear();
        m_pendingFrom = 0;
    }
    return out;
}

void QEventView::fillBatch()
{
    if (!m_allModel || !hasPending())
        return;
    addRows(takePending(kBatchRows));
    if (m_autoScroll->isChecked())
        scrollTables();
    if (hasPending())
        m_batchTimer->start();
}

void QEventView::addRows(const QList<QStringList> &events)
{
    QList<QStringList> info;
    for (const QStringList &event : events) {
        m_heldBytes += bytesOf(event);
        if (isInformation(event))
            info << event;
    }
    m_allRows << events;
    m_infoRows << info;
    appendRows(m_allModel, events, m_header.size());
    appendRows(m_infoModel, info, m_header.size());
    keepNewestEvents();
}

void QEventView::replaceLastEvent(const QStringList &event)
{
    if (hasPending()) {
        m_pending.last() = event;
        return;
    }
    if (m_allRows.isEmpty())
        return;
    // The line that was being written, now perhaps longer: the row shows
    // the whole line.
    const int columns = m_header.size();
    const bool wasInformation = isInformation(m_allRows.last());
    const bool information = isInformation(event);
    m_heldBytes += bytesOf(event) - bytesOf(m_allRows.last());
    m_allRows.last() = event;
    setRow(m_allModel, m_allModel->rowCount() - 1, event, columns);
    if (wasInformation && !m_infoRows.isEmpty()) {
        if (information) {
            m_infoRows.last() = event;
            setRow(m_infoModel, m_infoModel->rowCount() - 1, event, columns);
        } else {
            m_infoRows.removeLast();
            m_infoModel->removeRows(m_infoModel->rowCount() - 1, 1);
        }
    } else if (information) {
        m_infoRows << event;
        appendRows(m_infoModel, {event}, columns);
    }
}

void QEventView::appendEvents(QList<QStringList> events, bool replacesLast)
{
    if (replacesLast && !events.isEmpty())
        replaceLastEvent(events.takeFirst());
    if (hasPending()) {
        m_pending << events;
        return;
    }
    addRows(events);
    if (m_autoScroll->isChecked())
        scrollTables();
}

void QEventView::keepNewestEvents()
{
    int over = m_allRows.size() - int(m_limits.events);
    over = std::max(over, 0);
    uint64_t bytes = m_heldBytes;
    for (int i = 0; i < over; ++i)
        bytes -= bytesOf(m_allRows[i]);
    while (bytes > m_limits.bytes && over < m_allRows.size() - 1)
        bytes -= bytesOf(m_allRows[over++]);
    if (over <= 0)
        return;
    int infoOver = 0;
    for (int i = 0; i < over; ++i)
        if (isInformation(m_allRows[i]))
            ++infoOver;
    m_heldBytes = bytes;
    m_allRows.erase(m_allRows.begin(), m_allRows.begin() + over);
    m_allModel->removeRows(0, over);
    m_infoRows.erase(m_infoRows.begin(), m_infoRows.begin() + infoOver);
    m_infoModel->removeRows(0, infoOver);
    logDropped(m_startPath, uint64_t(over));
    noteLeftOut(uint64_t(over));
}

void QEventView::parseEvents(QString path)
{
    // One read at a time, off the GUI thread; a poll during a read asks
    // for one more read after it.
    if (m_reading) {
        m_readAgain = true;
        m_nextPath = path;
        return;
    }
    m_reading = true;
    const bool forget = std::exchange(m_forgetNext, false);
    const uint64_t generation = m_generation;
    // Only the reader touches the follower while a read runs.
    m_read = std::async(std::launch::async, [this, path, forget, generation] {
        if (forget)
            m_follower.forget();
        eventfile::Follower::Result result = m_follower.poll(path.toStdString());
        auto read = std::make_shared<Read>();
        read->path = path;
        read->generation = generation;
        read->change = result.change;
        read->replacesLast = result.replacesLast;
        read->dropped = result.dropped;
        read->header = toStrings(result.header);
        read->events = takeEvents(result.events);
        QMetaObject::invokeMethod(this, [this, read] { onReadDone(read); }, Qt::QueuedConnection);
    });
}

void QEventView::onReadDone(std::shared_ptr<Read> read)
{
    m_read.wait();
    m_reading = false;
    // A read begun before the events were forgotten shows nothing: the next
    // read takes the whole file again.
    if (read->generation == m_generation) {
        logDropped(read->path, read->dropped);
        if (read->change == eventfile::Follower::Change::Whole) {
            // A new file, or one that shrank or got another header: shown anew.
            emit popTable(read->header, std::move(read->events), std::exchange(m_reposition, false));
            noteLeftOut(read->dropped);
        } else if (read->change == eventfile::Follower::Change::Appended && m_allModel) {
            appendEvents(std::move(read->events), read->replacesLast);
            noteLeftOut(read->dropped);
        }
    }
    if (std::exchange(m_readAgain, false))
        parseEvents(m_nextPath);
}

void QEventView::forgetEvents()
{
    m_allRows.clear();
    m_infoRows.clear();
    m_heldBytes = 0;
    m_pending.clear();
    m_pendingFrom = 0;
    m_batchTimer->stop();
    m_forgetNext = true;
    ++m_generation;
}

void QEventView::showEventsPerLog(QString path)
{
    forgetEvents();
    parseEvents(path);
}

void QEventView::onUpdate()
{
    parseEvents(askEventLogPath().path);
}

void QEventView::scrollTables()
{
    // The hidden table is scrolled when it is shown: scrolling lays out a
    // table, which costs a poll as much as the new rows do.
    for (QTableView *table : {m_allTable, m_infoTable}) {
        if (table && table->isHidden())
            m_scrollWhenShown = true;
        else if (table)
            table->scrollToBottom();
    }
}

void QEventView::onShowInfoEvents(bool value)
{
    if (!m_allTable || !m_infoTable)
        return;
    m_allTable->setVisible(!value);
    m_infoTable->setVisible(value);
    if (m_scrollWhenShown)
        (value ? m_infoTable : m_allTable)->scrollToBottom();
    m_scrollWhenShown = false;
}

void QEventView::onShowLogFiles(bool value)
{
    m_autoScroll->setEnabled(value);
    m_files->setEnabled(!value);
    forgetEvents();
    if (value) {
        if (isVisible())
            m_timer->start();
        m_files->setCurrentIndex(m_files->count() - 1);
    } else {
        m_timer->stop();
    }
}

void QEventView::onShowLogs()
{
    const QString path = askEventLogPath().path;
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (QDir(folder).exists())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void QEventView::onEventSensitivity()
{
    auto *dialog = new QEventSensitivity(this);
    connect(dialog, &QEventSensitivity::refreshEventViewLimits, this, &QEventView::onRefreshEventViewLimits);
    dialog->setWindowTitle("Event Sensitivity");
    dialog->exec();
    delete dialog;
}

void QEventView::onRefreshEventViewLimits()
{
    sendEventLimits();
}

void QEventView::onLogFilesPopulated()
{
    uint32_t count = 0;
    const char *const *names = kvEventLog_FindFiles(&count);
    m_files->clear();
    for (uint32_t i = 0; names && i < count; ++i)
        m_files->addItem(names[i] ? QString::fromUtf8(names[i]) : QString(), int(i));
    m_filesListed = true;
}

void QEventView::onLogFileContentChanged(int value)
{
    if (value == -1 || !m_filesListed)
        return;
    char folder[4096] = {};
    if (kvOSGetHTTPDDir(folder) != 0)
        return;
    showEventsPerLog(QString::fromUtf8(folder) + "events/" + m_files->itemText(value));
}

bool QEventView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_files && event->type() == QEvent::MouseButtonPress)
        onLogFilesPopulated();
    return QWidget::eventFilter(watched, event);
}

void QEventView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_autoLoad->isChecked())
        m_timer->start();
    if (m_autoScroll->isChecked())
        scrollTables();
}

void QEventView::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

void QEventView::keyPressEvent(QKeyEvent *event)
{
    // The way out where no window manager draws a frame with a close button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QEventView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    m_showInfo->setGeometry(2, 2, 200, 24);
    m_autoScroll->setGeometry(205, 2, 160, 24);
    m_autoLoad->setGeometry(368, 2, 160, 24);
    m_files->setGeometry(531, 2, 320, 24);
    m_showLogs->setGeometry(w - 100, 2, 100, 24);
    m_sensitivity->setGeometry(w - 260, 2, 160, 24);
    placeTables();
}
