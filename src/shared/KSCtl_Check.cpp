/*
 * Shows a check box whose caption Invalidate copies from the helper's "text" attribute.
 */
#include "KSCtl_Check.h"

TKSCtl_Check::TKSCtl_Check(QWidget* parent) : QCheckBox(parent) {
    helper_ = new TKSCtlHlp(this, this);
    resize(97, 17);
}

void TKSCtl_Check::Invalidate() {
    setText(ks::ToQt(helper_->GetAttribute("text")));
    update();
}
