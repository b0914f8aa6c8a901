#pragma once
// The about box's animation as numbers: its geometry, the drifting tile's offset, the places of
// the credit lines and the scroll that moves them. No window system here, so all of it is tested
// on its own.

#include "Types.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace credits {

// The about window's outer size and its two buttons, in client coordinates.
inline constexpr int WindowWidth = 305;
inline constexpr int WindowHeight = 170;
inline constexpr TRect OkButton{216, 120, 216 + 78, 120 + 24};
inline constexpr TRect WebSiteButton{216, 94, 216 + 78, 94 + 24};

// The logo tile; the background holds a tile's worth more than the window in each direction so
// that any offset up to a whole tile still covers the frame.
inline constexpr int TileSize = 81;
inline constexpr int TileColumns = 5;
inline constexpr int TileRows = 3;
inline constexpr int BackgroundWidth = WindowWidth + TileSize;
inline constexpr int BackgroundHeight = WindowHeight + TileSize;

// The title is rendered once on a white canvas of which only the top rows are combined in.
inline constexpr int TitleCanvasHeight = 200;
inline constexpr int TitleRows = 60;
inline constexpr int TitleShadowX = 3, TitleShadowY = 18;
inline constexpr int TitleNameX = -1, TitleNameY = 14;

// The band behind the title (outer and inner rectangle) and the credits' window, in the frame.
inline constexpr TRect BandOuter{4, 8, 4 + 291, 8 + 54};
inline constexpr TRect BandInner{6, 10, 6 + 287, 10 + 50};
inline constexpr TRect CreditsBox{25, 72, 25 + 160, 72 + 70};

// The frame is shown from this point of the frame canvas.
inline constexpr int PaintOriginX = 1, PaintOriginY = 1;

// The credits rise this far per frame and start again from the bottom after WrapOffset.
inline constexpr double ScrollStep = 0.5;
inline constexpr double WrapOffset = 350.0;

// Where the background is copied from for frame `step` (0 or more), in both directions: one pixel
// further each step, back to 1 after a whole tile, so the picture repeats without a jump.
int TileOffset(int step);

// The scroller's next step: 1, 2, ... TileSize, then 1 again.
int NextScrollerStep(int step);

// The scroll offset of the frame after one drawn at `offset`.
double NextScrollOffset(double offset);

// Left edge of the title for a name `textWidth` pixels wide: centred in the window, a little to the
// left to leave room for the shadow. Truncates toward zero, negative for a very wide name.
int TitleX(int textWidth);

// One credit line to draw: its index in the list and its top in the credits box.
struct CreditPlacement {
    int line = 0;
    int y = 0;
    friend bool operator==(const CreditPlacement&, const CreditPlacement&) = default;
};

// The lines to draw in a box `boxHeight` high at scroll offset `offset`, top to bottom. The first
// line starts at the box's bottom edge less the offset's whole pixels; an empty line is a gap of
// half the height of "H"; a line is left out only when it ends at or above the box's top.
std::vector<CreditPlacement> PlaceCredits(const QStringList& lines,
                                          const std::function<int(const QString&)>& textHeight,
                                          int boxHeight, double offset);

// The credit lines, top to bottom, with the maker's web address as the sixth; empty texts are
// gaps.
QStringList CreditLines(const QString& makerAddress);

} // namespace credits
