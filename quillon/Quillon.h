#pragma once
// The program's start: the named mutex, the application title, and the three windows that live
// until the program ends, created in this order: the main window, the pop-up edit menu, the
// about form (the main window makes and owns the other two).

#include "MainFormUnit.h"
#include "NamedMutex.h"

#include <memory>

class TApplication;

struct TProgram {
    TNamedMutex Mutex{QStringLiteral("BV2KQuillon")};
    std::unique_ptr<TMainForm> MainForm;
};

// Steps after the application object is initialised, up to the message loop. The forms are
// created hidden; the caller shows the main window.
std::unique_ptr<TProgram> StartProgram(TApplication& app);

// The whole program: start, show the main window, run the message loop; returns the exit code.
int RunProgram(TApplication& app);
