#pragma once
// The program's commands as data: the caption of every menu code, how many slots each level
// shows, and what each code, each Ctrl shortcut and each row of the pop-up edit menu does. A
// menu code is a slot number (1 to 9) plus the menu level (a multiple of ten); Back is code 0.
// Whatever the source, a command runs through one dispatch (the main window's RunCommand).

#include <QString>

#include <array>
#include <optional>

namespace menu {

inline constexpr int kSlots = 9;       // VelaButton1 to VelaButton9
inline constexpr int kBackButton = 10; // VelaButton10

// The caption of a code, or the empty string.
QString Caption(int code);

// How many slots the level shows from the top; nothing for a level that is not in use.
std::optional<int> SlotCount(int level);

// What a menu code, a shortcut or a pop-up row does.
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
    ToggleWordWrap,
    ToggleSounds,
};

struct Action {
    Command command = Command::None;
    int level = 0;  // for EnterLevel
    int choice = 0; // for InsertDate, 1 to 6
};

Action ActionOf(int code);

// What Ctrl with a letter (either case) does, whatever has the focus; None for other keys.
Command ShortcutCommand(char16_t letter);

// The pop-up edit menu, top to bottom.
struct PopupRow {
    const char16_t* caption;
    Command command;
};
inline constexpr std::array<PopupRow, 6> kPopupRows = {{
    {u"撤销", Command::EditUndo},
    {u"复制", Command::EditCopy},
    {u"剪切", Command::EditCut},
    {u"粘贴", Command::EditPaste},
    {u"删除", Command::EditDelete},
    {u"全选", Command::EditSelectAll},
}};

// The code of a slot at a level: 0 for Back (slot 0), otherwise slot + level.
inline int CodeOf(int slot, int level) {
    return slot == 0 ? 0 : slot + level;
}

} // namespace menu
