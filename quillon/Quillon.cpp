/*
 * Creates and registers the windows, then shows the main one, opens the start file, sets up
 * recovery and runs the message loop.
 */
#include "Quillon.h"

#include "AboutFormUnit.h"
#include "Application.h"
#include "POPMenuUnit.h"
#include "RecoveryUnit.h"

std::unique_ptr<TProgram> StartProgram(TApplication& app) {
    // Other programs may look for the mutex; this one never does, so a second copy runs like the
    // first.
    auto program = std::make_unique<TProgram>();
    app.SetTitle(QStringLiteral("Quillon"));
    program->MainForm = std::make_unique<TMainForm>();
    TMainForm& main = *program->MainForm;
    app.RegisterForm(main);
    app.RegisterForm(*main.POPMenu);
    app.RegisterForm(*main.AboutForm);
    return program;
}

int RunProgram(TApplication& app) {
    // Declared outside the guarded call so that the windows and the mutex last until the loop
    // returns.
    std::unique_ptr<TProgram> program;
    if (!app.Guarded([&] { program = StartProgram(app); }))
        return 1;
    TMainForm& main = *program->MainForm;
    // Separate guards let the later steps run even when an earlier one fails.
    app.Guarded([&] { main.ShowForm(); });
    app.Guarded([&] { main.OpenStartFile(); });
    app.Guarded([&] {
        // Follows the start file, so the journal is based on that document, and precedes the
        // offer, so restored edits are journaled too.
        StartRecovery(main, main.Document, [&main](const QString& caption, const QString& text) {
            main.ShowNotice(caption, text);
        });
        OfferRestore(main.Document);
    });
    return app.Run();
}
