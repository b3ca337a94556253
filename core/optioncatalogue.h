#pragma once

// The option catalogue: one row per scope option, read by every place that
// names an option (the option panel's check boxes, defaults and values, the
// Scope Config window's forwarding, the main window's option slots, the
// replay of stored options, the menu values and the HTTP settings). A reader
// expands the rows it needs with its own row macro, so a new option is added
// here once and reaches all of them.
//
// Columns of X(slot, key, label, control, kind, bits, types, menu, http, on,
//              preset):
//   slot     the option slot's name (main window, Scope Config window, and the
//            option panel's owner, each with its own arguments)
//   key      the quadrant store's key
//   label    the option panel's check box text
//   control  the option panel's control (a QControlGroup::Check)
//   kind     how the value changes the panel's draw-flag word (Flag: the bit
//            is set when on; Inverted: the bit is set when off)
//   bits     the draw-flag bit (drawflags.h)
//   types    the scope types that show the option
//   menu     the menu-value item of the front panel and HTTP; 0: none
//   http     the HTTP setting's name; nullptr: none
//   on       the stored default (OptionDefault: Off, On, or Unstored: the
//            store writes none and a reader takes what it finds)
//   preset   on in a newly chosen panel of the scope type

#include <drawflags.h>

// The kind and default columns' words.
enum class OptionKind { Flag, Inverted };
enum class OptionDefault { Off, On, Unstored };

// The vectorscope's marks and lines. The 100 % marks also answer menu item
// 202, an older item of the same box (paneloptions_menu.cpp).
#define VIREMO_VECTOR_OPTIONS(X) \
    X(toggleMarks100, "marks100", "100% Marks", ChkMarks100, Inverted, DF_MARKS100_OFF, Vector, 203, "100marks", On, false) \
    X(toggleMarks75, "marks75", "75% Marks", ChkMarks75, Inverted, DF_MARKS75_OFF, Vector, 204, "75marks", On, false) \
    X(toggleAngleMarker, "anglemarker", "Angle Marker", ChkAngleMarker, Inverted, DF_ANGLE_MARKER_OFF, Vector, 205, "anglemarker", On, false) \
    X(toggleSkinTone, "skintone", "Skin Tone Line", ChkSkinTone, Inverted, DF_SKIN_TONE_OFF, Vector, 206, "skintoneline", On, false) \
    X(toggleLumaStick, "lumastick", "Luma Stick", ChkLumaStick, Inverted, DF_LUMA_STICK_OFF, Vector, 0, nullptr, Off, false) \
    X(toggleLines, "connect", "Connect", ChkConnect, Flag, DF_LINES, Vector, 0, nullptr, Off, false)

// The colour-space triangles of the chromaticity scope.
#define VIREMO_TRIANGLE_OPTIONS(X) \
    X(toggleTri601, "triangle601", "Triangle 601", ChkTri601, Flag, DF_TRI_601, Chromaticity, 601, "triangle601", Off, false) \
    X(toggleTri709, "triangle709", "Triangle 709", ChkTri709, Flag, DF_TRI_709, Chromaticity, 602, "triangle709", Off, true) \
    X(toggleTri2020, "triangle2020", "Triangle 2020", ChkTri2020, Flag, DF_TRI_2020, Chromaticity, 603, "triangle2020", Off, false) \
    X(toggleTriP3, "trianglep3", "Triangle P3", ChkTriP3, Flag, DF_TRI_P3, Chromaticity, 604, "trianglep3", Off, false) \
    X(toggleTriACESAP0, "triangle_ACESAP0", "ACES AP0", ChkAcesAp0, Flag, DF_TRI_ACES_AP0, Chromaticity, 605, "triangleACESAP0", Off, false) \
    X(toggleTriACESAP1, "triangle_ACESAP1", "ACES AP1", ChkAcesAp1, Flag, DF_TRI_ACES_AP1, Chromaticity, 606, "triangleACESAP1", Off, false) \
    X(toggleTriARRIWIDEGAMUT3, "triangle_ARRIWIDEGAMUT3", "Arri Wide Gamut 3", ChkArriWideGamut3, Flag, DF_TRI_ARRI_WG3, Chromaticity, 607, "triangleARRIWIDEGAMUT3", Off, false) \
    X(toggleTriBMDWIDEGAMUT5, "triangle_BMDWIDEGAMUT5", "BMD Wide Gamut 5", ChkBmdWideGamut5, Flag, DF_TRI_BMD_WG5, Chromaticity, 608, "triangleBMDWIDEGAMUT5", Off, false) \
    X(toggleTriDAVINCIWIDEGAMUT, "triangle_DAVINCIWIDEGAMUT", "DaVinci Wide Gamut", ChkDavinciWideGamut, Flag, DF_TRI_DAVINCI_WG, Chromaticity, 609, "triangleDAVINCIWIDEGAMUT", Off, false) \
    X(toggleTriCANONCINEMAGAMUT, "triangle_CANONCINEMAGAMUT", "Canon Cinema Gamut", ChkCanonCinemaGamut, Flag, DF_TRI_CANON_CG, Chromaticity, 610, "triangleCANONCINEMAGAMUT", Off, false) \
    X(toggleTriVGAMUT, "triangle_VGAMUT", "V Gamut", ChkVGamut, Flag, DF_TRI_VGAMUT, Chromaticity, 611, "triangleVGAMUT", Off, false) \
    X(toggleTriREDWIDEGAMUTRGB, "triangle_REDWIDEGAMUTRGB", "RED Wide Gamut RGB", ChkRedWideGamutRgb, Flag, DF_TRI_RED_WG, Chromaticity, 612, "triangleREDWIDEGAMUTRGB", Off, false) \
    X(toggleTriSGAMUT, "triangle_SGAMUT", "S-Gamut", ChkSGamut, Flag, DF_TRI_SGAMUT, Chromaticity, 613, "triangleSGAMUT", Off, false) \
    X(toggleTriPROPHOTORGB, "triangle_PROPHOTORGB", "ProPhoto RGB", ChkProPhotoRgb, Flag, DF_TRI_PROPHOTO, Chromaticity, 614, "trianglePROPHOTORGB", Off, false) \
    X(toggleTriADOBERGB, "triangle_ADOBERGB", "Adobe RGB", ChkAdobeRgb, Flag, DF_TRI_ADOBE_RGB, Chromaticity, 615, "triangleADOBERGB", Off, false)

// The chromaticity scope's options: the triangles, then Invert and Black.
// Invert and Black exclude each other; the Scope Config window keeps that in
// its own two slots.
#define VIREMO_CHROMATICITY_OPTIONS(X) \
    VIREMO_TRIANGLE_OPTIONS(X) \
    X(toggleChromaticityInvert, "invertchromacity", "Invert", ChkInvert, Flag, DF_CHROMA_INVERT, Chromaticity, 616, "invert", Off, true) \
    X(toggleChromaticityBlack, "blackchromacity", "Black", ChkBlack, Inverted, DF_CHROMA_NOT_BLACK, Chromaticity, 617, "black", Unstored, false)
