#include "ProgramFunction.h"

#include "AboutFormUnit.h"
#include "BvutilsCalls.h"
#include "ConfigurationFormUnit.h"
#include "InternalProc.h"
#include "MainFormUnit.h"
#include "MenuTable.h"
#include "PrintUnit.h"
#include "USEVelaRes.h"

int MenuLevel = 0;

void ShowMenuButtons(TMainForm& form, int n) {
    for (int k = 1; k <= menu::kBackButton; ++k)
        form.MenuButton(k).SetVisible(k <= n);
}

void UpdateMenuCaptions(TMainForm& form) {
    for (int k = 1; k <= menu::kSlots; ++k)
        form.MenuButton(k).SetCaption(menu::Caption(k + MenuLevel));
}

void EnterMenuLevel(TMainForm& form, int level) {
    MenuLevel = level;
    if (const auto count = menu::SlotCount(level))
        ShowMenuButtons(form, *count);
    UpdateMenuCaptions(form);
    if (level != 0)
        form.MenuButton(menu::kBackButton).Show();
}

void ShowDialogContainer(TMainForm& form, bool open) {
    if (open) {
        form.DialogContainer.SetHeight(TMainForm::kPanelHeight);
        ShowMenuButtons(form, 0);
    } else {
        form.DialogContainer.SetHeight(0);
        EnterMenuLevel(form, MenuLevel);
    }
}

void RunMenuCommand(TMainForm& form, int slot) {
    PlayEffect(QStringLiteral("EXEC"), false);
    const menu::Action action = menu::ActionOf(menu::CodeOf(slot, MenuLevel));
    using menu::Command;
    switch (action.command) {
    case Command::EnterLevel:
        EnterMenuLevel(form, action.level);
        break;
    case Command::NewDocument:
        NewDocument(form);
        break;
    case Command::OpenDocument:
        OpenDocument(form);
        break;
    case Command::SaveDocument:
        SaveDocument(form);
        break;
    case Command::SaveDocumentAs:
        SaveDocumentAs(form);
        break;
    case Command::ExitProgram:
        ExitProgram(form);
        break;
    case Command::EditUndo:
        EditUndo(form);
        break;
    case Command::EditCut:
        EditCut(form);
        break;
    case Command::EditCopy:
        EditCopy(form);
        break;
    case Command::EditPaste:
        EditPaste(form);
        break;
    case Command::EditDelete:
        EditDelete(form);
        break;
    case Command::EditSelectAll:
        EditSelectAll(form);
        break;
    case Command::ShowSearchPanel:
        form.ShowSearchPanel();
        break;
    case Command::ShowReplacePanel:
        form.ShowReplacePanel();
        break;
    case Command::ShowConfiguration:
        ShowConfiguration(form);
        break;
    case Command::ShowHelp:
        ShowHelp(form);
        break;
    case Command::InsertDate:
        InsertDate(form, action.choice);
        break;
    case Command::ShowAboutForm:
        if (AboutForm)
            AboutForm->ShowModal();
        break;
    case Command::PrintDocument:
        PrintDocument(form);
        break;
    case Command::PrinterSetup:
        PrinterSetup(form);
        break;
    case Command::BAboutBox:
        // The box runs in a thread of the library's own; this returns at once.
        BAboutBox(0);
        break;
    case Command::None:
        break;
    }
}
