/*
 * Carries a document between disk, memory and the screen, and holds the small commands behind the
 * menu and the keyboard. Loading and saving take the same path: questions to the user first, then
 * the file work, and only then the document's format, identity and name, followed by a note to the
 * recovery journal. A refused question therefore leaves the document as it was. The modified flag
 * links the commands: AskSaveChanges learns from it whether a save went through. The edit commands
 * and switches keep no state here beyond the settings WrapText and SoundsOn.
 */
#include "InternalProc.h"

#include "Application.h"
#include "Canvas.h"
#include "Clipboard.h"
#include "DateFormats.h"
#include "Dialogs.h"
#include "DocumentNames.h"
#include "Exception.h"
#include "FileIdentity.h"
#include "FileName.h"
#include "FormatNames.h"
#include "Forms.h"
#include "LineBreaks.h"
#include "ProgramFiles.h"
#include "Progress.h"
#include "RecoveryUnit.h"
#include "Settings.h"
#include "Shell.h"
#include "TextArea.h"
#include "TextBuffer.h"
#include "TextEncoder.h"

#include <QFileInfo>

#include <optional>

namespace {

// Whether to write over a file that another program changed since the document last read or
// wrote it: the user decides, knowing that those changes would be lost.
bool MayOverwriteChanges(const TDocument& doc, const QString& name) {
    const FileIdentity now = IdentityOf(name);
    // With no file at one of the two moments there is nothing to compare, so no question is asked:
    // a file deleted since the last save is simply written again.
    if (!doc.Identity.exists || !now.exists || now == doc.Identity)
        return true;
    return MessageDlg(QStringLiteral("文件 %1 已被其他程序修改。\n保存将覆盖这些修改,仍然保存吗?")
                          .arg(name),
                      TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel},
                      TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbCancel) == TModalResult::mrYes;
}

// The format to write in: the document's own, or UTF-8 once the user agrees to it because the
// old encoding cannot hold every character; nothing when they do not.
std::optional<TextFileFormat> FormatToWrite(const TDocument& doc) {
    TextFileFormat format = doc.Format;
    const TextBuffer& buffer = doc.Text;
    // The usual case ends here; the search for the offending characters runs only when the message
    // needs their count and place.
    if (CanEncode(buffer, format))
        return format;
    const UnencodableChars missing = FindUnencodable(buffer, format);
    if (MessageDlg(QStringLiteral("文件原来的编码无法保存文档中的某些字符。\n要以 UTF-8 "
                                  "编码保存吗?文件中其他的非 ASCII 字符也将改写为 UTF-8。") +
                       QStringLiteral("\n\n%1 编码无法保存的字符共 %2 个,第一个在第 %3 行。")
                           .arg(EncodingName(format))
                           .arg(missing.count)
                           .arg(buffer.LineOfPosition(std::max<qsizetype>(missing.first, 0)) + 1),
                   TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel},
                   TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbCancel) != TModalResult::mrYes)
        return std::nullopt;
    // Only the encoding fields change, so the line ends stay as they were. This is a copy: the
    // document keeps its old format until the file has been written.
    format.encoding = TextEncoding::Utf8;
    format.bom = false;
    format.charset.clear();
    return format;
}

// Writes the whole text to the file, in the format the document came with and with every line
// end as the buffer keeps it. False when the user stopped it at one of the questions.
bool WriteDocument(TDocument& doc, const QString& name) {
    std::optional<TextFileFormat> format = FormatToWrite(doc);
    if (!format)
        return false;
    TProgress progress(QStringLiteral("正在保存 %1").arg(name), false);
    SaveTextFile(name, doc.Text, *format, nullptr, TextFileBlockSize,
                 [&progress](qint64 done, qint64 total) { progress.Step(done, total); });
    // From here on the write is done; an exception from SaveTextFile skips these steps and leaves
    // the document's format and identity alone.
    SetDocumentFormat(doc, std::move(*format));
    // Read again after the write, or the next save would take our own change of the file for
    // another program's.
    doc.Identity = IdentityOf(name);
    JournalFileDocument(name, doc.Identity);
    return true;
}

} // namespace

void SetDocumentName(TDocument& doc, const QString& name) {
    // LoadDocument may pass doc.FileName itself as the name when a file is reopened; assigning a
    // QString to itself is harmless.
    doc.FileName = name;
    if (doc.OnNameChange)
        doc.OnNameChange(name);
}

void SetDocumentFormat(TDocument& doc, TextFileFormat format) {
    doc.Format = std::move(format);
    if (doc.OnFormatChange)
        doc.OnFormatChange(doc.Format);
}

void ClearDocument(TDocument& doc) {
    SetDocumentName(doc, UntitledName);
    // Comes before SetDefaultLineEnd, which reads the line end from the format set here.
    SetDocumentFormat(doc, TextFileFormat::NewDocument());
    doc.Identity = {};
    doc.Text.SetDefaultLineEnd(doc.Format.lineEnd);
    doc.Text.Clear();
    // Follows Clear, so that emptying the text cannot leave the new document marked as changed.
    doc.Text.SetModified(false);
    JournalNewDocument();
}

bool LoadDocument(TDocument& doc, const QString& name, const TextFileFormat* as,
                  int progressDelay) {
    // Taken before reading, so that a change made while the file loads is seen at the next save.
    const FileIdentity identity = IdentityOf(name);
    if (!identity.exists) {
        MessageDlg(QStringLiteral("没有发现文件   %1").arg(name), TMsgDlgType::mtWarning,
                   {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgBtn::mbOK);
        return false;
    }
    // Loaded apart first, so a file that fails half-way, or whose reading the user cancels,
    // leaves the document as it was.
    TextBuffer loaded;
    std::optional<TextFileFormat> format;
    try {
        TProgress progress(QStringLiteral("正在打开 %1").arg(name), true, progressDelay);
        format =
            LoadTextFileAs(name, loaded, as, TextFileBlockSize,
                           [&progress](qint64 done, qint64 total) { progress.Step(done, total); });
    } catch (const EAbort&) {
        // Only a cancel ends quietly here; other exceptions go on to the caller, with the document
        // still untouched because Adopt has not run.
        return false;
    }
    // An empty result is taken to mean that the encoding asked for does not fit the bytes, so the
    // message reads `as`, which must not be null in this case.
    if (!format) {
        MessageDlg(
            QStringLiteral("文件 %1 中有不属于 %2 编码的字节,无法以这种编码打开。\n文档没有改变。")
                .arg(name, EncodingName(*as)),
            TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgBtn::mbOK);
        return false;
    }
    // The modified flag is left to the callers, which clear it after the load.
    doc.Text.Adopt(loaded);
    SetDocumentFormat(doc, std::move(*format));
    doc.Identity = identity;
    SetDocumentName(doc, name);
    JournalFileDocument(name, identity);
    return true;
}

void ReopenDocumentAs(TDocument& doc, const TextFileFormat& as) {
    if (doc.FileName == UntitledName)
        return;
    if (doc.Text.Modified() &&
        MessageDlg(
            QStringLiteral("文档有未保存的改变。以 %1 编码重新打开将丢失这些改变,仍然重新打开吗?")
                .arg(EncodingName(as)),
            TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel}, TMsgDlgBtn::mbCancel,
            TMsgDlgBtn::mbCancel) != TModalResult::mrYes)
        return;
    // A failed or cancelled load returns before the flag is cleared, so unsaved changes still
    // count as unsaved.
    if (!LoadDocument(doc, doc.FileName, &as))
        return;
    doc.Text.SetModified(false);
}

void ConvertDocument(TDocument& doc, const TextFileFormat& to) {
    TextFileFormat format = doc.Format;
    format.encoding = to.encoding;
    format.charset = to.charset;
    format.bom = to.bom;
    // Choosing the encoding already in use must not mark the document as changed.
    if (format == doc.Format)
        return;
    SetDocumentFormat(doc, std::move(format));
    // The text is the same; the file it will be is not.
    doc.Text.SetModified(true);
    JournalFormatChange();
}

void ConvertLineEnds(TDocument& doc, LineEnd end) {
    // A change here can reach RefreshLineEnds through the text's subscriber, so doc.Format may
    // already show the new line end when it is copied below. That is why the test also looks at
    // the count: equal formats alone do not prove that nothing happened.
    const qsizetype changed = doc.Text.SetLineEnds(end);
    TextFileFormat format = doc.Format;
    format.lineEnd = end;
    format.mixedLineEnds = false;
    if (format == doc.Format && changed == 0)
        return;
    SetDocumentFormat(doc, std::move(format));
    // A text without line breaks can take a new format with no break changed; if it is also
    // unmodified, the journal gets no entry.
    if (doc.Text.Modified())
        JournalFormatChange();
}

void RefreshLineEnds(TDocument& doc) {
    TextFileFormat format = doc.Format;
    ReadLineEnds(doc.Text, format);
    doc.Text.SetDefaultLineEnd(format.lineEnd);
    if (format != doc.Format)
        SetDocumentFormat(doc, std::move(format));
}

bool AskSaveChanges(TDocument& doc) {
    switch (MessageDlg(QStringLiteral("保存改变吗?"), TMsgDlgType::mtConfirmation,
                       {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel},
                       TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel)) {
    case TModalResult::mrYes:
        // A save the user gave up (the file dialog, a question) keeps the document.
        SaveDocument(doc);
        // SaveDocument returns nothing, so the flag is the answer: still set means that the save
        // was given up, and the caller must stop.
        return !doc.Text.Modified();
    case TModalResult::mrNo:
        return true;
    default:
        return false;
    }
}

void NewDocument(TDocument& doc) {
    if (doc.Text.Modified() && !AskSaveChanges(doc))
        return;
    ClearDocument(doc);
    doc.Area.SetFocus();
    doc.Text.SetModified(false);
}

void OpenDocument(TDocument& doc) {
    if (doc.Text.Modified() && !AskSaveChanges(doc))
        return;
    if (!doc.OpenDialog.Execute())
        return;
    LoadDocument(doc, doc.OpenDialog.FileName);
    doc.Area.SetFocus();
    doc.Text.SetModified(false);
}

void SaveDocument(TDocument& doc) {
    if (doc.FileName == UntitledName) {
        // An untitled document needs a name first; SaveDocumentAs then does the writing and clears
        // the flag itself.
        SaveDocumentAs(doc);
        return;
    }
    const QString name = doc.FileName;
    if (!MayOverwriteChanges(doc, name) || !WriteDocument(doc, name))
        return;
    doc.Text.SetModified(false);
}

void SaveDocumentAs(TDocument& doc) {
    if (!doc.SaveDialog.Execute())
        return;
    // The extension is added before the check for an existing file, so the question is about the
    // file that will really be written.
    const QString name = docnames::WithDefaultExtension(doc.SaveDialog.FileName);
    if (QFileInfo::exists(name) &&
        MessageDlg(QStringLiteral("OK to overwrite %1").arg(name), TMsgDlgType::mtConfirmation,
                   {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbYes,
                   TMsgDlgBtn::mbNo) != TModalResult::mrYes)
        return;
    if (!WriteDocument(doc, name))
        return;
    // Renamed only after the write, so a save given up at a question keeps the old name.
    SetDocumentName(doc, name);
    doc.Text.SetModified(false);
}

void ExitProgram(TForm& window) {
    // The question about unsaved changes is not asked here: the main window asks it in its close
    // query.
    window.Close();
}

// ---------------------------------------------------------------------------------------------
// Date and time

void InsertDate(TTextArea& area, int choice) {
    // Shrinks the selection to its start, so the date is inserted and replaces nothing: with
    // positions 10 to 15 selected, it goes in at 10 and the selected text stays.
    area.Select(area.SelStart(), 0);
    area.SetSelText(dates::DateText(choice, QDateTime::currentDateTime(), QLocale::system()));
}

// ---------------------------------------------------------------------------------------------
// Help and switches

void ShowHelp() {
    const QString page = ProgramFiles::DocumentDir() + QStringLiteral("/Quillon.html");
    // A folder of that name counts as missing too.
    if (QFileInfo(page).isFile())
        Shell::Open(page);
    else
        Application()->MessageBox(QStringLiteral("File not found: ") + page);
}

namespace {

void DrawSwitch(TImage& indicator, const QString& caption, bool on) {
    // In the screen's depth: sixteen bits would turn the off green (0, 128, 0) into (0, 130, 0).
    TBitmap bitmap(200, 42);
    TCanvas& cv = bitmap.Canvas();
    cv.Font.Name = QStringLiteral("Vela TNG Monitors");
    cv.Font.SetSize(10);
    cv.Brush.Color = clBlack;
    cv.Pen.Color = clBlack;
    cv.Rectangle(0, 0, 200, 42);
    cv.Font.Color = on ? TColor(0x00FFFF) : TColor(0x008000);
    cv.TextOut(3, 1, caption);
    indicator.PictureCanvas().Draw(0, 0, bitmap);
    // To the keyboard and screen readers the indicator is the switch itself.
    indicator.SetAccessRole(TAccessRole::arToggle);
    indicator.SetAccessName(caption);
    indicator.SetChecked(on);
}

void DrawWrapIndicator(TImage& indicator) {
    DrawSwitch(indicator, QStringLiteral("自动换行"), WrapText);
}

void DrawSoundsIndicator(TImage& indicator) {
    DrawSwitch(indicator, QStringLiteral("音响效果"), SoundsOn);
}

} // namespace

void ToggleWordWrap(TTextArea& area, TImage& indicator) {
    // Flipped first, because the text area and the indicator are both set from the new value.
    WrapText = !WrapText;
    area.SetWordWrap(WrapText);
    DrawWrapIndicator(indicator);
}

void ToggleSounds(TImage& indicator) {
    SoundsOn = !SoundsOn;
    DrawSoundsIndicator(indicator);
}

void DrawInfoAreas(TImage& wrapIndicator, TImage& soundsIndicator) {
    DrawWrapIndicator(wrapIndicator);
    DrawSoundsIndicator(soundsIndicator);
}

// ---------------------------------------------------------------------------------------------
// Edit commands

void EditUndo(TTextArea& area) {
    area.Undo();
}

void EditCut(TTextArea& area) {
    // Copied before the next line removes the selection, after which the text could no longer be
    // read from it.
    Clipboard::SetAsText(area.SelText());
    area.SetSelText(QString());
}

void EditCopy(TTextArea& area) {
    Clipboard::SetAsText(area.SelText());
}

void EditPaste(TTextArea& area) {
    // Replaces the selected text, if there is any.
    area.SetSelText(Clipboard::AsText());
}

void EditDelete(TTextArea& area) {
    area.SetSelText(QString());
}

void EditSelectAll(TTextArea& area) {
    area.SelectAll();
}
