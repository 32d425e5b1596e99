#pragma once
// Explorer: the shell's default action on files, folders and addresses (the file manager, the web
// browser, the program a file type belongs to). Execute and OpenFile warn first when the file does
// not exist.

#include "runtime/classes/KMC.h"

namespace runtime {

class TKMC_Explorer final : public TKestrumClass {
public:
    using TKestrumClass::TKestrumClass;
    void DefineMethods() override;
    std::string GetName() const override { return "Explorer"; }

private:
    void OpenFile();
    void OpenLink();
    void OpenFolder();
    void ShellOpen(const std::string& target);
};

// "File \"{path}\" does not exists.", the warning for a file to open that is not there.
std::string MissingFileMessage(const std::string& path);

} // namespace runtime
