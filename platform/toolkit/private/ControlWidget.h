#pragma once
// Private to the platform layer: the widget behind a control, and the filter that turns a
// widget's mouse events into the control's events.

#include "Controls.h"

#include <QObject>
#include <QWidget>

class ControlWidget : public QWidget {
public:
    ControlWidget(TControl* owner, QWidget* parent) : QWidget(parent), m_owner(owner) {}
    void Detach() { m_owner = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override;
    // A control keeps the mouse buttons pressed on it, as a window would: they never fall
    // through to the parent.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    TControl* m_owner;
};

// The forms report each key and mouse press here: focus marks show while the keyboard is in use,
// as Qt's own styles show them only after keyboard navigation.
void NoteInput(bool fromKeyboard);

class ControlEventFilter : public QObject {
public:
    explicit ControlEventFilter(TControl* owner) : m_owner(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TControl* m_owner;
};
