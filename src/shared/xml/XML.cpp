#include "shared/xml/XML.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ios>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "shared/files/WholeFile.h"
#include "shared/text/AsciiText.h"

namespace {

// A byte is a name character unless it is in 0x00..0x2F or 0x3A..0x40: digits, letters, the
// punctuation [ \ ] ^ _ ` { | } ~, DEL and every byte from 0x80 up.
bool isNameChar(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return !(c <= 0x2F || (c >= 0x3A && c <= 0x40));
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Walks the data one tag at a time and builds the element tree without recursion.
class TXMLReader {
public:
    explicit TXMLReader(std::string_view data) : FData(data) {}

    std::unique_ptr<TXMLNode> ReadDocument() {
        // Skip the declaration, processing instructions, document type declarations, stray end tags and
        // any other tag whose second character is below 'A', as long as they stand before the root.
        std::string tag = ReadTag();
        while (tag.size() >= 2 && static_cast<unsigned char>(tag[1]) < 0x41)
            tag = ReadTag();
        if (tag.empty())
            return nullptr;
        return ParseElement(tag);
    }

    // Elements read so far that stood deeper than kMaxDepth below the root.
    std::size_t DeepElements() const { return FDeepElements; }

private:
    // Returns the next tag ("<" up to ">"); the bytes met outside it are left in FPending. Comments are
    // dropped whole; a tag cut off by the end of the data is dropped (an empty result).
    std::string ReadTag() {
        std::string result;
        FPending.clear();
        bool collecting = false;
        while (FPos < FData.size()) {
            const char c = FData[FPos++];
            if (c == '<')
                collecting = true;
            if (collecting)
                result += c;
            else
                FPending += c;
            if (c == '>' && collecting) {
                if (result.compare(0, 4, "<!--") != 0)
                    return result;
                if (endsWith(result, "-->")) {
                    result.clear();
                    collecting = false;
                }
            }
        }
        return {};
    }

    // Fills the element's name and attributes from its start tag.
    static void ParseTag(TXMLNode& node, std::string_view tag) {
        enum class State { Name, Between, AttrName, BeforeValue, Value };
        // Last 0-based index to look at: before the final ">" or before "/>".
        std::size_t end = tag.size() - 1;
        if (tag.size() >= 2 && tag[tag.size() - 2] == '/')
            end = tag.size() - 2;
        if (end < 2)
            return;
        // Each name is set at most once per tag; the index keeps tags with many attributes linear.
        std::unordered_map<std::string, std::size_t> index;
        State state = State::Name;
        std::string attrName, value;
        for (std::size_t i = 1; i < end; ++i) {
            const char c = tag[i];
            switch (state) {
            case State::Name:
                if (isNameChar(c))
                    node.Name += c;
                else
                    state = State::Between;
                break;
            case State::Between:
                if (isNameChar(c)) {
                    attrName.assign(1, c);
                    state = State::AttrName;
                }
                break;
            case State::AttrName:
                if (isNameChar(c)) {
                    attrName += c;
                } else {
                    value.clear();
                    state = State::BeforeValue;
                }
                break;
            case State::BeforeValue:
                if (c == '"')
                    state = State::Value;
                break;
            case State::Value:
                if (c == '"') {
                    auto [it, added] = index.try_emplace(ascii::Lower(attrName), node.Attributes.size());
                    if (added)
                        node.Attributes.push_back({attrName, {}});
                    TXMLAttr& attr = node.Attributes[it->second];
                    attr.Value = TXMLTree::Unescape(value);
                    attr.Source.clear();
                    if (TXMLTree::Escape(attr.Value) != value)
                        attr.Source = value;
                    state = State::Between;
                } else {
                    value += c;
                }
                break;
            }
        }
    }

    static bool IsEndTagOf(std::string_view tag, const TXMLNode& node) {
        return tag.size() == node.Name.size() + 3 && tag[0] == '<' && tag[1] == '/' && tag.back() == '>' &&
               tag.substr(2, node.Name.size()) == node.Name;
    }

    // Builds an element from its start tag and reads its children up to its exact end tag. A tag of two
    // characters ("<>") or the end of the data completes the innermost open element. Elements nested
    // deeper than kMaxDepth go into their ancestor at that depth; their end tags still close them.
    std::unique_ptr<TXMLNode> ParseElement(const std::string& startTag) {
        if (startTag.size() < 3)
            return nullptr;
        auto root = std::make_unique<TXMLNode>();
        ParseTag(*root, startTag);
        if (endsWith(startTag, "/>"))
            return root;
        std::vector<TXMLNode*> open{root.get()};
        std::string tag = ReadTag();
        root->Content = FPending;
        while (!open.empty()) {
            if (tag.empty())
                break; // the end of the data closes every open element
            TXMLNode* current = open.back();
            if (tag.size() <= 2 || IsEndTagOf(tag, *current)) {
                open.pop_back();
                if (!open.empty())
                    tag = ReadTag();
                continue;
            }
            auto made = std::make_unique<TXMLNode>();
            ParseTag(*made, tag);
            // `open` holds every element not yet closed; the child's parent in the tree is the deepest
            // of them within the depth bound.
            const std::size_t depth = std::min(open.size(), TXMLTree::kMaxDepth);
            if (open.size() > TXMLTree::kMaxDepth)
                ++FDeepElements;
            TXMLNode* child = open[depth - 1]->AddChild(std::move(made));
            const bool complete = endsWith(tag, "/>");
            tag = ReadTag();
            if (!complete) {
                child->Content = FPending;
                open.push_back(child);
            }
        }
        return root;
    }

    std::string_view FData;
    std::size_t FPos = 0;
    std::string FPending;
    std::size_t FDeepElements = 0;
};

void appendIndent(std::string& out, std::size_t depth) {
    out.append(std::min(depth, TXMLTree::kMaxDepth), ' ');
}

// Writes the start tag; returns true when the element has children (and so needs an end tag).
bool appendStartTag(std::string& out, const TXMLNode& node, std::size_t depth) {
    appendIndent(out, depth);
    out += '<';
    out += node.Name;
    for (const TXMLAttr& a : node.Attributes) {
        out += ' ';
        out += a.Name;
        out += "=\"";
        if (!a.Source.empty() && TXMLTree::Unescape(a.Source) == a.Value)
            out += a.Source;
        else
            out += TXMLTree::Escape(a.Value);
        out += '"';
    }
    if (node.ChildCount() == 0) {
        out += "/>\r\n";
        return false;
    }
    out += ">\r\n";
    return true;
}

[[noreturn]] void throwIoError(const std::string& what, const std::string& path, int err) {
    throw std::ios_base::failure(what + " \"" + path + "\"", std::error_code(err, std::generic_category()));
}

} // namespace

// ---- TXMLNode ----

TXMLNode::~TXMLNode() {
    ClearChildren();
}

void TXMLNode::AddAttribute(std::string_view name, std::string_view value) {
    Attributes.push_back({std::string(name), std::string(value)});
}

void TXMLNode::SetAttribute(std::string_view name, std::string_view value) {
    bool found = false;
    for (TXMLAttr& a : Attributes) {
        if (ascii::SameText(a.Name, name)) {
            a.Value = value;
            found = true;
        }
    }
    if (!found)
        AddAttribute(name, value);
}

std::string TXMLNode::GetAttribute(std::string_view name) const {
    for (const TXMLAttr& a : Attributes)
        if (ascii::SameText(a.Name, name))
            return a.Value;
    return {};
}

TXMLNode* TXMLNode::AddChild(std::unique_ptr<TXMLNode>&& child) {
    if (!child)
        throw std::invalid_argument("TXMLNode::AddChild: no element");
    // Only an element with children can be an ancestor of this one (besides this one itself), so the
    // walk up is skipped for the childless elements that the reader adds.
    bool cycle = child.get() == this;
    if (!cycle && !child->FChildren.empty())
        for (const TXMLNode* n = FParent; n && !cycle; n = n->FParent)
            cycle = n == child.get();
    if (cycle)
        throw std::invalid_argument("TXMLNode::AddChild: an element cannot contain itself");
    child->FParent = this;
    FChildren.push_back(std::move(child));
    return FChildren.back().get();
}

TXMLNode* TXMLNode::FindChild(std::string_view elementName, std::string_view id) const {
    for (const auto& c : FChildren)
        if (ascii::SameText(c->Name, elementName) && ascii::SameText(c->GetAttribute("id"), id))
            return c.get();
    return nullptr;
}

std::unique_ptr<TXMLNode> TXMLNode::RemoveChild(const TXMLNode* child) {
    for (auto it = FChildren.begin(); it != FChildren.end(); ++it) {
        if (it->get() == child) {
            std::unique_ptr<TXMLNode> taken = std::move(*it);
            FChildren.erase(it);
            taken->FParent = nullptr;
            return taken;
        }
    }
    return nullptr;
}

void TXMLNode::DeleteChild(const TXMLNode* child) {
    RemoveChild(child); // the returned owner frees it here
}

void TXMLNode::ClearChildren() {
    // Free the subtree with a work list instead of recursive destructors, so depth cannot exhaust
    // the stack: every element taken from the list hands its children to the list before it dies.
    std::vector<std::unique_ptr<TXMLNode>> work = std::move(FChildren);
    FChildren.clear();
    while (!work.empty()) {
        std::unique_ptr<TXMLNode> n = std::move(work.back());
        work.pop_back();
        for (auto& c : n->FChildren)
            work.push_back(std::move(c));
        n->FChildren.clear();
    }
}

// ---- TXMLTree ----

void TXMLTree::SetRoot(std::unique_ptr<TXMLNode> root) {
    if (root)
        root->FParent = nullptr;
    FRoot = std::move(root);
}

void TXMLTree::LoadFromString(std::string_view data) {
    FRoot.reset();
    TXMLReader reader(data);
    FRoot = reader.ReadDocument();
    FDeepElements = reader.DeepElements();
}

bool TXMLTree::LoadFromFile(const std::string& path) {
    const files::TWholeFile file = files::ReadWholeFile(path);
    if (!file) // e.g. a folder, or an I/O error: keep the document we have
        return false;
    LoadFromString(file.Data);
    return true;
}

std::string TXMLTree::SaveToString() const {
    std::string out = "<?xml version=\"1.0\"?>\r\n";
    if (!FRoot)
        return out;
    struct Frame {
        const TXMLNode* node;
        std::size_t next;
    };
    std::vector<Frame> open;
    if (appendStartTag(out, *FRoot, 0))
        open.push_back({FRoot.get(), 0});
    while (!open.empty()) {
        Frame& top = open.back();
        if (top.next < top.node->ChildCount()) {
            const TXMLNode* child = top.node->Child(top.next++);
            if (appendStartTag(out, *child, open.size()))
                open.push_back({child, 0});
        } else {
            appendIndent(out, open.size() - 1);
            out += "</";
            out += top.node->Name;
            out += ">\r\n";
            open.pop_back();
        }
    }
    return out;
}

void TXMLTree::SaveToFile(const std::string& path) const {
    const std::string text = SaveToString();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throwIoError("Cannot create file", path, errno);
    int err = 0;
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0)
        err = errno ? errno : EIO;
    if (std::fclose(f) != 0 && err == 0)
        err = errno ? errno : EIO;
    if (err != 0)
        throwIoError("Cannot write file", path, err);
}

std::string TXMLTree::Escape(std::string_view text) {
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            r += "&amp;";
            break;
        case '<':
            r += "&lt;";
            break;
        case '>':
            r += "&gt;";
            break;
        case '"':
            r += "&quot;";
            break;
        case '\'':
            r += "&apos;";
            break;
        default:
            r += c;
        }
    }
    return r;
}

std::string TXMLTree::Unescape(std::string_view text) {
    static const struct {
        std::string_view entity;
        char ch;
    } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string r;
    r.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& e : entities) {
                if (ascii::SameText(text.substr(i, e.entity.size()), e.entity)) {
                    r += e.ch;
                    i += e.entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            r += text[i++];
    }
    return r;
}
