/*
 * Makes a check box captioned from `text` that raises onClick from Qt's clicked signal, which a
 * plain setChecked does not emit.
 */
#include "shared/controls/kinds/KSCtl_Check.h"

#include "shared/controls/KSEvents.h"

TKSCtl_Check::TKSCtl_Check(QWidget* parent) : QCheckBox(parent) {
    helper_ = new TKSCtlHlp(this, this);
    resize(97, 17);
    connect(this, &QCheckBox::clicked, this, [this] { RaiseControlEvent(this, "onClick"); });
}

void TKSCtl_Check::Invalidate() {
    setText(ks::ToQt(helper_->GetAttribute("text")));
    update();
}
