/*
 * Where a panel shows a picture: fitted whole into the panel (bars above and
 * below or at the sides), at whole pixels. The program places its picture
 * quad here and the board hands the picture over at this size, so that a
 * picture shrunk to the panel lands one texel on one screen pixel: a rect
 * of fractional size or place would make the panel's GPU resample it, and
 * resampling blurs a monitor mode's stripes and edge marks into their
 * neighbours.
 */
#ifndef HKX_PICTUREFIT_H
#define HKX_PICTUREFIT_H

#include <cstdint>

/* Left and top from the panel's top-left corner, in pixels. */
struct HkxPictureRect {
    int left, top, width, height;
};

/* A panel of viewW x viewH showing a picture of videoW x videoH: the
 * relatively wider side fills the panel, the other is the picture's aspect
 * rounded to the nearest pixel (halves up), and the rest is split evenly,
 * the odd pixel to the right or below. Without a size either way, the
 * whole panel. */
inline HkxPictureRect hkxFitPicture(int viewW, int viewH, int videoW, int videoH)
{
    if (viewW <= 0 || viewH <= 0 || videoW <= 0 || videoH <= 0)
        return {0, 0, viewW > 0 ? viewW : 0, viewH > 0 ? viewH : 0};
    // Exact in integers: both sides of the interface get the same pixels.
    int64_t w = viewW, h = viewH;
    if (int64_t(videoW) * viewH > int64_t(videoH) * viewW)
        h = (2 * int64_t(viewW) * videoH + videoW) / (2 * int64_t(videoW));
    else
        w = (2 * int64_t(viewH) * videoW + videoH) / (2 * int64_t(videoH));
    w = w < 1 ? 1 : w;
    h = h < 1 ? 1 : h;
    return {int((viewW - w) / 2), int((viewH - h) / 2), int(w), int(h)};
}

#endif
