/*
 * Shows a one-line edit whose content and echo mode Invalidate sets from the attributes. Setting
 * the text there raises no onChange, because textEdited is emitted for the user's edits only.
 */
#include "shared/controls/kinds/KSCtl_Input.h"

#include "shared/controls/KSEvents.h"

TKSCtl_Input::TKSCtl_Input(QWidget* parent) : QLineEdit(parent) {
    helper_ = new TKSCtlHlp(this, this);
    resize(121, 25);
    FontApplied();
    connect(this, &QLineEdit::textEdited, this, [this] { RaiseControlEvent(this, "onChange"); });
    connect(this, &QLineEdit::returnPressed, this, [this] { RaiseControlEvent(this, "onEnter"); });
}

void TKSCtl_Input::Invalidate() {
    setEchoMode(helper_->GetAttribute("password") == "1" ? QLineEdit::Password : QLineEdit::Normal);
    setText(ks::ToQt(helper_->GetAttribute("text")));
    update();
}

void TKSCtl_Input::ApplyColor(const QColor& color) {
    // The colour of an edit is the colour of its text area.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
}

// Keeps the width and takes the height the current font needs, which also replaces the
// constructor's initial 25.
void TKSCtl_Input::FontApplied() {
    resize(width(), sizeHint().height());
}
