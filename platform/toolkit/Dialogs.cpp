/*
 * Builds the message boxes and the file dialogs from Qt widgets and turns their outcome back into
 * the toolkit's own values. Both message box functions end in ShowMessageBox, which maps kind and
 * buttons through the small switches, places the box, runs it modally and maps the clicked button
 * to a result. The file dialog sets itself up from its public fields and writes FileName and
 * FilterIndex back only once a file was accepted.
 */
#include "Dialogs.h"

#include "DialogTexts.h"
#include "QtBridge.h"

#include "Application.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

QString CaptionOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning:
        return DialogTexts().Warning;
    case TMsgDlgType::mtError:
        return DialogTexts().Error;
    case TMsgDlgType::mtInformation:
        return DialogTexts().Information;
    case TMsgDlgType::mtConfirmation:
        return DialogTexts().Confirmation;
    }
    return {};
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QString TextOf(TMsgDlgBtn b) {
    switch (b) {
    case TMsgDlgBtn::mbYes:
        return DialogTexts().Yes;
    case TMsgDlgBtn::mbNo:
        return DialogTexts().No;
    case TMsgDlgBtn::mbOK:
        return DialogTexts().OK;
    case TMsgDlgBtn::mbCancel:
        return DialogTexts().Cancel;
    }
    return {};
}

TModalResult ResultOf(TMsgDlgBtn b) {
    switch (b) {
    case TMsgDlgBtn::mbYes:
        return TModalResult::mrYes;
    case TMsgDlgBtn::mbNo:
        return TModalResult::mrNo;
    case TMsgDlgBtn::mbOK:
        return TModalResult::mrOk;
    case TMsgDlgBtn::mbCancel:
        return TModalResult::mrCancel;
    }
    return TModalResult::mrNone;
}

// Where a box asked for at `wanted` lies wholly on the work area of the screen it points at,
// moved up or in only as far as it must: a modal box off the screen would still take the next key.
QPoint OnWorkArea(const QRect& wanted) {
    // A point that lies on no screen gives null, and the primary screen's work area is used
    // instead.
    QScreen* screen = QGuiApplication::screenAt(wanted.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return wanted.topLeft();
    const QRect area = screen->availableGeometry();
    // QRect's right() is left + width - 1, hence the + 1: on an area from 0 to 1919, a box 400
    // wide asked for at 1800 moves to 1520. The outer max wins when the box is larger than the
    // area, so its top-left corner stays in view.
    const int x = std::max(area.left(), std::min(wanted.left(), area.right() + 1 - wanted.width()));
    const int y = std::max(area.top(), std::min(wanted.top(), area.bottom() + 1 - wanted.height()));
    return {x, y};
}

TModalResult ShowMessageBox(const QString& message, TMsgDlgType type,
                            std::initializer_list<TMsgDlgBtn> buttons, TMsgDlgBtn defaultButton,
                            TMsgDlgBtn escapeButton, const QPoint* at) {
    QMessageBox box(IconOf(type), CaptionOf(type), message);
    std::vector<std::pair<QPushButton*, TMsgDlgBtn>> made;
    // Shown in the platform's fixed order, whatever order the caller lists them in.
    for (TMsgDlgBtn b :
         {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) {
        if (std::find(buttons.begin(), buttons.end(), b) == buttons.end())
            continue;
        // With one role for all, Qt does not group the buttons by meaning or derive an escape
        // button from a role, so the default and escape buttons are named explicitly.
        QPushButton* pb = box.addButton(TextOf(b), QMessageBox::ActionRole);
        made.emplace_back(pb, b);
        if (b == defaultButton)
            box.setDefaultButton(pb);
        if (b == escapeButton)
            box.setEscapeButton(pb);
    }
    // The box has not been shown yet, so its size must be settled here for the placement below.
    box.adjustSize();
    bridge::BelongToOpener(&box);
    if (at) {
        // The frame counts: the box is placed, and must fit, frame and all.
        box.winId();
        // windowHandle() is null until winId() has made the native window, and the frame would
        // then count as zero.
        const QMargins frame = box.windowHandle() ? box.windowHandle()->frameMargins() : QMargins();
        // move() places the frame's corner, so the frame is added to the size: 400 by 200 with
        // margins of 1 left, right and bottom and 30 on top is fitted as 402 by 231.
        box.move(OnWorkArea(QRect(*at, box.size().grownBy(frame))));
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        box.move(s->availableGeometry().center() - box.rect().center());
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (auto& [pb, b] : made)
        if (pb == clicked)
            return ResultOf(b);
    // Reached when no listed button was clicked; the escape answer is returned even if that button
    // was not listed.
    return ResultOf(escapeButton);
}

} // namespace

TModalResult MessageDlg(const QString& message, TMsgDlgType type,
                        std::initializer_list<TMsgDlgBtn> buttons, TMsgDlgBtn defaultButton,
                        TMsgDlgBtn escapeButton) {
    return ShowMessageBox(message, type, buttons, defaultButton, escapeButton, nullptr);
}

TModalResult MessageDlgPos(const QString& message, TMsgDlgType type,
                           std::initializer_list<TMsgDlgBtn> buttons, TMsgDlgBtn defaultButton,
                           TMsgDlgBtn escapeButton, int x, int y) {
    const QPoint at(x, y);
    return ShowMessageBox(message, type, buttons, defaultButton, escapeButton, &at);
}

std::vector<TFileFilter> ParseFileFilter(const QString& filter) {
    std::vector<TFileFilter> out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Takes the parts in pairs: "Text|*.txt;*.log|All|*" gives Text with two patterns and All with
    // one. A last description without patterns is dropped, and an empty filter gives an empty
    // list.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out.push_back({parts[i], parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)});
    return out;
}

bool TFileDialog::Execute() {
    QFileDialog dlg(QApplication::activeWindow(), Title);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    // The description is shown as written; the patterns go in a hidden trailing group.
    dlg.setOption(QFileDialog::HideNameFilterDetails, true);
    dlg.setAcceptMode(m_save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(
        m_save ? QFileDialog::AnyFile
               : (Options & ofFileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    if (m_save && !(Options & ofOverwritePrompt))
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    const auto filters = ParseFileFilter(Filter);
    QStringList names;
    // Qt reads the patterns from the trailing parentheses, as in "Text (*.txt *.log)". Names and
    // filters share their indexes, which the loop at the end relies on.
    for (const auto& f : filters)
        names << f.description + QStringLiteral(" (") + f.patterns.join(QLatin1Char(' ')) +
                     QLatin1Char(')');
    if (!names.isEmpty()) {
        dlg.setNameFilters(names);
        // With three filters, a FilterIndex of 0 selects the first and 9 the third; the clamp
        // needs the non-empty list checked above.
        dlg.selectNameFilter(
            names.value(std::clamp(FilterIndex, 1, static_cast<int>(names.size())) - 1));
    }
    if (!FileName.isEmpty()) {
        const QFileInfo fi(FileName);
        dlg.setDirectory(fi.absolutePath());
        dlg.selectFile(fi.fileName());
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    FileName = dlg.selectedFiles().first();
    // The dialog names the chosen filter as shown, that is by its description alone.
    const QString chosen = dlg.selectedNameFilter();
    // Either spelling of the name counts as a match; without one FilterIndex keeps its value.
    for (size_t i = 0; i < filters.size(); ++i)
        if (names[qsizetype(i)] == chosen || filters[i].description == chosen)
            FilterIndex = static_cast<int>(i) + 1;
    return true;
}
