// The designer's clipboard document and the rules of pasting.

#include "designer/DsgnClipboard.h"

#include <cctype>
#include <optional>
#include <set>

#include "designer/DsgnRules.h"
#include "designer/DsgnUndo.h"
#include "shared/text/AsciiText.h"

namespace dsgn {

namespace {

// Carries designed controls through the clipboard as XML text and fits them into the window they
// are pasted into. ControlsToXml and ControlsFromXml work on clones, so the caller's elements stay
// untouched and the results outlive the parsed tree. PrepareForPaste then settles ids and event
// handlers, and OffsetForPaste moves the controls off occupied positions. Ids and method names are
// compared in lower case, with ASCII letters alone being folded.
std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Bytes from 0x80 up count as part of a name, as they do in PHP, so a name does not end in the
// middle of a UTF-8 letter. The cast matters because isalnum must not be given a negative char.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

std::optional<long long> ToNumber(const std::string& text) {
    // Eleven characters hold any 32-bit value with its sign, such as -2147483648, and keep the sum
    // below far from overflowing.
    if (text.empty() || text.size() > 11)
        return std::nullopt;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    long long n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        n = n * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -n : n;
}

void CollectIds(const TXMLNode& node, std::set<std::string>& ids) {
    std::vector<const TXMLNode*> pending{&node};
    while (!pending.empty()) {
        const TXMLNode* at = pending.back();
        pending.pop_back();
        // The starting node's own id is left out; those of its descendants count whatever their
        // element name.
        if (at != &node)
            if (std::string id = at->GetAttribute("id"); !id.empty())
                ids.insert(Lower(id));
        for (const auto& child : at->Children())
            pending.push_back(child.get());
    }
}

} // namespace

std::string ControlsToXml(const std::vector<const TXMLNode*>& elements) {
    auto root = std::make_unique<TXMLNode>(kControlsRoot);
    for (const TXMLNode* element : elements)
        if (element)
            root->AddChild(CloneElement(*element));
    TXMLTree tree;
    tree.SetRoot(std::move(root));
    return tree.SaveToString();
}

std::vector<std::unique_ptr<TXMLNode>> ControlsFromXml(const std::string& text) {
    std::vector<std::unique_ptr<TXMLNode>> controls;
    TXMLTree tree;
    tree.LoadFromString(text);
    const TXMLNode* root = tree.Root();
    if (!root || root->Name != kControlsRoot)
        return controls;
    for (const auto& child : root->Children())
        if (child->Name == "CONTROL")
            controls.push_back(CloneElement(*child));
    return controls;
}

bool ClassHasMethod(const std::string& classText, const std::string& method) {
    if (method.empty())
        return false;
    const std::string text = Lower(classText);
    const std::string name = Lower(method);
    for (std::size_t at = text.find("function"); at != std::string::npos;
         at = text.find("function", at + 1)) {
        // Skips "function" at the end of a longer word, such as "myfunction".
        if (at > 0 && IsWordChar(text[at - 1]))
            continue;
        std::size_t i = at + 8;
        if (i >= text.size() || !std::isspace(static_cast<unsigned char>(text[i])))
            continue;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        // A method returning by reference has an ampersand before its name, as in "function
        // &Load()".
        if (i < text.size() && text[i] == '&')
            ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (text.compare(i, name.size(), name) != 0)
            continue;
        i += name.size();
        // The name must end here, or a search for "Click" would accept "ClickAll(".
        if (i < text.size() && IsWordChar(text[i]))
            continue;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i < text.size() && text[i] == '(')
            return true;
    }
    return false;
}

void PrepareForPaste(std::vector<std::unique_ptr<TXMLNode>>& controls, const TXMLNode& window,
                     const std::function<bool(const std::string& handler)>& hasHandler) {
    std::set<std::string> taken;
    CollectIds(window, taken);
    std::vector<TXMLNode*> pending;
    // Pushed in reverse so that the stack yields the controls in document order. When two pasted
    // controls share an id, the earlier one keeps it.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        pending.push_back(it->get());
    while (!pending.empty()) {
        TXMLNode* control = pending.back();
        pending.pop_back();
        const std::string id = control->GetAttribute("id");
        if (id.empty() || taken.count(Lower(id))) {
            const std::string prefix = IdPrefix(control->GetAttribute("type"));
            std::string fresh;
            // Counting starts at 1 each time, so gaps are filled. With btn1 in the window, pasting
            // btn1 and btn2 turns the first into btn2, and the second, whose id is now taken, into
            // btn3.
            for (unsigned long long n = 1;; ++n) {
                fresh = prefix + std::to_string(n);
                if (!taken.count(Lower(fresh)))
                    break;
            }
            control->SetAttribute("id", fresh);
            taken.insert(Lower(fresh));
        } else {
            taken.insert(Lower(id));
        }
        std::vector<TXMLAttr> kept;
        // Event attributes with an empty value stay, as they name no handler. Without a hasHandler
        // function, all those with a value are dropped.
        for (const TXMLAttr& attr : control->Attributes)
            if (!IsEventName(attr.Name) || attr.Value.empty() || (hasHandler && hasHandler(attr.Value)))
                kept.push_back(attr);
        control->Attributes = std::move(kept);
        const auto& children = control->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if ((*it)->Name == "CONTROL")
                pending.push_back(it->get());
    }
}

void OffsetForPaste(std::vector<std::unique_ptr<TXMLNode>>& controls, const TXMLNode& parent, int step) {
    if (controls.empty())
        return;
    const auto x0 = ToNumber(controls.front()->GetAttribute("x"));
    const auto y0 = ToNumber(controls.front()->GetAttribute("y"));
    // Without a numeric position on the first control there is nothing to compare, so the whole
    // group stays where it is.
    if (!x0 || !y0)
        return;
    std::set<std::pair<long long, long long>> used;
    for (const auto& child : parent.Children()) {
        const auto x = ToNumber(child->GetAttribute("x"));
        const auto y = ToNumber(child->GetAttribute("y"));
        if (x && y)
            used.insert({*x, *y});
    }
    // Relies on a positive step. With siblings at (10, 10) and (18, 18) and step 8, a control
    // pasted at (10, 10) passes both and ends at (26, 26).
    long long shift = 0;
    // Bounded by the number of siblings: each step passes at most one of them.
    while (used.count({*x0 + shift, *y0 + shift}) && shift <= static_cast<long long>(used.size()) * step)
        shift += step;
    if (shift == 0)
        return;
    // The whole group moves by the same shift, which keeps its layout. A coordinate that is not a
    // plain number is left as it is.
    for (auto& control : controls)
        for (const char* axis : {"x", "y"})
            if (const auto v = ToNumber(control->GetAttribute(axis)))
                control->SetAttribute(axis, std::to_string(*v + shift));
}

} // namespace dsgn
