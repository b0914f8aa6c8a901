/*
 * Runs print jobs on one shared QPrinter, which the two dialogs configure directly, so their
 * choices hold for later jobs. A job lasts exactly as long as m_canvas is set: BeginDoc creates
 * it, Canvas and NewPage need it, and EndDoc or Abort destroys it. Page sizes are computed afresh
 * from the current layout and resolution, and BeginDoc fixes them for the canvas when the job
 * starts.
 */
#include "Printer.h"

#include "Controls.h"
#include "Exception.h"
#include "WidgetAccess.h"

#include <QCoreApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

TPrinter::TPrinter() : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

TPrinter::~TPrinter() {
    // An unfinished job is dropped here; destroying the canvas alone would end its painter and
    // print the partial job.
    if (m_canvas)
        Abort();
}

QString TPrinter::PrinterName() const {
    return m_printer->printerName();
}

void TPrinter::SetOutputFileName(const QString& pdfPath) {
    if (pdfPath.isEmpty()) {
        m_printer->setOutputFileName(QString());
        m_printer->setOutputFormat(QPrinter::NativeFormat);
    } else {
        // Set explicitly, since QPrinter chooses PDF by itself only for names ending in .pdf.
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(pdfPath);
    }
}

QString TPrinter::OutputFileName() const {
    return m_printer->outputFileName();
}

int TPrinter::PageWidth() const {
    // Margins are excluded: 8 printable inches at 600 dpi give 4800 pixels.
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).width();
}

int TPrinter::PageHeight() const {
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).height();
}

int TPrinter::PixelsPerInchX() const {
    return m_printer->logicalDpiX();
}

int TPrinter::PixelsPerInchY() const {
    return m_printer->logicalDpiY();
}

void TPrinter::BeginDoc() {
    if (m_canvas)
        throw Exception(QStringLiteral("Printing in progress"));
    // Without a print service Qt falls back to PDF output, which needs a file to go to.
    const bool toFile = m_printer->outputFormat() == QPrinter::PdfFormat;
    if (toFile ? m_printer->outputFileName().isEmpty() : m_printer->printerName().isEmpty())
        throw Exception(QStringLiteral("There is no default printer currently selected"));
    // The canvas's painter starts the job; a printer that refuses it is left in its error state.
    auto canvas = std::make_unique<TCanvas>(m_printer.get(), PageWidth(), PageHeight());
    // The canvas stays local until this check passes, so a refused job leaves Printing() false and
    // BeginDoc can be called again.
    if (m_printer->printerState() != QPrinter::Active) {
        canvas.reset();
        throw Exception(QStringLiteral("Printer selected is not valid"));
    }
    m_canvas = std::move(canvas);
}

void TPrinter::NewPage() {
    if (!m_canvas)
        throw Exception(QStringLiteral("Printer is not currently printing"));
    m_printer->newPage();
}

void TPrinter::EndDoc() {
    if (!m_canvas)
        throw Exception(QStringLiteral("Printer is not currently printing"));
    m_canvas.reset(); // ending the painter finishes the job
}

void TPrinter::Abort() {
    if (!m_canvas)
        return;
    // Must come before the reset, which would otherwise finish the job instead of dropping it.
    m_printer->abort();
    m_canvas.reset();
}

TCanvas& TPrinter::Canvas() {
    if (!m_canvas)
        throw Exception(QStringLiteral("Printer is not currently printing"));
    return *m_canvas;
}

namespace {
TPrinter* g_printer = nullptr;

// A printer outliving the application would free its print engine after the platform is gone.
void DestroyPrinter() {
    delete g_printer;
    g_printer = nullptr;
}

QWidget* ParentOf(TWinControl* owner) {
    return owner ? WidgetAccess::Of(*owner) : nullptr;
}
} // namespace

TPrinter& Printer() {
    if (!g_printer) {
        g_printer = new TPrinter;
        // Registered once per object made; Qt runs it while the application object is being
        // destroyed.
        qAddPostRoutine(DestroyPrinter);
    }
    return *g_printer;
}

bool TPrintDialog::Execute() {
    QPrintDialog dialog(Printer().Handle(), ParentOf(m_owner));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    // Accepting only stores the settings in the printer; the caller still has to start the job
    // with BeginDoc.
    return dialog.exec() == QDialog::Accepted;
}

bool TPrinterSetupDialog::Execute() {
    QPageSetupDialog dialog(Printer().Handle(), ParentOf(m_owner));
    return dialog.exec() == QDialog::Accepted;
}
