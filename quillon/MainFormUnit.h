#pragma once
// The main window: a black window framed by coloured bars and joiners, the button column of the
// panel menu on the left, the text area in the middle and the bottom panel for search and
// replace. Components are declared in layout order; each region's list is in drawing order.
// The window owns the document, the menu column's state and the two windows that serve it (the
// pop-up edit menu and the about form), and wires every command to them: a click, a key or a
// pop-up row becomes a menu::Action, which RunCommand carries out.

#include "Controls.h"
#include "Dialogs.h"
#include "Edit.h"
#include "FindUnit.h"
#include "FormPlacement.h"
#include "Forms.h"
#include "InternalProc.h"
#include "MenuTable.h"
#include "ProgramFunction.h"
#include "TextArea.h"
#include "VelaComponents.h"

#include <array>
#include <memory>

class TAboutForm;
class TPOPMenu;

class TMainForm : public TForm {
public:
    TMainForm();
    ~TMainForm() override;

    // ---- The document, made first and ended last, as the text area below shows its text; its
    // area and file dialogs are declared further down and only bound here.
    TDocument Document{AreaTesto, FileApri, FileSalva};

    // ---- Top region
    TPanel Panelboh{this};
    TShape Shape1{&Panelboh};
    TVelaJoiner VelaJoiner2{&Panelboh};
    TVelaJoiner VelaJoiner3{&Panelboh};
    TLabel Label1{&Panelboh};
    TShape Hline1{&Panelboh};
    TShape Hline2{&Panelboh};
    TImage InfoArea1{&Panelboh};
    TLabel TText{&Panelboh};
    TVelaJoiner VelaJoiner1{&Panelboh};
    TShape Hline3{&Panelboh};
    TImage Image1{&Panelboh};
    TLabel FnameLab{&Panelboh};
    TVelaButton MinimButt{&Panelboh};
    TVelaButton MaxNormButt{&Panelboh};
    TVelaButton Closebutt{&Panelboh};
    TImage InfoArea2{&Panelboh};
    // Beyond the designed frame, left of the format read-out on its row (and first in the Tab
    // order, which runs from left to right): the caret's line and column (or what is selected), a
    // link to the go-to-line dialog; before it, while the text is zoomed, the zoom, a link back
    // to 100 %.
    TLabel PosLab{&Panelboh};
    TLabel ZoomLab{&Panelboh};
    // Beyond the designed frame, in the top bar's free space, right-aligned before the product
    // name: the document's file format on the indicators' row, and above it what must be told
    // without taking the keyboard from the text, waiting there until clicked.
    TLabel FormatLab{&Panelboh};
    TLabel NoticeLab{&Panelboh};

    // ---- Bottom panel (search and replace), lowest region; kDialogContainerHeight while open
    TPanel DialogContainer{this};
    TVelaRect VelaRect1{&DialogContainer};
    TVelaJoiner VelaJoiner5{&DialogContainer};
    TShape Hline5{&DialogContainer};
    TVelaJoiner VelaJoiner6{&DialogContainer};
    TShape hline6{&DialogContainer};
    TPageControl Botarea{&DialogContainer};
    TTabSheet SearchTab{&Botarea};
    TLabel Label6{&SearchTab};
    TEdit TTS{&SearchTab};
    TVelaButton SearchButton{&SearchTab};
    TVelaButton SearchCloseBut{&SearchTab};
    // Beyond the design, in each page's free space: the line that tells the count and what the
    // search met, right of the find field's label, and the options, right of the controls.
    TLabel SearchInfo{&SearchTab};
    TVelaToggle CaseToggle{&SearchTab};
    TVelaToggle WordToggle{&SearchTab};
    TVelaToggle PatternToggle{&SearchTab};
    TTabSheet SearchReplaceTab{&Botarea};
    TLabel Label11{&SearchReplaceTab};
    TEdit SRtts{&SearchReplaceTab};
    TLabel Label12{&SearchReplaceTab};
    TEdit ttr{&SearchReplaceTab};
    TVelaButton SRSearch{&SearchReplaceTab};
    TVelaButton SRReplace{&SearchReplaceTab};
    TVelaButton SRReplaceAll{&SearchReplaceTab};
    TVelaButton SRClose{&SearchReplaceTab};
    TLabel SRInfo{&SearchReplaceTab};
    TVelaToggle SRCaseToggle{&SearchReplaceTab};
    TVelaToggle SRWordToggle{&SearchReplaceTab};
    TVelaToggle SRPatternToggle{&SearchReplaceTab};

    // ---- Lower frame
    TPanel Panel2{this};
    TVelaJoiner VelaJoiner4{&Panel2};
    TShape Hline4{&Panel2};

    // ---- Menu column
    TPanel Panel3{this};
    TVelaRect Vline1{&Panel3};
    TVelaButton VelaButton1{&Panel3};
    TVelaButton VelaButton2{&Panel3};
    TVelaButton VelaButton3{&Panel3};
    TVelaButton VelaButton4{&Panel3};
    TVelaButton VelaButton5{&Panel3};
    TVelaButton VelaButton6{&Panel3};
    TVelaButton VelaButton7{&Panel3};
    TVelaButton VelaButton8{&Panel3};
    TVelaButton VelaButton9{&Panel3};
    TVelaButton VelaButton10{&Panel3};

    // ---- Text
    TPageControl Pages{this};
    TTabSheet EditSheet{&Pages};
    TTextArea AreaTesto{&EditSheet, Document.Text};

    // ---- Non-visual components
    TOpenDialog FileApri;
    TSaveDialog FileSalva;
    TFormPlacement FormPlacement1{*this, QStringLiteral("TMainForm")};
    TWindowHook RxWindowHook1{*this};

    // ---- State
    // The options, both directions, the count and the marks of the search panel.
    TFinder Finder{AreaTesto};
    TPanelMenu Menu;
    // Made after the window itself, in this order; they live as long as it does.
    std::unique_ptr<TPOPMenu> POPMenu;
    std::unique_ptr<TAboutForm> AboutForm;

    // The menu buttons by number, 1 to 10.
    TVelaButton& MenuButton(int k) { return Menu.Button(k); }

    // Every command, whether it comes from a menu slot, a Ctrl shortcut, a pop-up row or a
    // switch indicator.
    void RunCommand(const menu::Action& action);
    // A click on a menu slot (1 to 9) or on Back (0): the command of its code at the current
    // level.
    void RunMenuCommand(int slot);
    // Opens the bottom panel (the column empties) or closes it (the current level comes back).
    void ShowDialogContainer(bool open);

    // Theme and layout.
    void ApplyTheme();
    void LayoutFrame();

    // Life cycle.
    void FormCreate();
    // Opens what the command line names, once the window is on the screen: a large file shows
    // the window and its progress bar at once instead of nothing until it is read.
    void OpenStartFile();
    // What the command line names (FILE, +N FILE, FILE:N[:C]): loaded, at its line; a line that
    // is not a number is told on the terminal.
    void OpenFromCommandLine(const QStringList& args);
    void FormShow();
    void FormCloseQuery(bool& canClose);
    void FormDropFiles(const QStringList& files);
    void FormClose(TCloseAction& action);

    // Frame.
    void FormResize();
    void Image1MouseDown(TMouseButton button);
    void MinimButtClick();
    void MaxNormButtClick();
    void ClosebuttClick();
    void RxWindowHook1AfterMessage(TMessage& msg);

    // Text area.
    void AreaTestoChange();
    void AreaTestoKeyUp(uint16_t& key, TShiftState shift);
    void AreaTestoMouseUp(TMouseButton button, int x, int y);
    void AreaTestoURLClick(const QString& link, TMouseButton button);
    void AreaTestoSelectionChange();
    void AreaTestoZoom();

    // Keyboard and pointer: every key comes here before the focused control; Ctrl with a key is
    // a shortcut, whatever has the focus.
    void FormKeyDown(uint16_t& key, TShiftState shift);
    void FormKeyPress(char16_t& key);
    void FormDeactivate();
    void HandleCtrlShortcut(uint16_t key);
    bool HandleNavigationKey(uint16_t key, TShiftState held);
    // F3 and Shift+F3, Enter and Shift+Enter in a find field, and Alt+C, Alt+W, Alt+X for the
    // panel's options.
    bool HandleFindKey(uint16_t key, TShiftState held);
    // F6 and Shift+F6: the focus to the next or previous part of the window.
    void FocusNextPart(bool forward);
    // The menu key and Shift+F10: the pop-up edit menu at the caret, with the keyboard in it.
    void ShowPopupAtCaret();
    void InfoArea1Click();
    void InfoArea2Click();
    // Puts a notice in the top bar: caption there, message shown whole when it is clicked.
    void ShowNotice(const QString& caption, const QString& message);
    void NoticeLabClick();
    // Alt+G: go to a line; Alt+Z and Alt+Shift+Z: the text larger and smaller.
    bool HandlePlaceKey(uint16_t key, TShiftState held);
    void PosLabClick();
    void ZoomLabClick();

    // Search and replace panel. A search text edited since the last search makes the next one
    // start at the top.
    bool SearchTextChanged = false;
    void ShowSearchPanel();
    void ShowReplacePanel();
    void SearchButtonClick();
    void SearchCloseButClick();
    void SRSearchClick();
    void SRReplaceClick();
    void SRReplaceAllClick();
    void SRCloseClick();
    void TTSChange();
    // Find next or previous from the selection, round the ends, with the page's search text
    // (the last one when the panel is closed).
    void FindByKey(bool forward);
    // An option's toggle was turned over, on either page.
    void FindToggleClick(bool& option, const TVelaToggle& toggle);
    void ShowFindInfo();

    // Menu column.
    void VelaButton1Click();
    void VelaButton2Click();
    void VelaButton3Click();
    void VelaButton4Click();
    void VelaButton5Click();
    void VelaButton6Click();
    void VelaButton7Click();
    void VelaButton8Click();
    void VelaButton9Click();
    void VelaButton10Click();
    void VelaButton1MouseEnter();

private:
    void BuildLayout();
    void BuildSearchPages();
    // Where the next search starts: behind the selection, or at the top.
    qsizetype SearchStart();
    void FindNext(const QString& text);
    // The toggles of an option on both pages, for each option in the settings.
    struct OptionToggles {
        bool* option;
        TVelaToggle* toggles[2];
    };
    std::array<OptionToggles, 3> FindOptionToggles();
    void ShowFindOptions();
    void ShowPanelPage(TTabSheet& page, TEdit& searchText);
    void InformBelowWindow(const QString& message);
    void ConnectEvents();
    // The name in the caption and the file-name label.
    void ShowDocumentName(const QString& name);
    void ShowDocumentFormat(const TextFileFormat& format);
    // The encoding chooser, and what the user chose in it.
    void ChooseFormat();
    // Right-aligns the read-outs of the top bar before the product name.
    void PlaceReadouts();

    QString m_notice; // the whole of what NoticeLab says in short
};
