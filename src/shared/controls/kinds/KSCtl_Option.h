#pragma once
// Option: a radio button captioned with `text`; the options of one parent exclude each other. A
// click by the user (or message 245) raises `onClick` once the option is checked.

#include <QRadioButton>

#include "shared/controls/KSCtl.h"

class TKSCtl_Option : public QRadioButton, public TKSControlKind {
    Q_OBJECT
public:
    explicit TKSCtl_Option(QWidget* parent = nullptr);

    void Invalidate() override;
};
