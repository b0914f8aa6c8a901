#pragma once
// The printer: one printer object for the program's run, holding the printer and page settings
// that the print and printer set-up dialogs choose. A job draws on the printer's canvas in device
// pixels of the printable area; fonts are sized for the printer's resolution by the caller.

#include "Canvas.h"

#include <QString>

#include <memory>

class QPrinter;
class TWinControl;

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The chosen printer's name (empty when there is none and output goes to no file).
    QString PrinterName() const;
    // Output to a PDF file instead of the printer; an empty name goes back to the printer.
    void SetOutputFileName(const QString& pdfPath);
    QString OutputFileName() const;

    // The printable area in device pixels, and the device's pixels per inch.
    int PageWidth() const;
    int PageHeight() const;
    int PixelsPerInchX() const;
    int PixelsPerInchY() const;

    // Starts a job and its first page. Throws Exception when there is no printer to go to or
    // the printer refuses the job.
    void BeginDoc();
    // Ends the page and starts the next one.
    void NewPage();
    // Ends the last page and hands the job to the spooler (or finishes the file).
    void EndDoc();
    // Drops the job.
    void Abort();
    bool Printing() const { return m_canvas != nullptr; }

    // The canvas of the running job. Throws Exception outside a job.
    TCanvas& Canvas();

private:
    // The standard dialogs work on the printer itself.
    friend class TPrintDialog;
    friend class TPrinterSetupDialog;
    QPrinter* Handle() const { return m_printer.get(); }

    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<TCanvas> m_canvas;
};

// The program's printer object, made on first use and kept until the application ends.
TPrinter& Printer();

// The standard print dialog for Printer(): printer or PDF file, copies, page setup; no page range
// and no printing of the selection. True when the user chose to print.
class TPrintDialog {
public:
    explicit TPrintDialog(TWinControl* owner = nullptr) : m_owner(owner) {}
    bool Execute();

private:
    TWinControl* m_owner;
};

// The standard page set-up dialog for Printer(): paper, orientation, margins. True when accepted;
// a cancelled dialog changes nothing.
class TPrinterSetupDialog {
public:
    explicit TPrinterSetupDialog(TWinControl* owner = nullptr) : m_owner(owner) {}
    bool Execute();

private:
    TWinControl* m_owner;
};
