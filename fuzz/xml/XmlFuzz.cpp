// Feeds arbitrary bytes to the XML reader, walks the tree, writes it and reads the text back: what the
// writer wrote must read back to the same text, unless the tree holds an element without a name (the
// reader makes those from unmatched end tags, and they have no written form of their own).
#include "shared/xml/XML.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

// Walks the tree without recursion; checks parent links and reports whether every element has a name.
bool walk(const TXMLNode* root) {
    bool allNamed = true;
    std::vector<const TXMLNode*> work{root};
    while (!work.empty()) {
        const TXMLNode* n = work.back();
        work.pop_back();
        allNamed = allNamed && !n->Name.empty();
        for (const auto& a : n->Attributes)
            check(n->GetAttribute(a.Name).size() <= a.Value.size() + 1000000);
        for (const auto& c : n->Children()) {
            check(c->Parent() == n);
            work.push_back(c.get());
        }
    }
    return allNamed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(TXMLTree::Unescape(TXMLTree::Escape(text)) == text);

    TXMLTree tree;
    tree.LoadFromString(text);
    const std::string saved = tree.SaveToString();
    if (!tree.Root())
        return 0;
    check(tree.Root()->Parent() == nullptr);
    tree.Root()->FindChild("WINDOW", "MainWnd");
    if (walk(tree.Root())) {
        TXMLTree again;
        again.LoadFromString(saved);
        check(again.SaveToString() == saved);
    }
    return 0;
}
