// The object inspector.

#include "designer/ObjectInspector.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "designer/DsgnRules.h"
#include "platform/QtText.h"
#include "shared/text/AsciiText.h"

using platform::FromQt;
using platform::ToQt;

namespace {

// The element's value of a yes/no row, kept beside the check box (which shows no text).
constexpr int kRawValueRole = Qt::UserRole + 1;
// Set on both cells of the row that heads the Events section.
constexpr int kHeaderRole = Qt::UserRole + 2;

} // namespace

// Tells the inspector which row a cell editor hands its text to.
class TInspectorDelegate : public QStyledItemDelegate {
public:
    explicit TInspectorDelegate(TObjectInspector& inspector)
        : QStyledItemDelegate(&inspector), inspector_(inspector) {}

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        QStyledItemDelegate::setModelData(editor, model, index);
        inspector_.committedRow_ = index.row();
    }

private:
    TObjectInspector& inspector_;
};

TObjectInspector::TObjectInspector(const std::string& definitionFile, QWidget* parent)
    : QTableWidget(0, 2, parent) {
    setObjectName("ObjectInspector");
    definitions_.LoadFromFile(definitionFile);
    setItemDelegate(new TInspectorDelegate(*this));
    setHorizontalHeaderLabels({"Key", "Value"});
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->resizeSection(0, 70);
    horizontalHeader()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    // Values are what can be edited: a click on a key moves to its value.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (row >= 0 && column == 0)
            setCurrentCell(row, 1);
    });
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { FlagToggled(item); });
}

TObjectInspector::~TObjectInspector() {
    // An open cell editor goes without handing its text to an inspector that is going.
    shown_ = nullptr;
    const QSignalBlocker blocker(this);
    setRowCount(0);
}

void TObjectInspector::Show(TXMLNode* element, const std::vector<TXMLNode*>& others) {
    others_ = others;
    // Another element may have the same keys with other editable rows: its rows are built anew, and
    // the row of the key that was current stays current, also across a time with nothing shown (the
    // designer makes its controls anew that way).
    if (currentRow() >= 0 && item(currentRow(), 0))
        lastKey_ = FromQt(item(currentRow(), 0)->text());
    if (element != shown_)
        setRowCount(0);
    shown_ = element;
    Refresh();
    if (!lastKey_.empty())
        SelectKey(lastKey_);
}

bool TObjectInspector::Editable(const std::string& key) const {
    if (key == "TAG" || key == dsgn::kEventsHeader)
        return false;
    // Ids stay one per control: several controls never take the same one.
    if (!others_.empty() && ascii::SameText(key, "id"))
        return false;
    // A window's id names its class and its class file: it is not renamed from here.
    return !(shown_ && dsgn::IsWindowElement(*shown_) && ascii::SameText(key, "id"));
}

bool TObjectInspector::IsEditable(const std::string& key) const {
    return Editable(key);
}

bool TObjectInspector::IsCheckBox(const std::string& key, bool* checked) const {
    const int row = RowOf(key);
    const QTableWidgetItem* value = row >= 0 ? item(row, 1) : nullptr;
    if (!value || !(value->flags() & Qt::ItemIsUserCheckable))
        return false;
    if (checked)
        *checked = value->checkState() == Qt::Checked;
    return true;
}

int TObjectInspector::RowOf(const std::string& key) const {
    for (int row = 0; row < rowCount(); ++row)
        if (item(row, 0) && ascii::SameText(FromQt(item(row, 0)->text()), key))
            return row;
    return -1;
}

void TObjectInspector::SetValueItem(int row, const std::string& key, const std::string& value) {
    const dsgn::TFlagRow flag = shown_ ? dsgn::FlagRow(*shown_, key) : dsgn::TFlagRow::None;
    const bool editable = Editable(key);
    QTableWidgetItem* cell = item(row, 1);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, 1, cell);
    }
    if (flag == dsgn::TFlagRow::None) {
        cell->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (cell->text() != ToQt(value))
            cell->setText(ToQt(value));
        if (!editable)
            cell->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        return;
    }
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    if (cell->data(kRawValueRole).toString() != ToQt(value) || !cell->data(kRawValueRole).isValid())
        cell->setData(kRawValueRole, ToQt(value));
    const Qt::CheckState state = dsgn::FlagValue(flag, value) ? Qt::Checked : Qt::Unchecked;
    if (cell->data(Qt::CheckStateRole).isNull() || cell->checkState() != state)
        cell->setCheckState(state);
}

void TObjectInspector::Refresh() {
    if (!shown_) {
        setRowCount(0);
        return;
    }
    std::vector<const TXMLNode*> all{shown_};
    all.insert(all.end(), others_.begin(), others_.end());
    const auto rows = dsgn::CommonSections(all, definitions_.Root());
    bool sameKeys = rowCount() == static_cast<int>(rows.size());
    for (int row = 0; sameKeys && row < rowCount(); ++row) {
        const QTableWidgetItem* key = item(row, 0);
        sameKeys = key && key->text() == ToQt(rows[static_cast<std::size_t>(row)].first);
    }
    const bool wasUpdating = updating_;
    updating_ = true;
    if (sameKeys) {
        // Only the values that changed are written; the current row and any open editor stay.
        for (int row = 0; row < rowCount(); ++row)
            SetValueItem(row, rows[static_cast<std::size_t>(row)].first,
                         rows[static_cast<std::size_t>(row)].second);
        updating_ = wasUpdating;
        return;
    }

    const std::string currentKey =
        currentRow() >= 0 && item(currentRow(), 0) ? FromQt(item(currentRow(), 0)->text()) : "";
    setUpdatesEnabled(false);
    const bool blocked = blockSignals(true);
    clearContents();
    setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < rowCount(); ++row) {
        const auto& [keyText, valueText] = rows[static_cast<std::size_t>(row)];
        auto* key = new QTableWidgetItem(ToQt(keyText));
        key->setFlags(Qt::ItemIsEnabled);
        setItem(row, 0, key);
        SetValueItem(row, keyText, valueText);
        if (keyText == dsgn::kEventsHeader && valueText.empty()) {
            QFont bold = font();
            bold.setBold(true);
            for (int column = 0; column < 2; ++column) {
                QTableWidgetItem* cell = item(row, column);
                cell->setData(kHeaderRole, true);
                cell->setFont(bold);
                cell->setBackground(palette().color(QPalette::Button));
                cell->setFlags(Qt::ItemIsEnabled);
            }
        }
    }
    blockSignals(blocked);
    if (!currentKey.empty())
        SelectKey(currentKey);
    setUpdatesEnabled(true);
    updating_ = wasUpdating;
}

std::vector<std::pair<std::string, std::string>> TObjectInspector::Rows() const {
    std::vector<std::pair<std::string, std::string>> rows;
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem* key = item(row, 0);
        const QTableWidgetItem* value = item(row, 1);
        std::string text;
        if (value)
            text = FromQt((value->flags() & Qt::ItemIsUserCheckable) ? value->data(kRawValueRole).toString()
                                                                     : value->text());
        rows.emplace_back(key ? FromQt(key->text()) : std::string(), std::move(text));
    }
    return rows;
}

bool TObjectInspector::SelectKey(const std::string& key) {
    const int row = RowOf(key);
    if (row < 0)
        return false;
    setCurrentCell(row, 1);
    return true;
}

void TObjectInspector::Refuse(const std::string& message, int row) {
    message_ = message;
    const QString text = ToQt(message);
    auto* main = qobject_cast<QMainWindow*>(window());
    if (QStatusBar* bar =
            main ? main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr) {
        bar->showMessage(text, 10000);
        return;
    }
    const QRect cell = row >= 0 ? visualItemRect(item(row, 1)) : QRect();
    QToolTip::showText(viewport()->mapToGlobal(cell.bottomLeft()), text, this);
}

bool TObjectInspector::IsEventRow(const std::string& key) const {
    int header = -1;
    for (int row = 0; row < rowCount() && header < 0; ++row)
        if (item(row, 0) && item(row, 0)->data(kHeaderRole).toBool())
            header = row;
    const int row = RowOf(key);
    return header >= 0 && row > header && dsgn::IsEventName(key);
}

void TObjectInspector::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    const QTableWidgetItem* key = at.isValid() ? item(at.row(), 0) : nullptr;
    if (key && event->button() == Qt::LeftButton && IsEventRow(FromQt(key->text()))) {
        // The designer writes the handler name (the rows keep their keys) and delivers the request
        // itself from the event loop.
        event->accept();
        if (OnEventRequest)
            OnEventRequest(FromQt(key->text()));
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
}

void TObjectInspector::WriteValue(const std::string& key, const std::string& value) {
    if (!shown_ || key.empty() || !Editable(key))
        return;
    if (!others_.empty()) {
        // A common property: every selected element takes the value, as one edit.
        std::vector<TXMLNode*> all{shown_};
        all.insert(all.end(), others_.begin(), others_.end());
        bool changes = false;
        for (const TXMLNode* element : all) {
            bool present = false;
            for (const TXMLAttr& attr : element->Attributes)
                present = present || ascii::SameText(attr.Name, key);
            changes = changes || !present || element->GetAttribute(key) != value;
        }
        message_.clear();
        if (OnBeforeEdit)
            OnBeforeEdit(changes);
        for (TXMLNode* element : all)
            element->SetAttribute(key, value);
        Refresh();
        if (OnChange)
            OnChange();
        return;
    }
    // Two controls of one window with one id would share their handlers and their name in scripts.
    if (ascii::SameText(key, "id") && !value.empty() &&
        dsgn::IdTaken(dsgn::WindowOf(*shown_), value, shown_)) {
        Refresh();
        Refuse("The id \"" + value + "\" is already used by another control of this window; the id stays \"" +
                   shown_->GetAttribute("id") + "\".",
               RowOf(key));
        return;
    }
    message_.clear();
    bool present = false;
    for (const TXMLAttr& attr : shown_->Attributes)
        present = present || ascii::SameText(attr.Name, key);
    const bool changes = !present || shown_->GetAttribute(key) != value;
    if (OnBeforeEdit)
        OnBeforeEdit(changes);
    shown_->SetAttribute(key, value);
    Refresh();
    if (OnChange)
        OnChange();
}

void TObjectInspector::ApplyCurrentRow() {
    if (!shown_ || currentRow() < 0 || !item(currentRow(), 0))
        return;
    const std::string key = FromQt(item(currentRow(), 0)->text());
    const int row = RowOf(key);
    const QTableWidgetItem* value = row >= 0 ? item(row, 1) : nullptr;
    if (value && (value->flags() & Qt::ItemIsUserCheckable)) {
        WriteValue(key, value->checkState() == Qt::Checked ? "1" : "0");
        return;
    }
    WriteValue(key, value ? FromQt(value->text()) : std::string());
}

void TObjectInspector::FlagToggled(QTableWidgetItem* changed) {
    if (updating_ || !shown_ || !changed || changed->column() != 1 ||
        !(changed->flags() & Qt::ItemIsUserCheckable) || !item(changed->row(), 0))
        return;
    const bool checked = changed->checkState() == Qt::Checked;
    const std::string key = FromQt(item(changed->row(), 0)->text());
    const dsgn::TFlagRow flag = dsgn::FlagRow(*shown_, key);
    // Only a change of what the box means is an edit (setting the raw value also reports a change).
    if (dsgn::FlagValue(flag, shown_->GetAttribute(key)) == checked)
        return;
    WriteValue(key, checked ? "1" : "0");
}

void TObjectInspector::commitData(QWidget* editor) {
    committedRow_ = -1;
    QTableWidget::commitData(editor);
    pendingRow_ = committedRow_;
    committedRow_ = -1;
}

void TObjectInspector::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableWidget::closeEditor(editor, hint);
    // Applied once the editor is gone: applying may build the rows anew.
    const int row = pendingRow_;
    pendingRow_ = -1;
    if (row < 0 || row >= rowCount() || !item(row, 0))
        return;
    enterCommitted_ = true;
    // The value of the first row with that key, as Enter takes it.
    const std::string key = FromQt(item(row, 0)->text());
    const QTableWidgetItem* value = item(RowOf(key), 1);
    WriteValue(key, value ? FromQt(value->text()) : std::string());
}

void TObjectInspector::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        enterCommitted_ = false;
    QTableWidget::keyPressEvent(event);
}

void TObjectInspector::keyReleaseEvent(QKeyEvent* event) {
    QTableWidget::keyReleaseEvent(event);
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) || event->isAutoRepeat())
        return;
    // The Enter that closed a cell editor hands the typed text to the table in a queued call: deliver
    // it first; it applies the row itself.
    QCoreApplication::sendPostedEvents(itemDelegate(), QEvent::MetaCall);
    if (enterCommitted_) {
        enterCommitted_ = false;
        return;
    }
    ApplyCurrentRow();
}
