#pragma once
// Modal message boxes. The caption is the application title unless one is given; the owner is the
// given window, or none. In unattended mode a box prints one line "caption: text" to standard error
// and answers as if OK (or Yes) was pressed.

#include <string>

class QWidget;

namespace platform {

enum class TMsgIcon { None, Information, Warning, Error, Question };

// A box with a single OK button. An empty caption means the application title.
void ShowMessage(const std::string& text, const std::string& caption = {}, QWidget* owner = nullptr,
                 TMsgIcon icon = TMsgIcon::None);

// The platform's error box (error icon, OK button) captioned with the application title.
void ShowError(const std::string& text, QWidget* owner = nullptr);

// A question with Yes and No; true for Yes (and in unattended mode).
bool AskYesNo(const std::string& text, const std::string& caption = {}, QWidget* owner = nullptr);

enum class TMsgAnswer { Yes, No, Cancel };
// A question with Yes, No and Cancel; closing the box answers Cancel. Unattended mode answers Yes.
TMsgAnswer AskYesNoCancel(const std::string& text, const std::string& caption = {}, QWidget* owner = nullptr);

} // namespace platform
