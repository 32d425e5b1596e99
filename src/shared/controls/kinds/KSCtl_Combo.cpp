/*
 * Keeps a drop-down list in step with its attributes while the user and the program may change the
 * list and the choice in between. Invalidate compares `items` and `text` with loadedItems_ and
 * shownText_, the values applied last, and sets the list or the text only when they differ. An
 * empty shownText_ differs from every string, so resetting it makes the next Invalidate apply
 * `text` again. The item methods raise no onChange, except ClickItem, which emits the user's
 * signal itself.
 */
#include "shared/controls/kinds/KSCtl_Combo.h"

#include <QLineEdit>

#include "shared/controls/KSEvents.h"

TKSCtl_Combo::TKSCtl_Combo(QWidget* parent) : QComboBox(parent) {
    helper_ = new TKSCtlHlp(this, this);
    resize(121, 25);
    // A typed text stays the text; it does not become an item of the list.
    setInsertPolicy(QComboBox::NoInsert);
    // `activated` is the user's choice only (mouse or keys), never a change made by the program.
    // After a choice or typing of the user, the next assignment of `text` applies again, whatever it was.
    connect(this, &QComboBox::activated, this, [this] {
        // Reset before the event is raised, so a repaint request made while the handler runs
        // already applies `text` again.
        shownText_.reset();
        RaiseControlEvent(this, "onChange");
    });
}

void TKSCtl_Combo::Invalidate() {
    const bool editable = helper_->GetAttribute("editable") == "1";
    if (editable != isEditable()) {
        setEditable(editable);
        // Each switch to editable creates a new edit field, which has to be connected before
        // typing in it is reported.
        WatchEdit();
        shownText_.reset();
    }
    const std::string items = helper_->GetAttribute("items");
    if (loadedItems_ != items) {
        const std::string text = ks::FromQt(currentText());
        clear();
        for (const std::string& item : SplitItems(items))
            addItem(ks::ToQt(item));
        loadedItems_ = items;
        // From here the comparison below holds for any `text`, an empty one too, so the attribute
        // decides what the refilled combo shows.
        shownText_.reset();
        if (!editable)
            setCurrentIndex(-1);
        else
            setEditText(ks::ToQt(text));
    }
    const std::string text = helper_->GetAttribute("text");
    if (shownText_ != text)
        ShowText(text);
    update();
}

// With items "a|b" and text "c", an editable combo shows "c", while a plain one gets index -1 and
// shows no choice.
void TKSCtl_Combo::ShowText(const std::string& text) {
    shownText_ = text;
    const int found = findText(ks::ToQt(text), Qt::MatchExactly);
    if (isEditable()) {
        if (found >= 0)
            setCurrentIndex(found);
        setEditText(ks::ToQt(text));
    } else {
        setCurrentIndex(found);
    }
}

void TKSCtl_Combo::WatchEdit() {
    QLineEdit* edit = lineEdit();
    // A second connection to the same field would raise onChange twice for each keystroke.
    if (edit == watchedEdit_)
        return;
    watchedEdit_ = edit;
    if (edit)
        connect(edit, &QLineEdit::textEdited, this, [this] {
            shownText_.reset();
            RaiseControlEvent(this, "onChange");
        });
}

std::vector<std::string> TKSCtl_Combo::Items() const {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i)
        items.push_back(ks::FromQt(itemText(i)));
    return items;
}

// loadedItems_ stays as it is, so the next Invalidate keeps these items unless the `items`
// attribute itself has changed.
void TKSCtl_Combo::SetItems(const std::vector<std::string>& items) {
    shownText_.reset();
    const QString text = currentText();
    clear();
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items)
        list.push_back(ks::ToQt(item));
    addItems(list);
    if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(-1);
}

// An index out of range appends: with 3 items, both -1 and 7 insert at 3, which is the number
// returned.
int TKSCtl_Combo::InsertItem(int index, const std::string& text) {
    if (index < 0 || index > count())
        index = count();
    const QString shown = currentText();
    const int current = currentIndex();
    insertItem(index, ks::ToQt(text));
    // Inserting into an empty combo would choose the new item: the choice stays as it was.
    if (current < 0 && !isEditable())
        setCurrentIndex(-1);
    if (isEditable())
        setEditText(shown);
    return index;
}

bool TKSCtl_Combo::RemoveItem(int index) {
    if (index < 0 || index >= count())
        return false;
    removeItem(index);
    return true;
}

void TKSCtl_Combo::ClearItems() {
    clear();
}

std::optional<std::string> TKSCtl_Combo::ItemText(int index) const {
    if (index < 0 || index >= count())
        return std::nullopt;
    return ks::FromQt(itemText(index));
}

bool TKSCtl_Combo::SetItemText(int index, const std::string& text) {
    if (index < 0 || index >= count())
        return false;
    setItemText(index, ks::ToQt(text));
    return true;
}

bool TKSCtl_Combo::SetItemIndex(int index) {
    if (index < -1 || index >= count())
        return false;
    shownText_.reset();
    setCurrentIndex(index);
    return true;
}

std::vector<int> TKSCtl_Combo::SelectedIndexes() const {
    if (currentIndex() < 0)
        return {};
    return {currentIndex()};
}

bool TKSCtl_Combo::SetSelected(int index, bool selected) {
    if (index < 0 || index >= count())
        return false;
    // Deselecting an item that is not the current one changes nothing and still returns true.
    if (selected)
        setCurrentIndex(index);
    else if (currentIndex() == index)
        setCurrentIndex(-1);
    return true;
}

bool TKSCtl_Combo::ClickItem(int index, int part) {
    if (index < 0 || index >= count() || part != 0)
        return false;
    if (!isEnabled())
        return true;
    // As choosing the item from the open list does.
    setCurrentIndex(index);
    // setCurrentIndex does not emit activated, so it is emitted here; the constructor's handler
    // then raises onChange, even when the item was already chosen.
    emit activated(index);
    return true;
}
