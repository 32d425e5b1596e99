#pragma once
// The object inspector: the two-column list of the selection's properties (key and value) on the left
// of the designer page. It shows the element of the designer's selection with the properties the
// property definition file offers for its kind; Enter writes the current row's value into the element
// and lets the designer apply it.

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

    // Shows the element (of a designed control or window), or nothing for null.
    void Show(TXMLNode* element);
    TXMLNode* Shown() const { return shown_; }
    // Rebuilds the rows from the shown element; rows whose keys stay keep their place and the current
    // row, only changed values are written.
    void Refresh();

    // What Enter does: the current row's value (of the first row with that key) goes into the element,
    // the rows are refreshed and OnChange runs. The TAG row and a window's id cannot be edited.
    void ApplyCurrentRow();

    // The rows as shown: key and value.
    std::vector<std::pair<std::string, std::string>> Rows() const;
    // Makes the row with `key` (ignoring case) current; false when there is none.
    bool SelectKey(const std::string& key);
    // True when the value of the row with this key can be edited.
    bool IsEditable(const std::string& key) const;

    // Before the element is written; the argument tells whether its content changes.
    std::function<void(bool changes)> OnBeforeEdit;
    // After the element was written.
    std::function<void()> OnChange;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool Editable(const std::string& key) const;

    TXMLTree definitions_;
    TXMLNode* shown_ = nullptr;
};
