#pragma once
// TGotoLineDialog: asks for a line number (1 to the editor's line count) and moves the editor's caret
// to the first row of that logical line. It never blocks: AskGotoLine opens it modal to its window
// and returns at once; accepting it moves the caret.

#include <QDialog>

class QSpinBox;
class TAdvancedEditor;

class TGotoLineDialog : public QDialog {
    Q_OBJECT
public:
    TGotoLineDialog(QWidget* parent, TAdvancedEditor* editor);
    QSpinBox* LineBox() const { return line_; }

    // Moves the caret to the line in the box and closes the dialog.
    void accept() override;

private:
    TAdvancedEditor* editor_;
    QSpinBox* line_;
};

// Opens the dialog for the editor (deleted when closed) and returns it; the caret line is preset.
TGotoLineDialog* AskGotoLine(QWidget* parent, TAdvancedEditor* editor);
