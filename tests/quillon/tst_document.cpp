// The one document: new, open, save, save as and exit driven from the menu through the real
// message boxes and file dialogs, with the name shown, the modified flag and the bytes on disk
// checked after every answer a user can give.

#include "Application.h"
#include "Dialogs.h"
#include "DocumentNames.h"
#include "InternalProc.h"
#include "MainFormTest.h"
#include "MainFormUnit.h"
#include "ModalHelper.h"
#include "ProgramFunction.h"
#include "Progress.h"
#include "TestSupport.h"

#include "ControlWidgets.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <unistd.h>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

// Serves both as the value of Document.FileName for a document without a file and as the name
// shown in the label and caption, so Check compares it as it stands, without the test folder in
// front.
const QString Untitled = QStringLiteral("无标题");

// Where the document starts before the command.
enum class Start {
    // SetUp does nothing for this state: it is whatever StartMainForm leaves behind.
    UntitledClean,
    UntitledModified,
    NamedClean,
    NamedModified,
    NamedFolderGone, // named and modified, and the file's folder has been removed since
};

// What the document and the disk look like afterwards. Paths are relative to the test folder;
// "@" in a dialog's text stands for that folder.
struct Outcome {
    // Compared with the log as a whole list, so an extra, missing or reordered dialog fails the
    // case. Left empty, it demands that no message box or file dialog appears.
    QStringList dialogs;
    QString text;
    QString name = Untitled; // relative path, or the untitled marker
    bool modified = false;
    QStringList disk;     // "path=bytes" written or replaced, "path" removed; the rest unchanged
    bool open = true;     // the main window is still open
    // False makes no demand: Check then skips the focus test rather than requiring the focus to be
    // elsewhere.
    bool focused = false; // the text area must hold the focus afterwards

    // The setters assign, then return *this through the comma operator, so a case reads as one
    // chained expression. They change the object they are called on; to vary a shared outcome,
    // copy it first, as Outcome(keepDraft).Shows(...) does.
    Outcome& Shows(QStringList d) { return dialogs = std::move(d), *this; }
    Outcome& Text(QString t) { return text = std::move(t), *this; }
    Outcome& Named(QString n) { return name = std::move(n), *this; }
    Outcome& Modified() { return modified = true, *this; }
    Outcome& Disk(QStringList d) { return disk = std::move(d), *this; }
    Outcome& Closed() { return open = false, *this; }
    Outcome& Focused() { return focused = true, *this; }
};

} // namespace

// QFETCH and addColumn need these types known to the meta-type system. The macro specialises a Qt
// template and has to stand at global scope after the complete types, which is why the unnamed
// namespace is closed here and reopened below.
Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Outcome)

namespace {

// Check expects this after the shown name and " - " in the window caption, and ErrorBox expects it
// alone as the title of the error box.
const QString Title = u"Quillon 0.9.0 RC1"_s;

// The texts of the start states and the files beside them.
const QString Draft = u"draft\nline two"_s;
const QByteArray DraftBytes = "draft\r\nline two"; // a new document writes CR LF
const QString Named = u"named\ntext"_s;
// On disk the lines end in CR LF while the text area holds a bare LF, so each start text comes as
// a pair: the string the control shows and the bytes the file holds.
const QByteArray NamedBytes = "named\r\ntext";
const QString Edited = u"named\ntext\nedited"_s;
// The line break typed by SetUp is a bare LF in the control and is expected on disk as CR LF, like
// the break the file already had.
const QByteArray EditedBytes = "named\r\ntext\r\nedited";
const QString Other = u"other\nfile\n"_s;
// This file uses bare LF and ends with a line break, so here the text and the bytes are the same
// characters, unlike doc.txt.
const QByteArray OtherBytes = "other\nfile\n";
// No text constant goes with it, because the cases use taken.txt just as a file in the way, to be
// overwritten or left alone.
const QByteArray TakenBytes = "taken";

// A file dialog is logged by its kind alone; DialogLog picks one of these two from the accept
// mode, so titles and filters do not enter the comparison.
const QString OpenDialog = u"open dialog"_s;
const QString SaveDialog = u"save dialog"_s;
// The format is the one DialogLog::Describe produces: title, colon, text, then the button captions
// in brackets with an asterisk after the default one. The strings must match exactly, including
// the order of the buttons.
const QString AskSave = u"确认: 保存改变吗? [是(&Y)* 否(&N) 取消]"_s;

// The "@" stays in the string until Check replaces it with the test folder, because data rows are
// built before the folder of their own test run exists.
QString Overwrite(const QString& path) {
    return u"确认: OK to overwrite @/%1 [是(&Y)* 否(&N)]"_s.arg(path);
}
QString NotFound(const QString& path) {
    return u"警告: 没有发现文件   @/%1 [确定*]"_s.arg(path);
}
// No asterisk here: the error box is expected without a default button, unlike the not-found
// warning above. Both values go into one arg() call, so a percent sign inside the message would
// not be taken for a placeholder.
QString ErrorBox(const QString& message) {
    return u"%1: %2 [确定]"_s.arg(Title, message);
}

// An unreadable file yields a marker instead of empty bytes, so a snapshot can tell it from a file
// that is really empty.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Missing parent folders are created first, so a path such as sub/doc.txt can be written straight
// away. A failing QVERIFY leaves just this function; the caller carries on with the test already
// marked as failed.
void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every file under the folder, hidden ones too (a save's leftover temporary file would show).
QMap<QString, QByteArray> Snapshot(const QString& dir) {
    // The map keeps its keys sorted, so the order in which the file system lists the folder has no
    // effect on the comparison.
    QMap<QString, QByteArray> files;
    // Files are collected, folders are not: an empty folder leaves no entry, and making or
    // removing one goes unnoticed.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The keys are relative to the folder, in the same form as the paths in Outcome::disk, so
        // Check can apply the expected changes to this map directly.
        files.insert(QDir(dir).relativeFilePath(path), Contents(path));
    }
    return files;
}

// Turns the map into strings so that a failing QCOMPARE prints something readable. CR and LF are
// spelled out, which makes a wrong line ending visible: doc.txt at the start is listed as
// doc.txt=named\r\ntext with the backslashes literal.
QStringList Listing(const QMap<QString, QByteArray>& files) {
    QStringList out;
    for (auto it = files.begin(); it != files.end(); ++it)
        out << it.key() + u'=' +
                   QString::fromUtf8(it.value()).replace(u'\r', u"\\r"_s).replace(u'\n', u"\\n"_s);
    return out;
}

// Each message box and file dialog as it appears, in order. One that nobody has queued an answer
// for is closed at once, so a wrong turn fails the test instead of hanging it.
class DialogLog : public QObject {
public:
    // Filled while a command runs and read by Check afterwards. The log object outlives the single
    // test, so init() has to empty this list.
    QStringList seen;

    // Installed on the application, so it sees the events of every widget, and it returns false on
    // each path so that nothing is withheld from the receiver. Dialogs are recorded at their Show
    // event, which gives the order in which the user would see them.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Buttons and fields inside a dialog get Show events too; just top-level widgets can be a
        // dialog of their own.
        if (!w || !w->isWindow())
            return false;
        QString entry;
        if (auto* fd = qobject_cast<QFileDialog*>(w))
            entry = fd->acceptMode() == QFileDialog::AcceptOpen ? OpenDialog : SaveDialog;
        else if (auto* box = qobject_cast<QMessageBox*>(w))
            entry = Describe(*box);
        else
            return false;
        // Depends on answers being queued before the command runs. The suffix makes the entry
        // differ from any expected text, so the case fails in Check even when the dialog itself
        // was the right one.
        if (PendingAnswers() == 0) {
            entry += u" (unanswered)"_s;
            // The box is still being shown here and its modal loop has not started, so the
            // rejection waits for the event loop. With w as the context object, the call is
            // dropped if the dialog is destroyed first. The cast holds because both accepted kinds
            // derive from QDialog.
            QTimer::singleShot(0, w, [w] { static_cast<QDialog*>(w)->reject(); });
        }
        seen << entry;
        return false;
    }

private:
    // Builds the one-line form that AskSave, Overwrite, NotFound and ErrorBox spell out. The
    // default button is part of it, so a box that changes what Enter does fails the comparison.
    // Two buttons come out as [first* second].
    static QString Describe(const QMessageBox& box) {
        QStringList buttons;
        for (QAbstractButton* b : box.buttons())
            buttons << b->text() + (b == static_cast<QAbstractButton*>(box.defaultButton())
                                        ? u"*"_s
                                        : QString());
        return u"%1: %2 [%3]"_s.arg(box.windowTitle(), box.text(), buttons.join(u' '));
    }
};

// The chosen filter's index; the dialog names it as shown, by its description alone.
int SelectedFilter(const QFileDialog& fd) {
    const QString shown = fd.selectedNameFilter();
    const QStringList all = fd.nameFilters();
    // A filter such as "文本文件 (*.txt)" may be reported as "文本文件"; both forms give index 0.
    // Requiring the space and bracket after the description keeps it from matching a longer
    // description that merely begins the same way.
    for (int i = 0; i < all.size(); ++i)
        if (all[i] == shown || all[i].startsWith(shown + u" ("_s))
            return i;
    // Minus one stands for no match, which the callers' comparisons with 0 and 4 then report.
    return -1;
}

// Answers the next file dialog: `look` sees it first, then `path` is typed into its file-name
// field and accepted, or the dialog is cancelled when there is no path. Typed, because
// selectFile() leaves a focused file-name field alone and selects nothing before the folder has
// been listed: the dialog then returns the folder itself, and accepting that only opens it.
void AnswerFileDialog(const QString& path, std::function<void(QFileDialog&)> look = {},
                      std::function<void()> afterAccept = {}) {
    // Everything is captured by value, because the handler runs later, inside the dialog's own
    // loop, when the arguments of this function are gone. What the callers' `look` functions
    // capture by reference must itself live until the command has returned.
    AnswerNextModal([=](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        // fileNameEdit is the object name of the field in Qt's own widget dialog. A native dialog
        // has no such child, and neither has a message box that turns up in its place.
        auto* field = fd ? fd->findChild<QLineEdit*>(u"fileNameEdit"_s) : nullptr;
        // Without the field the answer cannot be given, so the dialog is rejected; otherwise its
        // modal loop would keep the test waiting.
        if (!field) {
            static_cast<QDialog*>(w)->reject();
            return;
        }
        // Runs before the path is typed, so it sees the dialog as it was opened and may still
        // change it, for example by selecting another filter.
        if (look)
            look(*fd);
        if (path.isEmpty()) {
            fd->reject();
            return;
        }
        field->setText(path);
        // QFileDialog declares accept() protected while QDialog has it public; calling through the
        // base class still reaches the file dialog's own override, with its checks on the typed
        // path.
        static_cast<QDialog*>(fd)->accept();
        // At this point the dialog has taken the path, but its caller has not yet resumed. That
        // gap is where the "gone:" answer deletes the file: it exists when chosen and is missing
        // when read.
        if (afterAccept)
            afterAccept();
    });
}

} // namespace

// The private slots are the tests. Qt Test calls init() and cleanup() around each of them and
// around each data row, so every row gets a fresh form and folder.
class TestDocument : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;
    // Owns the folder on disk: resetting it deletes the files of the test, so that must wait until
    // the form is finished.
    std::unique_ptr<QTemporaryDir> tmp;
    QString dir;
    // One log for the whole run, since it is installed as an event filter once and not per test.
    DialogLog log;
    // The disk as it was just before the command. Check applies the expected changes to it, so a
    // test that calls Check has to take this snapshot itself, after its last preparation.
    QMap<QString, QByteArray> before;

    QString At(const QString& rel) const { return dir + u'/' + rel; }

    // Files are loaded by calling LoadDocument, not through the open dialog, so preparation adds
    // nothing to the log and leaves the memory of the file dialogs untouched.
    void SetUp(Start start) {
        switch (start) {
        case Start::UntitledClean:
            break;
        case Start::UntitledModified:
            Type(Draft);
            break;
        case Start::NamedClean:
        case Start::NamedModified:
            LoadDocument(form->Document, At(u"doc.txt"_s));
            // Sets the flag outright, so the start state does not depend on what loading does with
            // it.
            form->AreaTesto.SetModified(false);
            if (start == Start::NamedModified)
                Type(u"\nedited"_s);
            break;
        case Start::NamedFolderGone:
            // The file has to exist while it is loaded. Afterwards the folder goes, which leaves a
            // document whose name is intact but whose path can no longer be created. The snapshot
            // follows this step, so sub/doc.txt is not in it.
            Write(At(u"sub/doc.txt"_s), NamedBytes);
            LoadDocument(form->Document, At(u"sub/doc.txt"_s));
            form->AreaTesto.SetModified(false);
            Type(u"\nedited"_s);
            QVERIFY(QDir(At(u"sub"_s)).removeRecursively());
            break;
        }
    }

    // An edit at the end of the text, as typing would make it.
    void Type(const QString& text) {
        // The caret goes to the end first, so the new text is inserted there: "named\ntext" plus
        // "\nedited" gives exactly Edited.
        form->AreaTesto.SetSelStart(form->AreaTesto.TextLength());
        form->AreaTesto.SetSelText(text);
        // The modified start states rest on this flag; without it no question about saving would
        // come, and the cases would fail for a misleading reason.
        QVERIFY(form->AreaTesto.Modified());
    }

    // Tokens: yes, no, cancel, ok (buttons); esc; close (the box's close button);
    // choose:<path> and dismiss (file dialogs); gone:<path> chooses a file that vanishes before
    // it is read.
    void Answer(const QStringList& answers) {
        // Each token queues the answer for one dialog, in the order of appearance. Nothing is
        // pressed yet, so this has to come before the command that opens the dialogs.
        for (const QString& a : answers) {
            // Takes everything after the first colon, so a path may itself contain colons. For
            // tokens without one, such as "yes", it is empty and unused.
            const QString arg = a.section(u':', 1);
            if (a == u"yes")
                PressOnNextModal(u"是(&Y)"_s);
            else if (a == u"no")
                PressOnNextModal(u"否(&N)"_s);
            else if (a == u"cancel")
                PressOnNextModal(u"取消"_s);
            else if (a == u"ok")
                PressOnNextModal(u"确定"_s);
            else if (a == u"esc")
                EscapeNextModal();
            else if (a == u"close")
                AnswerNextModal([](QWidget* w) { w->close(); });
            else if (a == u"dismiss")
                CancelNextModal();
            else if (a.startsWith(u"choose:"))
                AnswerFileDialog(At(arg));
            else if (a.startsWith(u"gone:"))
                AnswerFileDialog(At(arg), {}, [path = At(arg)] { QFile::remove(path); });
            else
                QFAIL(qPrintable(u"unknown answer "_s + a));
        }
    }

    // A file dragged from a file manager and dropped in the middle of the text.
    void DropFile(const QString& path) {
        // sendEvent() delivers at once and takes no ownership, so the mime data can live on the
        // stack as long as it outlasts both events.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        // A scroll area receives its drag and drop events on the viewport, so that is the widget
        // to send them to.
        QWidget* target = ViewOf(form->AreaTesto)->viewport();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // In a real drag, a widget that refuses the enter event is never sent the drop, so
        // acceptance is required before going on.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }

    // Commands run as a click on the File level's buttons, so that whatever they throw reaches
    // the application's general error report; load:<path> runs LoadDocument under that report,
    // drop:<path> drops the file on the text.
    void Run(const QString& command) {
        // The call has no button click around it, hence the explicit Guarded(): an exception is to
        // end in the error box here too. The folder case uses this route, because accepting a
        // folder in the open dialog merely enters it.
        if (command.startsWith(u"load:")) {
            Application()->Guarded(
                [&] { LoadDocument(form->Document, At(command.section(u':', 1))); });
            return;
        }
        if (command.startsWith(u"drop:")) {
            DropFile(At(command.section(u':', 1)));
            return;
        }
        // Maps the command names used in the data rows to button positions on the File level.
        static const QMap<QString, int> slotOf = {
            {u"new"_s, 1}, {u"open"_s, 2}, {u"save"_s, 3}, {u"save as"_s, 4}, {u"exit"_s, 8}};
        // Catches a misspelt command; the lookup below would otherwise quietly return 0 and click
        // some other button.
        QVERIFY2(slotOf.contains(command), qPrintable(command));
        // The slot numbers hold for this level alone, so the menu is put there before each click,
        // wherever an earlier command left it.
        EnterMenuLevel(form->Menu, 10);
        // The click is handled before this returns, including the modal loops of the dialogs it
        // opens. Afterwards the command is over and its result can be checked.
        QTest::mouseClick(WidgetOf(form->MenuButton(slotOf[command])), Qt::LeftButton);
    }

    // Dialogs are compared first, since a wrong turn there usually explains the differences that
    // follow. The first mismatch ends the function.
    void Check(const Outcome& expected) {
        QStringList dialogs = expected.dialogs;
        dialogs.replaceInStrings(u"@"_s, dir);
        QCOMPARE(log.seen, dialogs);

        QCOMPARE(form->AreaTesto.Text(), expected.text);
        const QString name = expected.name == Untitled ? Untitled : At(expected.name);
        QCOMPARE(form->Document.FileName, name);
        // The label and caption carry the last part of the path: sub/doc.txt is shown as doc.txt.
        // The untitled marker has no slash and comes through unchanged.
        const QString shown = expected.name.section(u'/', -1);
        QCOMPARE(form->FnameLab.Caption(), shown);
        QCOMPARE(form->Caption(), shown + u" - "_s + Title);
        QCOMPARE(form->AreaTesto.Modified(), expected.modified);
        // Closing the window does not destroy the form, so text, name and flag can still be read
        // after the exit cases.
        QCOMPARE(form->IsShowing(), expected.open);
        // The window's own focus child: this platform leaves no window active once a modal box
        // has closed, so the focus itself cannot be asked for.
        if (expected.focused)
            QCOMPARE(WidgetOf(*form)->focusWidget(),
                     static_cast<QWidget*>(ViewOf(form->AreaTesto)));

        // Starts from the earlier snapshot, so files that a case does not mention must keep their
        // bytes, and a new file that it does not mention is an error.
        QMap<QString, QByteArray> disk = before;
        for (const QString& change : expected.disk) {
            // The first equals sign separates path and content. "new.txt=" therefore expects an
            // empty file, while "other.txt" without a sign expects the file to be gone.
            const qsizetype eq = change.indexOf(u'=');
            if (eq < 0)
                disk.remove(change);
            else
                disk.insert(change.left(eq), change.mid(eq + 1).toUtf8());
        }
        QCOMPARE(Listing(Snapshot(dir)), Listing(disk));
    }

    // The order is fixed: prepare, take the snapshot, move the focus away, queue the answers, run,
    // compare. Queuing after Run would be too late, as the dialogs are answered while it is still
    // running.
    void RunCase() {
        QFETCH(Start, start);
        QFETCH(QString, command);
        QFETCH(QStringList, answers);
        QFETCH(Outcome, outcome);
        // A failed QVERIFY inside SetUp returns from SetUp alone, so the failure is asked for here
        // before going on with a half-prepared document.
        SetUp(start);
        if (QTest::currentTestFailed())
            return;
        before = Snapshot(dir);
        // Away from the text area, so that taking it back is the command's doing.
        ViewOf(form->AreaTesto)->clearFocus();
        // If the text area still had the focus, a case marked Focused() would pass without the
        // command doing anything.
        QVERIFY(WidgetOf(*form)->focusWidget() != ViewOf(form->AreaTesto));
        Answer(answers);
        Run(command);
        Check(outcome);
    }

    // The names must equal the variable names in RunCase, because QFETCH looks columns up by them.
    static void AddCaseColumns() {
        QTest::addColumn<Start>("start");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<Outcome>("outcome");
    }
    static void AddCase(const char* name, Start start, const char* command, QStringList answers,
                        const Outcome& outcome) {
        // The values go in the order of the columns above. The name passes through "%s" so that a
        // percent sign in it is not read as a format.
        QTest::addRow("%s", name) << start << QString::fromLatin1(command) << answers << outcome;
    }

private slots:
    void initTestCase() { qApp->installEventFilter(&log); }

    void init() {
        log.seen.clear();
        // The template adds no dot to the path. saveAsAddsTxtOnlyWhenThePathHasNoDot depends on
        // that and verifies it for the full path.
        tmp = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/docXXXXXX"_s);
        QVERIFY(tmp->isValid());
        dir = tmp->path();
        Write(At(u"doc.txt"_s), NamedBytes);
        Write(At(u"other.txt"_s), OtherBytes);
        Write(At(u"taken.txt"_s), TakenBytes);
        // A real folder for the "load:folder" case. Being empty, it does not show up in any
        // snapshot.
        QVERIFY(QDir(dir).mkdir(u"folder"_s));
        StartMainForm(form);
    }

    // Qt Test calls this after a failed test as well, so the next one starts without a leftover
    // form or folder. The form goes first, while its files still exist.
    void cleanup() {
        FinishMainForm(form);
        tmp.reset();
    }

    void commands_data() {
        AddCaseColumns();
        using S = Start;
        // The defaults already describe a new document: empty text, untitled, not modified, disk
        // unchanged. Just the focus has to be added.
        const Outcome newDocument = Outcome().Focused();
        // What every way of backing out of the question has to leave behind: text, name and flag
        // as before, nothing written and no further dialog.
        const Outcome keepEdited =
            Outcome().Shows({AskSave}).Text(Edited).Named(u"doc.txt"_s).Modified();

        // New
        AddCase("new: untitled clean asks nothing", S::UntitledClean, "new", {}, newDocument);
        AddCase("new: named clean asks nothing", S::NamedClean, "new", {}, newDocument);
        AddCase("new: cancel keeps everything", S::NamedModified, "new", {u"cancel"_s}, keepEdited);
        AddCase("new: esc is cancel", S::NamedModified, "new", {u"esc"_s}, keepEdited);
        AddCase("new: closing the box is cancel", S::NamedModified, "new", {u"close"_s},
                keepEdited);
        // No disk entry, so doc.txt must still hold its old bytes while the edit is gone.
        AddCase("new: no discards", S::NamedModified, "new", {u"no"_s},
                Outcome().Shows({AskSave}).Focused());
        // The edited bytes land in doc.txt before the text is cleared. The name is known, so no
        // save dialog is expected.
        AddCase("new: yes saves the named file first", S::NamedModified, "new", {u"yes"_s},
                Outcome().Shows({AskSave}).Disk({u"doc.txt="_s + EditedBytes}).Focused());
        AddCase(
            "new: untitled, yes, file chosen", S::UntitledModified, "new",
            {u"yes"_s, u"choose:new.txt"_s},
            Outcome().Shows({AskSave, SaveDialog}).Disk({u"new.txt="_s + DraftBytes}).Focused());
        // A save the user gives up cancels the command that asked for it: the draft stays.
        const Outcome keepDraft = Outcome().Text(Draft).Modified();
        AddCase("new: untitled, yes, save dialog cancelled keeps the draft", S::UntitledModified,
                "new", {u"yes"_s, u"dismiss"_s}, Outcome(keepDraft).Shows({AskSave, SaveDialog}));
        AddCase("new: untitled, yes, overwrite refused keeps the draft", S::UntitledModified, "new",
                {u"yes"_s, u"choose:taken.txt"_s, u"no"_s},
                Outcome(keepDraft).Shows({AskSave, SaveDialog, Overwrite(u"taken.txt"_s)}));
        AddCase("new: untitled, no", S::UntitledModified, "new", {u"no"_s},
                Outcome().Shows({AskSave}).Focused());

        // Open
        const Outcome otherLoaded =
            Outcome().Shows({OpenDialog}).Text(Other).Named(u"other.txt"_s).Focused();
        AddCase("open: clean, file chosen", S::UntitledClean, "open", {u"choose:other.txt"_s},
                otherLoaded);
        AddCase("open: clean, dialog cancelled", S::NamedClean, "open", {u"dismiss"_s},
                Outcome().Shows({OpenDialog}).Text(Named).Named(u"doc.txt"_s));
        AddCase("open: cancel shows no dialog", S::NamedModified, "open", {u"cancel"_s},
                keepEdited);
        AddCase("open: esc shows no dialog", S::NamedModified, "open", {u"esc"_s}, keepEdited);
        // Answering no does not throw the text away by itself: until a file is chosen, the draft
        // stays and still counts as modified.
        AddCase("open: no, dialog cancelled keeps the modified text", S::UntitledModified, "open",
                {u"no"_s, u"dismiss"_s},
                Outcome().Shows({AskSave, OpenDialog}).Text(Draft).Modified());
        AddCase("open: no, file chosen", S::NamedModified, "open", {u"no"_s, u"choose:other.txt"_s},
                Outcome().Shows({AskSave, OpenDialog}).Text(Other).Named(u"other.txt"_s).Focused());
        AddCase("open: yes saves, then the file chosen", S::NamedModified, "open",
                {u"yes"_s, u"choose:other.txt"_s},
                Outcome()
                    .Shows({AskSave, OpenDialog})
                    .Text(Other)
                    .Named(u"other.txt"_s)
                    .Disk({u"doc.txt="_s + EditedBytes})
                    .Focused());
        // The save has already happened when the open dialog is dismissed, so the edited text
        // stays but is no longer marked as modified.
        AddCase("open: yes saves, dialog cancelled", S::NamedModified, "open",
                {u"yes"_s, u"dismiss"_s},
                Outcome()
                    .Shows({AskSave, OpenDialog})
                    .Text(Edited)
                    .Named(u"doc.txt"_s)
                    .Disk({u"doc.txt="_s + EditedBytes}));
        // Three dialogs in a row, each with its own queued answer. The first path belongs to the
        // save and the second to the open.
        AddCase("open: untitled, yes, saved as, then opened", S::UntitledModified, "open",
                {u"yes"_s, u"choose:new.txt"_s, u"choose:other.txt"_s},
                Outcome()
                    .Shows({AskSave, SaveDialog, OpenDialog})
                    .Text(Other)
                    .Named(u"other.txt"_s)
                    .Disk({u"new.txt="_s + DraftBytes})
                    .Focused());
        AddCase("open: untitled, yes, save dialog cancelled opens nothing", S::UntitledModified,
                "open", {u"yes"_s, u"dismiss"_s}, Outcome(keepDraft).Shows({AskSave, SaveDialog}));
        AddCase("open: untitled, yes, overwrite refused opens nothing", S::UntitledModified, "open",
                {u"yes"_s, u"choose:taken.txt"_s, u"esc"_s},
                Outcome(keepDraft).Shows({AskSave, SaveDialog, Overwrite(u"taken.txt"_s)}));
        // The file is deleted between choosing and reading. The bare "other.txt" in Disk() expects
        // that deletion, and the old text and name must survive it.
        AddCase("open: the chosen file vanished", S::NamedModified, "open",
                {u"no"_s, u"gone:other.txt"_s, u"ok"_s},
                Outcome()
                    .Shows({AskSave, OpenDialog, NotFound(u"other.txt"_s)})
                    .Text(Edited)
                    .Named(u"doc.txt"_s)
                    .Disk({u"other.txt"_s})
                    .Focused());

        // A file dropped on the window opens as Open would open it.
        const Outcome otherDropped = Outcome().Text(Other).Named(u"other.txt"_s).Focused();
        // The file is already known on a drop, so no open dialog is expected; on modified text the
        // question about saving still comes first.
        AddCase("drop: clean opens the file", S::NamedClean, "drop:other.txt", {}, otherDropped);
        AddCase("drop: modified, cancel keeps everything", S::NamedModified, "drop:other.txt",
                {u"cancel"_s}, keepEdited);
        AddCase("drop: modified, yes saves, then opens", S::NamedModified, "drop:other.txt",
                {u"yes"_s},
                Outcome(otherDropped).Shows({AskSave}).Disk({u"doc.txt="_s + EditedBytes}));
        AddCase("drop: untitled, yes, save dialog cancelled opens nothing", S::UntitledModified,
                "drop:other.txt", {u"yes"_s, u"dismiss"_s},
                Outcome(keepDraft).Shows({AskSave, SaveDialog}));

        // Save
        AddCase("save: untitled clean, file chosen", S::UntitledClean, "save",
                {u"choose:new.txt"_s},
                Outcome().Shows({SaveDialog}).Named(u"new.txt"_s).Disk({u"new.txt="_s}));
        AddCase("save: untitled, file chosen", S::UntitledModified, "save", {u"choose:new.txt"_s},
                Outcome()
                    .Shows({SaveDialog})
                    .Text(Draft)
                    .Named(u"new.txt"_s)
                    .Disk({u"new.txt="_s + DraftBytes}));
        AddCase("save: untitled, dialog cancelled", S::UntitledModified, "save", {u"dismiss"_s},
                Outcome().Shows({SaveDialog}).Text(Draft).Modified());
        AddCase("save: named writes without a dialog", S::NamedModified, "save", {},
                Outcome().Text(Edited).Named(u"doc.txt"_s).Disk({u"doc.txt="_s + EditedBytes}));
        // Saving a clean document is not skipped with a message or a dialog, and without a disk
        // entry doc.txt must come out with its CR LF bytes unchanged.
        AddCase("save: named clean writes the same bytes", S::NamedClean, "save", {},
                Outcome().Text(Named).Named(u"doc.txt"_s));

        // Save as
        AddCase("save as: dialog cancelled", S::NamedModified, "save as", {u"dismiss"_s},
                Outcome().Shows({SaveDialog}).Text(Edited).Named(u"doc.txt"_s).Modified());
        // The document moves to the new name, and doc.txt keeps its old content because it is not
        // listed as changed.
        AddCase("save as: new file", S::NamedModified, "save as", {u"choose:new.txt"_s},
                Outcome()
                    .Shows({SaveDialog})
                    .Text(Edited)
                    .Named(u"new.txt"_s)
                    .Disk({u"new.txt="_s + EditedBytes}));
        const QStringList overwrite = {SaveDialog, Overwrite(u"taken.txt"_s)};
        AddCase("save as: overwrite yes", S::NamedModified, "save as",
                {u"choose:taken.txt"_s, u"yes"_s},
                Outcome()
                    .Shows(overwrite)
                    .Text(Edited)
                    .Named(u"taken.txt"_s)
                    .Disk({u"taken.txt="_s + EditedBytes}));
        // Refusing to overwrite leaves taken.txt as it was and the document under its old name,
        // still modified. The three ways of refusing below share this result.
        const Outcome refused =
            Outcome().Shows(overwrite).Text(Edited).Named(u"doc.txt"_s).Modified();
        AddCase("save as: overwrite no", S::NamedModified, "save as",
                {u"choose:taken.txt"_s, u"no"_s}, refused);
        AddCase("save as: overwrite esc", S::NamedModified, "save as",
                {u"choose:taken.txt"_s, u"esc"_s}, refused);
        AddCase("save as: overwrite box closed", S::NamedModified, "save as",
                {u"choose:taken.txt"_s, u"close"_s}, refused);
        // The extension is added before the check for an existing file: "taken" becomes taken.txt,
        // and the question names that path. Checking first would find nothing and overwrite
        // without asking.
        AddCase("save as: the added .txt finds the existing file", S::NamedModified, "save as",
                {u"choose:taken"_s, u"yes"_s},
                Outcome()
                    .Shows(overwrite)
                    .Text(Edited)
                    .Named(u"taken.txt"_s)
                    .Disk({u"taken.txt="_s + EditedBytes}));
        AddCase("save as: onto its own file asks too", S::NamedModified, "save as",
                {u"choose:doc.txt"_s, u"yes"_s},
                Outcome()
                    .Shows({SaveDialog, Overwrite(u"doc.txt"_s)})
                    .Text(Edited)
                    .Named(u"doc.txt"_s)
                    .Disk({u"doc.txt="_s + EditedBytes}));

        // Exit
        AddCase("exit: clean closes", S::UntitledClean, "exit", {}, Outcome().Closed());
        AddCase("exit: cancel stays", S::NamedModified, "exit", {u"cancel"_s}, keepEdited);
        AddCase("exit: esc stays", S::NamedModified, "exit", {u"esc"_s}, keepEdited);
        // Declining to save does not reset anything: the closed form still holds the edited text
        // with its flag set, and doc.txt is untouched.
        AddCase("exit: no closes without saving", S::NamedModified, "exit", {u"no"_s},
                Outcome().Shows({AskSave}).Text(Edited).Named(u"doc.txt"_s).Modified().Closed());
        AddCase("exit: yes saves and closes", S::NamedModified, "exit", {u"yes"_s},
                Outcome()
                    .Shows({AskSave})
                    .Text(Edited)
                    .Named(u"doc.txt"_s)
                    .Disk({u"doc.txt="_s + EditedBytes})
                    .Closed());
        AddCase("exit: untitled, yes, save dialog cancelled stays", S::UntitledModified, "exit",
                {u"yes"_s, u"dismiss"_s}, Outcome(keepDraft).Shows({AskSave, SaveDialog}));
        AddCase("exit: untitled, yes, overwrite refused stays", S::UntitledModified, "exit",
                {u"yes"_s, u"choose:taken.txt"_s, u"no"_s},
                Outcome(keepDraft).Shows({AskSave, SaveDialog, Overwrite(u"taken.txt"_s)}));
        AddCase("exit: untitled, yes, file chosen", S::UntitledModified, "exit",
                {u"yes"_s, u"choose:new.txt"_s},
                Outcome()
                    .Shows({AskSave, SaveDialog})
                    .Text(Draft)
                    .Named(u"new.txt"_s)
                    .Disk({u"new.txt="_s + DraftBytes})
                    .Closed());
    }
    // Runs once for each row that commands_data() adds.
    void commands() { RunCase(); }

    // Each case here ends in the error box, which needs its own "ok" as the last answer. None
    // lists a disk change, so a failed save must not leave a partial or temporary file either.
    void failuresReachTheErrorBoxAndChangeNothing_data() {
        AddCaseColumns();
        using S = Start;
        const QString missing = ErrorBox(u"Cannot create file @/missing/letter.txt."_s);
        const QString gone = ErrorBox(u"Cannot create file @/sub/doc.txt."_s);
        const Outcome draftKept =
            Outcome().Shows({AskSave, SaveDialog, missing}).Text(Draft).Modified();
        // The document keeps the name sub/doc.txt although the folder is gone, so the user can
        // still save the text elsewhere.
        const Outcome goneKept =
            Outcome().Shows({AskSave, gone}).Text(Edited).Named(u"sub/doc.txt"_s).Modified();

        AddCase("load a folder", S::NamedClean, "load:folder", {u"ok"_s},
                Outcome()
                    .Shows({ErrorBox(u"Cannot open file @/folder."_s)})
                    .Text(Named)
                    .Named(u"doc.txt"_s));
        AddCase("save as into a missing folder", S::NamedModified, "save as",
                {u"choose:missing/letter.txt"_s, u"ok"_s},
                Outcome().Shows({SaveDialog, missing}).Text(Edited).Named(u"doc.txt"_s).Modified());
        // taken.txt is a file, so nothing can be created below it, and its own bytes must survive
        // the attempt.
        AddCase("save as below a regular file", S::NamedModified, "save as",
                {u"choose:taken.txt/letter.txt"_s, u"ok"_s},
                Outcome()
                    .Shows({SaveDialog, ErrorBox(u"Cannot create file @/taken.txt/letter.txt."_s)})
                    .Text(Edited)
                    .Named(u"doc.txt"_s)
                    .Modified());
        // The document has a name, so no save dialog comes up: the error box is the sole entry
        // expected in the log.
        AddCase("save into a folder that is gone", S::NamedFolderGone, "save", {u"ok"_s},
                Outcome().Shows({gone}).Text(Edited).Named(u"sub/doc.txt"_s).Modified());

        // Yes whose save fails ends the command that asked.
        AddCase("new: yes, save as fails", S::UntitledModified, "new",
                {u"yes"_s, u"choose:missing/letter.txt"_s, u"ok"_s}, draftKept);
        AddCase("open: yes, save as fails, no open dialog", S::UntitledModified, "open",
                {u"yes"_s, u"choose:missing/letter.txt"_s, u"ok"_s}, draftKept);
        AddCase("exit: yes, save as fails, window stays", S::UntitledModified, "exit",
                {u"yes"_s, u"choose:missing/letter.txt"_s, u"ok"_s}, draftKept);
        AddCase("new: yes, save fails", S::NamedFolderGone, "new", {u"yes"_s, u"ok"_s}, goneKept);
        AddCase("open: yes, save fails, no open dialog", S::NamedFolderGone, "open",
                {u"yes"_s, u"ok"_s}, goneKept);
        AddCase("exit: yes, save fails, window stays", S::NamedFolderGone, "exit",
                {u"yes"_s, u"ok"_s}, goneKept);
    }
    void failuresReachTheErrorBoxAndChangeNothing() { RunCase(); }

    // Written out instead of using RunCase because it needs a file of its own whose permissions
    // are taken away before the snapshot.
    void openingAnUnreadableFileChangesNothing() {
        // Permission bits do not stop root from reading, so the failure this test waits for would
        // not occur.
        if (geteuid() == 0)
            QSKIP("root reads every file, so none can be made unreadable");
        Write(At(u"locked.txt"_s), "secret");
        QVERIFY(QFile::setPermissions(At(u"locked.txt"_s), {}));
        SetUp(Start::NamedModified);
        // locked.txt enters this snapshot as "(unreadable)" and does so again in Check, so the two
        // agree although its content cannot be read.
        before = Snapshot(dir);
        Answer({u"no"_s, u"choose:locked.txt"_s, u"ok"_s});
        Run(u"open"_s);
        Check(Outcome()
                  .Shows({AskSave, OpenDialog, ErrorBox(u"Cannot open file @/locked.txt."_s)})
                  .Text(Edited)
                  .Named(u"doc.txt"_s)
                  .Modified());
    }

    void saveAsAddsTxtOnlyWhenThePathHasNoDot_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addRow("no extension") << u"letter"_s << u"letter.txt"_s;
        QTest::addRow("own extension") << u"letter.md"_s << u"letter.md"_s;
        // The dot counts wherever it stands in the path: old.files/letter stays without .txt,
        // while notes/letter becomes notes/letter.txt.
        QTest::addRow("dot only in a folder") << u"old.files/letter"_s << u"old.files/letter"_s;
        QTest::addRow("hidden name") << u".letter"_s << u".letter"_s;
        QTest::addRow("in a plain folder") << u"notes/letter"_s << u"notes/letter.txt"_s;
    }
    void saveAsAddsTxtOnlyWhenThePathHasNoDot() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        // Because the whole path is searched, a dot in the temporary folder would suppress the
        // extension in the other rows and make them fail for no reason of their own.
        QVERIFY2(!dir.contains(u'.'), "the test folder itself must hold no dot");
        // Saving does not create folders, as the missing-folder cases show, so those named in the
        // rows have to be made beforehand.
        QVERIFY(QDir(dir).mkdir(u"old.files"_s));
        QVERIFY(QDir(dir).mkdir(u"notes"_s));
        SetUp(Start::UntitledModified);
        before = Snapshot(dir);
        Answer({u"choose:"_s + chosen});
        Run(u"save as"_s);
        Check(Outcome()
                  .Shows({SaveDialog})
                  .Text(Draft)
                  .Named(written)
                  .Disk({written + u'=' + QString::fromUtf8(DraftBytes)}));
    }

    void fileNamePart_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::addRow("full path") << u"/home/ann/notes/letter.txt"_s << u"letter.txt"_s;
        // Without a slash the whole string is the name, so the marker needs no special treatment
        // by whoever displays it.
        QTest::addRow("untitled marker") << Untitled << Untitled;
        QTest::addRow("bare name") << u"letter"_s << u"letter"_s;
        QTest::addRow("dot in a folder") << u"/srv/old.files/letter"_s << u"letter"_s;
        QTest::addRow("at the root") << u"/letter.txt"_s << u"letter.txt"_s;
        // Only the slash separates here; a colon, which follows a drive letter on Windows, stays
        // in the name.
        QTest::addRow("colon is part of a name") << u"/tmp/v1:v2.txt"_s << u"v1:v2.txt"_s;
        QTest::addRow("non-ASCII") << u"/home/ann/文档/信.txt"_s << u"信.txt"_s;
    }
    void fileNamePart() {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QCOMPARE(docnames::FileNamePart(path), shown);
    }

    void dialogsCarryTheSixFilters() {
        // The description is kept word for word, with its mixed commas and semicolon. What
        // actually filters is the separate list of patterns, so both are compared.
        const std::vector<TFileFilter> expected = {
            {u"文本文件 (*.txt)"_s, {u"*.txt"_s}},
            {u"HTML 文件 (*.htm,*.html)"_s, {u"*.htm"_s, u"*.html"_s}},
            {u"Pascal 文件 (*.pas)"_s, {u"*.pas"_s}},
            {u"C and C++ 文件 (*.c;*.h,*.cpp)"_s, {u"*.c"_s, u"*.h"_s, u"*.cpp"_s}},
            {u"XML 文件 (*.xml)"_s, {u"*.xml"_s}},
            {u"所有文件 (*.*)"_s, {u"*.*"_s}},
        };
        // The casts give the two dialogs the common pointer type that the braced list needs.
        for (TFileDialog* dialog : {static_cast<TFileDialog*>(&form->FileApri),
                                    static_cast<TFileDialog*>(&form->FileSalva)}) {
            const std::vector<TFileFilter> parsed = ParseFileFilter(dialog->Filter);
            QCOMPARE(parsed.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                QCOMPARE(parsed[i].description, expected[i].description);
                QCOMPARE(parsed[i].patterns, expected[i].patterns);
            }
            // FilterIndex counts from 1, so 1 is the first filter, the text files.
            QCOMPARE(dialog->FilterIndex, 1);
            QVERIFY(dialog->Options & ofHideReadOnly);
            QVERIFY(!(dialog->Options & ofOverwritePrompt)); // we ask about overwriting ourselves
        }
        QVERIFY(form->FileApri.Options & ofFileMustExist);
    }

    void dialogsRememberTheirLastFileAndFilter() {
        // First open: the first filter is selected; choose a file under the fifth.
        int firstFilter = -1, filterCount = 0;
        // The lambda writes to locals by reference, which works because Run() returns after the
        // dialog has closed. It records values and leaves the comparing to the end: a failing
        // QCOMPARE inside it would leave just the lambda.
        AnswerFileDialog(At(u"other.txt"_s), [&](QFileDialog& fd) {
            filterCount = int(fd.nameFilters().size());
            firstFilter = SelectedFilter(fd);
            // at(4) must not be called on a shorter list; with too few filters the count
            // comparison below reports the problem instead.
            if (filterCount >= 5)
                fd.selectNameFilter(fd.nameFilters().at(4));
        });
        Run(u"open"_s);
        QCOMPARE(form->Document.FileName, At(u"other.txt"_s));

        // The open dialog comes back on that file and filter; the save dialog, never used, is
        // not preset from the document.
        QString openDir, saveSelection;
        QStringList openSelection;
        int openFilter = -1;
        // An empty path means cancel: the dialog is looked at and closed, so this visit opens no
        // file.
        AnswerFileDialog({}, [&](QFileDialog& fd) {
            openDir = fd.directory().absolutePath();
            openSelection = fd.selectedFiles();
            openFilter = SelectedFilter(fd);
        });
        Run(u"open"_s);
        // value(0) gives an empty string when nothing is selected, where indexing would fail.
        AnswerFileDialog({}, [&](QFileDialog& fd) { saveSelection = fd.selectedFiles().value(0); });
        Run(u"save as"_s);
        QCOMPARE(openDir, dir);
        QCOMPARE(openSelection, QStringList{At(u"other.txt"_s)});
        QVERIFY2(saveSelection != form->Document.FileName, qPrintable(saveSelection));

        QCOMPARE(filterCount, 6);
        QCOMPARE(firstFilter, 0);
        // The fifth filter is 5 in the dialog component's FilterIndex, counted from 1, and 4 in
        // Qt's list, counted from 0.
        QCOMPARE(form->FileApri.FilterIndex, 5);
        QCOMPARE(openFilter, 4);
    }

    void unchangedDocumentSavesByteForByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Each file in this folder becomes a row named after it, so dropping in another file adds
        // a case without touching the code.
        const QDir fixtures(QStringLiteral(QUILLON_FIXTURES "/roundtrip"));
        for (const QString& name : fixtures.entryList(QDir::Files, QDir::Name))
            QTest::addRow("%s", qPrintable(name)) << Contents(fixtures.filePath(name));
        // The three rows hold U+00A0, U+2028 and U+2029 in UTF-8. Qt's toPlainText() turns the
        // first into an ordinary space and the other two into line breaks, so a save relying on it
        // would change these files.
        QTest::addRow("no-break space") << QByteArray("prix\xC2\xA0: 5\xC2\xA0\xE2\x82\xAC\r\n");
        QTest::addRow("line separator") << QByteArray("one\xE2\x80\xA8two\r\n");
        QTest::addRow("paragraph separator") << QByteArray("one\xE2\x80\xA9two\r\n");
    }
    void unchangedDocumentSavesByteForByte() {
        QFETCH(QByteArray, bytes);
        Write(At(u"file.dat"_s), bytes);
        Answer({u"choose:file.dat"_s});
        Run(u"open"_s);
        QCOMPARE(form->Document.FileName, At(u"file.dat"_s));
        // Loading must not count as an edit, or a file merely looked at would bring up the
        // question about saving.
        QVERIFY(!form->AreaTesto.Modified());
        Run(u"save"_s);
        QCOMPARE(Contents(At(u"file.dat"_s)), bytes);
        Answer({u"choose:copy.dat"_s});
        Run(u"save as"_s);
        QCOMPARE(Contents(At(u"copy.dat"_s)), bytes);
        // Two dialogs for three commands: the plain save in the middle must have gone through
        // without one, and copy.dat is new, so no overwrite question is expected.
        QCOMPARE(log.seen, (QStringList{OpenDialog, SaveDialog}));
    }

    void cancellingALongLoadKeepsTheDocument() {
        // Big enough that reading it takes a while; the bar shows at once here.
        QByteArray big;
        // 100 << 20 is 104,857,600 bytes, or 100 MiB. The loop stops at the first whole line that
        // reaches this size.
        big.reserve(100 << 20);
        while (big.size() < (100 << 20))
            big += "a line of the big file, long enough to take a while\r\n";
        Write(At(u"big.txt"_s), big);
        // Gives up the test's own copy before the same amount is read back from disk.
        big.clear();
        SetUp(Start::NamedModified);
        // Delay is shared by the whole program, so the old value is kept and put back for the
        // tests that follow.
        const int delay = TProgress::Delay;
        TProgress::Delay = 0;
        // Queued first, because LoadDocument does not return until the load has ended or been
        // cancelled.
        PressOnNextModal(u"取消"_s);
        LoadDocument(form->Document, At(u"big.txt"_s));
        TProgress::Delay = delay;
        // Shows that the cancel button was really pressed; a load that finished before the bar
        // appeared would leave the answer waiting.
        QCOMPARE(PendingAnswers(), 0);
        QVERIFY(LastSeenDialog().labels.join(u' ').contains(u"正在打开"_s));
        QCOMPARE(form->AreaTesto.Text(), Edited);
        QCOMPARE(form->FnameLab.Caption(), u"doc.txt"_s);
        QVERIFY(form->AreaTesto.Modified());
    }

    void newDocumentAfterAGbkFileSavesUtf8WithCrLf() {
        // In GBK, D6 D0 is 中 and CE C4 is 文. The bytes are not valid UTF-8, and the lone CR is a
        // third kind of line ending, so this file differs from a new document in both encoding and
        // line breaks.
        Write(At(u"gbk.txt"_s), "\xD6\xD0\xCE\xC4\r"); // "中文" and a lone CR
        Answer({u"choose:gbk.txt"_s});
        Run(u"open"_s);
        QCOMPARE(form->AreaTesto.Text(), u"中文\n"_s);
        // The loaded text is unmodified, so no question comes up and no answer is queued.
        Run(u"new"_s);
        Type(u"中文\nx"_s);
        Answer({u"choose:new.txt"_s});
        Run(u"save"_s);
        // A new document must not inherit the format of the file before it: 中文 is written as the
        // six UTF-8 bytes E4 B8 AD E6 96 87, and the break as CR LF instead of a lone CR.
        QCOMPARE(Contents(At(u"new.txt"_s)), QByteArray("\xE4\xB8\xAD\xE6\x96\x87\r\nx"));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file; it
// brings in the generated meta-object code and has to come after the class.
QUILLON_TEST_MAIN_APP(TestDocument)
#include "tst_document.moc"
