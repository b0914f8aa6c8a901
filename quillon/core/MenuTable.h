#pragma once
// The panel menu as data: the caption of every menu code, how many slots each level shows, and
// what each code does. A menu code is a slot number (1 to 9) plus the menu level (a multiple of
// ten); Back is code 0.

#include <QString>

#include <optional>

namespace menu {

inline constexpr int kSlots = 9;       // VelaButton1 to VelaButton9
inline constexpr int kBackButton = 10; // VelaButton10

// The caption of a code, or the empty string.
QString Caption(int code);

// How many slots the level shows from the top; nothing for a level that is not in use.
std::optional<int> SlotCount(int level);

// What a menu code does.
enum class Command {
    None,
    EnterLevel, // see Action::level
    NewDocument,
    OpenDocument,
    SaveDocument,
    SaveDocumentAs,
    PrintDocument,
    PrinterSetup,
    ShowConfiguration,
    ExitProgram,
    EditUndo,
    EditCut,
    EditCopy,
    EditPaste,
    EditDelete,
    EditSelectAll,
    ShowSearchPanel,
    ShowReplacePanel,
    ShowHelp,
    ShowAboutForm,
    BAboutBox,
    InsertDate, // see Action::choice
};

struct Action {
    Command command = Command::None;
    int level = 0;  // for EnterLevel
    int choice = 0; // for InsertDate, 1 to 6
};

Action ActionOf(int code);

// The code of a slot at a level: 0 for Back (slot 0), otherwise slot + level.
inline int CodeOf(int slot, int level) {
    return slot == 0 ? 0 : slot + level;
}

} // namespace menu
