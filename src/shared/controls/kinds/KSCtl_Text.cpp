#include "shared/controls/kinds/KSCtl_Text.h"

#include <QBackingStore>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

std::vector<std::string> SplitTextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t cr = text.find('\r', start);
        if (cr == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, cr - start));
        start = cr + 1;
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
}

TKSCtl_Text::TKSCtl_Text(QWidget* parent) : QWidget(parent) {
    helper_ = new TKSCtlHlp(this, this);
    resize(185, 41);
}

void TKSCtl_Text::ApplyColor(const QColor& color) {
    // Kept for children that inherit it; the text itself paints no background.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

std::string TKSCtl_Text::DisplayedText() const {
    const std::string file = helper_->GetAttribute("textFile");
    if (!file.empty())
        return helper_->ReadResource("files/" + file);
    return helper_->GetAttribute("text");
}

void TKSCtl_Text::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Painting into its window's backing store, the control finds its parent's picture already there
    // (the platform paints what lies under a control that is not opaque). Drawn on its own (a grab, a
    // render), it paints that picture itself, for the exposed part only: a control far larger than
    // what is shown costs what is shown.
    QBackingStore* store = window()->backingStore();
    const bool onStore = store && p.paintEngine() && p.paintEngine()->paintDevice() == store->paintDevice();
    if (!onStore)
        TKSCtlHlp::PaintParentBackground(parentWidget(), this, p, event->rect());

    p.setFont(font());
    p.setBrush(Qt::NoBrush);
    if (ks::IsDesignMode(this)) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(0, 0, width() - 1, height() - 1);
    }

    const QFontMetrics fm(font());
    const QColor textColour = palette().color(QPalette::WindowText);
    const QColor shadowColour(0xC0, 0xC0, 0xC0);
    int y = 0;
    for (const std::string& line : SplitTextLines(DisplayedText())) {
        const QString s = ks::ToQt(line);
        int x = 0;
        if (ks::SameText(helper_->GetAttribute("textHAlign"), "center"))
            x = (width() - fm.horizontalAdvance(s)) / 2;
        const auto shadow = ks::StrToInt(helper_->GetAttribute("textShadow"));
        if (shadow && *shadow > 0) {
            // An offset beyond the coordinate range draws off the control either way.
            const int offset = ks::ClampCoordinate(*shadow);
            p.setPen(shadowColour);
            p.drawText(x + offset, y + offset + fm.ascent(), s);
        }
        p.setPen(textColour);
        p.drawText(x, y + fm.ascent(), s);
        y += fm.height();
        if (y > height())
            break; // the rest lies below the control
    }
}
