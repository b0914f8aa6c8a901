/*
 * Wraps a QLineEdit as a toolkit control, reaching it through Widget() with a cast that relies on
 * the constructor having made that type.
 */
#include "Edit.h"

#include "QtBridge.h"

#include <QLineEdit>

TEdit::TEdit(TWinControl* parent) : TWinControl(parent, new QLineEdit()) {
    auto* e = static_cast<QLineEdit*>(Widget());
    // OnChange is looked up at each change, so a handler may be set later.
    QObject::connect(e, &QLineEdit::textChanged, e, [this] {
        if (OnChange)
            OnChange(this);
    });
}

QString TEdit::Text() const {
    return static_cast<QLineEdit*>(Widget())->text();
}
void TEdit::SetText(const QString& text) {
    static_cast<QLineEdit*>(Widget())->setText(text);
}

void TEdit::SetFont(const TFont& font) {
    m_font = font;
    auto* e = static_cast<QLineEdit*>(Widget());
    e->setFont(bridge::ToQFont(font));
    QPalette pal = e->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // The background is Color() as it stands at this call.
        pal.setColor(group, QPalette::Base, bridge::ToQColor(Color()));
        pal.setColor(group, QPalette::Text, bridge::ToQColor(font.Color));
    }
    e->setPalette(pal);
}

void TEdit::SelectAll() {
    static_cast<QLineEdit*>(Widget())->selectAll();
}
