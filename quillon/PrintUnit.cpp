/*
 * Turns a document into one print job: its lines are joined into one text, split into pages by
 * measured widths, then painted page by page. Header and body share one canvas, so the font
 * selected at each moment decides both what is measured and what is drawn.
 */
#include "PrintUnit.h"

#include "BGraphics.h"
#include "Forms.h"
#include "InternalProc.h"
#include "PrintLayout.h"
#include "Printer.h"
#include "TextArea.h"
#include "TextBuffer.h"

namespace {

const QString HeaderFace = QStringLiteral("Vela TNG Monitors");
const QString BodyFace = QStringLiteral("Courier New");
constexpr int FontPoints = 10;

// Starts from a fresh TFont so that nothing set for the body font carries over into the header.
void SelectHeaderFont(TCanvas& canvas, const TPrinter& printer) {
    canvas.Font = TFont();
    canvas.Font.Name = HeaderFace;
    canvas.Font.SetHeight(-bgraphics::PointsToFontHeight(FontPoints, printer.PixelsPerInchY()));
}

void SelectBodyFont(TCanvas& canvas, const TPrinter& printer) {
    SetDCFont(canvas, BodyFace, FontPoints, 0, clBlack, printer.PixelsPerInchX());
}

// The metrics of the canvas's current font; valid while that font stays selected.
printlayout::TextMetrics MetricsOf(TCanvas& canvas) {
    printlayout::TextMetrics m;
    // Measures through the canvas at each call, so it follows a later font change, while the two
    // numbers below stay as taken here.
    m.width = [&canvas](QStringView s) { return canvas.TextWidth(s.toString()); };
    m.lineHeight = canvas.TextHeight(QStringLiteral("Wg"));
    m.aveCharWidth = canvas.TextWidth(QStringLiteral("x"));
    return m;
}

void DrawBody(TCanvas& canvas, const TRect& rect, QStringView text,
              const printlayout::BodyLayout& layout) {
    for (const printlayout::Line& line : layout.lines)
        for (const printlayout::Run& run : line.runs)
            canvas.TextOut(rect.Left + run.x, rect.Top + line.y,
                           text.mid(run.start, run.length).toString());
}

} // namespace

QStringList DocumentLines(const TextBuffer& buffer) {
    QStringList lines;
    const qsizetype count = buffer.Length() == 0 ? 0 : buffer.LineCount();
    for (qsizetype i = 0; i < count; ++i)
        lines << buffer.Line(i);
    // Drops one empty line at most: the lines "a", "", "" print as "a", "".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void PrintLines(const QStringList& lines, const QString& title) {
    const QString text = printlayout::PrintText(lines);
    TPrinter& printer = Printer();
    printer.BeginDoc();
    try {
        TCanvas& canvas = printer.Canvas();
        canvas.Brush.Style = TBrushStyle::bsClear; // text on the paper, no cell fill
        SelectHeaderFont(canvas, printer);
        // Needs the header font selected above, since the body's rectangle depends on this height.
        const int h = printlayout::HeaderHeight(canvas.TextHeight(title));
        const TRect body = printlayout::BodyRect(printer.PageWidth(), printer.PageHeight(), h);

        SelectBodyFont(canvas, printer);
        // The body font must be current here, or lines would be broken at the header font's
        // widths.
        const std::vector<printlayout::Page> pages =
            printlayout::Paginate(text, body.Width(), body.Height(), MetricsOf(canvas));
        for (const printlayout::Page& page : pages) {
            // BeginDoc has already opened the first page, so only later ones ask for a new sheet.
            if (page.number > 1)
                printer.NewPage();
            SelectHeaderFont(canvas, printer);
            canvas.TextOut(1, 1, printlayout::HeaderLine(title, page.number));
            SelectBodyFont(canvas, printer);
            DrawBody(canvas, body, QStringView(text).mid(page.start), page.body);
        }
    } catch (...) {
        // A failure while laying out or painting drops the job instead of ending it normally, and
        // the caller still gets the exception.
        printer.Abort();
        throw;
    }
    printer.EndDoc();
}

void PrintDocument(TForm& owner, const TDocument& doc) {
    TPrintDialog dialog(&owner);
    if (!dialog.Execute())
        return;
    PrintLines(DocumentLines(doc.Text), printlayout::Title(doc.FileName));
}

void PrinterSetup(TForm& owner) {
    TPrinterSetupDialog dialog(&owner);
    dialog.Execute();
}
