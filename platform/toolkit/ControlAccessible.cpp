// Our controls as screen readers see them: a form is a frame named by its caption; a control with
// a role is a label, a push button, a toggle with its checked state or a link, named as the
// control says, and a pressable one offers the action a Qt button offers.

#include "ControlAccessible.h"

#include "ControlWidget.h"
#include "WidgetAccess.h"

#include <QAccessibleWidget>
#include <QMetaObject>
#include <QPointer>

namespace {

class ControlAccessible : public QAccessibleWidget {
public:
    ControlAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // Looked up on every call: the control may go before its widget does.
    TControl* Owner() const {
        TControl* c = WidgetAccess::ControlOf(widget());
        return c && WidgetAccess::Of(*c) == widget() ? c : nullptr;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // A hidden control is out of the Tab order, so it is no focus stop to a reader either.
        if (!widget()->isVisible())
            s.focusable = false;
        // Disabled controls keep their widget enabled for the mouse's sake; readers hear the
        // control's own state.
        if (const TControl* c = Owner(); c && !c->Enabled())
            s.disabled = true;
        if (const TControl* c = Owner(); c && c->AccessRole() == TAccessRole::arToggle) {
            s.checkable = true;
            s.checked = c->Checked();
        }
        return s;
    }

    // The press (or toggle) first, then the widget's own (set the focus), as a Qt button has.
    QString PressName() const {
        const TControl* c = Owner();
        if (!c || !c->Pressable() || !c->Enabled())
            return {};
        return c->AccessRole() == TAccessRole::arToggle ? toggleAction() : pressAction();
    }

    QStringList actionNames() const override {
        const QString press = PressName();
        return press.isEmpty() ? QAccessibleWidget::actionNames()
                               : QStringList{press} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (name.isEmpty() || name != PressName()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // Later, as a Qt button does: a press may open a modal window, and the reader's call
        // must be answered first.
        QPointer<QWidget> w = widget();
        QMetaObject::invokeMethod(
            w,
            [w] {
                if (TControl* c = w ? WidgetAccess::ControlOf(w) : nullptr)
                    c->Press();
            },
            Qt::QueuedConnection);
    }
};

QAccessible::Role RoleOf(TAccessRole role) {
    switch (role) {
    case TAccessRole::arLabel:
        return QAccessible::StaticText;
    case TAccessRole::arButton:
        return QAccessible::Button;
    case TAccessRole::arToggle:
        return QAccessible::CheckBox;
    case TAccessRole::arLink:
        return QAccessible::Link;
    case TAccessRole::arNone:
        break;
    }
    return QAccessible::Client;
}

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // Our control widgets and forms are plain widgets to Qt's meta-object system.
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto* w = static_cast<QWidget*>(object);
    const TControl* c = WidgetAccess::ControlOf(w);
    if (!c || WidgetAccess::Of(*c) != w)
        return nullptr;
    return new ControlAccessible(w, w->isWindow() ? QAccessible::Window : RoleOf(c->AccessRole()));
}

} // namespace

void InstallControlAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}
