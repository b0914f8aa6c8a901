#pragma once
// A font description as the program's forms give it: a face name, a character height in pixels
// (or a size in points), style flags and a colour. The platform maps face names that this system
// lacks to installed substitutes.

#include "Types.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <cstdint>

enum TFontStyleFlag : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TFont {
public:
    QString Name = QStringLiteral("MS Sans Serif");
    TColor Color = clBlack;
    uint8_t Style = 0;

    // Character height in pixels (the em height, without internal leading).
    int Height() const { return m_height; }
    void SetHeight(int pixels) { m_height = pixels; }

    // Size in points at the screen's 96 pixels per inch.
    int Size() const { return ToInt((int64_t(m_height) * 72 + 48) / 96); }
    void SetSize(int points) { m_height = PointsToPixels(points, 96); }

    // Rounded half away from zero, as every conversion of ours rounds (bgraphics::MulDiv), and
    // in 64 bits, so that no stored size can overflow; the result is kept to what an int holds.
    static int PointsToPixels(int points, int dpi) {
        const int64_t num = int64_t(points) * dpi;
        const int64_t q = ((num < 0 ? -num : num) + 36) / 72;
        return ToInt(num < 0 ? -q : q);
    }

    // A face at a character height, in a colour and style: what every caption of ours starts from.
    static TFont Of(const QString& name, int pixels, TColor color = clBlack, uint8_t style = 0) {
        TFont f;
        f.Name = name;
        f.SetHeight(pixels);
        f.Color = color;
        f.Style = style;
        return f;
    }

    friend bool operator==(const TFont&, const TFont&) = default;

private:
    static int ToInt(int64_t v) { return int(std::clamp<int64_t>(v, -INT_MAX, INT_MAX)); }

    int m_height = 11;
};
