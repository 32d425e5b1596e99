// The object inspector.

#include "designer/ObjectInspector.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>

#include "designer/DsgnRules.h"
#include "platform/QtText.h"
#include "shared/text/AsciiText.h"

using platform::FromQt;
using platform::ToQt;

TObjectInspector::TObjectInspector(const std::string& definitionFile, QWidget* parent)
    : QTableWidget(0, 2, parent) {
    setObjectName("ObjectInspector");
    definitions_.LoadFromFile(definitionFile);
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
}

void TObjectInspector::Show(TXMLNode* element) {
    // Another element may have the same keys with other editable rows: its rows are built anew, and
    // the row of the key that was current stays current.
    const std::string currentKey =
        currentRow() >= 0 && item(currentRow(), 0) ? FromQt(item(currentRow(), 0)->text()) : std::string();
    if (element != shown_)
        setRowCount(0);
    shown_ = element;
    Refresh();
    if (!currentKey.empty())
        SelectKey(currentKey);
}

bool TObjectInspector::Editable(const std::string& key) const {
    if (key == "TAG")
        return false;
    // A window's id names its class and its class file: it is not renamed from here.
    return !(shown_ && dsgn::IsWindowElement(*shown_) && ascii::SameText(key, "id"));
}

bool TObjectInspector::IsEditable(const std::string& key) const {
    return Editable(key);
}

void TObjectInspector::Refresh() {
    if (!shown_) {
        setRowCount(0);
        return;
    }
    const auto rows = dsgn::InspectorRows(*shown_, definitions_.Root());
    bool sameKeys = rowCount() == static_cast<int>(rows.size());
    for (int row = 0; sameKeys && row < rowCount(); ++row) {
        const QTableWidgetItem* key = item(row, 0);
        sameKeys = key && key->text() == ToQt(rows[static_cast<std::size_t>(row)].first);
    }
    if (sameKeys) {
        // Only the values that changed are written; the current row and any open editor stay.
        for (int row = 0; row < rowCount(); ++row) {
            QTableWidgetItem* value = item(row, 1);
            const QString text = ToQt(rows[static_cast<std::size_t>(row)].second);
            if (value && value->text() != text)
                value->setText(text);
        }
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
        auto* value = new QTableWidgetItem(ToQt(valueText));
        value->setFlags(Editable(keyText) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                          : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (!Editable(keyText))
            value->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        setItem(row, 0, key);
        setItem(row, 1, value);
    }
    blockSignals(blocked);
    if (!currentKey.empty())
        SelectKey(currentKey);
    setUpdatesEnabled(true);
}

std::vector<std::pair<std::string, std::string>> TObjectInspector::Rows() const {
    std::vector<std::pair<std::string, std::string>> rows;
    for (int row = 0; row < rowCount(); ++row)
        rows.emplace_back(item(row, 0) ? FromQt(item(row, 0)->text()) : std::string(),
                          item(row, 1) ? FromQt(item(row, 1)->text()) : std::string());
    return rows;
}

bool TObjectInspector::SelectKey(const std::string& key) {
    for (int row = 0; row < rowCount(); ++row)
        if (item(row, 0) && ascii::SameText(FromQt(item(row, 0)->text()), key)) {
            setCurrentCell(row, 1);
            return true;
        }
    return false;
}

void TObjectInspector::ApplyCurrentRow() {
    if (!shown_ || currentRow() < 0 || !item(currentRow(), 0))
        return;
    const std::string key = FromQt(item(currentRow(), 0)->text());
    if (key.empty() || !Editable(key))
        return;
    std::string value;
    for (int row = 0; row < rowCount(); ++row)
        if (item(row, 0) && ascii::SameText(FromQt(item(row, 0)->text()), key)) {
            value = item(row, 1) ? FromQt(item(row, 1)->text()) : std::string();
            break;
        }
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

void TObjectInspector::keyReleaseEvent(QKeyEvent* event) {
    QTableWidget::keyReleaseEvent(event);
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) || event->isAutoRepeat())
        return;
    // The Enter that closed a cell editor hands the typed text to the table in a queued call: deliver
    // it first, so that the row is applied with what was typed.
    QCoreApplication::sendPostedEvents(itemDelegate(), QEvent::MetaCall);
    ApplyCurrentRow();
}
