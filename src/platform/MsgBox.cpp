/*
 * Shows modal Qt boxes, or answers in the person's place when there is nobody to ask. The public
 * functions settle the caption, then check NobodyToAsk(): if it holds, the text goes to standard
 * error and the affirmative answer returns without a box. Otherwise Run shows the box and reports
 * a standard button, which the question functions map to their own result. ShowError goes the same
 * way through ShowMessage.
 */
#include "platform/MsgBox.h"

#include <cstdio>

#include <QMessageBox>
#include <QPushButton>

#include "platform/App.h"

namespace platform {

namespace {

std::string CaptionOr(const std::string& caption) {
    return caption.empty() ? TApplication::Current().Title() : caption;
}

void Print(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

QMessageBox::Icon ToQt(TMsgIcon icon) {
    switch (icon) {
    case TMsgIcon::Information:
        return QMessageBox::Information;
    case TMsgIcon::Warning:
        return QMessageBox::Warning;
    case TMsgIcon::Error:
        return QMessageBox::Critical;
    case TMsgIcon::Question:
        return QMessageBox::Question;
    // None leaves the switch and shares the final return, which also covers a value outside the
    // enumeration.
    case TMsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Runs a modal box (its own event loop dispatches the program's other windows meanwhile) and returns
// the standard button pressed; closing the box gives the escape button.
QMessageBox::StandardButton Run(const std::string& text, const std::string& caption, QWidget* owner,
                                TMsgIcon icon, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton,
                                QMessageBox::StandardButton escapeButton) {
    TApplication::Instance(); // a box needs the application object
    QMessageBox box(ToQt(icon), QString::fromStdString(caption), QString::fromStdString(text), buttons,
                    owner);
    // Qt's default format detects markup by itself: a text such as "<b>x</b>" would lose its tags
    // and show a bold x.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(escapeButton);
    box.exec();
    auto* clicked = box.clickedButton();
    // No button was recorded as clicked, so the box answers as if it had been closed.
    if (!clicked)
        return escapeButton;
    return box.standardButton(clicked);
}

} // namespace

void ShowMessage(const std::string& text, const std::string& caption, QWidget* owner, TMsgIcon icon) {
    // Settled before the unattended check because the printed line carries the caption too.
    const std::string cap = CaptionOr(caption);
    if (NobodyToAsk()) {
        Print(cap, text);
        return;
    }
    Run(text, cap, owner, icon, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowError(const std::string& text, QWidget* owner) {
    ShowMessage(text, {}, owner, TMsgIcon::Error);
}

bool AskYesNo(const std::string& text, const std::string& caption, QWidget* owner) {
    const std::string cap = CaptionOr(caption);
    if (NobodyToAsk()) {
        Print(cap, text);
        return true;
    }
    // Enter answers Yes, the default button; closing the box gives No and so false.
    return Run(text, cap, owner, TMsgIcon::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
               QMessageBox::No) == QMessageBox::Yes;
}

TMsgAnswer AskYesNoCancel(const std::string& text, const std::string& caption, QWidget* owner) {
    const std::string cap = CaptionOr(caption);
    if (NobodyToAsk()) {
        Print(cap, text);
        return TMsgAnswer::Yes;
    }
    switch (Run(text, cap, owner, TMsgIcon::Question,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
                QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return TMsgAnswer::Yes;
    case QMessageBox::No:
        return TMsgAnswer::No;
    default:
        return TMsgAnswer::Cancel;
    }
}

} // namespace platform
