#include "shared/controls/kinds/KSCtl_Button.h"

std::string WndEventCode(const std::string& handler) {
    // Inside a double-quoted PHP string a backslash, a double quote or a dollar sign would end the
    // literal or start an interpolation; escaped, the handler name always arrives as it was written.
    std::string literal;
    literal.reserve(handler.size());
    for (char c : handler) {
        if (c == '\\' || c == '"' || c == '$')
            literal += '\\';
        literal += c;
    }
    return "<?php A()->WndEvent(\"" + literal + "\"); ?>";
}

TKSCtl_Button::TKSCtl_Button(QWidget* parent) : QPushButton(parent) {
    helper_ = new TKSCtlHlp(this, this);
    setAutoDefault(false);
    resize(75, 25);
    connect(this, &QPushButton::clicked, this, &TKSCtl_Button::Clicked);
}

void TKSCtl_Button::Invalidate() {
    setText(ks::ToQt(helper_->GetAttribute("text")));
    update();
}

void TKSCtl_Button::ApplyColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Button, color);
    setPalette(pal);
}

void TKSCtl_Button::Clicked() {
    if (ks::IsDesignMode(this))
        return;
    const std::string handler = helper_->GetAttribute("onClick");
    if (handler.empty() || !helper_->CodeRunner())
        return;
    // The event code may run for long and re-enter the event loop; it gets its own copies.
    const TCodeRunner runner = helper_->CodeRunner();
    runner(WndEventCode(handler));
}
