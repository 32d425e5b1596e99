#pragma once
// Win32AppBones: the application as scripts see it: the message pump, the program's path, resources,
// the application title, a line on the diagnostics channel, and the dialogs: a yes/no question, a
// question for a line of text, the file choosers.

#include "runtime/classes/KMC.h"

namespace runtime {

class TKMC_Win32App final : public TKestrumClass {
public:
    using TKestrumClass::TKestrumClass;
    void DefineMethods() override;
    std::string GetName() const override { return "Win32AppBones"; }
    // "title" sets the application title (the caption of every message box); others are ignored.
    bool SetProp(const std::string& name, const std::string& value) override;

private:
    void ProcessMessages();
    void AllWindowsHidden();
    void GetExeName();
    void GetExePath();
    void GetResource();
    // Diag(text): the line "[?] text" on the diagnostics channel (not in the log).
    void Diag();
    // Confirm(text, caption = title): true for Yes, false for No.
    void Confirm();
    // Prompt(text, proposed = "", caption = title): the text entered, null when cancelled.
    void Prompt();
    // OpenFileDialog(filter = "", folder = ""), SaveFileDialog(filter = "", name = ""): the chosen
    // path, "" when cancelled.
    void OpenFileDialog();
    void SaveFileDialog();
};

} // namespace runtime
