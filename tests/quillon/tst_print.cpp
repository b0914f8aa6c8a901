// Printing driven through the real dialogs into a PDF file, read back with pdftotext: headers on
// every page, the body complete and in order, the set-up dialog's choice kept, cancel harmless.

#include "Application.h"
#include "Exception.h"
#include "InternalProc.h"
#include "MainFormTest.h"
#include "MainFormUnit.h"
#include "ModalHelper.h"
#include "PrintUnit.h"
#include "Printer.h"
#include "TestSupport.h"

#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace testsupport;

namespace {

// Has to be called before the code that opens the dialog: the answer is queued first, then given
// while the modal call is running.
void AcceptNextDialog() {
    AnswerNextModal([](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        QVERIFY(dialog);
        dialog->accept();
    });
}

void RejectNextDialog() {
    AnswerNextModal([](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        QVERIFY(dialog);
        dialog->reject();
    });
}

// Waits up to 60 seconds. A timeout or a non-zero exit code gives a null string, so callers see a
// failed tool as no output.
QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page, as pdftotext reads it.
QStringList PdfPages(const QString& pdf) {
    // The "-" sends the text to standard output. pdftotext ends each page with a form feed, so two
    // pages arrive as "A\fB\f" and split into "A", "B" and "".
    QStringList pages =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
            .split(QLatin1Char('\f'));
    // Drops only the piece after the last form feed, so a blank last page still counts. Output
    // from a failed run splits into one empty piece and ends up as an empty list.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Answers the next page set-up dialog with the orientation button of that name.
void ChooseOrientation(const QString& name) {
    // The name is captured by value because the lambda runs after this function has returned.
    AnswerNextModal([name](QWidget* w) {
        auto* button = w->findChild<QRadioButton*>(name);
        QVERIFY(button);
        button->click();
        qobject_cast<QDialog*>(w)->accept();
    });
}

// Gives -1 when pdfinfo fails or prints no page line, which no expected count can equal.
int PdfPageCount(const QString& pdf) {
    const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = re.match(Run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// Each test, and each data row, gets a fresh form and its own output file, while the temporary
// directory lasts for the whole class. A print test queues the dialog's answer, calls
// PrintDocument, then examines the PDF that was written.
class TestPrint : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> m_form;
    QTemporaryDir m_dir;
    QString m_pdf;
    // Numbers the output files out1.pdf, out2.pdf and so on, so no test can read a PDF left by an
    // earlier one.
    int m_run = 0;

private slots:
    void initTestCase() {
        // A skip here in initTestCase skips every test of the class.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY(m_dir.isValid());
    }

    void init() {
        StartMainForm(m_form);
        m_pdf = m_dir.filePath(QStringLiteral("out%1.pdf").arg(++m_run));
        Printer().SetOutputFileName(m_pdf);
    }

    void cleanup() { FinishMainForm(m_form); }

    void headerOnEveryPageAndBodyInOrder_data() {
        QTest::addColumn<bool>("wordWrap");
        QTest::addRow("word wrap off") << false;
        QTest::addRow("word wrap on") << true;
    }
    void headerOnEveryPageAndBodyInOrder() {
        QFETCH(bool, wordWrap);
        QStringList lines;
        // Padded to three digits, so 7 becomes "007" and the body pattern's \d{3} matches each
        // number.
        for (int i = 1; i <= 150; ++i)
            lines << QStringLiteral("line %1 of the document").arg(i, 3, 10, QLatin1Char('0'));
        m_form->AreaTesto.SetWordWrap(wordWrap);
        m_form->AreaTesto.SetText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        // The document gets a full path, yet the header pattern below expects the bare file name
        // right after "Quillon: ".
        SetDocumentName(m_form->Document, m_dir.filePath(QStringLiteral("notes.txt")));

        AcceptNextDialog();
        PrintDocument(*m_form, m_form->Document);

        const QStringList pages = PdfPages(m_pdf);
        QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
        // pdfinfo counts the pages independently, which confirms the split at form feeds.
        QCOMPARE(PdfPageCount(m_pdf), pages.size());
        const QRegularExpression header(QStringLiteral("Quillon: notes\\.txt\\s+Page:(\\d+)"));
        const QRegularExpression body(QStringLiteral("line (\\d{3}) of the document"));
        // Runs on across the pages without a reset, so a line lost, repeated or swapped at a page
        // break fails the comparison.
        int expected = 1;
        for (int p = 0; p < pages.size(); ++p) {
            const auto h = header.match(pages[p]);
            QVERIFY2(h.hasMatch(), qPrintable(pages[p].left(200)));
            QCOMPARE(h.captured(1).toInt(), p + 1);
            QCOMPARE(pages[p].count(QStringLiteral("Page:")), 1);
            // The header comes first on its page.
            QVERIFY(h.capturedStart() < pages[p].indexOf(body));
            for (auto it = body.globalMatch(pages[p]); it.hasNext();)
                QCOMPARE(it.next().captured(1).toInt(), expected++);
        }
        // One past the last line, 150. The loop alone would not notice lines missing at the end.
        QCOMPARE(expected, 151);
    }

    void untitledSinglePage() {
        // Whether the tab becomes spaces or a gap is left open: the check accepts any white space
        // between the words.
        m_form->AreaTesto.SetText(QStringLiteral("hello\tworld"));
        AcceptNextDialog();
        PrintDocument(*m_form, m_form->Document);
        const QStringList pages = PdfPages(m_pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY2(pages[0].contains(QRegularExpression(QStringLiteral("Quillon: 无标题\\s+Page:1"))),
                 qPrintable(pages[0]));
        QVERIFY(pages[0].contains(QRegularExpression(QStringLiteral("hello\\s+world"))));
    }

    // No line break at all: the paragraph wraps between words and runs on over the pages, each
    // word exactly once.
    void longParagraphAcrossPages() {
        QStringList words;
        for (int i = 1; i <= 1500; ++i)
            words << QStringLiteral("w%1").arg(i);
        m_form->AreaTesto.SetText(words.join(QLatin1Char(' ')));
        AcceptNextDialog();
        PrintDocument(*m_form, m_form->Document);
        const QStringList pages = PdfPages(m_pdf);
        QVERIFY(pages.size() >= 2);
        QStringList seen;
        // The header's words do not start with "w", so the filter leaves only the body's words, in
        // page order.
        for (const QString& page : pages)
            for (const QString& token :
                 page.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                if (token.startsWith(QLatin1Char('w')))
                    seen << token;
        QCOMPARE(seen, words);
    }

    // The paragraphs; a final line break brings no empty line of its own.
    void documentLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addRow("empty") << QString() << QStringList();
        QTest::addRow("no final break") << "a\nb" << QStringList{"a", "b"};
        QTest::addRow("final break") << "a\nb\n" << QStringList{"a", "b"};
        // The first break ends "a" and the second ends an empty line, hence two entries.
        QTest::addRow("empty line before the end") << "a\n\n" << QStringList{"a", ""};
        QTest::addRow("only a break") << "\n" << QStringList{""};
    }
    void documentLines() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        m_form->AreaTesto.SetText(text);
        QCOMPARE(DocumentLines(m_form->AreaTesto.Buffer()), lines);
    }

    // The job's first page is started and ended, with nothing on it.
    void emptyDocumentGivesOneBlankPage() {
        AcceptNextDialog();
        PrintDocument(*m_form, m_form->Document);
        // The page count proves the file exists, so the empty text below means a blank page.
        QCOMPARE(PdfPageCount(m_pdf), 1);
        QCOMPARE(Run(QStringLiteral("pdftotext"), {m_pdf, QStringLiteral("-")}).trimmed(),
                 QString());
    }

    void cancelPrintsNothing() {
        m_form->AreaTesto.SetText(QStringLiteral("text"));
        RejectNextDialog();
        PrintDocument(*m_form, m_form->Document);
        // init chose a name not used before, so any file found here would come from the cancelled
        // print.
        QVERIFY(!QFile::exists(m_pdf));
    }

    // Landscape chosen in the set-up dialog holds for the next print; a cancelled dialog keeps it.
    void printerSetupChoiceHolds() {
        // The test relies on starting in portrait, and its last step returns to it.
        QVERIFY(Printer().PageHeight() > Printer().PageWidth());
        ChooseOrientation(QStringLiteral("landscape"));
        PrinterSetup(*m_form);
        QVERIFY(Printer().PageWidth() > Printer().PageHeight());

        RejectNextDialog();
        PrinterSetup(*m_form);
        QVERIFY(Printer().PageWidth() > Printer().PageHeight());

        m_form->AreaTesto.SetText(QStringLiteral("across"));
        AcceptNextDialog();
        PrintDocument(*m_form, m_form->Document);
        // Captures width, then height: "Page size: 842 x 595 pts" gives 842 and 595, which is
        // landscape.
        const QRegularExpression size(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"));
        const auto m = size.match(Run(QStringLiteral("pdfinfo"), {m_pdf}));
        QVERIFY(m.hasMatch());
        QVERIFY(m.captured(1).toDouble() > m.captured(2).toDouble());

        ChooseOrientation(QStringLiteral("portrait"));
        PrinterSetup(*m_form);
        QVERIFY(Printer().PageHeight() > Printer().PageWidth());
    }

    void noPrinterIsAnError() {
        // Takes back the PDF target set in init, so printing would need a real printer.
        Printer().SetOutputFileName(QString());
        if (!Printer().PrinterName().isEmpty())
            QSKIP("this machine has a printer");
        QVERIFY_THROWS_EXCEPTION(Exception, PrintLines({QStringLiteral("a")}, QStringLiteral("t")));
        // The failed start must not leave a job open.
        QVERIFY(!Printer().Printing());
    }
};

QUILLON_TEST_MAIN_APP(TestPrint)
#include "tst_print.moc"
