/*
 * Captions a radio button from the `text` attribute at each Invalidate and passes Qt's clicked
 * signal on as `onClick`.
 */
#include "shared/controls/kinds/KSCtl_Option.h"

#include "shared/controls/KSEvents.h"

TKSCtl_Option::TKSCtl_Option(QWidget* parent) : QRadioButton(parent) {
    helper_ = new TKSCtlHlp(this, this);
    resize(113, 17);
    connect(this, &QRadioButton::clicked, this, [this] { RaiseControlEvent(this, "onClick"); });
}

void TKSCtl_Option::Invalidate() {
    setText(ks::ToQt(helper_->GetAttribute("text")));
    update();
}
