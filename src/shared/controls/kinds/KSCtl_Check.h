#pragma once
// Check: a check box captioned with `text`; a click by the user (or message 245) raises `onClick` once
// the box shows its new state.

#include <QCheckBox>

#include "shared/controls/KSCtl.h"

class TKSCtl_Check : public QCheckBox, public TKSControlKind {
    Q_OBJECT
public:
    explicit TKSCtl_Check(QWidget* parent = nullptr);

    void Invalidate() override;
};
