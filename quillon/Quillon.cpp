#include "Quillon.h"

#include "Application.h"
#include "RecoveryUnit.h"

TProgram::~TProgram() {
    // Destroyed in the reverse order of creation.
    AboutForm.reset();
    POPMenu.reset();
    MainForm.reset();
}

std::unique_ptr<TProgram> StartProgram(TApplication& app) {
    // Other programs may look for the mutex; this one never does, so a second copy runs like the
    // first.
    auto program = std::make_unique<TProgram>();
    app.SetTitle(QStringLiteral("Quillon"));
    program->MainForm = std::make_unique<TMainForm>();
    app.RegisterForm(*program->MainForm);
    program->POPMenu = std::make_unique<TPOPMenu>(*program->MainForm);
    app.RegisterForm(*program->POPMenu);
    program->AboutForm = std::make_unique<TAboutForm>();
    app.RegisterForm(*program->AboutForm);
    return program;
}

int RunProgram(TApplication& app) {
    std::unique_ptr<TProgram> program;
    if (!app.Guarded([&] { program = StartProgram(app); }))
        return 1;
    app.Guarded([&] { program->MainForm->ShowForm(); });
    app.Guarded([&] {
        StartRecovery(*program->MainForm);
        OfferRestore(*program->MainForm);
    });
    return app.Run();
}
