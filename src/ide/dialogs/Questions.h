#pragma once
// The questions the IDE asks the user about the project's files. In unattended mode, or where no
// display is open (the command line), a question is printed as one line "caption: text" to standard
// error and answered with the first choice.

#include <string>

class QWidget;

// The text asked when another program changed a file that the IDE changed too.
std::string OutsideEditQuestion(const std::string& fileName);

// "Reload" (true: take the disk's copy) or "Keep mine" (false). Unattended: true.
bool AskReloadOrKeepMine(const std::string& text, QWidget* owner = nullptr);

// Yes (true) or No. Unattended: true.
bool AskYesOrNo(const std::string& text, QWidget* owner = nullptr);
