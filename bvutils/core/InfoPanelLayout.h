#pragma once
// Where the info-about panel puts its three texts, from their measured extents: the title at the
// top left beside the icon, the second line starting under the title's end (pulled left only as
// far as it must to keep its right margin) and the maker's credit right-aligned below it.

#include "Types.h"

struct TTextExtent {
    int Width = 0;
    int Height = 0;
};

struct TInfoPanelPlaces {
    TPoint Title;
    TPoint SecondLine;
    TPoint Credit;
};

inline constexpr int InfoPanelTitleX = 50;
inline constexpr int InfoPanelTitleY = 8;
inline constexpr int InfoPanelIconXY = 8;
inline constexpr int InfoPanelRightMargin = 10;
inline constexpr int InfoPanelCreditGap = 5;

TInfoPanelPlaces PlaceInfoPanelTexts(int panelWidth, TTextExtent title, TTextExtent secondLine,
                                     TTextExtent credit);
