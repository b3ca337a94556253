#pragma once

// The ancillary-data packet view: one table row per distinct packet with its
// name, identifiers, activity and status; a click shows its details and its
// words in a small sample grid. Reading and activity are the shared reader's
// (ancpacket.h, anctable.h); this is their face. GUI thread only.

#include "anctable.h"

#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QFrameDataView;
class QLabel;
class QScrollArea;
class QTableWidget;
class QTableWidgetItem;
class QTimer;

// One table row: the texts of a packet and its own copy of the packet's
// words (copies of a record never share them).
struct ANCData {
    ANCData() = default;
    explicit ANCData(const AncEntry &entry);

    QString m_name;
    QString m_did;
    QString m_sdid;
    QString m_dataCount;
    QString m_type;
    QString m_field;
    QString m_line;
    QString m_status;
    QString m_info;
    QString m_format;
    QString m_sample;
    QString m_timecode;
    int32_t m_checksumSum = 0;
    int32_t m_checksumWord = 0;
    // "exp/act" of the checksum that applies to the packet (the caption
    // packet's own, else the ST 291 checksum word), "-" without one.
    QString m_checksumText;
    std::array<uint16_t, kAncPayloadWords> m_payload{};
    bool m_statusOk = true;
    bool m_seen = false;
    bool m_stale = false;
};

class QFrameAncView : public QWidget
{
    Q_OBJECT
public:
    QFrameAncView(QRect rect, QWidget *parent);
    ~QFrameAncView() override;

    // One update: `words` holds `delivered` words (never read beyond); count,
    // flags and format are the board's answer.
    void setData(const unsigned short *words, size_t delivered, unsigned int count, unsigned int flags,
                 unsigned int format);
    void closing();
    static int calcChecksum(const unsigned short *words, int count);

    // Tests read the rows and details and replace the time code query.
    const QVector<ANCData> &packets() const { return m_packets; }
    QTableWidget *table() const { return m_table; }
    QFrameDataView *grid() const { return m_grid; }
    QString detailText(const QString &name) const;
    int selectedRow() const { return m_selectedRow; }
    void setTimecodeSource(std::function<QString()> source) { m_timecodeSource = std::move(source); }

public slots:
    void clear();
    void onRowClicked(int row, int column);
    void onRowClicked(int row);
    void checkActivePackets();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *addLabel(const QString &text);
    QLabel *label(const QString &text) const;
    void reposition();
    void setRowCells(int row);
    QString readTimecode() const;

    AncTable m_reader;
    QVector<ANCData> m_packets;
    QRect m_tableRect;
    QTableWidget *m_table = nullptr;
    QVector<QLabel *> m_labels;
    QFrameDataView *m_grid = nullptr;
    QScrollArea *m_gridArea = nullptr;
    QTimer *m_timer = nullptr;
    int m_selectedRow = -1;
    std::function<QString()> m_timecodeSource;
};
