/*
 * Shows ancillary packets as table rows, with a detail panel and a word grid for the row clicked.
 * setData parses the board's words, lets m_reader merge them into its entries and copies what
 * changed into m_packets and the table; in between, a timer has the reader find the packets that
 * went inactive. An entry, its record and its table row share one index, so the three grow and are
 * emptied together. closing ends the timer and drops the table, after which setData and a row
 * click do nothing.
 */
#include "frameancview.h"

#include "appfont.h"
#include "boardgateway.h"
#include "framedatagrid.h"
#include "mediacmdblock.h"

#include <felmar.h>
#include <timecode.h>

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>

#include <zivereraz.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kActivityStepMs = 4000;
constexpr int kGridColumns = 32, kGridRows = 9;
constexpr int kDetailHeight = 24, kDetailGap = 4, kInfoHeight = 48;
constexpr uint32_t kLtcMask = MCMD_VALID_VALUECMD;
constexpr uint32_t kLtcTextType = 0x32100;
constexpr int kNameColumn = 0, kIdColumn = 1, kActivityColumn = 2, kStatusColumn = 3, kLocationColumn = 4;
const QColor kGreen(0, 255, 0), kRed(255, 0, 0), kAmber(250, 200, 0);
const char *const kWhiteStyle = "QLabel {color : rgb(255,255,255);}";
const char *const kGreenStyle = "QLabel {color : rgb(0,255,0);}";
const char *const kAmberStyle = "QLabel {color : rgb(255,200,0);}";
const char *const kRedStyle = "QLabel {color : rgb(255,0,0);}";

// Labels of the detail panel, the values they head and where they sit:
// line, left edge relative to the table, width.
struct DetailPlace {
    const char *text;
    int line;
    int left;
    int width;
};
// The text is also the label's object name, by which label() finds it, so lookups must match it to
// the letter: "Status: " is the caption, "status" its value. reposition takes "Info:" by its
// index, 15, so entries added before it shift that index.
constexpr DetailPlace kDetails[] = {
    {"Format: ", 1, 0, 350},          {"DID: ", 1, 350, 65},
    {"SDID: ", 1, 415, 90},           {"Exp/Act Checksum: ", 1, 505, 175},
    {"Status: ", 1, 680, 65},         {"status", 1, 745, 100},
    {"Activity: ", 1, 845, 65},       {"activity", 1, 910, 65},
    {"Type: ", 2, 0, 150},            {"Field: ", 2, 150, 90},
    {"DC: ", 2, 350, 150},            {"Line: ", 2, 505, 75},
    {"Sample: ", 2, 680, 169},        {"Last Timecode: ", 2, 849, 150},
    {"timecode", 2, 999, 150},        {"Info:", 3, 0, 50},
    {"Link: ", 3, 350, 150},          {"Stream: ", 3, 505, 150},
};

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

// The table owns the item from setItem on. Leaving ItemIsEditable out of the flags makes the cell
// read-only.
QTableWidgetItem *cell(const QString &text, const QColor &colour = Qt::white)
{
    auto *item = new QTableWidgetItem(text);
    item->setForeground(colour);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

// Turns an entry into ready display texts. The record does not follow the entry afterwards;
// setData and checkActivePackets have to refresh it.
ANCData::ANCData(const AncEntry &entry)
{
    const AncPacket &p = entry.packet;
    m_name = text(p.name);
    m_did = text(p.didText());
    m_sdid = text(p.sdidText());
    m_dataCount = QString::number(p.dataCount);
    m_type = text(p.typeText());
    m_field = QString::number(p.field);
    m_line = QString::number(p.line);
    m_status = text(p.status);
    m_statusOk = p.statusOk;
    m_info = text(p.info);
    m_format = text(p.format);
    m_sample = text(p.sampleText());
    m_timecode = text(entry.timecode);
    m_checksumSum = p.checksumSum;
    m_checksumWord = p.checksumWord;
    m_checksumText = text(p.checksumText());
    m_payload = p.payload;
    m_seen = entry.seen;
    m_stale = entry.stale;
}

QFrameAncView::QFrameAncView(QRect rect, QWidget *parent)
    : QWidget(parent), m_tableRect(rect)
{
    // The height comes from the parent where there is one, and reposition gives the grid what is
    // left of it below the details.
    const int height = parent ? parent->height() : rect.height();
    setGeometry(0, 0, rect.width(), height);
    m_table = new QTableWidget(0, 5, this);
    m_table->setHorizontalHeaderLabels({tr("Name"), tr("DID/SDID (Size)"), tr("Activity"), tr("Status"), tr("Location")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->setStyleSheet("QTableWidget { background-color: black; color: white; gridline-color: rgb(60,60,60); }");
    // One share a column, together 1.0; the cast to int rounds down, so the columns stay within
    // the table's width.
    const double shares[] = {0.20, 0.125, 0.125, 0.35, 0.20};
    for (int c = 0; c < 5; ++c) {
        m_table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        m_table->horizontalHeader()->resizeSection(c, int(rect.width() * shares[c]));
    }
    connect(m_table, &QTableWidget::cellClicked, this, qOverload<int, int>(&QFrameAncView::onRowClicked));

    QLabel *bar = addLabel(tr("Detail: "));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet("QLabel {color : rgb(255,255,255); background-color : gray;}");
    for (const DetailPlace &place : kDetails)
        addLabel(place.text);
    // These value labels were created showing their own name; the text is blanked while the object
    // name stays for the lookup.
    for (const char *value : {"status", "activity", "timecode"})
        label(value)->setText(QString());
    label("Info:")->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel *info = addLabel("info");
    info->setText(QString());
    info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info->setWordWrap(true);
    label("Link: ")->hide();
    label("Stream: ")->hide();

    m_gridArea = new QScrollArea(this);
    m_gridArea->setFrameShape(QFrame::NoFrame);
    m_gridArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gridArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gridArea->setStyleSheet("QScrollArea { background-color: black; }");
    // The scroll area takes over the grid with setWidget. With both scroll bars off, whatever part
    // of the 32 by 9 cells does not fit is simply cut off.
    m_grid = new QFrameDataView(kGridColumns, kGridRows, m_gridArea);
    m_gridArea->setWidget(m_grid);

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &QFrameAncView::checkActivePackets);
    m_timer->start(kActivityStepMs);
    reposition();
}

QFrameAncView::~QFrameAncView()
{
    closing();
}

QLabel *QFrameAncView::addLabel(const QString &text)
{
    auto *l = new QLabel(text, this);
    l->setObjectName(text);
    // The detail widths are fixed: a small face keeps "DID: 61" and the
    // checksum pair inside them.
    QFont font = appFont(this);
    font.setPointSize(validateFontSize(9));
    l->setFont(font);
    l->setStyleSheet(kWhiteStyle);
    m_labels.append(l);
    return l;
}

// Exact, case-sensitive search; the first match wins and null means no such label. Apart from
// detailText, the callers use the result untested, so they must ask for names the constructor
// added.
QLabel *QFrameAncView::label(const QString &text) const
{
    for (QLabel *l : m_labels)
        if (l->objectName() == text)
            return l;
    return nullptr;
}

QString QFrameAncView::detailText(const QString &name) const
{
    const QLabel *l = label(name);
    return l ? l->text() : QString();
}

void QFrameAncView::reposition()
{
    const int left = m_tableRect.left();
    const int tableHeight = int(m_tableRect.height() / 1.66);
    m_table->setGeometry(left, m_tableRect.top(), m_tableRect.width(), tableHeight);
    const int barTop = m_table->geometry().bottom() + 1;
    label(tr("Detail: "))->setGeometry(left, barTop, m_tableRect.width(), kDetailHeight);
    const auto lineTop = [&](int line) { return barTop + line * (kDetailHeight + kDetailGap); };
    for (const DetailPlace &place : kDetails)
        label(place.text)->setGeometry(left + place.left, lineTop(place.line), place.width, kDetailHeight);
    const DetailPlace &infoCaption = kDetails[15];
    const int infoLeft = left + infoCaption.left + infoCaption.width;
    QLabel *info = label("info");
    info->setGeometry(infoLeft, lineTop(3), std::max(0, m_tableRect.right() - infoLeft + 1), kInfoHeight);
    const int gridTop = info->geometry().bottom() + 1 + kDetailGap;
    // Only the grid's height follows the widget's; the rest hangs on m_tableRect, which stays as
    // constructed.
    m_gridArea->setGeometry(left, gridTop, m_tableRect.width(), std::max(0, height() - gridTop));
}

void QFrameAncView::resizeEvent(QResizeEvent *)
{
    reposition();
}

void QFrameAncView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

int QFrameAncView::calcChecksum(const unsigned short *words, int count)
{
    return ancChecksum(words, count);
}

// A source set from outside wins, and the board is then not asked. Without a channel the text is
// empty; a value of -1 after the query gives "N/A".
QString QFrameAncView::readTimecode() const
{
    if (m_timecodeSource)
        return m_timecodeSource();
    if (!g_dChanInt)
        return QString();
    MEDIACMD cmd = mediaCmdGet(MCV_LTC, kLtcMask);
    avSetMode(&g_dChanInt, &cmd);
    if (cmd.value == -1)
        return QStringLiteral("N/A");
    char out[TC2_STRING_BUFFER_SIZE] = {};
    tc2String(uint32_t(cmd.value), uint32_t(cmd.value3) | kLtcTextType, out);
    return QString::fromLatin1(out, int(strnlen(out, sizeof out - 1)));
}

// Parses, merges, then brings the rows into line. The time code is read once for the whole update,
// and only after the parser has found something to do.
void QFrameAncView::setData(const unsigned short *words, size_t delivered, unsigned int count, unsigned int flags,
                            unsigned int format)
{
    if (!words || !count || !delivered || !m_table)
        return;
    const AncParseResult parsed = ancParse(words, delivered, count, flags, format);
    // The trace goes out even when the update is then dropped. Passing it through "%s" keeps a
    // percent sign in a line from acting as a format.
    for (const std::string &line : parsed.trace)
        ErrOut("%s", line.c_str());
    if (!parsed.recognised && !parsed.stalePass)
        return;
    const QString timecode = readTimecode();
    const std::vector<AncTable::Change> changes = m_reader.update(parsed, timecode.toStdString());
    for (const AncTable::Change &change : changes) {
        const int row = int(change.row);
        const ANCData record(m_reader.entries()[change.row]);
        if (change.added) {
            // append puts the record last while the table uses row, so the two agree only if an
            // added entry's row equals the number of records so far.
            m_packets.append(record);
            m_table->insertRow(row);
            m_table->setItem(row, kNameColumn, cell(record.m_name));
            m_table->setItem(row, kIdColumn,
                             cell(record.m_did + "/" + record.m_sdid + " (" + record.m_dataCount + ")"));
            m_table->setItem(row, kLocationColumn, cell("Field " + record.m_field + " / Line " + record.m_line));
        } else {
            m_packets[row] = record;
        }
        // The record must be stored before this call, as setRowCells reads the status from
        // m_packets; onRowClicked in turn reads the activity from the cell set here.
        setRowCells(row);
        if (row == m_selectedRow)
            onRowClicked(row, 0);
    }
    // The stale pass may have changed any row.
    for (int row = 0; row < m_packets.size(); ++row) {
        const AncEntry &entry = m_reader.entries()[size_t(row)];
        m_packets[row].m_seen = entry.seen;
        m_packets[row].m_stale = entry.stale;
        // Testing the cell's present text spares rows that already say Stale a new pair of items
        // on each update.
        if (entry.activity == AncActivity::Stale && m_table->item(row, kActivityColumn)->text() != "Stale") {
            setRowCells(row);
            if (row == m_selectedRow) {
                label("activity")->setText("Stale");
                label("activity")->setStyleSheet(kAmberStyle);
            }
        }
    }
}

// Replaces the two cells that can change during a row's life; setItem deletes the items they held.
// The activity comes from the reader's entry, the status from the record.
void QFrameAncView::setRowCells(int row)
{
    const AncEntry &entry = m_reader.entries()[size_t(row)];
    const ANCData &record = m_packets.at(row);
    const QColor activityColour = entry.activity == AncActivity::Active ? kGreen
                                : entry.activity == AncActivity::Stale  ? kAmber
                                                                        : kRed;
    m_table->setItem(row, kActivityColumn, cell(QString::fromLatin1(ancActivityText(entry.activity)), activityColour));
    m_table->setItem(row, kStatusColumn, cell(record.m_status, record.m_statusOk ? kGreen : kRed));
}

// Runs from m_timer every 4000 ms. The rows the reader reports as inactive get new cells, while
// the stale flag is copied for all records.
void QFrameAncView::checkActivePackets()
{
    const std::vector<size_t> inactive = m_reader.activityStep();
    for (int row = 0; row < m_packets.size(); ++row)
        m_packets[row].m_stale = m_reader.entries()[size_t(row)].stale;
    for (size_t r : inactive) {
        const int row = int(r);
        setRowCells(row);
        if (row == m_selectedRow) {
            label("activity")->setText("Inactive");
            label("activity")->setStyleSheet(kRedStyle);
        }
    }
}

void QFrameAncView::onRowClicked(int row)
{
    onRowClicked(row, 0);
}

// Fills the details from the stored record, both for a real click and when setData refreshes the
// selected row. A row outside the records is ignored and the selection kept.
void QFrameAncView::onRowClicked(int row, int)
{
    if (!m_table || row < 0 || row >= m_packets.size())
        return;
    m_selectedRow = row;
    m_table->selectRow(row);
    const ANCData &d = m_packets.at(row);
    label("DID: ")->setText("DID: " + d.m_did);
    label("SDID: ")->setText("SDID: " + d.m_sdid);
    label("Format: ")->setText("Format: " + d.m_format);
    label("Exp/Act Checksum: ")->setText("Exp/Act Checksum: " + d.m_checksumText);
    QLabel *status = label("status");
    status->setText(d.m_status);
    if (d.m_status == "Ok")
        status->setStyleSheet(kGreenStyle);
    else if (d.m_status == "Error")
        status->setStyleSheet(kRedStyle);
    label("info")->setText(d.m_info);
    // The record holds no activity text, so it is taken from the table cell.
    const QString activity = m_table->item(row, kActivityColumn)->text();
    label("activity")->setText(activity);
    label("activity")->setStyleSheet(activity == "Active" ? kGreenStyle : activity == "Stale" ? kAmberStyle : kRedStyle);
    label("Type: ")->setText("Type: " + d.m_type);
    label("DC: ")->setText("DC:    " + d.m_dataCount);
    label("Field: ")->setText("Field: " + d.m_field);
    label("Line: ")->setText("Line: " + d.m_line);
    label("Sample: ")->setText("Sample: " + d.m_sample);
    label("timecode")->setText(d.m_timecode);
    // The grid gets 19 words beyond the data count, so a count of 8 asks for 27; the cap at the
    // payload's size keeps it from reading past the array.
    const int valid = std::min<int>(d.m_dataCount.toInt() + 19, int(kAncPayloadWords));
    m_grid->setData(d.m_payload.data(), true, valid);
}

// Reader, records, selection and rows must go together, or an index would point at the wrong
// packet. The table's header stays, and so do the details last shown.
void QFrameAncView::clear()
{
    m_reader.clear();
    m_packets.clear();
    m_selectedRow = -1;
    if (m_table)
        m_table->setRowCount(0);
}

// May run before the destructor, which calls it again: the pointers set to null make the second
// run skip both deletions. The labels and the grid are left to Qt's parent ownership.
void QFrameAncView::closing()
{
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
        m_timer = nullptr;
    }
    m_reader.clear();
    m_packets.clear();
    m_selectedRow = -1;
    if (m_table) {
        m_table->clear();
        delete m_table;
        m_table = nullptr;
    }
}
