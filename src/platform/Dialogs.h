#pragma once
// The modal dialogs scripts ask for beside message boxes: a question for a line of text and the file
// choosers. In unattended mode each prints one line "caption: text" to standard error instead of
// waiting, and answers as if the person had pressed OK with what the dialog proposes (the text
// question) or cancelled (the file choosers, like the folder chooser).

#include <optional>
#include <string>

namespace platform {

// Asks for one line of text: `prompt` above an edit holding `proposed`, OK and Cancel, captioned with
// `caption` (the application title when empty). The text, or nullopt when cancelled. Unattended:
// prints "caption: prompt" and answers `proposed`.
std::optional<std::string> AskText(const std::string& prompt, const std::string& proposed,
                                   const std::string& caption = {});

// A file chooser's filter in Qt's form. `filter` is either pairs "description|patterns|..." (patterns
// separated by ";", as on Windows: "Text files|*.txt;*.log|All files|*.*") or Qt's own form
// ("Text files (*.txt);;All files (*)"); "*.*" means every file. Empty: every file.
std::string FileFilter(const std::string& filter);

// The file chooser for opening an existing file, captioned "Open", in `folder` (the working folder
// when empty). The chosen path, or empty when cancelled. Unattended: prints "Open: {filter}" and
// answers empty.
std::string ChooseOpenFile(const std::string& filter, const std::string& folder = {});

// The file chooser for saving, captioned "Save As", proposing `name` (a name, or a path whose folder
// it opens in) and asking before it replaces a file. The chosen path, or empty when cancelled.
// Unattended: prints "Save As: {name}" and answers empty.
std::string ChooseSaveFile(const std::string& filter, const std::string& name);

} // namespace platform
