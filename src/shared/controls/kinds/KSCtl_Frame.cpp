/*
 * Shows a group box whose title Invalidate takes from the `text` attribute.
 */
#include "shared/controls/kinds/KSCtl_Frame.h"

TKSCtl_Frame::TKSCtl_Frame(QWidget* parent) : QGroupBox(parent) {
    helper_ = new TKSCtlHlp(this, this);
    resize(185, 105);
}

void TKSCtl_Frame::Invalidate() {
    setTitle(ks::ToQt(helper_->GetAttribute("text")));
    update();
}
