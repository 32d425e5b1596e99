// Any byte string as a program file, read the way the runtime's resource manager reads one: the
// trailer at the end, the package before it, its string pack; then every entry is fetched as a
// resource by its name. Whatever the entries claim, a resource is never larger than the bytes given
// or the resource bound.
#include "runtime/loader/ResMgr.h"
#include "shared/archive/PKZIP.h"
#include "shared/archive/StreamPack.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryStream program(std::string(reinterpret_cast<const char*>(data), size));
    runtime::TResManager res(program, "/nonexistent/scrivel-fuzz/", [](const std::string&) {});
    res.Diag = [](const std::string&) {};
    // Folder mode reads the folder the package names: nothing of this machine's files is looked at.
    if (!res.HasPackage() || res.FolderMode())
        return 0;
    const std::size_t bound = std::max(size, runtime::kMaxResourceSize);
    for (const std::string& name : res.Pack()->Names()) {
        if (res.GetResource(name).size() > bound)
            std::abort();
    }
    if (res.GetResource("Main.php").size() > bound)
        std::abort();
    return 0;
}
