#pragma once
// Forms: top-level windows holding controls. A form previews keys before its focused control
// when asked, asks its close query before closing, records its window state from every size
// change, and tells observers (the placement keeper, window hooks) about its life.

#include "Controls.h"
#include "Desktop.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TModalResult { mrNone, mrOk, mrCancel, mrYes, mrNo };

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class FormWidget;

// Whether the window system lets a program place its windows (X11) or places them itself and
// never tells where (Wayland): then only sizes are ours.
bool WindowPositionsAreOurs();

class TForm : public TWinControl {
public:
    TForm();
    ~TForm() override;

    QString Caption() const;
    void SetCaption(const QString& caption);

    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    void SetClientSize(int width, int height);

    // Centres the window on the desktop's work area.
    void CenterOnScreen();

    // Our window frame: no caption bar and no border of the window manager's, but a sizing border
    // along the edges that the user can drag, and an entry of its own in the task bar.
    void SetThemedFrame();
    // A window without caption bar or taskbar entry that never appears in the task bar (pop-ups).
    void SetToolFrame();

    // The smallest size the user can drag the window's border to.
    void SetMinTrackSize(int width, int height);
    // The largest size of the window, however it is sized.
    void SetMaxSize(int width, int height);

    // The window state as recorded from the last size change, whatever caused it.
    TWindowState WindowState() const { return m_windowState; }
    // Maximising and restoring are our own, as the frame is: the window takes its screen's work
    // area and gets its normal placement back, with or without a window manager. Minimising is
    // the window system's.
    void SetWindowState(TWindowState state);
    // Where the window lies when neither maximised nor minimised; kept while it is.
    TRect NormalBounds() const;
    // Corrects the recorded state without touching the window.
    void RecordWindowState(TWindowState state) { m_windowState = state; }

    // Starts moving the window with the mouse, as if its caption bar were dragged; ends when the
    // button is released.
    void BeginMoveDrag();

    bool KeyPreview = false;
    // Keys of a dialog, after the preview: Enter presses the default control unless the focus
    // is on another pressable control, which Enter presses itself; Escape presses the cancel
    // control.
    TControl* DefaultControl = nullptr;
    TControl* CancelControl = nullptr;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnShow;
    TNotifyEvent OnResize;
    TNotifyEvent OnDeactivate;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;
    // Local files dropped anywhere on the window, in the order the drop lists them; without a
    // handler the window takes no drops.
    std::function<void(const QStringList& files)> OnDropFiles;

    // Shows the form; observers registered for it (the placement keeper) run before OnShow.
    void ShowForm();
    void HideForm();
    // Brings the window to the front and gives it the keyboard.
    void Activate();
    bool IsShowing() const;
    // Shows the form modally and returns when it is hidden; the keyboard starts on its first
    // control.
    TModalResult ShowModal();
    TModalResult ModalResult = TModalResult::mrNone;
    void SetModalResult(TModalResult r);

    // Asks the form to close: the close query decides, then OnClose runs and the form hides.
    void Close();
    bool Active() const;

    // Observers of the form's life.
    std::vector<std::function<void()>> BeforeShow;
    std::vector<std::function<void()>> CloseAllowed;
    std::vector<std::function<void()>> AfterClose;
    std::vector<std::function<void(TMessage&)>> AfterMessage;

protected:
    void Resized() override;

private:
    friend class FormWidget;
    bool HandleCloseRequest();
    void WindowStateChanged();
    FormWidget* FW() const;
    bool Maximized() const;
    TWindowState m_windowState = TWindowState::wsNormal;
    // Set while maximised by us, with the placement to come back to.
    bool m_ownMaximized = false;
    TRect m_normalBounds;
    bool m_shownOnce = false;
};

// Runs a handler after the form has processed each message; the form reports size changes as
// WM_SIZE with the size type in WParam.
class TWindowHook {
public:
    explicit TWindowHook(TForm& form);
    std::function<void(TObject* Sender, TMessage& Msg)> OnAfterMessage;

private:
    TForm& m_form;
};
