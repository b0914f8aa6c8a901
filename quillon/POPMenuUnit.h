#pragma once
// The pop-up edit menu: a small borderless window with a column of six themed buttons that run
// the edit commands (the menu table's pop-up rows), then hide the menu. The main window owns it
// and is the one that runs the commands.

#include "Forms.h"
#include "MenuTable.h"
#include "VelaComponents.h"

#include <functional>

class TPOPMenu : public TForm {
public:
    using TRunCommand = std::function<void(menu::Command)>;
    // giveBack returns the keyboard to the window the menu serves, once a command has run or the
    // menu was dismissed with Escape.
    TPOPMenu(TRunCommand run, std::function<void()> giveBack);
    ~TPOPMenu() override;

    TVelaButton Undobutton{this};
    TVelaButton Copybutton{this};
    TVelaButton CutButton{this};
    TVelaButton Pastebutton{this};
    TVelaButton DeleteButton{this};
    TVelaButton Selectallbutton{this};

    void UndobuttonMouseEnter();
    void FormDeactivate();
    void FormKeyDown(uint16_t& key, TShiftState shift);

private:
    // Runs the command of one row, then hides the menu.
    void RunAndHide(menu::Command command);
    TRunCommand m_run;
    std::function<void()> m_giveBack;
};
