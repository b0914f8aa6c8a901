#include "InternalProc.h"

#include "Application.h"
#include "Canvas.h"
#include "Clipboard.h"
#include "DateFormats.h"
#include "Dialogs.h"
#include "DocumentNames.h"
#include "Exception.h"
#include "MainFormUnit.h"
#include "Progress.h"
#include "Settings.h"
#include "Shell.h"
#include "TextBuffer.h"

#include <QFileInfo>

QString CurrentFileName;
TextFileFormat CurrentFileFormat = TextFileFormat::NewDocument();

namespace {

// Writes the whole text to the file, in the format the document came with and with every line
// end as the buffer keeps it. Characters the old encoding cannot hold make the file UTF-8 from
// now on.
void WriteDocument(TMainForm& form, const QString& name) {
    TProgress progress(QStringLiteral("正在保存 %1").arg(name), false);
    SaveTextFile(name, form.AreaTesto.Buffer(), CurrentFileFormat, nullptr, TextFileBlockSize,
                 [&progress](qint64 done, qint64 total) { progress.Step(done, total); });
}

} // namespace

void SetDocumentName(TMainForm& form, const QString& name) {
    CurrentFileName = name;
    form.FnameLab.SetCaption(docnames::FileNamePart(name));
    form.SetCaption(docnames::Caption(name, Application()->Title()));
}

void ClearDocument(TMainForm& form) {
    SetDocumentName(form, UntitledName);
    CurrentFileFormat = TextFileFormat::NewDocument();
    form.AreaTesto.Buffer().SetDefaultLineEnd(CurrentFileFormat.lineEnd);
    form.AreaTesto.Clear();
    form.AreaTesto.SetModified(false);
}

void LoadDocument(TMainForm& form, const QString& name) {
    if (!QFileInfo::exists(name)) {
        MessageDlg(QStringLiteral("没有发现文件   %1").arg(name), TMsgDlgType::mtWarning,
                   {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgBtn::mbOK);
        return;
    }
    // Loaded apart first, so a file that fails half-way, or whose reading the user cancels,
    // leaves the document as it was.
    TextBuffer loaded;
    TextFileFormat format;
    try {
        TProgress progress(QStringLiteral("正在打开 %1").arg(name), true);
        format =
            LoadTextFile(name, loaded, TextFileBlockSize,
                         [&progress](qint64 done, qint64 total) { progress.Step(done, total); });
    } catch (const EAbort&) {
        return;
    }
    form.AreaTesto.Buffer().Adopt(loaded);
    CurrentFileFormat = std::move(format);
    SetDocumentName(form, name);
}

bool AskSaveChanges(TMainForm& form) {
    switch (MessageDlg(QStringLiteral("保存改变吗?"), TMsgDlgType::mtConfirmation,
                       {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel},
                       TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel)) {
    case TModalResult::mrYes:
        // A save the user gave up (the file dialog, a question) keeps the document.
        SaveDocument(form);
        return !form.AreaTesto.Modified();
    case TModalResult::mrNo:
        return true;
    default:
        return false;
    }
}

void NewDocument(TMainForm& form) {
    if (form.AreaTesto.Modified() && !AskSaveChanges(form))
        return;
    ClearDocument(form);
    form.AreaTesto.SetFocus();
    form.AreaTesto.SetModified(false);
}

void OpenDocument(TMainForm& form) {
    if (form.AreaTesto.Modified() && !AskSaveChanges(form))
        return;
    if (!form.FileApri.Execute())
        return;
    LoadDocument(form, form.FileApri.FileName);
    form.AreaTesto.SetFocus();
    form.AreaTesto.SetReadOnly(form.FileApri.Options & ofReadOnly);
    form.AreaTesto.SetModified(false);
}

void SaveDocument(TMainForm& form) {
    if (CurrentFileName == UntitledName) {
        SaveDocumentAs(form);
        return;
    }
    WriteDocument(form, CurrentFileName);
    form.AreaTesto.SetModified(false);
}

void SaveDocumentAs(TMainForm& form) {
    if (!form.FileSalva.Execute())
        return;
    const QString name = docnames::WithDefaultExtension(form.FileSalva.FileName);
    if (QFileInfo::exists(name) &&
        MessageDlg(QStringLiteral("OK to overwrite %1").arg(name), TMsgDlgType::mtConfirmation,
                   {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbYes,
                   TMsgDlgBtn::mbNo) != TModalResult::mrYes)
        return;
    WriteDocument(form, name);
    SetDocumentName(form, name);
    form.AreaTesto.SetModified(false);
}

void ExitProgram(TMainForm& form) {
    form.Close();
}

// ---------------------------------------------------------------------------------------------
// Date and time

void InsertDate(TMainForm& form, int choice) {
    TTextArea& area = form.AreaTesto;
    area.Select(area.SelStart(), 0);
    area.SetSelText(dates::DateText(choice, QDateTime::currentDateTime(), QLocale::system()));
}

// ---------------------------------------------------------------------------------------------
// Help and switches

void ShowHelp(TMainForm&) {
    const QString page = Application()->ExeDir() + QStringLiteral("/Quillon.html");
    if (QFileInfo(page).isFile())
        Shell::Open(page);
    else
        Application()->MessageBox(QStringLiteral("File not found: ") + page);
}

void ToggleWordWrap(TMainForm& form) {
    WrapText = !WrapText;
    ApplyWordWrap(form);
}

void ApplyWordWrap(TMainForm& form) {
    form.AreaTesto.SetWordWrap(WrapText);
    DrawInfoAreas(form);
}

void ToggleSounds(TMainForm& form) {
    SoundsOn = !SoundsOn;
    DrawInfoAreas(form);
}

void DrawInfoAreas(TMainForm& form) {
    constexpr TColor on = 0x00FFFF, off = 0x008000;
    TBitmap bitmap(200, 42, TPixelFormat::pf16bit);
    TCanvas& cv = bitmap.Canvas();
    cv.Font.Name = QStringLiteral("Vela TNG Monitors");
    cv.Font.SetSize(10);
    const auto draw = [&](TImage& image, const QString& caption, bool switchOn) {
        cv.Brush.Color = clBlack;
        cv.Pen.Color = clBlack;
        cv.Rectangle(0, 0, 200, 42);
        cv.Font.Color = switchOn ? on : off;
        cv.TextOut(3, 1, caption);
        image.PictureCanvas().Draw(0, 0, bitmap);
    };
    draw(form.InfoArea1, QStringLiteral("自动换行"), WrapText);
    draw(form.InfoArea2, QStringLiteral("音响效果"), SoundsOn);
}

// ---------------------------------------------------------------------------------------------
// Edit commands

void EditUndo(TMainForm& form) {
    form.AreaTesto.Undo();
}

void EditCut(TMainForm& form) {
    Clipboard::SetAsText(form.AreaTesto.SelText());
    form.AreaTesto.SetSelText(QString());
}

void EditCopy(TMainForm& form) {
    Clipboard::SetAsText(form.AreaTesto.SelText());
}

void EditPaste(TMainForm& form) {
    form.AreaTesto.SetSelText(Clipboard::AsText());
}

void EditDelete(TMainForm& form) {
    form.AreaTesto.SetSelText(QString());
}

void EditSelectAll(TMainForm& form) {
    form.AreaTesto.SelectAll();
}
