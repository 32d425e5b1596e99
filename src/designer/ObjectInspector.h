#pragma once
// The object inspector: the two-column list of the selection's properties (key and value) on the left
// of the designer page. It shows the element of the designer's selection with the properties the
// property definition file offers for its kind, then an Events section with every event of the kind
// and its handler; a double-click on an event asks for its handler (written when it has none). With
// several controls selected it shows what they have in common and sets all of them at once. A value typed
// into a cell goes into the element when the user presses Enter or leaves the cell, and the designer applies
// it; yes/no properties are check boxes that apply when toggled. An id that another control of the window has
// is refused with a message, and the old value stays.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QTableWidget>

#include "shared/xml/XML.h"

class TObjectInspector : public QTableWidget {
    Q_OBJECT
public:
    // Loads its own copy of the property definitions from `definitionFile` (cmps/props.xml); a missing
    // or unreadable file gives no definitions.
    explicit TObjectInspector(const std::string& definitionFile, QWidget* parent = nullptr);
    ~TObjectInspector() override;

    // Shows the element (of a designed control or window), or nothing for null. With `others` (the
    // rest of a selection of several controls) it shows the rows all of them have, each with its value
    // where all agree and empty otherwise, and a value typed goes into every one of them.
    void Show(TXMLNode* element, const std::vector<TXMLNode*>& others = {});
    TXMLNode* Shown() const { return shown_; }
    // Rebuilds the rows from the shown element; rows whose keys stay keep their place and the current
    // row, only changed values are written.
    void Refresh();

    // What Enter does: the current row's value (of the first row with that key) goes into the element,
    // the rows are refreshed and OnChange runs. The TAG row and a window's id cannot be edited; an id
    // that another control of the same window has is refused (see Message).
    void ApplyCurrentRow();

    // Why the last value was refused; empty after a value was taken. Also shown in the status bar of
    // the main window that holds the inspector (or as a tool tip at the row when there is none).
    const std::string& Message() const { return message_; }

    // The rows as shown: key and value (a yes/no row's value as the element holds it).
    std::vector<std::pair<std::string, std::string>> Rows() const;
    // Makes the row with `key` (ignoring case) current; false when there is none.
    bool SelectKey(const std::string& key);
    // True when the value of the row with this key can be edited.
    bool IsEditable(const std::string& key) const;
    // True when the row with this key is a yes/no check box; `checked` tells its state.
    bool IsCheckBox(const std::string& key, bool* checked = nullptr) const;

    // A double-click on an event row: the event's name ("onChange").
    std::function<void(const std::string& event)> OnEventRequest;
    // True when the row with this key is an event row of the Events section.
    bool IsEventRow(const std::string& key) const;

    // Before the element is written; the argument tells whether its content changes.
    std::function<void(bool changes)> OnBeforeEdit;
    // After the element was written.
    std::function<void()> OnChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // A cell editor hands its text over (Enter, or the cell was left) and closes: the row's value is
    // applied.
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class TInspectorDelegate;

    bool Editable(const std::string& key) const;
    int RowOf(const std::string& key) const;
    // Writes `value` under `key` into the shown element and lets the designer apply it; refuses an id
    // another control of the window has.
    void WriteValue(const std::string& key, const std::string& value);
    void Refuse(const std::string& message, int row);
    void FlagToggled(QTableWidgetItem* item);
    // The value item of a row: free text, or a check box for a yes/no property.
    void SetValueItem(int row, const std::string& key, const std::string& value);

    TXMLTree definitions_;
    TXMLNode* shown_ = nullptr;
    std::vector<TXMLNode*> others_;
    std::string message_;
    // The key of the row that was current when the rows were last replaced.
    std::string lastKey_;
    // The row whose editor handed its text over last (set while committing), and the row to apply
    // when its editor closes; -1 otherwise.
    int committedRow_ = -1;
    int pendingRow_ = -1;
    // Set when a cell editor's Enter already applied the row, so that the key release does not apply it
    // again.
    bool enterCommitted_ = false;
    // Set while the rows are being written, so that check-state changes made there are not edits.
    bool updating_ = false;
};
