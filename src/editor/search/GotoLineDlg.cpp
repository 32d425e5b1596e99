// The go-to-line dialog of the code editor.

#include "editor/search/GotoLineDlg.h"

#include "editor/search/EditorSearch.h"
#include "editor/view/AdvEdit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

#include <algorithm>

TGotoLineDialog::TGotoLineDialog(QWidget* parent, TAdvancedEditor* editor)
    : QDialog(parent), editor_(editor) {
    // The children depend on each other from here on: the spin box's range has to be set before
    // its value, as QSpinBox would cut a larger value to the old range.
    setWindowTitle(tr("Go to Line"));
    auto* form = new QFormLayout(this); // the children below are owned by the dialog
    line_ = new QSpinBox(this);
    // At least 1, so that the range stays valid for a text without lines.
    const int count = std::max(1, editor_->Lines().Count());
    line_->setRange(1, count);
    TAdvEditorCore& core = editor_->Core();
    core.ComputeCaretLine();
    line_->setValue(std::clamp(core.CaretLine() + 1, 1, count));
    form->addRow(tr("Line number (1 - %1):").arg(count), line_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TGotoLineDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TGotoLineDialog::reject);
    line_->selectAll();
}

void TGotoLineDialog::accept() {
    GotoLine(editor_->Core(), line_->value() - 1);
    editor_->setFocus(Qt::OtherFocusReason);
    QDialog::accept();
}

TGotoLineDialog* AskGotoLine(QWidget* parent, TAdvancedEditor* editor) {
    auto* dialog = new TGotoLineDialog(parent ? parent : editor, editor); // owned by its parent until closed
    // The returned pointer dangles once the dialog is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
