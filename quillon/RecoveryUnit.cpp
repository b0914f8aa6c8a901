#include "RecoveryUnit.h"

#include "Application.h"
#include "Dialogs.h"
#include "DocumentNames.h"
#include "Exception.h"
#include "FileIdentity.h"
#include "FileName.h"
#include "Forms.h"
#include "InternalProc.h"
#include "Journal.h"
#include "JournalWriter.h"
#include "SafeFile.h"
#include "Signals.h"
#include "StateFolder.h"
#include "TextArea.h"
#include "TextBuffer.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>

namespace {

// A copy of the program started to restore one journal finds its path here.
constexpr char kRestoreVariable[] = "QUILLON_RESTORE";
// A journal declined once is renamed so; declined again, it is removed.
const QString kDeclined = QStringLiteral(".declined.qj");
// Copies a crashed save left in the state folder are removed after this many days.
constexpr int kBackupDays = 7;

struct Recovery {
    TForm* window = nullptr;
    TDocument* doc = nullptr;
    std::unique_ptr<JournalWriter> writer;
    int listener = 0;
    bool baseKnown = false;
    bool ending = false;
};
Recovery g;

// A new base for the journal, in the document's format.
journal::Header BaseHeader() {
    journal::Header header;
    header.format = g.doc->Format;
    return header;
}

void Warn(const QString& message) {
    MessageDlg(message, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK,
               TMsgDlgBtn::mbOK);
}

void OnChange(const TextBuffer& buffer, const TextChange& change) {
    if (change.reset) {
        // Loading or clearing: the hook that follows says what the new text is.
        g.baseKnown = false;
        return;
    }
    if (!g.baseKnown) {
        // The text was replaced without a hook: keep all of it, as for an untitled document.
        g.writer->Start(BaseHeader());
        g.writer->Add(journal::WholeText(buffer));
        g.baseKnown = true;
        return;
    }
    if (!buffer.Modified()) {
        // Back at the saved text (undone): nothing to keep until the next change.
        g.writer->Discard();
        return;
    }
    g.writer->Add(change.lineEnds ? journal::LineEndsOf(buffer) : journal::EditOf(buffer, change));
}

// Renames a journal that cannot be used out of the way of later starts; returns the new path.
QString SetAside(const QString& path) {
    const QFileInfo info(path);
    const QString aside = info.dir().filePath(QStringLiteral("damaged-") + info.fileName());
    QFile::remove(aside);
    return QFile::rename(path, aside) ? aside : path;
}

// What the journal holds; not valid when it cannot be read.
journal::Contents ReadJournal(const QString& path) {
    try {
        return journal::Parse(ReadWholeFile(path));
    } catch (const EFOpenError&) {
        return {};
    }
}

void ReportDamaged(const QString& path) {
    Warn(
        QStringLiteral("恢复文件 %1 已损坏,无法恢复。\n它已被移到 %2。").arg(path, SetAside(path)));
}

QString DocumentName(const journal::Header& header) {
    return header.fromFile ? header.path : UntitledName;
}

// Whether the file still holds the very bytes a journal's edits were made to; without a hash
// nobody can tell, and the answer is no.
bool SameBytes(const QString& path, const QByteArray& hash) {
    return !hash.isEmpty() && journal::HashFile(path) == hash;
}

bool Restore(TDocument& doc, const QString& journalPath, const journal::Contents& c) {
    TextBuffer& buffer = doc.Text;
    const journal::Header& h = c.header;
    const FileIdentity now = IdentityOf(h.path);
    const bool sameFile = h.fromFile && now.exists && now.size == h.size &&
                          now.modified == h.modified &&
                          (h.hash.isEmpty() || SameBytes(h.path, h.hash));
    if (!h.fromFile) {
        ClearDocument(doc);
        if (!journal::Replay(buffer, c.edits))
            return false;
    } else if (sameFile) {
        // Read as it was read then: the user may have chosen its encoding over the guess.
        if (!LoadDocument(doc, h.path, h.format ? &*h.format : nullptr) ||
            !journal::Replay(buffer, c.edits)) {
            ClearDocument(doc);
            return false;
        }
    } else {
        // The file changed since: the edits still apply to its old bytes if another program
        // only touched it, and the result is then a new document, the file left as it is.
        if (!now.exists || !SameBytes(h.path, h.hash))
            return false;
        TextBuffer old;
        std::optional<TextFileFormat> format =
            LoadTextFileAs(h.path, old, h.format ? &*h.format : nullptr);
        if (!format || !journal::Replay(old, c.edits))
            return false;
        ClearDocument(doc);
        const journal::Edit whole = journal::WholeText(old);
        buffer.Replace(0, 0, whole.inserted, whole.ends);
        buffer.SetDefaultLineEnd(old.DefaultLineEnd());
        SetDocumentFormat(doc, *format);
    }
    // Converted or given other line ends after it was read: so it is again.
    if (c.format) {
        SetDocumentFormat(doc, *c.format);
        buffer.SetDefaultLineEnd(c.format->lineEnd);
        JournalFormatChange();
    }
    doc.Text.SetModified(true);
    // The document's own journal holds it all now; only then is the old one let go.
    FlushJournal();
    if (c.damage.isEmpty())
        QFile::remove(journalPath);
    else
        Warn(QStringLiteral("恢复文件 %1 的末尾已损坏,只恢复了损坏之前的改变。\n它已被移到 %2。")
                 .arg(journalPath, SetAside(journalPath)));
    return true;
}

void StartCopyToRestore(const QString& journalPath) {
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRestoreVariable), journalPath);
    process.setProcessEnvironment(env);
    process.startDetached();
}

bool HoldsNothing(const TDocument& doc) {
    return doc.FileName == UntitledName && !doc.Text.Modified() && doc.Text.Length() == 0;
}

} // namespace

void StartRecovery(TForm& window, TDocument& doc, RecoveryNotice notice) {
    const QString folder = StateFolder();
    if (folder.isEmpty() || g.writer)
        return;
    g.window = &window;
    g.doc = &doc;
    g.ending = false;
    g.writer = std::make_unique<JournalWriter>(folder);
    g.writer->OnError = [notice = std::move(notice)](const QString& message) {
        QMetaObject::invokeMethod(
            qApp,
            [notice, message] {
                const QString text =
                    QStringLiteral("无法写入恢复文件,程序意外结束时未保存的改变将会丢失。\n%1")
                        .arg(message);
                if (notice)
                    notice(QStringLiteral("恢复文件无法写入!"), text);
                else
                    Warn(text);
            },
            Qt::QueuedConnection);
    };
    TextBuffer& buffer = doc.Text;
    g.listener = buffer.Subscribe([&buffer](const TextChange& c) { OnChange(buffer, c); });
    if (doc.FileName == UntitledName)
        JournalNewDocument();
    else
        JournalFileDocument(doc.FileName, doc.Identity);
    if (doc.Text.Modified())
        g.baseKnown = false; // the changes so far are kept whole at the next edit
    window.AfterClose.push_back([] { StopRecovery(g.ending); });
    Signals::WhenAskedToEnd([] {
        if (g.window)
            EndOnRequest(*g.window);
    });
}

void StopRecovery(bool keepJournal) {
    if (!g.writer)
        return;
    if (!keepJournal)
        g.writer->Discard();
    g.doc->Text.Unsubscribe(g.listener);
    g.writer.reset();
    g.window = nullptr;
    g.doc = nullptr;
}

void JournalNewDocument() {
    if (!g.writer)
        return;
    g.writer->Start(BaseHeader());
    g.baseKnown = true;
}

void JournalFormatChange() {
    if (g.writer)
        g.writer->SetFormat(g.doc->Format);
}

void JournalFileDocument(const QString& path, const FileIdentity& identity) {
    if (!g.writer)
        return;
    journal::Header header = BaseHeader();
    header.fromFile = true;
    header.path = path;
    header.size = identity.size;
    header.modified = identity.modified;
    g.writer->Start(header);
    g.baseKnown = true;
}

QString FlushJournal() {
    if (!g.writer)
        return {};
    g.writer->Flush();
    return g.writer->Path();
}

QString JournalPath() {
    return g.writer ? g.writer->Path() : QString();
}

bool EndingOnRequest() {
    return g.ending || (g.writer && Signals::EndRequested());
}

void EndOnRequest(TForm& window) {
    if (g.ending)
        return;
    g.ending = true;
    FlushJournal();
    window.Close();
}

namespace {

bool RestoreRead(TDocument& doc, const QString& journalPath, const journal::Contents& c) {
    if (!c.valid) {
        ReportDamaged(journalPath);
        return false;
    }
    if (Restore(doc, journalPath, c))
        return true;
    Warn(QStringLiteral("文件 %1 已被修改,上次未保存的改变无法恢复。\n恢复文件已被移到 %2。")
             .arg(DocumentName(c.header), SetAside(journalPath)));
    return false;
}

} // namespace

bool RestoreJournal(TDocument& doc, const QString& journalPath) {
    return RestoreRead(doc, journalPath, ReadJournal(journalPath));
}

void OfferRestore(TDocument& doc) {
    const QString folder = StateFolder();
    if (folder.isEmpty())
        return;
    SafeFile::RemoveStaleBackups(folder, kBackupDays);
    const QString asked = qEnvironmentVariable(kRestoreVariable);
    if (!asked.isEmpty()) {
        // Started by a copy that already asked: restore that journal, if it is one of ours.
        qunsetenv(kRestoreVariable);
        const QFileInfo info(asked);
        if (info.absolutePath() == QFileInfo(folder).absoluteFilePath() &&
            info.fileName().startsWith(QStringLiteral("journal-")) && journal::IsOrphaned(asked))
            RestoreJournal(doc, asked);
        return;
    }
    // Damaged ones are reported and set aside at once: there is nothing in them to offer. The
    // first is kept as read, as it may be restored into this window.
    std::vector<QString> journals;
    journal::Contents first;
    QStringList names;
    for (const QString& path : journal::Orphaned(folder)) {
        journal::Contents c = ReadJournal(path);
        if (!c.valid) {
            ReportDamaged(path);
            continue;
        }
        journals.push_back(path);
        names << docnames::FileNamePart(DocumentName(c.header));
        if (journals.size() == 1)
            first = std::move(c);
    }
    if (journals.empty())
        return;
    const TModalResult answer =
        MessageDlg(QStringLiteral("上次运行时有未保存的改变:\n%1\n恢复这些改变吗?")
                       .arg(names.join(QLatin1Char('\n'))),
                   TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                   TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo);
    if (EndingOnRequest())
        return; // asked to end while the question was up: keep them all for the next start
    if (answer != TModalResult::mrYes) {
        for (const QString& path : journals) {
            if (path.endsWith(kDeclined))
                QFile::remove(path);
            else
                QFile::rename(path, path.chopped(3) + kDeclined);
        }
        return;
    }
    std::size_t next = 0;
    if (HoldsNothing(doc)) {
        RestoreRead(doc, journals[0], first);
        next = 1;
    }
    for (; next < journals.size(); ++next)
        StartCopyToRestore(journals[next]);
}
