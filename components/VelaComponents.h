#pragma once
// The themed controls every window of the editor is drawn from: the push button (a flat block
// with black bands, or a pill), the elbow joiner and the solid bar. Each paints a fresh off-screen
// image and copies it onto its canvas in one operation; setters repaint only on a real change.

#include "Controls.h"

#include <functional>

enum class TBStyle : uint8_t { stRect, stRound };
enum class TJStyle : uint8_t { stDownRight, stDownLeft, stUpRight, stUpLeft };

using TCmMouseEnter = TMessage;
using TMouseEnter = std::function<void(TControl* Sender, TCmMouseEnter& Message)>;
using TMouseLeave = std::function<void(TControl* Sender, TCmMouseEnter& Message)>;

class TVelaButton : public TGraphicControl {
public:
    explicit TVelaButton(TWinControl* owner);
    ~TVelaButton() override;

    TBStyle BStyle() const { return m_style; }
    void SetBStyle(TBStyle style);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    TColor HColor() const { return m_hColor; }
    void SetHColor(TColor color);
    const TFont& Font() const { return m_font; }
    void SetFont(const TFont& font);
    TColor NColor() const { return m_nColor; }
    void SetNColor(TColor color);

    TMouseEnter OnMouseEnter;
    TMouseLeave OnMouseLeave;

protected:
    void Paint() override;
    void MouseEnter(TMessage& msg) override;
    void MouseLeave(TMessage& msg) override;

private:
    TBStyle m_style = TBStyle::stRect;
    TColor m_hColor = 0x00FFFF;
    TColor m_nColor = 0xFF0000;
    bool m_hot = false;
    QString m_caption;
    TFont m_font;
};

class TVelaJoiner : public TGraphicControl {
public:
    explicit TVelaJoiner(TWinControl* owner);
    ~TVelaJoiner() override;

    TJStyle JStyle() const { return m_style; }
    void SetJStyle(TJStyle style);

protected:
    void Paint() override;

private:
    TJStyle m_style = TJStyle::stDownRight;
};

class TVelaRect : public TGraphicControl {
public:
    explicit TVelaRect(TWinControl* owner);
    ~TVelaRect() override;

protected:
    void Paint() override;
};

// A small switch with its caption: a square that is filled while on, the caption beside it.
// Screen readers see a toggle with its state; a click, Space or Enter turns it over and then
// raises OnClick.
class TVelaToggle : public TGraphicControl {
public:
    explicit TVelaToggle(TWinControl* owner);
    ~TVelaToggle() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    const TFont& Font() const { return m_font; }
    void SetFont(const TFont& font);
    // The square's colour; the caption's colour is the font's.
    TColor BoxColor() const { return m_boxColor; }
    void SetBoxColor(TColor color);
    bool On() const { return Checked(); }
    void SetOn(bool on);

protected:
    void Paint() override;
    void Click() override;

private:
    QString m_caption;
    TFont m_font;
    TColor m_boxColor = 0xFF8000;
};

// The painting routines themselves, onto any canvas of W x H pixels, for the controls and tests.
void PaintVelaButton(TCanvas& target, int W, int H, TBStyle style, TColor fill, const TFont& font,
                     const QString& caption);
void PaintVelaJoiner(TCanvas& target, int W, int H, TJStyle style, TColor color);
void PaintVelaRect(TCanvas& target, int W, int H, TColor color);
void PaintVelaToggle(TCanvas& target, int W, int H, bool on, TColor box, const TFont& font,
                     const QString& caption);
// The keyboard focus's frame: a one-pixel outline of r.
void PaintFocusMark(TCanvas& target, const TRect& r, TColor color);
