#pragma once

// Painting a scope structure into the graticule pixmap: one painter per
// graticule class, and the pass that prepares the painter (pens, brightness
// opacity) and picks the painter for a panel's class. Everything works from
// the structure's bytes, so tools and tests paint without a board.

#include "graticulestructs.h"

#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

struct GraticuleJob {
    int graticuleClass = 0;
    int drawType = 0;
    uint32_t flags = 0;
    uint32_t brightness = 100;  // percent; 100 = full
    QSize size;                 // the panel's
    const void *bytes = nullptr;
    size_t byteCount = 0;
    int audioScaleType = 1;     // the loudness graticule's notice reads it
};

// The painter opacity and the dashed lines' grey for a brightness.
struct GraticuleBrightness {
    double opacity;
    unsigned grey;
};
GraticuleBrightness graticuleBrightness(uint32_t brightness);

// Paints the job into a transparent pixmap of its size. False when the
// class has no painter: the panel then has no graticule pixmap.
bool paintGraticule(const GraticuleJob &job, QPixmap *out);

// The whole scale of a job's graticule labels: the largest at which the
// board lays out their boxes and the margins that hold them (one step per
// 480 x 400 pixels of the panel, up to 4), so that labels that are legible
// on six panels of a full-HD window grow on larger ones instead of staying
// specks in a corner of the scale.
int graticuleLabelScale(const GraticuleJob &job);

// The font every graticule label is measured and drawn in, in pixels (12
// times the label scale) and of a named family: where a label goes depends
// on its text's extent, so the panel on the screen and a graticule painted
// without one (the reference pictures) must not take the platform's default
// font, which differs between them and with the screen's density.
QFont graticuleFont(int labelScale);

// The text labels of one graticule, at the panel's label scale. A label
// that pokes out of the panel is moved inside it, and one that would then
// lie over a label placed before it is left out: scale marks set close
// together on a short panel keep every other label readable instead of all
// of them illegible, and no label is cut at an edge.
class LabelSpace {
public:
    struct Label {
        QRectF area;
        QString text;
    };
    LabelSpace(QSize panel, int scale) : m_panel(0, 0, panel.width(), panel.height()), m_scale(scale) {}
    // The scale the painters draw every label at, and a size of the
    // first scale (a caption's height, a margin) at it.
    int scale() const { return m_scale; }
    int scaled(int pixels) const { return pixels * m_scale; }
    // The whole-pixel shift that brings `inked` (what the label covers)
    // into the panel, with the area kept; nothing when it does not fit.
    std::optional<QPoint> place(const QRectF &inked, const QString &text);
    const std::vector<Label> &taken() const { return m_taken; }

private:
    QRectF m_panel;
    int m_scale;
    std::vector<Label> m_taken;
};

// A label in its black box, in the graticule's colour (white at the
// brightness's opacity) unless the structure names another, where `space`
// has room for it.
void placeLabel(QPainter *painter, const RECT &box, const QString &text, LabelSpace *space,
                Qt::GlobalColor colour = Qt::white);
void placeLabel(QPainter *painter, const tagRECTF &box, const QString &text, LabelSpace *space,
                Qt::GlobalColor colour = Qt::white);
// A text written from its box's top left corner without a box (a
// vectorscope target's name), placed as a label is.
void placeText(QPainter *painter, const RECT &box, const QString &text, LabelSpace *space);
// A caption that stands over the traces (a pass's component name): its
// text alone, in the graticule's colour, without a box, so that a trace
// under it shows through; placed as a label is.
void placeCaption(QPainter *painter, const RECT &box, const QString &text, LabelSpace *space);
// The width of a caption's box: its text and a margin each side.
int captionWidth(QPainter *painter, const QString &text);

// The areas of the labels paintGraticule draws for the job.
std::vector<LabelSpace::Label> graticuleLabels(const GraticuleJob &job);

void paintVector(QPainter *painter, const KVVS_VECTOR &s, uint32_t flags, LabelSpace *labels);
void paintWaveform(QPainter *painter, const KVVS_WAVEFORM &s, int drawType, uint32_t flags, unsigned grey,
                   LabelSpace *labels);
void paintPlot(QPainter *painter, const KVVS_WAVEFORM &s, LabelSpace *space);
void paintHistogram(QPainter *painter, const KVVS_HISTOGRAM &s, uint32_t flags, LabelSpace *labels);
void paintChromaticity(QPainter *painter, const KVVS_CIE &s, uint32_t flags, LabelSpace *labels);
void paintAudioScope(QPainter *painter, const KVVS_AUDIOSCOPE &s, LabelSpace *space);
void paintBarGamut(QPainter *painter, const KVVS_BARGAMUT &s, LabelSpace *space);
void drawAudMeter(QPainter *painter, const KVVS_AUDMETER *meter, LabelSpace *labels);
// Its two layers: the scale's lines and zones, and its labels.
void drawAudMeterLines(QPainter *painter, const KVVS_AUDMETER *meter);
void drawAudMeterLabels(QPainter *painter, const KVVS_AUDMETER *meter, LabelSpace *labels);
// The loudness graticule's notice unless the scale is LUFS (256) or LKFS
// (512): its text in a band across the middle third of the panel, which
// stands over the graticule there.
bool showsLoudnessNotice(int audioScaleType);
QRectF loudnessNoticeBand(QSize panel);
QString loudnessNoticeText();
void drawLoudnessNotice(QPainter *painter, QSize panel, int audioScaleType);
