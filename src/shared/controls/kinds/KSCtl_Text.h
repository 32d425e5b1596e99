#pragma once
// Text: transparent multi-line text drawn over whatever its parent shows under it.

#include <QWidget>

#include "shared/controls/KSCtl.h"

// The lines of a text: each CR ends a line; a LF right after the CR belongs to the line end.
std::vector<std::string> SplitTextLines(const std::string& text);

class TKSCtl_Text : public QWidget, public TKSControlKind {
    Q_OBJECT
public:
    explicit TKSCtl_Text(QWidget* parent = nullptr);

    // Reads nothing: the attributes are read afresh at every paint.
    void Invalidate() override { update(); }
    void ApplyColor(const QColor& color) override;

    // What is drawn: the content of files/{textFile} when textFile is set, otherwise `text`.
    std::string DisplayedText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
