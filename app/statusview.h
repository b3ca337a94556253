/*
 * Declares a widget that keeps one timecode type per source and one label per cell. Setters taking
 * a number format it and go through the setter taking text, so both forms end in the same cell.
 * Several setters have empty bodies: their sources have no cell here, and calling them changes
 * nothing.
 */
#pragma once

// The status view under the audio meters: timecodes and user bits, caption
// detection and two free status rows (AFD, payload identifier, reference),
// each a fixed cell. It has no timer: the main window's frame poll writes
// into it, and it hands the LTC text on to the scope view.

#include <QWidget>

#include <hkxrecords.h>

class QStatusLabel;

// The labels are child widgets, so the pointer cell() hands out is valid only as long as the view.
class QStatusView : public QWidget
{
    Q_OBJECT
public:
    QStatusView(QWidget *target, QWidget *parent);

    // The type setters just store the value; the numeric frame setters read it when they format.
    void setLtcTcType(unsigned int type) { m_ltcType = type; }
    void setVitcTcType(unsigned int type) { m_vitcType = type; }
    void setRP188LtcTcType(unsigned int type) { m_rp188LtcType = type; }
    void setRP188VitcTcType(unsigned int type) { m_rp188VitcType = type; }
    void setRP215LtcTcType(unsigned int type) { m_rp215LtcType = type; }
    void setRP215VitcTcType(unsigned int type) { m_rp215VitcType = type; }
    void setIRIGTcType(unsigned int type) { m_irigType = type; }
    void setALLTcType(unsigned int type);

    // The one setter that also emits a signal; the numeric form reaches it through frameText.
    void setLtcFrame(const QString &text);
    void setLtcFrame(unsigned int frame);
    void setVitcFrame(const QString &text);
    void setVitcFrame(unsigned int frame);
    // Returns the text it was given, so a caller of the numeric form gets the formatted timecode
    // back.
    QString setRP188LtcFrame(const QString &text);
    QString setRP188LtcFrame(unsigned int frame);
    QString setRP188VitcFrame(const QString &text);
    QString setRP188VitcFrame(unsigned int frame);
    void setRP215LtcFrame(const QString &) {}
    void setRP215LtcFrame(unsigned int) {}
    void setRP215VitcFrame(const QString &) {}
    void setRP215VitcFrame(unsigned int) {}

    void setLtcUb(const QString &text);
    void setLtcUb(unsigned int bits);
    void setVitcUb(const QString &) {}
    void setVitcUb(unsigned int) {}
    void setRP188LtcUb(const QString &text);
    void setRP188LtcUb(unsigned int bits);
    void setRP188VitcUb(const QString &text);
    void setRP188VitcUb(unsigned int bits);
    void setRP215LtcUb(const QString &) {}
    void setRP215LtcUb(unsigned int) {}
    void setRP215VitcUb(const QString &) {}
    void setRP215VitcUb(unsigned int) {}

    void setRP215KEY(const QString &) {}
    void setRP215INK(const QString &) {}
    void setCCType(const QString &text);
    void setCCChan(const QString &text);

    // Row 0 is the first status row and any other value the second; columns work the same way.
    void setStatLabel(const QString &text, int row);
    void setStat(const QString &text, int row, int column);
    void setStatToolTip(const QString &text, int row, int column);

    void setFrameInfo(FRAME_INFO info);
    void setTextSize(long size);

    // The cells, for the window's tests and screenshots.
    enum class Cell {
        // The order is the index into m_cells, the geometry table and the first texts, so all of
        // them change together. The status rows must stay last, because setTextSize blanks
        // everything from Stat0Label on.
        Rp188LtcCaption, Rp188LtcFrame, Rp188LtcUb,
        Rp188VitcCaption, Rp188VitcFrame, Rp188VitcUb,
        LtcCaption, LtcFrame, LtcUb,
        CcCaption, CcType, CcChan,
        Stat0Label, Stat0Cell0, Stat0Cell1,
        Stat1Label, Stat1Cell0, Stat1Cell1,
    };
    // Six rows of three cells; must equal the number of Cell enumerators, as it sizes the arrays
    // they index.
    static constexpr int kCellCount = 18;
    QStatusLabel *cell(Cell which) const { return m_cells[int(which)]; }
    unsigned int ltcTcType() const { return m_ltcType; }

    static QString frameText(unsigned int frame, unsigned int type);
    static QString userBitsText(unsigned int bits);

signals:
    // Carries the unmasked text, even though the LTC cell paints zeros.
    void LtcFrame(QString text);
    void VitcFrame(QString text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateLabels();
    void setCell(Cell which, const QString &text);
    Cell statCell(int row, int column) const;

    // Null until CreateLabels fills it, which is why the setters test the pointer first.
    QStatusLabel *m_cells[kCellCount] = {};
    // The types used for numeric frames until a type setter is called.
    unsigned int m_ltcType = 2;
    unsigned int m_vitcType = 2;
    unsigned int m_rp188LtcType = 2;
    unsigned int m_rp188VitcType = 2;
    unsigned int m_rp215LtcType = 2;
    unsigned int m_rp215VitcType = 2;
    unsigned int m_irigType = 69;
};
