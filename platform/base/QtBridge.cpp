#include "QtBridge.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace bridge {

QColor ToQColor(TColor color) {
    if (color >= 0)
        return QColor(RedOf(color), GreenOf(color), BlueOf(color));
    // System colours: the classic indices, answered from the desktop's palette.
    const QPalette pal = QApplication::palette();
    switch (color & 0xFF) {
    case 1:  // desktop
    case 12: // application workspace
    case 16: // button shadow
    case 17: // grey text
        return pal.color(QPalette::Dark);
    case 2:  // active caption
    case 13: // highlight
        return pal.color(QPalette::Highlight);
    case 5: // window
        return pal.color(QPalette::Base);
    case 6:  // window frame
    case 21: // dark shadow
        return pal.color(QPalette::Shadow);
    case 7:  // menu text
    case 8:  // window text
    case 18: // button text
        return pal.color(QPalette::WindowText);
    case 9:  // caption text
    case 14: // highlight text
        return pal.color(QPalette::HighlightedText);
    case 20: // button highlight
        return pal.color(QPalette::Light);
    case 23: // tooltip text
        return pal.color(QPalette::ToolTipText);
    case 24: // tooltip background
        return pal.color(QPalette::ToolTipBase);
    default: // button face, menu, borders, scroll bar
        return pal.color(QPalette::Button);
    }
}

TColor FromQColor(const QColor& c) {
    return RGBColor(c.red(), c.green(), c.blue());
}

namespace {

// The Song face drawn for the interface's Chinese texts. Its bitmap strikes cover 11 to 16 pixels,
// every glyph it has, Latin included.
const QString& SongFace() {
    static const QString face = QStringLiteral("AR PL UMing CN");
    return face;
}
constexpr int kFirstStrike = 11;
constexpr int kLastStrike = 16;

struct DesignFace {
    QString name;      // as the forms name it
    QStringList faces; // drawn instead, first choice first
};

// The faces the interface names, with the installed faces drawn for them. Each list ends with the
// Song face, so a glyph the first choice lacks always comes from it and never from whatever face
// fontconfig happens to rank first that day.
const std::vector<DesignFace>& DesignFaces() {
    static const std::vector<DesignFace> faces = {
        {QStringLiteral("宋体"), {SongFace()}},
        {QStringLiteral("SimSun"), {SongFace()}},
        {QStringLiteral("MS Sans Serif"), {QStringLiteral("Liberation Sans"), SongFace()}},
        {QStringLiteral("Vela TNG Monitors"),
         {QStringLiteral("DejaVu Sans Condensed"), SongFace()}},
    };
    return faces;
}

const DesignFace* FindDesignFace(const QString& name) {
    for (const DesignFace& d : DesignFaces())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

} // namespace

void InstallFontSubstitutes() {
    // For code that asks Qt about a face by its design name (the font dialog).
    for (const DesignFace& d : DesignFaces())
        QFont::insertSubstitutions(d.name, d.faces);
}

QStringList DrawnFaces(const QString& name) {
    if (const DesignFace* d = FindDesignFace(name))
        return d->faces;
    // Any other face (the user's editor font) is left to fontconfig, whose metric-compatible
    // aliases draw the common faces; a second family here would be drawn before the alias.
    return {name};
}

bool IsCrispCaption(const TFont& font) {
    return FindDesignFace(font.Name) && font.Height() >= kFirstStrike &&
           font.Height() <= kLastStrike;
}

QFont ToQFont(const TFont& font) {
    QFont f;
    f.setFamilies(DrawnFaces(font.Name));
    f.setPixelSize(font.Height() > 0 ? font.Height() : 1);
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
    // The interface's small captions come from the bitmap strikes, which are drawn only without
    // anti-aliasing: crisp, and every stroke pixel in the caption's own colour.
    if (IsCrispCaption(font))
        f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

bool IsEmulatedSymbolFace(const QString& face) {
    static const bool installed = QFontDatabase::hasFamily(QStringLiteral("Marlett"));
    return !installed && face.compare(QLatin1String("Marlett"), Qt::CaseInsensitive) == 0;
}

Qt::CursorShape ToQtCursor(TCursor cursor) {
    switch (cursor) {
    case TCursor::crHandPoint:
        return Qt::PointingHandCursor;
    case TCursor::crSizeAll:
        return Qt::SizeAllCursor;
    case TCursor::crIBeam:
        return Qt::IBeamCursor;
    case TCursor::crArrow:
    case TCursor::crDefault:
        break;
    }
    return Qt::ArrowCursor;
}

TMouseButton ButtonFromQt(Qt::MouseButton button) {
    switch (button) {
    case Qt::RightButton:
        return TMouseButton::mbRight;
    case Qt::MiddleButton:
        return TMouseButton::mbMiddle;
    default:
        return TMouseButton::mbLeft;
    }
}

TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (mods & Qt::ShiftModifier)
        s |= ssShift;
    if (mods & Qt::AltModifier)
        s |= ssAlt;
    if (mods & Qt::ControlModifier)
        s |= ssCtrl;
    if (mods & Qt::MetaModifier)
        s |= ssMeta;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

int VirtualKeyFromQt(int key, Qt::KeyboardModifiers mods) {
    const bool keypad = mods & Qt::KeypadModifier;
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0x60 + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key; // Qt's letter codes are the upper-case ASCII codes, as are the virtual keys
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + (key - Qt::Key_F1);
    if (keypad) {
        switch (key) {
        case Qt::Key_Asterisk:
            return 0x6A;
        case Qt::Key_Plus:
            return 0x6B;
        case Qt::Key_Minus:
            return 0x6D;
        case Qt::Key_Period:
            return 0x6E;
        case Qt::Key_Slash:
            return 0x6F;
        default:
            break;
        }
    }
    switch (key) {
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Shift:
        return 0x10;
    case Qt::Key_Control:
        return 0x11;
    case Qt::Key_Alt:
        return 0x12;
    case Qt::Key_Pause:
        return 0x13;
    case Qt::Key_CapsLock:
        return 0x14;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    case Qt::Key_Meta:
        return 0x5B;
    case Qt::Key_Menu:
        return 0x5D;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 0xBA;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return 0xBC;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return 0xBD;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return 0xBE;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return 0xBF;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 0xDC;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 0xDE;
    default:
        return 0;
    }
}

void BelongToOpener(QWidget* w) {
    if (!w->isWindow() || (w->windowFlags() & Qt::WindowType_Mask) == Qt::Window)
        return;
    w->winId(); // makes the window handle
    QWindow* handle = w->windowHandle();
    if (!handle || handle->transientParent())
        return;
    QWindow* opener = QGuiApplication::focusWindow();
    if (!opener || opener == handle)
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != w && top->isVisible() && top->windowHandle() &&
                (top->windowFlags() & Qt::WindowType_Mask) == Qt::Window) {
                opener = top->windowHandle();
                break;
            }
    if (opener && opener != handle)
        handle->setTransientParent(opener);
}

} // namespace bridge
