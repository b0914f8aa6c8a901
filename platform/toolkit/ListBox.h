#pragma once
// A list of text rows the user picks one of, by mouse or by the arrow keys, drawn in the given
// font's colour on the control's colour.

#include "Controls.h"
#include "Font.h"

#include <QStringList>

class TListBox : public TWinControl {
public:
    explicit TListBox(TWinControl* parent);

    void SetItems(const QStringList& items);
    int Count() const;
    // The picked row, -1 for none; setting it scrolls the row into view.
    int ItemIndex() const;
    void SetItemIndex(int index);
    void SetFont(const TFont& font);
    // The colours of the picked row.
    void SetSelectionColors(TColor background, TColor text);

    // The picked row changed.
    TNotifyEvent OnChange;
    // A row was double-clicked, or Enter pressed on it.
    TNotifyEvent OnActivate;

protected:
    void Paint() override {}

private:
    TFont m_font;
};
