#pragma once
// Win32CtlBones: controls of every kind placed on a script's window (or inside another control), their
// attributes changed by property assignment (colours and fonts show at once), the text a control shows
// (for an Input, what the user typed) read as the property `text`, the items of a List or Combo, and
// the removal of a control while the program runs.

#include <cstddef>
#include <memory>

#include "runtime/classes/KMC.h"
#include "shared/controls/KSCtls.h"

class QWidget;
class IKSItemList;

namespace runtime {

class TKMC_Win32Ctl final : public TKestrumClass {
public:
    // Levels of controls inside a window, as far as window descriptions nest them (the root, the
    // window, then the controls, read to TXMLTree::kMaxDepth levels).
    static constexpr std::size_t kMaxNesting = TXMLTree::kMaxDepth - 1;

    using TKestrumClass::TKestrumClass;
    ~TKMC_Win32Ctl() override;
    void DefineMethods() override;
    std::string GetName() const override { return "Win32CtlBones"; }
    // Every undeclared property is handed to the control's attribute setter.
    bool SetProp(const std::string& name, const std::string& value) override;

private:
    void InternalCreate();
    void GetText();
    // The methods of a List or Combo (see IKSItemList); each answers null on any other control.
    void Items();
    void SetItems();
    void AddItem();
    void InsertItem();
    void RemoveItem();
    void ClearItems();
    void ItemCount();
    void ItemText();
    void SetItemText();
    void ItemIndex();
    void SetItemIndex();
    void SelectedItems();
    void SetSelected();
    void ItemChecked();
    void SetItemChecked();
    void ClickItem();
    // Hides the control at once and frees it (with the controls inside it) when the event being
    // handled is over; the object is then linked to nothing.
    void Destroy();
    // The item list of the linked control; nullptr (with a PHP warning naming `method`) when the
    // control is no List or Combo.
    ::IKSItemList* ItemList(const char* method);
    // The window or control that argument `index` is linked to; nullptr (with a PHP warning) when it
    // is linked to neither.
    QWidget* ParentOf(int index) const;
    // The control factory of the run, made on first use.
    const TKSControls& Factory();
    // True when `kind` names one of the factory's kinds (ignoring case).
    bool KnownKind(const std::string& kind);
    // Where a new control inside `parent` goes: `parent` itself, or, when that would nest controls more
    // than kMaxNesting levels inside their window, parent's ancestor at the deepest level allowed.
    QWidget* WithinNesting(QWidget* parent);

    std::unique_ptr<TKSControls> factory_;
    bool deepReported_ = false;
    bool crowdedReported_ = false;
};

} // namespace runtime
