#pragma once
// Frame: a group box captioned with `text`.

#include <QGroupBox>

#include "shared/controls/KSCtl.h"

class TKSCtl_Frame : public QGroupBox, public TKSControlKind {
    Q_OBJECT
public:
    explicit TKSCtl_Frame(QWidget* parent = nullptr);

    void Invalidate() override;
};
