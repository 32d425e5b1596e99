#pragma once
// Input: a single-line edit whose content is the `text` attribute, set again at every repaint request
// (so any attribute change discards what the user typed). Its height follows its font. `password` "1"
// shows bullets instead of the characters. Raises `onChange` when the user changes the text (typing,
// pasting, undo; not when the text is set by a script) and `onEnter` when the user presses Enter.
// With `multiline` "1" the factory makes a TKSCtl_Memo instead.

#include <QLineEdit>

#include "shared/controls/KSCtl.h"

class TKSCtl_Input : public QLineEdit, public TKSControlKind {
    Q_OBJECT
public:
    explicit TKSCtl_Input(QWidget* parent = nullptr);

    void Invalidate() override;
    void ApplyColor(const QColor& color) override;
    void FontApplied() override;
    // The content as it stands, typed text included.
    std::optional<std::string> WindowText() const override { return ks::FromQt(text()); }
    bool TakesTypedRunsWhole() const override { return NoChangeHandler(); }
};
