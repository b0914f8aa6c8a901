#include "ColorDialog.h"

#include "DialogTexts.h"
#include "QtBridge.h"

#include <QApplication>
#include <QColorDialog>

bool TColorDialog::Execute() {
    QColorDialog dlg(bridge::ToQColor(Color), QApplication::activeWindow());
    // Ours rather than the desktop's, so that every desktop (and a test) sees the same dialog.
    dlg.setOption(QColorDialog::DontUseNativeDialog, true);
    dlg.setWindowTitle(DialogTexts().ColorTitle);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    Color = bridge::FromQColor(dlg.selectedColor());
    return true;
}
