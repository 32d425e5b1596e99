#pragma once
// Files: the folder browser and whole-file reading and writing for scripts. A file that cannot be read
// or written gives an empty result and a PHP warning naming the file and the reason.

#include "KMC.h"

namespace runtime {

class TKMC_Files final : public TKestrumClass {
public:
    using TKestrumClass::TKestrumClass;
    void DefineMethods() override;
    std::string GetName() const override { return "Files"; }

private:
    void SelectFolder();
    void ReadFromFile();
    void WriteToFile();
};

} // namespace runtime
