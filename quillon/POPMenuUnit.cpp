/*
 * Builds one button per row of the menu table and sends its click to the callback given at
 * construction. A click runs the command, hides the menu and gives the keyboard back, in that
 * order. Escape does the last two without a command, while losing activation only hides.
 */
#include "POPMenuUnit.h"

#include "USEVelaRes.h"

TPOPMenu::TPOPMenu(TRunCommand run, std::function<void()> giveBack)
    : m_run(std::move(run)), m_giveBack(std::move(giveBack)) {
    SetToolFrame();
    SetClientSize(105, 144);
    SetCaption(QStringLiteral("编辑"));
    const TFont caption = TFont::Of(QStringLiteral("宋体"), 13, clWhite);
    TVelaButton* const buttons[] = {&Undobutton,  &Copybutton,   &CutButton,
                                    &Pastebutton, &DeleteButton, &Selectallbutton};
    // Buttons pair with table rows by position, so a row added without a button stops the build.
    static_assert(std::size(buttons) == menu::kPopupRows.size());
    int top = 0;
    for (std::size_t i = 0; i < menu::kPopupRows.size(); ++i) {
        const menu::PopupRow& row = menu::kPopupRows[i];
        TVelaButton& b = *buttons[i];
        b.SetBounds(0, top, 105, 25);
        // Each button is 25 high but advances 24, so the tops run 0, 24, 48 up to 120.
        top += 24; // neighbours share a row, so their black bands merge
        b.SetBStyle(TBStyle::stRect);
        b.SetNColor(0xFF0000);
        b.SetHColor(0xFF8000);
        b.SetFont(caption);
        b.SetCaption(QString::fromUtf16(row.caption));
        b.OnClick = [this, command = row.command](TObject*) { RunAndHide(command); };
        b.OnMouseEnter = [this](TControl*, TCmMouseEnter&) { UndobuttonMouseEnter(); };
    }
    OnDeactivate = [this](TObject*) { FormDeactivate(); };
    KeyPreview = true;
    OnKeyDown = [this](TObject*, uint16_t& key, TShiftState shift) { FormKeyDown(key, shift); };
}

TPOPMenu::~TPOPMenu() = default;

void TPOPMenu::RunAndHide(menu::Command command) {
    PlayEffect(QStringLiteral("EXEC"), false);
    m_run(command);
    HideForm();
    m_giveBack();
}

void TPOPMenu::UndobuttonMouseEnter() {
    PlayEffect(QStringLiteral("POPUP1"), false);
}

// No m_giveBack here: activation has already gone elsewhere, and calling it would pull the
// keyboard away from there.
void TPOPMenu::FormDeactivate() {
    HideForm();
}

void TPOPMenu::FormKeyDown(uint16_t& key, TShiftState shift) {
    if (key != vk::Escape || shift != 0)
        return;
    key = 0;
    HideForm();
    m_giveBack();
}
