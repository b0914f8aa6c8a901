#include "InternalProc.h"

#include "Application.h"
#include "Canvas.h"
#include "Clipboard.h"
#include "DateFormats.h"
#include "Dialogs.h"
#include "DocumentNames.h"
#include "Exception.h"
#include "FileName.h"
#include "MainFormUnit.h"
#include "ProgramFiles.h"
#include "Progress.h"
#include "RecoveryUnit.h"
#include "Settings.h"
#include "Shell.h"
#include "TextBuffer.h"

#include <QFileInfo>

#include <optional>

QString CurrentFileName;
TextFileFormat CurrentFileFormat = TextFileFormat::NewDocument();
FileIdentity CurrentFileIdentity;

namespace {

// Whether to write over a file that another program changed since the document last read or
// wrote it: the user decides, knowing that those changes would be lost.
bool MayOverwriteChanges(const QString& name) {
    const FileIdentity now = IdentityOf(name);
    if (!CurrentFileIdentity.exists || !now.exists || now == CurrentFileIdentity)
        return true;
    return MessageDlg(QStringLiteral("文件 %1 已被其他程序修改。\n保存将覆盖这些修改,仍然保存吗?")
                          .arg(name),
                      TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel},
                      TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbCancel) == TModalResult::mrYes;
}

// The format to write in: the document's own, or UTF-8 once the user agrees to it because the
// old encoding cannot hold every character; nothing when they do not.
std::optional<TextFileFormat> FormatToWrite(TMainForm& form) {
    TextFileFormat format = CurrentFileFormat;
    if (CanEncode(form.AreaTesto.Buffer(), format))
        return format;
    if (MessageDlg(QStringLiteral("文件原来的编码无法保存文档中的某些字符。\n要以 UTF-8 "
                                  "编码保存吗?文件中其他的非 ASCII 字符也将改写为 UTF-8。"),
                   TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel},
                   TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbCancel) != TModalResult::mrYes)
        return std::nullopt;
    format.encoding = TextEncoding::Utf8;
    format.bom = false;
    return format;
}

// Writes the whole text to the file, in the format the document came with and with every line
// end as the buffer keeps it. False when the user stopped it at one of the questions.
bool WriteDocument(TMainForm& form, const QString& name) {
    std::optional<TextFileFormat> format = FormatToWrite(form);
    if (!format)
        return false;
    TProgress progress(QStringLiteral("正在保存 %1").arg(name), false);
    SaveTextFile(name, form.AreaTesto.Buffer(), *format, nullptr, TextFileBlockSize,
                 [&progress](qint64 done, qint64 total) { progress.Step(done, total); });
    CurrentFileFormat = std::move(*format);
    CurrentFileIdentity = IdentityOf(name);
    JournalFileDocument(name, CurrentFileIdentity);
    return true;
}

} // namespace

void SetDocumentName(TMainForm& form, const QString& name) {
    CurrentFileName = name;
    const QString shown = FileNameForDisplay(name);
    form.FnameLab.SetCaption(docnames::FileNamePart(shown));
    form.SetCaption(docnames::Caption(shown, Application()->Title()));
}

void ClearDocument(TMainForm& form) {
    SetDocumentName(form, UntitledName);
    CurrentFileFormat = TextFileFormat::NewDocument();
    CurrentFileIdentity = {};
    form.AreaTesto.Buffer().SetDefaultLineEnd(CurrentFileFormat.lineEnd);
    form.AreaTesto.Clear();
    form.AreaTesto.SetModified(false);
    JournalNewDocument();
}

void LoadDocument(TMainForm& form, const QString& name) {
    if (!IdentityOf(name).exists) {
        MessageDlg(QStringLiteral("没有发现文件   %1").arg(name), TMsgDlgType::mtWarning,
                   {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgBtn::mbOK);
        return;
    }
    // Loaded apart first, so a file that fails half-way, or whose reading the user cancels,
    // leaves the document as it was.
    TextBuffer loaded;
    TextFileFormat format;
    // Taken before reading, so that a change made while the file loads is seen at the next save.
    const FileIdentity identity = IdentityOf(name);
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
    CurrentFileIdentity = identity;
    SetDocumentName(form, name);
    JournalFileDocument(name, identity);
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
    if (!MayOverwriteChanges(CurrentFileName) || !WriteDocument(form, CurrentFileName))
        return;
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
    if (!WriteDocument(form, name))
        return;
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
    const QString page = ProgramFiles::DocumentDir() + QStringLiteral("/Quillon.html");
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
    // In the screen's depth: sixteen bits would turn the off green (0, 128, 0) into (0, 130, 0).
    TBitmap bitmap(200, 42);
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
