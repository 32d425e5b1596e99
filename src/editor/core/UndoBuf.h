#pragma once
// The code editor's undo history. Every change to the text, the caret or the selection leaves a
// record; one undo reverses a whole group, or a run of records of the current record's class
// together with the padding records directly before it. Redo re-applies what one undo took back, in
// the same steps, and puts the caret and the selection back where they were before that undo. A new
// change of the text drops what could be redone; caret and selection moves keep it (their records go
// in before the undone ones).

#include "editor/core/AEAtoms.h"
#include "editor/core/CompactString.h"

#include <memory>
#include <string>
#include <vector>

class TAdvEditorCore;
class TUndoBuffer;

// The exact class of a record (subclasses are different kinds).
enum class TUndoKind {
    None,
    Caret,
    Insert,
    ReLine,
    InsertTab,
    Overwrite,
    Delete,
    Backspace,
    Replace,
    DeleteSelected,
    Select,
    Unselect,
    BeginCompound,
    EndCompound,
    Indent,
    Unindent,
    LineEdits,
    TrimPad,
};

class TUndo {
public:
    explicit TUndo(TAdvEditorCore* editor) : Editor(editor) {}
    virtual ~TUndo() = default;
    TUndo(const TUndo&) = delete;
    TUndo& operator=(const TUndo&) = delete;

    virtual TUndoKind Kind() const = 0;
    // Reverses the record; may step the buffer's Index back over a run of like records (leaving it
    // on the earliest record of the run).
    virtual void Undo(TUndoBuffer& buffer) = 0;
    // Makes this one record's change to the text again (the text is as it was when the record was
    // made). Records that change only the caret or the selection do nothing here.
    virtual void Redo(TUndoBuffer&) {}
    // Whether the record stands for a change of the text.
    virtual bool ChangesText() const { return false; }

    TAdvEditorCore* Editor;
    // The record added just before this one when that record was the current one (the buffer's own
    // bookkeeping: an empty group drops its begin record and finds the one before it).
    const TUndo* PrevAdded = nullptr;
};

class TCaretUndo : public TUndo {
public:
    TCaretUndo(TAdvEditorCore* editor, int x, int y) : TUndo(editor), X(x), Y(y) {}
    TUndoKind Kind() const override { return TUndoKind::Caret; }
    void Undo(TUndoBuffer& buffer) override;
    int X, Y;
};

class TInsertUndo : public TCaretUndo {
public:
    // Offset is the linear position of (x, y) now.
    TInsertUndo(TAdvEditorCore* editor, int x, int y, TCompactString text);
    TUndoKind Kind() const override { return TUndoKind::Insert; }
    void Undo(TUndoBuffer& buffer) override;
    void Redo(TUndoBuffer& buffer) override;
    bool ChangesText() const override { return true; }
    TCompactString Text;
    TTextPos Offset = 0;
};

class TReLineUndo : public TInsertUndo {
public:
    using TInsertUndo::TInsertUndo;
    TUndoKind Kind() const override { return TUndoKind::ReLine; }
};

class TInsertTabUndo : public TInsertUndo {
public:
    using TInsertUndo::TInsertUndo;
    TUndoKind Kind() const override { return TUndoKind::InsertTab; }
};

class TOverwriteUndo : public TCaretUndo {
public:
    TOverwriteUndo(TAdvEditorCore* editor, int x, int y, TCompactString oldText, TCompactString newText);
    TUndoKind Kind() const override { return TUndoKind::Overwrite; }
    void Undo(TUndoBuffer& buffer) override;
    void Redo(TUndoBuffer& buffer) override;
    bool ChangesText() const override { return true; }
    TCompactString OldText;
    TCompactString NewText;
    TTextPos Offset = 0;
};

class TDeleteUndo : public TInsertUndo {
public:
    using TInsertUndo::TInsertUndo;
    TUndoKind Kind() const override { return TUndoKind::Delete; }
    void Undo(TUndoBuffer& buffer) override;
    void Redo(TUndoBuffer& buffer) override;
};

// X, Y are the caret after the deletion.
class TBackspaceUndo : public TDeleteUndo {
public:
    using TDeleteUndo::TDeleteUndo;
    TUndoKind Kind() const override { return TUndoKind::Backspace; }
    void Undo(TUndoBuffer& buffer) override;
};

// The editor took back spaces it had put after a line's end for the caret (nothing stands after them
// any more). Undone together with the step before it, and without moving the caret: the step it
// belongs to places the caret.
class TTrimPadUndo : public TDeleteUndo {
public:
    using TDeleteUndo::TDeleteUndo;
    TUndoKind Kind() const override { return TUndoKind::TrimPad; }
    void Undo(TUndoBuffer& buffer) override;
};

class TReplaceUndo : public TCaretUndo {
public:
    TReplaceUndo(TAdvEditorCore* editor, int x, int y, TTextPos start, TTextPos end, TCompactString oldText,
                 TCompactString newText)
        : TCaretUndo(editor, x, y), Start(start), End(end), OldText(std::move(oldText)),
          NewText(std::move(newText)) {}
    TUndoKind Kind() const override { return TUndoKind::Replace; }
    void Undo(TUndoBuffer& buffer) override;
    void Redo(TUndoBuffer& buffer) override;
    bool ChangesText() const override { return true; }
    TTextPos Start; // 1-based linear position
    TTextPos End;
    TCompactString OldText;
    TCompactString NewText;
};

class TDeleteSelectedUndo : public TDeleteUndo {
public:
    TDeleteSelectedUndo(TAdvEditorCore* editor, int x, int y, TCompactString text, TCellPos selStart,
                        TCellPos selEnd, TTextPos selOffset);
    TUndoKind Kind() const override { return TUndoKind::DeleteSelected; }
    void Undo(TUndoBuffer& buffer) override;
    void Redo(TUndoBuffer& buffer) override;
    TCellPos SelStart;
    TCellPos SelEnd;
    TTextPos SelOffset;
};

class TSelectUndo : public TCaretUndo {
public:
    TSelectUndo(TAdvEditorCore* editor, int x, int y, TCellPos selStart, TCellPos selEnd)
        : TCaretUndo(editor, x, y), SelStart(selStart), SelEnd(selEnd) {}
    TUndoKind Kind() const override { return TUndoKind::Select; }
    void Undo(TUndoBuffer& buffer) override;
    TCellPos SelStart;
    TCellPos SelEnd;
};

class TUnselectUndo : public TSelectUndo {
public:
    using TSelectUndo::TSelectUndo;
    TUndoKind Kind() const override { return TUndoKind::Unselect; }
};

class TBeginCompoundUndo : public TUndo {
public:
    using TUndo::TUndo;
    TUndoKind Kind() const override { return TUndoKind::BeginCompound; }
    void Undo(TUndoBuffer&) override {}
};

class TEndCompoundUndo : public TBeginCompoundUndo {
public:
    using TBeginCompoundUndo::TBeginCompoundUndo;
    TUndoKind Kind() const override { return TUndoKind::EndCompound; }
};

class TIndentUndo : public TUndo {
public:
    // Amount copies of Fill (a space, or a tab in a file indented with tabs) before each line.
    TIndentUndo(TAdvEditorCore* editor, int firstLine, int lastLine, int amount, char32_t fill = U' ')
        : TUndo(editor), FirstLine(firstLine), LastLine(lastLine), Amount(amount), Fill(fill) {}
    TUndoKind Kind() const override { return TUndoKind::Indent; }
    void Undo(TUndoBuffer& buffer) override;
    void Redo(TUndoBuffer& buffer) override;
    bool ChangesText() const override { return true; }
    int FirstLine, LastLine, Amount;
    char32_t Fill;
};

class TUnindentUndo : public TUndo {
public:
    // Count copies of Fill (a space or a tab) taken from the line's start.
    TUnindentUndo(TAdvEditorCore* editor, int line, int count, char32_t fill = U' ')
        : TUndo(editor), Line(line), Count(count), Fill(fill) {}
    TUndoKind Kind() const override { return TUndoKind::Unindent; }
    void Undo(TUndoBuffer& buffer) override;
    void Redo(TUndoBuffer& buffer) override;
    bool ChangesText() const override { return true; }
    int Line, Count;
    char32_t Fill;
};

// Where the caret and the selection stand: what an undo step leaves behind for its redo.
struct TEditorState {
    TCellPos Caret;
    bool SelActive = false;
    TCellPos SelStart, SelEnd, Anchor;

    friend bool operator==(const TEditorState&, const TEditorState&) = default;
};

class TUndoBuffer {
public:
    explicit TUndoBuffer(TAdvEditorCore* editor) : editor_(editor) {}

    TAdvEditorCore* Editor() const { return editor_; }
    int Index() const { return index_; }
    void SetIndex(int i) { index_ = i; }
    bool Busy() const { return busy_; }
    int Count() const { return static_cast<int>(records_.size()); }
    TUndo* At(int i) const;

    // Stores the record after Index unless an undo or redo is running; returns the stored record or
    // nullptr when it was discarded. A record that changes the text discards every record after
    // Index (nothing can be redone any more); one that does not goes in before them.
    TUndo* Add(std::unique_ptr<TUndo> record);
    TUndo* Current() const;
    bool SameKind(const TUndo& record) const;
    void Undo();
    // Re-applies the records the last undo step took back; nothing when there is none.
    void Redo();
    bool CanRedo() const { return !redoSteps_.empty(); }
    // Forgets what could be redone.
    void DropRedo();
    int RedoSteps() const { return static_cast<int>(redoSteps_.size()); }
    void Clear();
    void DropLast();
    // Raise the editor's group depth and add a begin record; add an end record and lower the depth.
    static void BeginGroup(TAdvEditorCore& editor);
    static void EndGroup(TAdvEditorCore& editor);

    // For record reversals: walks back from Index over the records of the given kind (only one step
    // when the editor does not group undo), leaves Index on the earliest and returns its position.
    int CollectRun(TUndoKind kind);

    // Whether the positions agree with the records: Index within them (or -1), every record present,
    // and the steps that can be redone taking back no more records than follow Index. Each broken
    // invariant is reported through SCRIVEL_SOFT_CHECK.
    bool CheckConsistency() const;

    // One undo step that can be redone: how many records it took back (they follow Index in order)
    // and where the caret and the selection stood before it.
    struct TRedoStep {
        int Count = 0;
        TEditorState State;
    };
    // The whole history (records, steps to redo, position), as taken out of a buffer.
    struct THistory {
        std::vector<std::unique_ptr<TUndo>> Records;
        std::vector<TRedoStep> RedoSteps;
        int Index = -1;
    };
    // Takes the history out (the buffer is empty afterwards), to be given back once the editor holds
    // the same text again: an editor that shows several files in turn keeps each file's undo and redo.
    THistory TakeHistory();
    // Replaces the history with `history`, taken from this buffer while the editor held the text it
    // holds now.
    void GiveHistory(THistory&& history);

private:
    void Finish(); // after an undo or redo step: metrics, repaint and change notification

    TAdvEditorCore* editor_;
    std::vector<std::unique_ptr<TUndo>> records_;
    std::vector<TRedoStep> redoSteps_; // the next step to redo last
    const TUndo* lastAdded_ = nullptr;
    int index_ = -1;
    bool busy_ = false;
};
