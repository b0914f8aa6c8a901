#pragma once
// The application object: the title that message boxes and the main window's caption use, the
// message loop, and the general error report. Every event is dispatched inside a guard that
// catches what a command throws and shows it in an error box titled with the application title.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TForm;
class QApplication;

class TApplication {
public:
    // Initialises the platform; there is one application object in a process.
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }

    // The command line: argument 0 is the program. An argument comes as the bytes it was given
    // in (a file name need not be valid UTF-8); an index past the end gives an empty one.
    QByteArray ParamBytes(int index) const;
    // The folder the program file lies in.
    QString ExeDir() const;

    // Forms register as they are created; the first is the main window, and closing it ends the
    // message loop.
    void RegisterForm(TForm& form);
    TForm* MainForm() const { return m_mainForm; }
    const std::vector<TForm*>& Forms() const { return m_forms; }

    // Runs the message loop until the main window has closed; returns the exit code.
    int Run();
    // Waits, at most maxMs milliseconds, until every shown window is on the screen, and paints
    // them; no input is taken meanwhile. For work that holds the loop right after start-up.
    void PaintShownWindows(int maxMs);

    // Runs `step`, showing anything it throws in the general error box; true when it ran through.
    bool Guarded(const std::function<void()>& step);

    // A plain message box with the application title as caption and the single button OK (in
    // the program's words, DialogTexts.h), centred on the screen.
    void MessageBox(const QString& text);

    // The general error box: application title as caption, an error icon, the message with a
    // full stop added where it lacks one.
    void ShowException(const std::exception& e);
    static QString WithFullStop(const QString& message);

    // Tests can watch the error reports (they are still shown).
    std::function<void(const QString& message)> OnException;

private:
    class GuardedApp;
    std::unique_ptr<QApplication> m_qapp;
    QString m_title;
    TForm* m_mainForm = nullptr;
    std::vector<TForm*> m_forms;
    bool m_ownsQApp = true;
    // Qt takes its own options out of these in place; what stays is the program's.
    int* m_argc = nullptr;
    char** m_argv = nullptr;
};

// The application object of this process (null before it exists).
TApplication* Application();
