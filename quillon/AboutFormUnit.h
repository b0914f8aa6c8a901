#pragma once
// The editor's own about window: a small borderless black panel in the themed style with the
// product name, the version and the maker's web address, which opens the maker's site.

#include "Controls.h"
#include "Forms.h"
#include "VelaComponents.h"

class TAboutForm : public TForm {
public:
    TAboutForm();
    ~TAboutForm() override;

    TBevel Bevel1{this};
    TLabel Prog{this};
    TLabel VersionCaption{this};
    TVelaButton VelaButton1{this};
    TShape Shape1{this};
    TShape Shape2{this};
    TLabel Label1{this};
    TVelaJoiner VelaJoiner1{this};

    void FormCreate();
    void VelaButton1Click();
    void Label1Click();
};
