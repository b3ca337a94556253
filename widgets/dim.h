#pragma once
#include <QRect>

class QPainter;

// The program-wide dim level: the alpha (0..255 scale) of a black overlay
// that every self-painting widget lays over itself last. The dialog chooses
// 0..230 (230 is 100 %). Each run starts undimmed. GUI thread only.
extern int g_dim;

int getDim();
void setDim(int level);
void kvDrawDim(QPainter *painter, QRect rect);
bool openDim();
