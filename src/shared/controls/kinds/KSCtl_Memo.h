#pragma once
// The multi-line form of Input (`multiline` "1"): a text area with scroll bars whose content is the
// `text` attribute, set again at every repaint request like a single-line Input. Line ends arrive as
// CR LF, LF or CR and read back as LF. Raises `onChange` when the user changes the text (typing,
// pasting, undo; not when the text is set by a script); Enter starts a new line. Its kind is Input.

#include <QPlainTextEdit>

#include "shared/controls/KSCtl.h"

class TKSCtl_Memo : public QPlainTextEdit, public TKSControlKind {
    Q_OBJECT
    Q_CLASSINFO("KSKind", "Input")
public:
    explicit TKSCtl_Memo(QWidget* parent = nullptr);

    void Invalidate() override;
    void ApplyColor(const QColor& color) override;
    // The content as it stands, typed text included, lines separated by LF.
    std::optional<std::string> WindowText() const override { return ks::FromQt(toPlainText()); }
    bool TakesTypedRunsWhole() const override { return NoChangeHandler(); }

private:
    // True while the content is set from the attribute: that is no change by the user.
    bool setting_ = false;
};
