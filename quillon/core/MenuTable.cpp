/*
 * Keeps three constant tables and answers lookups over them by linear search. A menu code leads
 * through Find to its row in kEntries, from which Caption takes the text and ActionOf the action;
 * SlotCount and ShortcutCommand scan tables of their own. A code, level or letter without a row is
 * not an error: the caller gets an empty string, an empty optional or Command::None. Nothing here
 * checks the tables against each other, so a new menu row has to be matched in them by hand.
 */
#include "MenuTable.h"

#include <array>

namespace menu {

namespace {

// Codes have to be unique, because Find stops at the first match.
struct Entry {
    int code;
    // Has to be zero-terminated, since Caption passes it to fromUtf16 without a length.
    const char16_t* caption;
    // Filled in the order command, level, choice, which is why the InsertDate rows put a 0 before
    // their choice.
    Action action;
};

// clang-format off
const std::array kEntries = {
    Entry{0,  u"",           {Command::EnterLevel, 0}},
    Entry{1,  u"文件",       {Command::EnterLevel, 10}},
    Entry{2,  u"编辑",       {Command::EnterLevel, 20}},
    Entry{3,  u"加入日期",   {Command::EnterLevel, 50}},
    Entry{4,  u"搜索",       {Command::EnterLevel, 30}},
    Entry{5,  u"帮助",       {Command::EnterLevel, 40}},
    Entry{11, u"新建",       {Command::NewDocument}},
    Entry{12, u"打开",       {Command::OpenDocument}},
    Entry{13, u"保存",       {Command::SaveDocument}},
    Entry{14, u"另存为",     {Command::SaveDocumentAs}},
    Entry{15, u"打印",       {Command::PrintDocument}},
    Entry{16, u"打印机设置", {Command::PrinterSetup}},
    Entry{17, u"配置",       {Command::ShowConfiguration}},
    Entry{18, u"退出",       {Command::ExitProgram}},
    Entry{21, u"撤销",       {Command::EditUndo}},
    Entry{22, u"剪切",       {Command::EditCut}},
    Entry{23, u"复制",       {Command::EditCopy}},
    Entry{24, u"粘贴",       {Command::EditPaste}},
    Entry{25, u"删除",       {Command::EditDelete}},
    Entry{26, u"全选",       {Command::EditSelectAll}},
    Entry{31, u"查找",       {Command::ShowSearchPanel}},
    Entry{32, u"替换",       {Command::ShowReplacePanel}},
    Entry{41, u"内容",       {Command::ShowHelp}},
    Entry{42, u"关于",       {Command::ShowAboutForm}},
    Entry{43, u"关于 BV2000", {Command::BAboutBox}},
    Entry{51, u"组合日期",   {Command::InsertDate, 0, 1}},
    Entry{52, u"日期 1",     {Command::InsertDate, 0, 2}},
    Entry{53, u"日期 2",     {Command::InsertDate, 0, 3}},
    Entry{54, u"日期 3",     {Command::InsertDate, 0, 4}},
    Entry{55, u"长式",       {Command::InsertDate, 0, 5}},
    Entry{56, u"短式",       {Command::InsertDate, 0, 6}},
};

// The count has to agree with kEntries, where a level's codes run without a gap from level + 1:
// level 10 has 8 slots, codes 11 to 18.
struct LevelSlots {
    int level;
    int count;
};
const std::array kLevels = {
    LevelSlots{0, 5}, LevelSlots{10, 8}, LevelSlots{20, 6},
    LevelSlots{30, 2}, LevelSlots{40, 3}, LevelSlots{50, 6},
};

struct Shortcut {
    char16_t letter;
    Command command;
};
const std::array kShortcuts = {
    Shortcut{u'A', Command::SaveDocumentAs},   Shortcut{u'C', Command::EditCopy},
    Shortcut{u'E', Command::ToggleSounds},     Shortcut{u'F', Command::ShowSearchPanel},
    Shortcut{u'N', Command::NewDocument},      Shortcut{u'O', Command::OpenDocument},
    Shortcut{u'Q', Command::ExitProgram},      Shortcut{u'R', Command::ShowReplacePanel},
    Shortcut{u'S', Command::SaveDocument},     Shortcut{u'V', Command::EditPaste},
    Shortcut{u'W', Command::ToggleWordWrap},   Shortcut{u'X', Command::EditCut},
};
// clang-format on

const Entry* Find(int code) {
    for (const Entry& e : kEntries)
        if (e.code == code)
            return &e;
    return nullptr;
}

} // namespace

QString Caption(int code) {
    const Entry* e = Find(code);
    return e ? QString::fromUtf16(e->caption) : QString();
}

std::optional<int> SlotCount(int level) {
    for (const LevelSlots& l : kLevels)
        if (l.level == level)
            return l.count;
    return std::nullopt;
}

Command ShortcutCommand(char16_t letter) {
    // Folds ASCII letters only, which is enough because the table holds just capitals: u'e'
    // becomes u'E' and finds ToggleSounds.
    if (letter >= u'a' && letter <= u'z')
        letter = char16_t(letter - u'a' + u'A');
    for (const Shortcut& s : kShortcuts)
        if (s.letter == letter)
            return s.command;
    return Command::None;
}

Action ActionOf(int code) {
    const Entry* e = Find(code);
    // Code 19 has no row and yields the default Action, whose command is None; code 0 does have
    // one and enters level 0.
    return e ? e->action : Action{};
}

} // namespace menu
