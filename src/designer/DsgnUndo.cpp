// The designer's undo history: element copies before each edit, restored in place.

#include "designer/DsgnUndo.h"

#include <utility>

namespace dsgn {

// Keeps deep copies of the window element on two stacks and puts them back into the live element.
// Record must run before an edit, as it stores the state to return to; Undo and Redo share Swap,
// which exchanges the present state for a stored one. RestoreElement refills the same window node
// but rebuilds its children, so pointers to descendants do not survive, whereas the index paths
// made by PathOf can be resolved again with NodeAt.
std::unique_ptr<TXMLNode> CloneElement(const TXMLNode& element) {
    auto copyOf = [](const TXMLNode& node) {
        auto copy = std::make_unique<TXMLNode>(node.Name);
        copy->Content = node.Content;
        copy->Attributes = node.Attributes;
        return copy;
    };
    std::unique_ptr<TXMLNode> root = copyOf(element);
    // Without recursion, so that any depth is safe: pairs of (original, its copy) still to fill.
    std::vector<std::pair<const TXMLNode*, TXMLNode*>> pending{{&element, root.get()}};
    while (!pending.empty()) {
        // Taken by value, because the pop and the later emplace_back would invalidate a reference
        // into the vector.
        const auto [from, to] = pending.back();
        pending.pop_back();
        for (const auto& child : from->Children()) {
            TXMLNode* added = to->AddChild(copyOf(*child));
            pending.emplace_back(child.get(), added);
        }
    }
    return root;
}

void RestoreElement(TXMLNode& element, const TXMLNode& copy) {
    element.Content = copy.Content;
    element.Attributes = copy.Attributes;
    // `copy` must not lie inside `element`, whose old children go before the new ones are cloned.
    element.ClearChildren();
    for (const auto& child : copy.Children())
        element.AddChild(CloneElement(*child));
}

std::optional<TPath> PathOf(const TXMLNode& window, const TXMLNode* node) {
    TPath path;
    for (const TXMLNode* at = node; at; at = at->Parent()) {
        if (at == &window) {
            // Indexes were gathered from the node upward, hence the reversal: the third child of
            // the window's first child pushes 2, then 0, and yields {0, 2}.
            return TPath(path.rbegin(), path.rend());
        }
        const TXMLNode* parent = at->Parent();
        if (!parent)
            return std::nullopt;
        const auto& siblings = parent->Children();
        std::size_t index = 0;
        while (index < siblings.size() && siblings[index].get() != at)
            ++index;
        path.push_back(index);
    }
    return std::nullopt;
}

TXMLNode* NodeAt(TXMLNode& window, const TPath& path) {
    TXMLNode* at = &window;
    for (std::size_t index : path) {
        if (index >= at->ChildCount())
            return nullptr;
        at = at->Child(index);
    }
    return at;
}

void TDesignHistory::Record(const TXMLNode& window, const TSelection& selection,
                            const std::string& mergeKey) {
    // Returning early leaves no stale redo states: a key still set means that neither Undo nor
    // Redo has run since the Record that emptied redo_.
    if (!mergeKey.empty() && mergeKey == lastMergeKey_ && !undo_.empty())
        return;
    lastMergeKey_ = mergeKey;
    undo_.push_back({CloneElement(window), selection});
    // Swap needs no such check, since it moves one state across and leaves the combined count
    // unchanged.
    if (undo_.size() > kLimit)
        undo_.pop_front();
    redo_.clear();
}

std::optional<TDesignHistory::TSelection> TDesignHistory::Swap(std::deque<TState>& from,
                                                               std::deque<TState>& to, TXMLNode& window,
                                                               const TSelection& selection) {
    if (from.empty())
        return std::nullopt;
    TState state = std::move(from.back());
    from.pop_back();
    // The present state must be copied before RestoreElement overwrites it.
    to.push_back({CloneElement(window), selection});
    RestoreElement(window, *state.Copy);
    // An engaged result may hold an empty selection: the outer optional tells whether a state was
    // restored, the inner one whether something was selected.
    return state.Selection;
}

std::optional<TDesignHistory::TSelection> TDesignHistory::Undo(TXMLNode& window,
                                                               const TSelection& selection) {
    lastMergeKey_.clear();
    return Swap(undo_, redo_, window, selection);
}

std::optional<TDesignHistory::TSelection> TDesignHistory::Redo(TXMLNode& window,
                                                               const TSelection& selection) {
    lastMergeKey_.clear();
    return Swap(redo_, undo_, window, selection);
}

void TDesignHistory::Clear() {
    undo_.clear();
    redo_.clear();
    lastMergeKey_.clear();
}

} // namespace dsgn
