#include "POPMenuUnit.h"

#include "USEVelaRes.h"

TPOPMenu::TPOPMenu(TRunCommand run) : m_run(std::move(run)) {
    SetToolFrame();
    SetClientSize(105, 144);
    const TFont caption = TFont::Of(QStringLiteral("宋体"), 13, clWhite);
    TVelaButton* const buttons[] = {&Undobutton,  &Copybutton,   &CutButton,
                                    &Pastebutton, &DeleteButton, &Selectallbutton};
    static_assert(std::size(buttons) == menu::kPopupRows.size());
    int top = 0;
    for (std::size_t i = 0; i < menu::kPopupRows.size(); ++i) {
        const menu::PopupRow& row = menu::kPopupRows[i];
        TVelaButton& b = *buttons[i];
        b.SetBounds(0, top, 105, 25);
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
}

TPOPMenu::~TPOPMenu() = default;

void TPOPMenu::RunAndHide(menu::Command command) {
    PlayEffect(QStringLiteral("EXEC"), false);
    m_run(command);
    HideForm();
}

void TPOPMenu::UndobuttonMouseEnter() {
    PlayEffect(QStringLiteral("POPUP1"), false);
}

void TPOPMenu::FormDeactivate() {
    HideForm();
}
