// Any byte string as a ZIP archive: every entry is listed and extracted, every name looked up. Then an
// entry is added to the same archive; reading from its local header must give it back.
#include "shared/archive/PKZIP.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TMemoryStream stream(bytes);
    std::int64_t added = 0;
    {
        TZIPStrPack pack(&stream);
        const std::size_t entries = pack.Names().size();
        for (std::size_t i = 0; i < entries; ++i)
            pack.Zip().ExtractEntry(i);
        for (const std::string& name : pack.Names())
            pack.GetContent(name);
        if (pack.Modified() || stream.Bytes() != bytes)
            std::abort(); // reading never writes
        pack.AddContent("fuzz.added", "content");
        added = pack.Zip().Entries().back().DataOffset - 30 - 10;
    }
    TMemoryStream reread(stream.Bytes());
    reread.SetPosition(added);
    TPKZIP zip;
    zip.Open(&reread);
    if (zip.Entries().empty() || zip.Entries()[0].Name != "fuzz.added")
        std::abort();
    zip.ExtractEntry(0);
    if (zip.Entries()[0].Data != "content")
        std::abort();
    return 0;
}
