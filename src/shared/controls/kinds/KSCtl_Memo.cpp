/*
 * Keeps a text area in step with the `text` attribute: Invalidate copies the attribute in, and
 * textChanged goes out as `onChange` unless `setting_` marks the change as the program's own.
 */
#include "shared/controls/kinds/KSCtl_Memo.h"

#include "shared/controls/KSEvents.h"

namespace {

// CR LF and lone CRs become LF, the line end of the text area.
QString Lines(const std::string& text) {
    QString t = ks::ToQt(text);
    // Pairs go first: done after the lone CRs, "a\r\nb" would gain an empty line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

} // namespace

TKSCtl_Memo::TKSCtl_Memo(QWidget* parent) : QPlainTextEdit(parent) {
    helper_ = new TKSCtlHlp(this, this);
    resize(185, 89);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!setting_)
            RaiseControlEvent(this, "onChange");
    });
}

void TKSCtl_Memo::Invalidate() {
    const QString text = Lines(helper_->GetAttribute("text"));
    // Setting equal text again would reset the cursor and the undo history.
    if (text != toPlainText()) {
        setting_ = true;
        setPlainText(text);
        setting_ = false;
    }
    update();
}

void TKSCtl_Memo::ApplyColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
}
