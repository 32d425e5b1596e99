#pragma once
// The modal folder chooser of both programs.

#include <string>

namespace platform {

// Modal folder chooser titled "Choose folder" owned by the main window, preselecting `folder`. The
// chosen folder, or empty when cancelled (always empty in unattended mode, without asking).
std::string ChooseFolder(const std::string& folder);

} // namespace platform
