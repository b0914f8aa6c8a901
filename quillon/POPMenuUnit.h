#pragma once
// The pop-up edit menu: a small borderless window with a column of six themed buttons that run
// the edit commands on the main window's text area, then hide the menu.

#include "Forms.h"
#include "VelaComponents.h"

#include <array>

class TMainForm;

class TPOPMenu : public TForm {
public:
    explicit TPOPMenu(TMainForm& mainForm);
    ~TPOPMenu() override;

    TVelaButton Undobutton{this};
    TVelaButton Copybutton{this};
    TVelaButton CutButton{this};
    TVelaButton Pastebutton{this};
    TVelaButton DeleteButton{this};
    TVelaButton Selectallbutton{this};

    void UndobuttonClick();
    void CopybuttonClick();
    void CutButtonClick();
    void PastebuttonClick();
    void DeleteButtonClick();
    void SelectallbuttonClick();
    void UndobuttonMouseEnter();
    void FormDeactivate();

private:
    // Runs one edit command from the menu, then hides it.
    void RunAndHide(void (*command)(TMainForm&));
    TMainForm& m_mainForm;
};

extern TPOPMenu* POPMenu;
