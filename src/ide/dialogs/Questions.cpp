/*
 * Puts questions to the user in a message box, or on standard error when the run is unattended or
 * no GUI application object exists. Both Ask functions call Printed first: true means the text is
 * already out and the answer is true, so no widget is created without a QApplication.
 */
#include "ide/dialogs/Questions.h"

#include <cstdio>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/App.h"
#include "platform/MsgBox.h"
#include "platform/QtText.h"
#include "platform/Unattended.h"

namespace {

std::string Caption() {
    return platform::TApplication::Exists() ? platform::TApplication::Current().Title()
                                            : std::string("Scrivel");
}

// True when the question cannot be shown and is printed instead.
bool Printed(const std::string& text) {
    // The cast gives null both when there is no application object and when it is a plain
    // QCoreApplication.
    if (!platform::IsUnattended() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    std::string line = text;
    // Line breaks become spaces, so "a\nb" is printed as "a b" on one line.
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "%s: %s\n", Caption().c_str(), line.c_str());
    std::fflush(stderr);
    return true;
}

} // namespace

std::string OutsideEditQuestion(const std::string& fileName) {
    return fileName + " was changed by another program, and Scrivel holds changes of its own to it.\n"
                      "Reload it from the disk (Scrivel's changes are lost), or keep Scrivel's copy "
                      "(it replaces the file at the next save)?";
}

bool AskReloadOrKeepMine(const std::string& text, QWidget* owner) {
    if (Printed(text))
        return true;
    QMessageBox box(QMessageBox::Question, platform::ToQt(Caption()), platform::ToQt(text),
                    QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton* reload = box.addButton(QStringLiteral("Reload"), QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton(QStringLiteral("Keep mine"), QMessageBox::RejectRole);
    box.setDefaultButton(reload);
    // Escape or closing the box counts as "Keep mine", the answer that leaves the IDE's changes in
    // place, although Enter picks "Reload".
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() != keep;
}

bool AskYesOrNo(const std::string& text, QWidget* owner) {
    if (Printed(text))
        return true;
    return platform::AskYesNo(text, {}, owner);
}
