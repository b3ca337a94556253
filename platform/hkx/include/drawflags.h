/*
 * The numbers a scope panel's draw record carries to the board layer: the
 * draw types (DT_), the bits and fields of the panel's 32-bit draw-flag word
 * (DF_) and the picture monitor's display modes (MDM_, the value of
 * MCV_MONITOR_MODE). The program and the simulated board both read this one
 * header, so the two can never disagree about a bit. Plain C so that any
 * board-side code can include it.
 *
 * One bit position means different options on different draw types (bit 31
 * hides the graticule on most types and is the histogram's overlap option),
 * so the flags are grouped by the type that reads them.
 *
 * Kinds: a flag is set = on; an inverted flag (names ending in _OFF,
 * DF_CHROMA_NOT_BLACK, DF_SYNC_POS_ABSOLUTE, DF_SYNC_HIDE_POS) is set = off;
 * a group is a mask of which at most one member bit is set; a field is a
 * coded value kept in position inside its mask.
 */
#ifndef HKX_DRAWFLAGS_H
#define HKX_DRAWFLAGS_H

#include "mediacmd.h" /* the validMask bits the monitor-mode masks are made of */

/* Draw types: the scope types, plus 254 for the picture as the scope view
 * sends it. */
#define DT_PICTURE 1
#define DT_VECTOR 2
#define DT_WAVE 3
#define DT_WAVE_RGB 4
#define DT_WAVE_5 5
#define DT_HISTOGRAM 6
#define DT_CHROMATICITY 7
#define DT_DATA 8
#define DT_STATUS 12
#define DT_IP_TIMING 16
#define DT_IP_TIMING_ALT 17
#define DT_ANC 18
#define DT_AUDIO_METERS 19
#define DT_SURROUND_METERS 20
#define DT_LOUDNESS_METERS 21
#define DT_YCBCR_VECTOR 22
#define DT_CHANNEL_PLOT 23
#define DT_YC_PEAK 24
#define DT_LUMA_Q_VECTOR 25
#define DT_COLOR_CUBE 26
#define DT_LUMA_PEAK 29
#define DT_BAR_GAMUT 30
#define DT_AV_SYNC 31
#define DT_STREAM_INFO 32
#define DT_AUDIO_SPECTRUM 128
#define DT_AUDIO_VECTOR 130
#define DT_AUDIO_PHASE 131
#define DT_AUDIO_HISTOGRAM 132
#define DT_AUDIO_SCOPE_2 0x20000
#define DT_AUDIO_WAVE 0x40000
#define DT_PICTURE_VIEW 254

/* The low 24 bits of a type word: the scope type; the top byte is kept. */
#define DT_TYPE_MASK 0x00FFFFFFu
#define DT_TYPE_TOP_BYTE 0xFF000000u

/* Every type that draws a graticule. */
#define DF_GRATICULE_OFF 0x80000000u
/* Added by the scope view to every word it sends. */
#define DF_SENT 0x00800000u

/* Vector (2) and YCbCr Vector (22). */
#define DF_LUMA_STICK_OFF 0x10000000u
#define DF_ANGLE_MARKER_OFF 0x08000000u
#define DF_SKIN_TONE_OFF 0x04000000u
#define DF_MARKS100_OFF 0x02000000u
#define DF_MARKS75_OFF 0x01000000u
#define DF_LINES 0x00400000u
#define DF_LOWPASS 0x00200000u
#define DF_8BIT_PROCESSING 0x00080000u
#define DF_COLOR 0x00000004u

/* Waveform (3), Waveform RGB (4) and type 5. */
#define DF_OVERLAY 0x40000000u
#define DF_PARADE 0x20000000u
#define DF_MV_SCALE 0x18000000u      /* field: 0 digital, IRE, mV */
#define DF_SCALE_IRE 0x08000000u
#define DF_SCALE_MV 0x10000000u
#define DF_HILO_X2 0x06000000u       /* field: 0 normal, x2, x3 */
#define DF_HILO_TWO 0x02000000u
#define DF_HILO_THREE 0x04000000u
#define DF_FULL_SCALE 0x01000000u
#define DF_ST2084 0x00100000u
#define DF_NITS_SCALE 0x00000F00u    /* field: the top of the nits scale */
#define DF_ONLY_LUMA 0x00000002u
#define DF_SCOPE_WHITE 0x00000001u
#define DF_SHOW_ILLEGAL 0x000000FFu  /* the whole low byte */

/* Histogram (6), including its H/S scope. */
#define DF_OVERLAP 0x80000000u
#define DF_RGB_HISTOGRAM 0x40000000u
#define DF_HSV 0x10000000u
#define DF_SPECTRA 0x08000000u
#define DF_HISTO_TARGET 0x00070000u       /* the target lines, one bit each: */
#define DF_HISTO_TARGET_BLACK 0x00010000u /* at black (code 64) */
#define DF_HISTO_TARGET_WHITE 0x00020000u /* at white (code 940) */
#define DF_HISTO_TARGET_GREY 0x00040000u  /* at mid grey (code 502) */
#define DF_HS_CURVE 0x00000010u
/* The bits a histogram type is made of. */
#define DF_HISTO_TYPE_BITS (DF_RGB_HISTOGRAM | DF_HSV | DF_SPECTRA | DF_ONLY_LUMA)

/* Chromaticity (7). */
#define DF_TRI_601 0x01000000u
#define DF_TRI_709 0x02000000u
#define DF_TRI_2020 0x04000000u
#define DF_TRI_P3 0x08000000u
#define DF_TRI_ACES_AP0 0x00400000u
#define DF_TRI_ACES_AP1 0x00000100u
#define DF_TRI_ARRI_WG3 0x00000200u
#define DF_TRI_BMD_WG5 0x00001000u
#define DF_TRI_DAVINCI_WG 0x00002000u
#define DF_TRI_CANON_CG 0x00004000u
#define DF_TRI_VGAMUT 0x00008000u
#define DF_TRI_RED_WG 0x00010000u
#define DF_TRI_SGAMUT 0x00020000u
#define DF_TRI_PROPHOTO 0x00040000u
#define DF_TRI_ADOBE_RGB 0x00080000u
#define DF_CHROMA_INVERT 0x00100000u
#define DF_CHROMA_NOT_BLACK 0x00200000u

/* Audio Meters (19), Surround Meters (20). */
#define DF_METER_VTYPE 0x30000000u
#define DF_METER_CONFIG 0x000000FFu
#define DF_METER_OFFSET 0x00000F00u
#define DF_METER_OFFSET_SHIFT 8
#define DF_METER_TSCALE 0x00000007u
#define DF_METER_TRANSIENT 0x00000008u
#define DF_METER_VTYPE_51 0x10000000u /* "Tessavox 5.1" */
#define DF_METER_VTYPE_71 0x20000000u /* "Tessavox 7.1" */
#define DF_METER_TSCALE_DBFS 1u       /* "dbFS DIGITAL" */
#define DF_METER_TSCALE_SMPTE 2u      /* "SMPTE dbVU": 0 VU = -20 dBFS */
#define DF_METER_TSCALE_EBU 4u        /* "EBU dbVU": 0 VU = -18 dBFS */

/* A/V Sync (31). */
#define DF_SYNC_TONE 0xC0000000u
#define DF_SYNC_PATTERN 0x3F000000u
#define DF_SYNC_CAPTURE_UNIT 0x00000060u
#define DF_SYNC_CLOCK 0x00000018u
#define DF_SYNC_READ_QR 0x00000004u
#define DF_SYNC_HIDE_POS 0x00000002u
#define DF_SYNC_POS_ABSOLUTE 0x00000001u
#define DF_SYNC_PATTERN_SHIFT 24
#define DF_SYNC_TONE_SINE 0x00000000u    /* "Sine (simple)" */
#define DF_SYNC_TONE_SILENCE 0x80000000u /* "Silence" */
#define DF_SYNC_TONE_PULSE 0x40000000u   /* "Pulse(Sample accurate)" */
#define DF_SYNC_CLOCK_LOCAL 0x00u
#define DF_SYNC_CLOCK_NTP 0x10u
#define DF_SYNC_CLOCK_PTP 0x08u
#define DF_SYNC_CAPTURE_DIRECT 0x00u     /* "Direct Sync Pattern" */
#define DF_SYNC_CAPTURE_METERS 0x40u
#define DF_SYNC_CAPTURE_FEET 0x20u
/* Pattern codes (the field's value shifted right by DF_SYNC_PATTERN_SHIFT). */
#define DF_SYNC_PATTERN_KORVANE_IPHONE 0x01u
#define DF_SYNC_PATTERN_WHITE 0x02u
#define DF_SYNC_PATTERN_BLACK 0x03u
#define DF_SYNC_PATTERN_CHANGE 0x05u
#define DF_SYNC_PATTERN_EBU3305_1 0x10u
#define DF_SYNC_PATTERN_EBU3305_2 0x11u
#define DF_SYNC_PATTERN_HITOMI_MATCHBOX 0x12u
#define DF_SYNC_PATTERN_HITOMI_IPHONE 0x13u
#define DF_SYNC_PATTERN_TEKTRONIX 0x14u
#define DF_SYNC_PATTERN_LYNX_TESTOR 0x15u
#define DF_SYNC_PATTERN_VB440 0x16u
#define DF_SYNC_PATTERN_SARNOFF 0x17u
#define DF_SYNC_PATTERN_VALID 0x18u
#define DF_SYNC_PATTERN_SYNC_IT 0x19u
#define DF_SYNC_PATTERN_QUENDRIX 0x20u
#define DF_SYNC_PATTERN_VAL_CHECK 0x21u
#define DF_SYNC_PATTERN_TWITCH 0x22u
#define DF_SYNC_PATTERN_BBC_1 0x23u
#define DF_SYNC_PATTERN_BBC_2 0x24u

/* Audio Spectrum (128). */
#define DF_SPEC_AMP 0x30000000u
#define DF_SPEC_AMP_LIN 0x10000000u
#define DF_SPEC_AMP_LOG 0x20000000u
#define DF_SPEC_WINDOW 0x0F000000u
#define DF_SPEC_CHANNELS 0x00300000u
#define DF_SPEC_MONO 0x00100000u
#define DF_SPEC_STEREO 0x00200000u
#define DF_SPEC_SHOW_RES 0x00010000u
#define DF_SPEC_SCALE 0x00003000u
#define DF_SPEC_FUNC 0x00000F00u
#define DF_SPEC_WINDOW_SHIFT 24         /* 1 256, 2 512, 3 1024, 4 2048 points */
#define DF_SPEC_FUNC_SHIFT 8            /* 0 None, 1 Hann ... 0xA Flat Top */
#define DF_SPEC_SCALE_FREQUENCY 0x1000u /* "Frequency" */
#define DF_SPEC_SCALE_OCTAVE 0x2000u    /* "Octave" */

/* Audio Vector (130). */
#define DF_VECTOR_MODE 0x07000000u
#define DF_LISSAJOUS_XY 0x01000000u
#define DF_LISSAJOUS 0x02000000u
#define DF_POLAR 0x04000000u

/* Audio Histogram (132); the linear scale is the scale group with no bit. */
#define DF_AMP 0x30000000u
#define DF_AMP_LINEAR 0x10000000u
#define DF_AMP_LOG 0x20000000u
#define DF_SCALE 0x0F000000u
#define DF_SCALE_SQRT 0x01000000u
#define DF_SCALE_CBRT 0x02000000u
#define DF_SCALE_LOG 0x04000000u
#define DF_SCALE_RLOG 0x08000000u

/* The picture monitor's display modes (the value of MCV_MONITOR_MODE). */
#define MDM_OFF 0
#define MDM_LUMA 1
#define MDM_RED 2
#define MDM_GREEN 3
#define MDM_BLUE 4
#define MDM_ZEBRA_LUMA 5
#define MDM_ZEBRA_CHROMA 6
#define MDM_CLIP 7
#define MDM_EDGES 8
#define MDM_EDGE_DIFFERENCE 9
#define MDM_FOCUS 10
#define MDM_LUT1D 11
#define MDM_LUT3D 12
#define MDM_CALIBRATE 13
#define MDM_HDR_FALSE_COLOR 14
#define MDM_WEIGHTED 15
#define MDM_FLIP_FLOP 16
#define MDM_ALPHA 17
#define MDM_OPACITY 18
#define MDM_KEY_LUMA 19
#define MDM_KEY_GREEN 20
#define MDM_KEY_CHROMA 22
#define MDM_KEY_DESPILL 23
#define MDM_FALSE_COLOR 24
#define MDM_WEIGHTED_RGB 25
#define MDM_NEUTRAL 40

/* The valid mask of an MCV_MONITOR_MODE command carrying the mode alone (a
 * key, a menu value, the remote: the board keeps the mode's parameters),
 * and the words the settings dialog adds to it for each mode's parameters. */
#define MDM_MASK_MODE (MCMD_VALID_VALUECMD | MCMD_VALID_VALUE)
#define MDM_WORDS_ZEBRA MCMD_VALID_VALUE2                                 /* the level */
#define MDM_WORDS_CLIP (MCMD_VALID_VALUE2 | MCMD_VALID_EXTRA1)            /* the limits, the colour */
#define MDM_WORDS_FOCUS MCMD_VALID_VALUE2                                 /* the colour */
#define MDM_WORDS_CALIBRATE \
    (MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3 | MCMD_VALID_EXTRA1 | MCMD_VALID_INDEX) /* and extra2, extra3 */
#define MDM_WORDS_HDR_FALSE_COLOR (MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3 | MCMD_VALID_INDEX) /* left at -1 */
#define MDM_WORDS_FLIP_FLOP MCMD_VALID_VALUE2                             /* 1 flip, 2 flop */
#define MDM_WORDS_OPACITY (MCMD_VALID_TEXT | MCMD_VALID_VALUE2)           /* the file, the opacity */
#define MDM_WORDS_KEY_LUMA (MCMD_VALID_TEXT | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3 | MCMD_VALID_EXTRA1)
#define MDM_WORDS_KEY_GREEN MCMD_VALID_TEXT                               /* the file */
#define MDM_WORDS_KEY_CHROMA (MCMD_VALID_TEXT | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3 | MCMD_VALID_EXTRA1) /* and extra2 */
#define MDM_WORDS_KEY_DESPILL (MCMD_VALID_TEXT | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3)
#define MDM_WORDS_NEUTRAL (MCMD_VALID_VALUE2 | MCMD_VALID_EXTRA1)         /* the intensity, the colour */

/* The settings dialog's two switches, carried in the validMask of every
 * MCV_MONITOR_MODE command it sends. */
#define MDM_VALID_FULL_RANGE 0x08000000u
#define MDM_VALID_INVERT 0x10000000u

/* The colour each group of colour modes starts with in the settings dialog
 * (0xRRGGBB): clipping; focus assist; the keys and neutral. */
#define MDM_START_CLIP_COLOUR 0x00FF80u
#define MDM_START_FOCUS_COLOUR 0x0000FFu
#define MDM_START_KEY_COLOUR 0x00B140u

#endif /* HKX_DRAWFLAGS_H */
