/*
 * Places the texts in a chain, each from the one before.
 */
#include "InfoPanelLayout.h"

TInfoPanelPlaces PlaceInfoPanelTexts(int panelWidth, TTextExtent title, TTextExtent secondLine,
                                     TTextExtent credit) {
    TInfoPanelPlaces places;
    places.Title = {InfoPanelTitleX, InfoPanelTitleY};

    TPoint second{InfoPanelTitleX + title.Width, InfoPanelTitleY + title.Height};
    if (second.X + secondLine.Width + InfoPanelRightMargin > panelWidth)
        second.X = panelWidth - secondLine.Width - InfoPanelRightMargin;
    places.SecondLine = second;

    places.Credit = {panelWidth - credit.Width - InfoPanelRightMargin,
                     second.Y + secondLine.Height + InfoPanelCreditGap};
    return places;
}
