// Quillon: a plain-text editor with a themed interface of its own.

#include "Application.h"
#include "MainFormUnit.h"
#include "NamedMutex.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    // Other programs may look for it; this one never does, so a second copy runs like the first.
    TNamedMutex mutex(QStringLiteral("BV2KQuillon"));
    app.SetTitle(QStringLiteral("Quillon"));

    std::unique_ptr<TMainForm> mainForm;
    if (!app.Guarded([&] { mainForm = std::make_unique<TMainForm>(); }))
        return 1;
    app.RegisterForm(*mainForm);
    // The pop-up edit menu and the about form are created here, in that order, once they exist.

    app.Guarded([&] { mainForm->ShowForm(); });
    return app.Run();
}
