#pragma once

// Painting a scope structure into the graticule pixmap: one painter per
// graticule class, and the pass that prepares the painter (pens, brightness
// opacity) and picks the painter for a panel's class. Everything works from
// the structure's bytes, so tools and tests paint without a board.

#include "graticulestructs.h"

#include <QPixmap>
#include <QSize>

#include <cstdint>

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

void paintVector(QPainter *painter, const KVVS_VECTOR &s, uint32_t flags);
void paintWaveform(QPainter *painter, const KVVS_WAVEFORM &s, int drawType, uint32_t flags, unsigned grey,
                   int panelHeight);
void paintPlot(QPainter *painter, const KVVS_WAVEFORM &s);
void paintHistogram(QPainter *painter, const KVVS_HISTOGRAM &s, uint32_t flags);
void paintChromaticity(QPainter *painter, const KVVS_CIE &s);
void paintAudioScope(QPainter *painter, const KVVS_AUDIOSCOPE &s);
void paintBarGamut(QPainter *painter, const KVVS_BARGAMUT &s);
void drawAudMeter(QPainter *painter, int dx, int dy, const KVVS_AUDMETER *meter);
// The loudness graticule's notice unless the scale is LUFS (256) or LKFS (512).
void drawLoudnessNotice(QPainter *painter, QSize panel, int audioScaleType);
