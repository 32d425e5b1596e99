#pragma once
// The undo history of the window designer: copies of the designed window's element (with its subtree)
// taken before each edit, so that undo and redo give back the description exactly as it was, together
// with what was selected at that moment.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/xml/XML.h"

namespace dsgn {

// Where an element lies below the window's element: the child indexes from the window down. The empty
// path is the window itself.
using TPath = std::vector<std::size_t>;

// A copy of the element and its subtree (name, content, attributes, children).
std::unique_ptr<TXMLNode> CloneElement(const TXMLNode& element);
// Makes `element` equal to `copy` in content, attributes and children; its name, place and parent stay.
void RestoreElement(TXMLNode& element, const TXMLNode& copy);
// The path of `node` below `window`; nullopt when it is not `window` or inside it.
std::optional<TPath> PathOf(const TXMLNode& window, const TXMLNode* node);
// The element at `path` below `window`; null when the path leads nowhere.
TXMLNode* NodeAt(TXMLNode& window, const TPath& path);

class TDesignHistory {
public:
    // The selection remembered with a state: a path, or nullopt for nothing selected.
    using TSelection = std::optional<TPath>;

    // The number of edits kept; the oldest go first.
    static constexpr std::size_t kLimit = 100;

    // Takes a copy of `window` before an edit and forgets what could be redone. A non-empty `mergeKey`
    // equal to the one of the edit recorded last (with nothing else in between) records nothing, so
    // that a run of the same small edit (nudging one control with the arrow keys) undoes in one step.
    void Record(const TXMLNode& window, const TSelection& selection, const std::string& mergeKey = {});

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    std::size_t UndoCount() const { return undo_.size(); }
    std::size_t RedoCount() const { return redo_.size(); }

    // Puts the state before the last edit back into `window`; the present state (with `selection`)
    // becomes redoable. Returns the selection remembered with the restored state; nullopt (nothing
    // done) when there is nothing to undo.
    std::optional<TSelection> Undo(TXMLNode& window, const TSelection& selection);
    // The reverse of Undo.
    std::optional<TSelection> Redo(TXMLNode& window, const TSelection& selection);

    // The next recorded edit starts a step of its own, whatever its merge key.
    void BreakMerge() { lastMergeKey_.clear(); }
    void Clear();

private:
    struct TState {
        std::unique_ptr<TXMLNode> Copy;
        TSelection Selection;
    };
    static std::optional<TSelection> Swap(std::deque<TState>& from, std::deque<TState>& to, TXMLNode& window,
                                          const TSelection& selection);

    std::deque<TState> undo_;
    std::deque<TState> redo_;
    std::string lastMergeKey_;
};

} // namespace dsgn
