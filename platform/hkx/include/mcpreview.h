/*
 * The preview protocol between the HTTP server library and the program: a
 * MEDIACMD with MCMD_GET_VALUE and MCV_PREVIEW asks for the JPEG picture of
 * the whole view (extra1 not 1..6) or of one panel (extra1 1..6).
 */
#ifndef HKX_MCPREVIEW_H
#define HKX_MCPREVIEW_H

#define MCV_PREVIEW 1000007u
/* validMask bit of a request that wants only the picture's size. */
#define MCV_PREVIEW_SIZE_ONLY 0x40000u
/* size of the answer when the slot holds no picture yet. */
#define MCV_PREVIEW_NO_PICTURE_SIZE 85u

#endif
