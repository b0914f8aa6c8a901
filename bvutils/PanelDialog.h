#pragma once
// What the library's two dialogs with an owner-drawn panel (the tip dialog and the info-about
// dialog) share: the answers of a dialog procedure, the start that centres the dialog and paints
// it at once, and the rule of one dialog of each kind at a time.

#include "LibraryFrame.h"
#include "WindowService.h"

#include <atomic>
#include <cstdint>

inline constexpr intptr_t DialogHandled = 1;
inline constexpr intptr_t DialogNotHandled = 0;

// What both do on WM_INITDIALOG: go to the middle of the screen and paint at once.
inline void StartCentredDialog(HWND dialog) {
    CenterOnScreen(dialog);
    InvalidateRect(dialog, nullptr, true);
    UpdateWindow(dialog);
}

// Admits one dialog of a kind at a time: while the first is open a second is not admitted, as
// the dialog's state is held once.
class TOneDialogAtATime {
public:
    explicit TOneDialogAtATime(std::atomic<bool>& open)
        : m_open(open), m_admitted(!open.exchange(true)) {}
    ~TOneDialogAtATime() {
        if (m_admitted)
            m_open = false;
    }
    TOneDialogAtATime(const TOneDialogAtATime&) = delete;
    TOneDialogAtATime& operator=(const TOneDialogAtATime&) = delete;

    bool Admitted() const { return m_admitted; }

private:
    std::atomic<bool>& m_open;
    bool m_admitted;
};
