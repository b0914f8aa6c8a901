#include "POPMenuUnit.h"

#include "InternalProc.h"
#include "MainFormUnit.h"
#include "USEVelaRes.h"

TPOPMenu* POPMenu = nullptr;

TPOPMenu::TPOPMenu(TMainForm& mainForm) : m_mainForm(mainForm) {
    POPMenu = this;
    SetToolFrame();
    SetClientSize(105, 144);
    const TFont caption = TFont::Of(QStringLiteral("宋体"), 13, clWhite);
    struct Row {
        TVelaButton* button;
        const char16_t* caption;
        void (TPOPMenu::*click)();
    };
    const Row rows[] = {
        {&Undobutton, u"撤销", &TPOPMenu::UndobuttonClick},
        {&Copybutton, u"复制", &TPOPMenu::CopybuttonClick},
        {&CutButton, u"剪切", &TPOPMenu::CutButtonClick},
        {&Pastebutton, u"粘贴", &TPOPMenu::PastebuttonClick},
        {&DeleteButton, u"删除", &TPOPMenu::DeleteButtonClick},
        {&Selectallbutton, u"全选", &TPOPMenu::SelectallbuttonClick},
    };
    int top = 0;
    for (const Row& r : rows) {
        r.button->SetBounds(0, top, 105, 25);
        top += 24; // neighbours share a row, so their black bands merge
        r.button->SetBStyle(TBStyle::stRect);
        r.button->SetNColor(0xFF0000);
        r.button->SetHColor(0xFF8000);
        r.button->SetFont(caption);
        r.button->SetCaption(QString::fromUtf16(r.caption));
        r.button->OnClick = [this, click = r.click](TObject*) { (this->*click)(); };
        r.button->OnMouseEnter = [this](TControl*, TCmMouseEnter&) { UndobuttonMouseEnter(); };
    }
    OnDeactivate = [this](TObject*) { FormDeactivate(); };
}

TPOPMenu::~TPOPMenu() {
    if (POPMenu == this)
        POPMenu = nullptr;
}

void TPOPMenu::RunAndHide(void (*command)(TMainForm&)) {
    PlayEffect(QStringLiteral("EXEC"), false);
    command(m_mainForm);
    HideForm();
}

void TPOPMenu::UndobuttonClick() {
    RunAndHide(&EditUndo);
}
void TPOPMenu::CopybuttonClick() {
    RunAndHide(&EditCopy);
}
void TPOPMenu::CutButtonClick() {
    RunAndHide(&EditCut);
}
void TPOPMenu::PastebuttonClick() {
    RunAndHide(&EditPaste);
}
void TPOPMenu::DeleteButtonClick() {
    RunAndHide(&EditDelete);
}
void TPOPMenu::SelectallbuttonClick() {
    RunAndHide(&EditSelectAll);
}

void TPOPMenu::UndobuttonMouseEnter() {
    PlayEffect(QStringLiteral("POPUP1"), false);
}

void TPOPMenu::FormDeactivate() {
    HideForm();
}
