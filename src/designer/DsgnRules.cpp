// The window designer's display-free rules: window placement, dropped elements, inspector rows and
// handler names.

#include "designer/DsgnRules.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "shared/text/AsciiText.h"

namespace dsgn {

namespace {

// Derives its answers from the attributes of TXMLNode elements and keeps no state between calls
// beyond a constant prefix table. Numeric attributes go through ToInt, whose empty result sends
// the callers to default sizes or places. UniqueId counts upward until IdTaken finds no match. The
// inspector lists build on one another: InspectorRows merges the definition's and the element's
// attributes, InspectorSections moves the events found by EventsOf below a header, and
// CommonSections intersects those lists over several elements. Of the elements passed in,
// RequestHandler alone modifies one, by storing a generated handler name.
std::optional<int> ToInt(const std::string& text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        i = 1;
    // Rejects the empty text and a lone "-", which would otherwise come out as 0.
    if (i == text.size())
        return std::nullopt;
    long long n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        n = n * 10 + (text[i] - '0');
        // Stopping here keeps n far from overflow however long the text is. The limit is one above
        // INT_MAX so that "-2147483648" reaches the sign step; a positive 2147483648 passes here
        // and is rejected by the range check below.
        if (n > static_cast<long long>(INT_MAX) + 1)
            return std::nullopt;
    }
    n = negative ? -n : n;
    if (n < INT_MIN || n > INT_MAX)
        return std::nullopt;
    return static_cast<int>(n);
}

// The event name of a caption: the caption without its last two characters ("onClick()" -> onClick).
std::string EventName(const std::string& caption) {
    return caption.size() >= 2 ? caption.substr(0, caption.size() - 2) : std::string();
}

} // namespace

TBounds WindowBounds(const TXMLNode& window) {
    const auto x = ToInt(window.GetAttribute("x"));
    const auto y = ToInt(window.GetAttribute("y"));
    const auto w = ToInt(window.GetAttribute("w"));
    const auto h = ToInt(window.GetAttribute("h"));
    // One unusable value discards the other three as well. Zero and negative numbers count as
    // integers here, so a window may lie at -5.
    if (!x || !y || !w || !h)
        return {10, 10, 320, 240};
    return {*x, *y, *w, *h};
}

TBounds DropSize(const TXMLNode* definitions, const std::string& kind) {
    TBounds size{0, 0, 70, 25};
    const TXMLNode* definition = definitions ? definitions->FindChild("CONTROL", kind) : nullptr;
    if (!definition)
        return size;
    // Width and height fall back independently: w="120" with h="abc" gives 120 by 25.
    if (const auto w = ToInt(definition->GetAttribute("w")); w && *w > 0)
        size.W = *w;
    if (const auto h = ToInt(definition->GetAttribute("h")); h && *h > 0)
        size.H = *h;
    return size;
}

std::string IdPrefix(const std::string& kind) {
    static const std::pair<const char*, const char*> kPrefixes[] = {
        {"Box", "box"},  {"Frame", "frm"}, {"Button", "btn"}, {"Check", "chk"}, {"Option", "opt"},
        {"Text", "txt"}, {"Input", "edt"}, {"List", "lst"},   {"Combo", "cmb"},
    };
    for (const auto& [name, prefix] : kPrefixes)
        if (ascii::SameText(kind, name))
            return prefix;
    // An unlisted kind keeps its ASCII letters and digits and loses other characters: "Tree-View"
    // becomes "treeview", while "3DView" becomes "3dview" and then "ctl3dview" because of the
    // leading digit.
    std::string prefix;
    for (char c : kind)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            prefix += c;
        else if (c >= 'A' && c <= 'Z')
            prefix += static_cast<char>(c - 'A' + 'a');
    // An id starts with a letter: it names PHP properties and methods.
    if (prefix.empty() || (prefix[0] >= '0' && prefix[0] <= '9'))
        prefix = "ctl" + prefix;
    return prefix;
}

bool IdTaken(const TXMLNode& window, const std::string& id, const TXMLNode* except) {
    // An explicit stack replaces recursion, so deep nesting does not use up the call stack. It
    // starts with the children, which leaves the window's own id out of the comparison.
    std::vector<const TXMLNode*> pending;
    for (const auto& child : window.Children())
        pending.push_back(child.get());
    while (!pending.empty()) {
        const TXMLNode* node = pending.back();
        pending.pop_back();
        // `except` is passed over by address, but the elements inside it are still checked.
        if (node != except && ascii::SameText(node->GetAttribute("id"), id))
            return true;
        for (const auto& child : node->Children())
            pending.push_back(child.get());
    }
    return false;
}

std::string UniqueId(const TXMLNode& window, const std::string& prefix) {
    // Gaps are filled: with btn1 and btn3 present, prefix "btn" yields btn2. As IdTaken ignores
    // letter case, an existing "BTN1" blocks btn1 too.
    for (unsigned long long n = 1;; ++n) {
        std::string id = prefix + std::to_string(n);
        if (!IdTaken(window, id))
            return id;
    }
}

const TXMLNode& WindowOf(const TXMLNode& element) {
    const TXMLNode* node = &element;
    // Stops at the node whose parent has no parent itself. For a button in a frame in a window,
    // the climb goes from button to frame to window and ends there, because the window's parent is
    // the root.
    while (node->Parent() && node->Parent()->Parent())
        node = node->Parent();
    return *node;
}

std::unique_ptr<TXMLNode> NewControl(const std::string& kind, const std::string& id, int x, int y, int w,
                                     int h) {
    // The new element is not attached to a tree yet; the caller owns it. The order of the
    // attributes shows later, since InspectorRows lists those the definition does not name in
    // element order.
    auto element = std::make_unique<TXMLNode>("CONTROL");
    element->AddAttribute("type", kind);
    element->AddAttribute("id", id);
    element->AddAttribute("x", std::to_string(x));
    element->AddAttribute("y", std::to_string(y));
    element->AddAttribute("w", std::to_string(w));
    element->AddAttribute("h", std::to_string(h));
    element->AddAttribute("text", kind);
    return element;
}

TFlagRow FlagRow(const TXMLNode& element, const std::string& key) {
    // A window and a control have separate sets of flag names, so "multiline" on a window stays
    // free text, as does "sizeable" on a control.
    if (IsWindowElement(element))
        return ascii::SameText(key, "sizeable") || ascii::SameText(key, "sysframe") ? TFlagRow::AllButZero
                                                                                    : TFlagRow::None;
    for (const char* name : {"multiline", "password", "multiSelect", "checkable", "editable"})
        if (ascii::SameText(key, name))
            return TFlagRow::OnlyOne;
    return TFlagRow::None;
}

// The two flag kinds differ on values other than "0" and "1": an empty value means no for OnlyOne
// but yes for AllButZero.
bool FlagValue(TFlagRow kind, const std::string& value) {
    switch (kind) {
    case TFlagRow::OnlyOne:
        return value == "1";
    case TFlagRow::AllButZero:
        return value != "0";
    case TFlagRow::None:
        break;
    }
    return false;
}

bool IsWindowElement(const TXMLNode& element) {
    return element.Name == "WINDOW";
}

std::string InspectorKind(const TXMLNode& element) {
    return IsWindowElement(element) ? std::string("Window") : element.GetAttribute("type");
}

std::vector<std::pair<std::string, std::string>> InspectorRows(const TXMLNode& element,
                                                               const TXMLNode* definitions) {
    struct TEntry {
        std::string Name;
        std::string Value;
        bool HasValue = false;
    };
    // Entries start as names without values, which fixes the row order before the element's values
    // are filled in.
    std::vector<TEntry> entries{{"type", {}, false}};
    const TXMLNode* definition =
        definitions ? definitions->FindChild("CONTROL", InspectorKind(element)) : nullptr;
    if (definition)
        for (const TXMLAttr& attr : definition->Attributes)
            entries.push_back({attr.Name, {}, false});
    for (const TXMLAttr& attr : element.Attributes) {
        bool placed = false;
        // The first entry of that name still without a value takes the attribute, along with the
        // element's spelling of the name. HasValue keeps a repeated attribute from overwriting an
        // earlier one; it gets a further row instead.
        for (TEntry& entry : entries)
            if (!entry.HasValue && ascii::SameText(entry.Name, attr.Name)) {
                entry = {attr.Name, attr.Value, true};
                placed = true;
                break;
            }
        if (!placed)
            entries.push_back({attr.Name, attr.Value, true});
    }
    std::vector<std::pair<std::string, std::string>> rows;
    rows.reserve(entries.size() + 1);
    rows.emplace_back("TAG", element.Name);
    for (TEntry& entry : entries)
        rows.emplace_back(std::move(entry.Name), std::move(entry.Value));
    return rows;
}

std::vector<std::pair<std::string, std::string>> InspectorSections(const TXMLNode& element,
                                                                   const TXMLNode* definitions) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (auto& row : InspectorRows(element, definitions))
        if (!IsEventName(row.first))
            rows.push_back(std::move(row));
    // EventsOf reads the same definition and element attributes as InspectorRows, so events
    // filtered out above come back here, once per name regardless of letter case.
    const std::vector<std::string> events = EventsOf(element, definitions);
    if (events.empty())
        return rows;
    rows.emplace_back(kEventsHeader, "");
    for (const std::string& event : events)
        rows.emplace_back(event, element.GetAttribute(event));
    return rows;
}

std::vector<std::pair<std::string, std::string>> CommonSections(const std::vector<const TXMLNode*>& elements,
                                                                const TXMLNode* definitions) {
    if (elements.empty() || !elements.front())
        return {};
    auto rows = InspectorSections(*elements.front(), definitions);
    for (std::size_t i = 1; i < elements.size(); ++i) {
        // A null element after the first is skipped and does not restrict the result; a null first
        // element gives no rows at all.
        if (!elements[i])
            continue;
        const auto other = InspectorSections(*elements[i], definitions);
        std::vector<std::pair<std::string, std::string>> kept;
        for (auto& row : rows) {
            const auto match = std::find_if(other.begin(), other.end(), [&](const auto& o) {
                return ascii::SameText(o.first, row.first);
            });
            if (match == other.end())
                continue;
            // A value once cleared stays empty through later rounds: widths 70, 90 and 70 give an
            // empty value, not 70.
            if (match->second != row.second)
                row.second.clear();
            kept.push_back(std::move(row));
        }
        rows = std::move(kept);
    }
    // A header left without events goes too.
    if (!rows.empty() && rows.back().first == kEventsHeader)
        rows.pop_back();
    return rows;
}

std::string RequestHandler(TXMLNode* selection, const std::string& caption) {
    const std::string event = EventName(caption);
    std::string id;
    // "()" is what an empty attribute plus the parentheses gives, so it marks both "no handler
    // yet" and "nothing selected" for the test below.
    std::string handler = "()";
    if (selection) {
        id = selection->GetAttribute("id");
        handler = selection->GetAttribute(event) + "()";
    }
    if (id.empty())
        id = "Unknown";
    if (handler == "()") {
        // For id btn1 and caption "onClick()" this returns "Ctl_btn1_onClick()" and stores
        // "Ctl_btn1_onClick" under onClick. The caption must end in "()", because two characters
        // are cut off without looking at them.
        handler = "Ctl_" + id + "_" + caption;
        if (selection)
            selection->SetAttribute(event, handler.substr(0, handler.size() - 2));
    }
    return handler;
}

bool IsEventName(const std::string& name) {
    // The size test comes first so that name[2] exists. Letter case matters: "OnClick" and "once"
    // are not events.
    return name.size() > 2 && name[0] == 'o' && name[1] == 'n' && name[2] >= 'A' && name[2] <= 'Z';
}

std::vector<std::string> EventsOf(const TXMLNode& element, const TXMLNode* definitions) {
    std::vector<std::string> events;
    // Adds a name unless it is already listed in some letter case. The definition is read first,
    // so its spelling and position win over the element's.
    auto add = [&](const std::string& name) {
        if (!IsEventName(name))
            return;
        for (const std::string& known : events)
            if (ascii::SameText(known, name))
                return;
        events.push_back(name);
    };
    const TXMLNode* definition =
        definitions ? definitions->FindChild("CONTROL", InspectorKind(element)) : nullptr;
    if (definition)
        for (const TXMLAttr& attr : definition->Attributes)
            add(attr.Name);
    for (const TXMLAttr& attr : element.Attributes)
        add(attr.Name);
    return events;
}

bool RequestHandlerChanges(const TXMLNode* selection, const std::string& caption) {
    // Tests the same condition under which RequestHandler generates a name. Ask before calling
    // RequestHandler, since afterwards the attribute is filled and the answer is false.
    return selection && selection->GetAttribute(EventName(caption)).empty();
}

} // namespace dsgn
