/*
 * Copies values between the settings and the widgets of a dialog, using a list of control and key
 * pairs. Bind fills the list; LoadControls and StoreControls then walk it in the order of binding
 * and pick the conversion by the widget's runtime class. Both test the classes in the same
 * sequence and share the two helpers, so a value is written back in the form in which it was read.
 * When two controls are bound to one key, the later one decides what StoreControls leaves in the
 * settings.
 */
#include "ide/app/ConfigManager.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

#include "ide/project/KestrumIni.h"
#include "platform/QtText.h"

namespace {

// Direct children only, so buttons of a nested group box don't shift the indexes. The position in
// this list is the stored value: adding or reordering buttons changes what saved settings mean.
QList<QRadioButton*> RadioItems(QGroupBox* group) {
    return group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// Judged by the first item alone. A combo box without items counts as a plain one, so a colour box
// must be filled before its value is loaded or stored.
bool IsColorBox(QComboBox* box) {
    return box->count() > 0 && box->itemData(0, TConfigManager::kColorRole).isValid();
}

} // namespace

void TConfigManager::Bind(QWidget* control, const std::string& key) {
    bindings_.push_back({control, key});
}

void TConfigManager::LoadControls() {
    for (const TBinding& b : bindings_) {
        // The QPointer turns null when Qt destroys the widget, so a binding may outlive its
        // dialog; its key then keeps its value.
        QWidget* w = b.Control.data();
        if (!w)
            continue;
        if (auto* check = qobject_cast<QCheckBox*>(w)) {
            check->setChecked(settings_.ReadBool(b.Key));
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            radio->setChecked(settings_.ReadBool(b.Key));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            const int value = settings_.ReadInteger(b.Key);
            // findData gives -1 for a colour that no item carries, which leaves the box without a
            // selection. A plain box takes the number as the item index directly.
            combo->setCurrentIndex(IsColorBox(combo) ? combo->findData(value, kColorRole) : value);
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            const auto items = RadioItems(group);
            const int index = settings_.ReadInteger(b.Key);
            for (int i = 0; i < items.size(); ++i)
                items[i]->setChecked(i == index);
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            spin->setValue(settings_.ReadInteger(b.Key));
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            memo->setPlainText(platform::ToQt(settings_.ReadString(b.Key)));
        } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
            rich->setPlainText(platform::ToQt(settings_.ReadString(b.Key)));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setText(platform::ToQt(settings_.ReadString(b.Key)));
        }
    }
}

void TConfigManager::StoreControls() {
    for (const TBinding& b : bindings_) {
        QWidget* w = b.Control.data();
        if (!w)
            continue;
        if (auto* check = qobject_cast<QCheckBox*>(w)) {
            settings_.WriteBool(b.Key, check->isChecked());
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            settings_.WriteBool(b.Key, radio->isChecked());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (IsColorBox(combo)) {
                // Without a selection nothing is written: a stored colour missing from the list
                // survives a load and a store, instead of being replaced by the 0 that empty item
                // data would convert to.
                if (combo->currentIndex() >= 0)
                    settings_.WriteInteger(b.Key, combo->currentData(kColorRole).toInt());
            } else {
                settings_.WriteInteger(b.Key, combo->currentIndex());
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            const auto items = RadioItems(group);
            // Stays -1 when no button is checked; on loading, -1 matches no button.
            int index = -1;
            for (int i = 0; i < items.size(); ++i)
                if (items[i]->isChecked())
                    index = i;
            settings_.WriteInteger(b.Key, index);
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            settings_.WriteInteger(b.Key, spin->value());
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            settings_.WriteString(b.Key, memo->toPlainText().toStdString());
        } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
            settings_.WriteString(b.Key, rich->toPlainText().toStdString());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            settings_.WriteString(b.Key, edit->text().toStdString());
        }
    }
}
