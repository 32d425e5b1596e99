#include "KSCtl_Input.h"

TKSCtl_Input::TKSCtl_Input(QWidget* parent) : QLineEdit(parent) {
    helper_ = new TKSCtlHlp(this, this);
    resize(121, 25);
    FontApplied();
}

void TKSCtl_Input::Invalidate() {
    setText(ks::ToQt(helper_->GetAttribute("text")));
    update();
}

void TKSCtl_Input::ApplyColor(const QColor& color) {
    // The colour of an edit is the colour of its text area.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
}

void TKSCtl_Input::FontApplied() {
    resize(width(), sizeHint().height());
}
