#pragma once
// Bindings between settings keys and the controls of a settings dialog. LoadControls copies each
// key's value into its control, StoreControls copies each control's value back, by the control's kind:
//   check box, radio button          ReadBool / WriteBool with the checked state
//   colour box (a combo box whose    ReadInteger / WriteInteger with the selected colour value
//     items carry colour values)
//   radio group (a group box whose   ReadInteger / WriteInteger with the index of the checked button
//     children are radio buttons)
//   other combo box                  ReadInteger / WriteInteger with the item index
//   spin box                         ReadInteger / WriteInteger with its value
//   memo, edit box                   ReadString / WriteString with the text
// Controls of other kinds are left alone.

#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

class TKestrumINI;

class TConfigManager {
public:
    explicit TConfigManager(TKestrumINI& settings) : settings_(settings) {}

    // Appends a binding (the control is not owned; a control that has gone is skipped).
    void Bind(QWidget* control, const std::string& key);
    void LoadControls();
    void StoreControls();

    // The Qt::UserRole data under which a colour box's items carry their colour value.
    static constexpr int kColorRole = Qt::UserRole;

private:
    struct TBinding {
        QPointer<QWidget> Control;
        std::string Key;
    };
    TKestrumINI& settings_;
    std::vector<TBinding> bindings_;
};
