#pragma once
// Plain value types shared by the platform services and the program: colours in the platform's
// 0x00BBGGRR convention, rectangles, points, alignment, shift states and mouse buttons.

#include <cstdint>

// A colour: 0 or more is 0x00BBGGRR (red in the lowest byte); negative names a system colour whose
// index is the lowest byte.
using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clGray = 0x808080;

constexpr TColor RGBColor(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(TColor c) {
    return c & 0xFF;
}
constexpr int GreenOf(TColor c) {
    return (c >> 8) & 0xFF;
}
constexpr int BlueOf(TColor c) {
    return (c >> 16) & 0xFF;
}

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Held modifier keys and mouse buttons.
enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssMeta = 64,
};
using TShiftState = unsigned;

enum class TCursor { crDefault, crHandPoint, crSizeAll, crArrow, crIBeam };

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// Virtual-key codes the program looks at.
namespace vk {
inline constexpr int Return = 0x0D;
inline constexpr int Escape = 0x1B;
inline constexpr int End = 0x23;
inline constexpr int Home = 0x24;
inline constexpr int Apps = 0x5D; // the menu key
inline constexpr int F3 = 0x72;
inline constexpr int F6 = 0x75;
inline constexpr int F10 = 0x79;
} // namespace vk
