#pragma once
// Files: the folder browser and whole-file reading and writing for scripts. A file that cannot be read
// or written gives an empty result and a PHP warning naming the file and the reason; so does a file
// larger than kMaxReadBytes (an endless one such as /dev/zero included).

#include <cstddef>

#include "runtime/classes/KMC.h"

namespace runtime {

class TKMC_Files final : public TKestrumClass {
public:
    using TKestrumClass::TKestrumClass;
    void DefineMethods() override;
    std::string GetName() const override { return "Files"; }

    // The largest file ReadFromFile reads: 64 MiB.
    static constexpr std::size_t kMaxReadBytes = std::size_t{64} << 20;

private:
    void SelectFolder();
    void ReadFromFile();
    void WriteToFile();
};

} // namespace runtime
