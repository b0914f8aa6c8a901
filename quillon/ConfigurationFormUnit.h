#pragma once
// The configuration dialog: a small borderless black window in the themed style where the user
// picks the editor font and four of the five theme colours. It shows the in-memory settings when
// it opens and writes them back, and has the theme applied again (the main window recolours
// itself), only on OK.

#include "ColorDialog.h"
#include "Controls.h"
#include "FontDialog.h"
#include "Forms.h"
#include "VelaComponents.h"

#include <array>
#include <functional>

class TConfigurationForm : public TForm {
public:
    explicit TConfigurationForm(std::function<void()> applyTheme);
    ~TConfigurationForm() override;

    TVelaJoiner VelaJoiner1{this};
    TVelaRect VelaRect5{this};
    TVelaJoiner VelaJoiner2{this};
    TVelaRect VelaRect6{this};
    TVelaRect VelaRect7{this};
    TLabel Label1{this};
    TBevel Bevel1{this};
    TLabel EfontName{this};
    TVelaButton VelaButton3{this};
    TLabel Label3{this};
    TLabel Label2{this};
    TBevel Bevel2{this};
    TLabel Label10{this};
    TLabel Label9{this};
    TLabel Label5{this};
    TVelaRect C1{this};
    TVelaRect c2{this};
    TLabel Label7{this};
    TLabel Label8{this};
    TLabel sdfds{this};
    TVelaRect bnc{this};
    TVelaRect bhc{this};
    TVelaButton VelaButton2{this};
    TVelaButton VelaButton1{this};
    TFontDialog FontDialog;
    TColorDialog ColorDialog;

    void FormShow();
    void C1Click();
    void c2Click();
    void bncClick();
    void bhcClick();
    void VelaButton3Click();
    void VelaButton1Click();
    void VelaButton2Click();

private:
    // Lets the user pick a new colour for one swatch.
    void PickColor(TVelaRect& swatch);

    std::function<void()> m_applyTheme;
};

// The configuration command: a new dialog each time, shown modally and destroyed when it closes.
void ShowConfiguration(std::function<void()> applyTheme);
