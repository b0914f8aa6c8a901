/*
 * Keeps each control's look in its fields and turns it into pixels through free painting functions
 * that get all they need as arguments. A setter that sees a real change stores it and invalidates
 * the control; Paint later gathers size, colours and state and hands them to the matching
 * function. That function composes the whole picture on its own bitmap before drawing it onto the
 * target. A focus frame goes straight onto the control's canvas after that copy, which would
 * otherwise cover it.
 */
#include "VelaComponents.h"

#include <algorithm>

namespace {
// Truncates toward zero, as C++ division does.
constexpr int half(int x) {
    return x / 2;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// TVelaButton

TVelaButton::TVelaButton(TWinControl* owner) : TGraphicControl(owner) {
    SetBounds(Left(), Top(), 65, 17);
    m_font.Color = clWhite;
    SetAccessRole(TAccessRole::arButton);
}

TVelaButton::~TVelaButton() = default;

void TVelaButton::SetBStyle(TBStyle style) {
    if (style == m_style)
        return;
    m_style = style;
    Invalidate();
}

void TVelaButton::SetCaption(const QString& caption) {
    if (caption == m_caption)
        return;
    m_caption = caption;
    // The accessible name follows the caption, so both carry the same text.
    SetAccessName(caption);
    Invalidate();
}

void TVelaButton::SetHColor(TColor color) {
    if (color == m_hColor)
        return;
    m_hColor = color;
    Invalidate();
}

void TVelaButton::SetNColor(TColor color) {
    if (color == m_nColor)
        return;
    m_nColor = color;
    Invalidate();
}

void TVelaButton::SetFont(const TFont& font) {
    if (font == m_font)
        return;
    m_font = font;
    Invalidate();
}

void TVelaButton::MouseEnter(TMessage& msg) {
    TGraphicControl::MouseEnter(msg);
    // A disabled button does not turn hot, but OnMouseEnter below is raised either way.
    if (Enabled()) {
        m_hot = true;
        Repaint();
    }
    if (OnMouseEnter)
        OnMouseEnter(this, msg);
}

void TVelaButton::MouseLeave(TMessage& msg) {
    TGraphicControl::MouseLeave(msg);
    if (Enabled()) {
        m_hot = false;
        Repaint();
    }
    if (OnMouseLeave)
        OnMouseLeave(this, msg);
}

void TVelaButton::Paint() {
    // The keyboard's button shows as the pointer's does, framed in the caption's colour.
    const bool focused = ShowsFocus();
    const int W = Width(), H = Height();
    // Disabled, its caption is greyed; no designed button ever is.
    TFont font = m_font;
    if (!Enabled())
        font.Color = clGray;
    // The || binds tighter than the ?:, so hover or focus alone is enough to pick the highlight
    // colour.
    PaintVelaButton(Canvas(), W, H, m_style, m_hot || focused ? m_hColor : m_nColor, font,
                    m_caption);
    if (focused) {
        // A pill needs a deeper inset to keep the frame away from its curved ends. At the initial
        // 65 x 17 it is 8 / 2 + 1 = 5, so the frame runs from x = 5 to 60; a flat block uses 2.
        const int inset = m_style == TBStyle::stRound ? half(H) / 2 + 1 : 2;
        PaintFocusMark(Canvas(), {inset, 2, W - inset, H - 2}, m_font.Color);
    }
}

void PaintVelaButton(TCanvas& target, int W, int H, TBStyle style, TColor C, const TFont& font,
                     const QString& S) {
    TBitmap image(W, H);
    TCanvas& cv = image.Canvas();
    cv.Font = font;
    cv.Brush.Color = C;
    cv.Pen.Color = C;
    if (style == TBStyle::stRect) {
        cv.Rectangle(0, 0, W, H);
        cv.Pen.Color = clBlack;
        cv.Pen.Width = 2;
        // The bands go over the filled block. They start at -1 and stop at W + 1 so that the line
        // ends fall outside the bitmap and the black reaches both sides.
        cv.MoveTo(-1, 1);
        cv.LineTo(W + 1, 1);
        cv.MoveTo(-1, H - 1);
        cv.LineTo(W + 1, H - 1);
    } else {
        cv.Pen.Width = 1;
        // Black goes down first because the pill leaves the corners uncovered. The pill is two
        // circles of diameter H joined by a rectangle between their centres: at 65 x 17 the
        // circles span 0 to 17 and 48 to 65, the rectangle 8 to 57.
        cv.Brush.Color = clBlack;
        cv.Pen.Color = clBlack;
        cv.Rectangle(0, 0, W, H);
        cv.Brush.Color = C;
        cv.Pen.Color = C;
        cv.Ellipse(0, 0, H, H);
        cv.Ellipse(W - H, 0, W, H);
        cv.Rectangle(half(H), 0, W - half(H), H);
    }
    const int tw = cv.TextWidth(S);
    const int th = cv.TextHeight(S);
    // The text background is the fill colour, so the caption's cell does not stand out from the
    // button.
    cv.Brush.Color = C;
    cv.Brush.Style = TBrushStyle::bsSolid;
    // A caption wider than the button starts left of it and is cut at both ends: 80 pixels of text
    // in 65 start at -15 / 2 = -7.
    cv.TextOut(half(W - tw), half(H - th), S);
    target.Draw(0, 0, image);
}

// ---------------------------------------------------------------------------------------------
// TVelaToggle

TVelaToggle::TVelaToggle(TWinControl* owner) : TGraphicControl(owner) {
    SetBounds(Left(), Top(), 60, 16);
    SetColor(clBlack);
    m_font.Color = clWhite;
    SetAccessRole(TAccessRole::arToggle);
}

TVelaToggle::~TVelaToggle() = default;

void TVelaToggle::SetCaption(const QString& caption) {
    if (caption == m_caption)
        return;
    m_caption = caption;
    Invalidate();
}

void TVelaToggle::SetFont(const TFont& font) {
    if (font == m_font)
        return;
    m_font = font;
    Invalidate();
}

void TVelaToggle::SetBoxColor(TColor color) {
    if (color == m_boxColor)
        return;
    m_boxColor = color;
    Invalidate();
}

void TVelaToggle::SetOn(bool on) {
    // The state is kept by the base class and not in a field here, so On() and the checked state
    // cannot disagree.
    if (on == Checked())
        return;
    SetChecked(on);
    Invalidate();
}

void TVelaToggle::Click() {
    if (!Enabled())
        return;
    // The flip comes before the base call, so code run by that call already reads the new state
    // from On().
    SetOn(!On());
    TGraphicControl::Click();
}

void TVelaToggle::Paint() {
    const int W = Width(), H = Height();
    PaintVelaToggle(Canvas(), W, H, On(), m_boxColor, m_font, m_caption);
    if (ShowsFocus())
        PaintFocusMark(Canvas(), {0, 0, W, H}, m_font.Color);
}

void PaintVelaToggle(TCanvas& target, int W, int H, bool on, TColor box, const TFont& font,
                     const QString& caption) {
    TBitmap image(W, H);
    TCanvas& cv = image.Canvas();
    cv.Brush.Color = clBlack;
    cv.Pen.Color = clBlack;
    cv.Rectangle(0, 0, W + 1, H + 1);
    // The square: an outline while off, filled while on, with a black inset so it reads as a
    // lamp rather than a button.
    const int side = std::min(H - 6, 10), top = half(H - side);
    cv.Pen.Color = box;
    cv.Pen.Width = 1;
    cv.Brush.Color = clBlack;
    cv.Rectangle(2, top, 2 + side, top + side);
    if (on) {
        cv.Brush.Color = box;
        // The right edge is 2 + side - 2, which is just side, so the lamp sits two pixels inside
        // the square: 4 to 10 across and 5 to 11 down at H = 16.
        cv.Rectangle(4, top + 2, side, top + side - 2);
    }
    cv.Font = font;
    // With a clear brush the text is drawn without a background box. It starts three pixels past
    // the square's right bound of 2 + side.
    cv.Brush.Style = TBrushStyle::bsClear;
    cv.TextOut(side + 5, half(H - cv.TextHeight(caption)), caption);
    target.Draw(0, 0, image);
}

// ---------------------------------------------------------------------------------------------
// TVelaJoiner

// Both paint in the control's own colour, which starts blue rather than the controls' black.
TVelaJoiner::TVelaJoiner(TWinControl* owner) : TGraphicControl(owner) {
    SetBounds(Left(), Top(), 64, 25);
    SetColor(0xFF0000);
}

TVelaJoiner::~TVelaJoiner() = default;

void TVelaJoiner::SetJStyle(TJStyle style) {
    if (style == m_style)
        return;
    m_style = style;
    Invalidate();
}

void TVelaJoiner::Paint() {
    PaintVelaJoiner(Canvas(), Width(), Height(), m_style, Color());
}

void PaintVelaJoiner(TCanvas& target, int W, int H, TJStyle style, TColor C) {
    // The elbow's proportions follow the height alone, and each product is taken before its
    // division to lose less: H = 25 gives a = 18, q = 6 and b = 37.
    const int a = 3 * H / 4, q = H / 4, b = 6 * H / 4;
    TBitmap image(W, H, TPixelFormat::pf16bit);
    TCanvas& cv = image.Canvas();
    cv.Brush.Color = clBlack;
    cv.Pen.Color = clBlack;
    cv.Rectangle(0, 0, W + 1, H + 1);
    cv.Brush.Color = C;
    cv.Pen.Color = C;
    cv.Pen.Width = 1;
    struct Figures {
        TRect rect, ellipse, cutout;
    };
    // Each style is a block, an ellipse rounding the outer corner and a cutout hollowing the inner
    // one. The zero start leaves all three empty for a value outside the enum.
    Figures f{};
    switch (style) {
    case TJStyle::stDownRight:
        // At 64 x 25 the block starts at x = 18, about the middle of the ellipse spanning 0 to 37,
        // so only the ellipse's left side shows. The cutout starts at (46, 6), leaving a bar 6
        // pixels high at the top right.
        f = {{a, 0, W + 1, H + 1}, {0, 0, b, 2 * H}, {W - a, q, W + a, H + a}};
        break;
    case TJStyle::stDownLeft:
        f = {{0, 0, W - a, H + 1}, {W - b, 0, W, 2 * H}, {-a, q, a, H + a}};
        break;
    case TJStyle::stUpRight:
        // The upward styles move the ellipse to -H … H so that its lower half shows, and end the
        // cutout at H - q, which leaves the thin bar along the bottom.
        f = {{a, 0, W + 1, H + 1}, {0, -H, b, H}, {W - a, -a, W + a, H - q}};
        break;
    case TJStyle::stUpLeft:
        f = {{0, 0, W - a, H + 1}, {W - b, -H, W, H}, {-a, -a, a, H - q}};
        break;
    }
    cv.Rectangle(f.rect.Left, f.rect.Top, f.rect.Right, f.rect.Bottom);
    cv.Ellipse(f.ellipse.Left, f.ellipse.Top, f.ellipse.Right, f.ellipse.Bottom);
    // The cutout comes last because it must cut into both earlier figures. Only the brush turns
    // black; the pen keeps the joiner's colour, so the inner curve is outlined in it.
    cv.Brush.Color = clBlack;
    cv.Ellipse(f.cutout.Left, f.cutout.Top, f.cutout.Right, f.cutout.Bottom);
    target.Draw(0, 0, image);
}

// ---------------------------------------------------------------------------------------------
// TVelaRect

TVelaRect::TVelaRect(TWinControl* owner) : TGraphicControl(owner) {
    SetBounds(Left(), Top(), 100, 110);
    SetColor(0xFF0000);
}

TVelaRect::~TVelaRect() = default;

void TVelaRect::Paint() {
    const int W = Width(), H = Height();
    PaintVelaRect(Canvas(), W, H, Color());
    // A pressable rectangle (a colour swatch) is framed white and black while it has the focus,
    // which shows on any colour.
    if (ShowsFocus()) {
        PaintFocusMark(Canvas(), {0, 0, W, H}, clWhite);
        PaintFocusMark(Canvas(), {1, 1, W - 1, H - 1}, clBlack);
    }
}

void PaintFocusMark(TCanvas& target, const TRect& r, TColor color) {
    // The clear brush keeps what is already painted inside the frame. The target's brush and pen
    // stay changed afterwards.
    target.Brush.Style = TBrushStyle::bsClear;
    target.Pen.Color = color;
    target.Pen.Width = 1;
    target.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

void PaintVelaRect(TCanvas& target, int W, int H, TColor C) {
    TBitmap image(W, H);
    TCanvas& cv = image.Canvas();
    cv.Brush.Color = C;
    cv.Pen.Color = C;
    cv.Rectangle(0, 0, W + 1, H + 1);
    target.Draw(0, 0, image);
}
