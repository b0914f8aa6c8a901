/*
 * Wraps a QListWidget as a toolkit control: the list itself holds the rows and the picked row, and
 * its signals are passed on as OnChange and OnActivate. Colours are written into the list's
 * palette, with the background taken from Color() at the time SetFont is called.
 */
#include "ListBox.h"

#include "QtBridge.h"

#include <QListWidget>

namespace {

QListWidget* List(QWidget* w) {
    return static_cast<QListWidget*>(w);
}

} // namespace

TListBox::TListBox(TWinControl* parent) : TWinControl(parent, new QListWidget()) {
    QListWidget* list = List(Widget());
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFrameShape(QFrame::NoFrame);
    list->setFocusPolicy(Qt::StrongFocus);
    // Lets Qt measure one row and use its height for the rest, which holds while all rows share
    // one font.
    list->setUniformItemSizes(true);
    // Follows the current row whoever moves it, so SetItemIndex raises OnChange too when the row
    // differs.
    QObject::connect(list, &QListWidget::currentRowChanged, list, [this](int) {
        if (OnChange)
            OnChange(this);
    });
    QObject::connect(list, &QListWidget::itemActivated, list, [this](QListWidgetItem*) {
        if (OnActivate)
            OnActivate(this);
    });
}

void TListBox::SetItems(const QStringList& items) {
    QListWidget* list = List(Widget());
    // Keeps OnChange quiet while the rows are replaced; afterwards no row is picked until one is
    // set.
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(items);
}

int TListBox::Count() const {
    return List(Widget())->count();
}

int TListBox::ItemIndex() const {
    return List(Widget())->currentRow();
}

void TListBox::SetItemIndex(int index) {
    QListWidget* list = List(Widget());
    list->setCurrentRow(index);
    // An index out of range, such as -1, has no item and just clears the pick.
    if (QListWidgetItem* item = list->item(index))
        list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
}

void TListBox::SetFont(const TFont& font) {
    m_font = font;
    QListWidget* list = List(Widget());
    list->setFont(bridge::ToQFont(font));
    // Starts from the present palette, so colours set by SetSelectionColors survive.
    QPalette pal = list->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, bridge::ToQColor(Color()));
        pal.setColor(group, QPalette::Window, bridge::ToQColor(Color()));
        pal.setColor(group, QPalette::Text, bridge::ToQColor(font.Color));
    }
    list->setPalette(pal);
}

void TListBox::SetSelectionColors(TColor background, TColor text) {
    QListWidget* list = List(Widget());
    QPalette pal = list->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, bridge::ToQColor(background));
        pal.setColor(group, QPalette::HighlightedText, bridge::ToQColor(text));
    }
    list->setPalette(pal);
}
