#pragma once
// A one-line edit field.

#include "Controls.h"

#include <QString>

class TEdit : public TWinControl {
public:
    explicit TEdit(TWinControl* parent);

    QString Text() const;
    // Setting the text raises OnChange, as typing does.
    void SetText(const QString& text);
    const TFont& Font() const { return m_font; }
    void SetFont(const TFont& font);
    void SelectAll();

    TNotifyEvent OnChange;

protected:
    void Paint() override {}

private:
    TFont m_font;
};
