#pragma once
// Button: a push button captioned with `text`; a click hands the `onClick` event to the code runner.

#include <QPushButton>

#include "shared/controls/KSCtl.h"

// The PHP text that raises a window event for the handler:
// <?php A()->WndEvent("handler"); ?>, the name written as a PHP string literal.
std::string WndEventCode(const std::string& handler);

class TKSCtl_Button : public QPushButton, public TKSControlKind {
    Q_OBJECT
public:
    explicit TKSCtl_Button(QWidget* parent = nullptr);

    void Invalidate() override;
    void ApplyColor(const QColor& color) override;

private:
    // After the button's own click handling: raises `onClick` when set, with a code runner, outside
    // design mode.
    void Clicked();
};
