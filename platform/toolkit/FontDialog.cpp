#include "FontDialog.h"

#include "DialogTexts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>

#include <cmath>

namespace {

// The face this system draws for a stored face name: "Courier New" is drawn by its
// metric-compatible substitute, and that is the row the dialog can start on.
QString DrawnFace(const QString& name) {
    return QFontInfo(QFont(name)).family();
}

// The dialog works in points, so it gets a point-sized font rather than the pixel-sized one the
// canvas draws with.
QFont ToDialogFont(const TFont& font) {
    QFont f(DrawnFace(font.Name));
    if (font.Size() > 0)
        f.setPointSize(font.Size());
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
    // The dialog finds its style row by name, and a face's plain style may be called "Book" or
    // "Regular" rather than "Normal": name the installed style that fits, the shortest one so
    // that "Book" wins over "Condensed Book".
    QString fit;
    for (const QString& s : QFontDatabase::styles(f.family()))
        if (QFontDatabase::bold(f.family(), s) == f.bold() &&
            QFontDatabase::italic(f.family(), s) == f.italic() &&
            (fit.isEmpty() || s.size() < fit.size()))
            fit = s;
    if (!fit.isEmpty())
        f.setStyleName(fit);
    return f;
}

void FromDialogFont(const QFont& f, TFont& font) {
    font.Name = f.family();
    if (f.pointSizeF() > 0)
        font.SetSize(static_cast<int>(std::lround(f.pointSizeF())));
    else if (f.pixelSize() > 0)
        font.SetHeight(f.pixelSize());
    uint8_t style = 0;
    if (f.bold())
        style |= fsBold;
    if (f.italic())
        style |= fsItalic;
    if (f.underline())
        style |= fsUnderline;
    if (f.strikeOut())
        style |= fsStrikeOut;
    font.Style = style;
}

} // namespace

bool TFontDialog::Execute() {
    QFontDialog dlg(ToDialogFont(Font), QApplication::activeWindow());
    // Ours rather than the desktop's, so that every desktop (and a test) sees the same dialog.
    dlg.setOption(QFontDialog::DontUseNativeDialog, true);
    dlg.setWindowTitle(DialogTexts().FontTitle);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The face that stands in for the stored name keeps that name, so an unchanged OK stores
    // what was there.
    const QString stored = Font.Name;
    FromDialogFont(dlg.selectedFont(), Font);
    if (Font.Name == DrawnFace(stored))
        Font.Name = stored;
    return true;
}
