#pragma once
// Option: a radio button captioned with `text`; the options of one parent exclude each other.

#include <QRadioButton>

#include "KSCtl.h"

class TKSCtl_Option : public QRadioButton, public TKSControlKind {
    Q_OBJECT
public:
    explicit TKSCtl_Option(QWidget* parent = nullptr);

    void Invalidate() override;
};
