#pragma once
// TCompletion: the code editor's completion engine. It offers a list of identifiers, a list of
// templates that expand into several lines with a caret mark, and an auto-change list that replaces a
// word when a punctuation character is typed after it. The engine needs no display: the pop-up list
// and the delay timer are reached through ICompletionList, which the editor widget's list window
// implements (AECmplList.h) and tests replace by a plain object.

#include "editor/core/AEAtoms.h"
#include "editor/core/CompactString.h"

#include <cstdint>
#include <vector>

class TAdvEditorCore;
class TCompletion;

// What the engine asks of its list window and delay timer.
class ICompletionList {
public:
    virtual ~ICompletionList() = default;
    // (Re)start the delay timer; when it runs out the owner calls TCompletion::TimerFired.
    virtual void StartTimer(int ms) = 0;
    virtual void StopTimer() = 0;
    // Fill the rows from the engine's Items, select row `selected` (-1: none), place the window at the
    // caret (PlaceCompletionList) and show it without taking the focus.
    virtual void Open(int selected) = 0;
    virtual void Hide() = 0;
    // The list's current row (-1: none) and moving it (scrolled into view).
    virtual int CurrentRow() const = 0;
    virtual void SetCurrentRow(int row) = 0;
};

// A rectangle in screen pixels.
struct TScreenRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Bottom() const { return Top + Height; }
    friend bool operator==(const TScreenRect&, const TScreenRect&) = default;
};

// Where the list goes: below the caret cell (left = cell's left edge minus two border widths, top =
// the top of the cell below the caret minus one border height), height = min(dropDownCount, items)
// rows + 2; when that leaves the screen at the bottom, above the caret instead (top - height -
// lineHeight + 1) as long as that is not negative. It is moved left when it would leave the screen at
// the right.
TScreenRect PlaceCompletionList(const TScreenRect& caretCell, int lineHeight, int borderWidth,
                                int borderHeight, int itemCount, int dropDownCount, int itemHeight, int width,
                                const TScreenRect& screen);

// Word characters of completion are those of IsCompletionWordChar (AEFuncs.h); auto-change trigger
// characters are the space and ! " # $ % & ' ( ) * + , - . / : ; < = > ? [ ] ^ _ { } ~ @ `.
bool IsAutoChangeTrigger(char32_t c);

class TCompletion {
public:
    explicit TCompletion(TAdvEditorCore& editor, ICompletionList* list = nullptr);
    TCompletion(const TCompletion&) = delete;
    TCompletion& operator=(const TCompletion&) = delete;

    void SetList(ICompletionList* list) { list_ = list; }
    TAdvEditorCore& Editor() const { return editor_; }

    // ---- Properties ------------------------------------------------------------------------------
    const std::vector<TCompactString>& Identifiers() const { return identifiers_; }
    void SetIdentifiers(std::vector<TCompactString> list);
    const std::vector<TCompactString>& Templates() const { return templates_; }
    void SetTemplates(std::vector<TCompactString> list);
    const std::vector<TCompactString>& AutoChange() const { return autoChange_; }
    // Entries "word<Separator>replacement"; rebuilds AutoChangeWords.
    void SetAutoChange(std::vector<TCompactString> list);

    bool Enabled = false;    // the delay timer opens the list; also gates the two completion commands
    int Interval = 800;      // the delay in milliseconds
    int DropDownCount = 6;   // rows shown at most
    int DropDownWidth = 300; // pixels; 0: the editor's width plus two borders
    int ItemHeight = 13;     // row height of the list
    int ListBoxStyle = 0;    // 0: owner-drawn rows of fixed height
    TCompactString Separator = U"=";
    TCompactString CaretChar = U"|";
    TCompactString CRLF = U"/n";

    // ---- State -----------------------------------------------------------------------------------
    int Mode() const { return mode_; } // 0 identifiers, 1 templates
    const std::vector<TCompactString>& Items() const { return items_; }
    bool Visible() const { return visible_; }
    // The list's current row while visible, else the remembered row.
    int SelectedIndex() const;
    const std::vector<TAutoChangeWord>& AutoChangeWords() const { return autoChangeWords_; }
    // Field n of an entry (ExtractField with Separator).
    TCompactString Field(TCompactView entry, int n) const;

    // ---- Operations ------------------------------------------------------------------------------
    // A typed character (8 for Backspace): while visible a word character re-matches and any other
    // closes the list, inserting the chosen entry when the list was asked for (a list the delay timer
    // opened inserts only on Enter or Tab); else, when Enabled, the delay timer starts.
    void NotifyChar(char32_t ch);
    // A key (virtual-key code) while the list is visible: Enter and Tab close inserting, Escape closes
    // without inserting, PgUp, PgDn, Up and Down move in the list. Returns whether the key was consumed.
    bool HandleKey(std::uint16_t key);
    // The completion commands (only when Enabled): mode 0 opens the identifier list (or inserts the
    // only entry that matches the typed word), mode 1 expands
    // the template whose name the word before the caret is, or opens the template list.
    void Show(int mode);
    // Hides the list and stops the timer; when inserting and a row is selected, completes with it.
    void Close(bool insert);
    // Replaces the word at the caret by the text (identifier mode) or by the expanded template body
    // (template mode), as one undo group.
    void Complete(TCompactView text);
    // The delay timer ran out: open the identifier list when the word before the caret matches.
    void TimerFired();
    // Offered by character insertion: replaces an auto-change word before the caret (and the typed
    // character when it is a word of its own). True when it inserted the character itself.
    bool AutoChangeChar(char32_t ch);
    // The row the list window was clicked on (mouse selection inside the list).
    void SelectRow(int row);

    // The word before the caret (empty with no lines) and the exact-match test of the last Match.
    TCompactString CaretWord() const;
    bool ExactMatch() const { return exact_; }
    // The part of the caret's word before the caret, what the identifier list is matched against.
    TCompactString TypedWord() const;
    // Whether the list on show was opened by the delay timer (not asked for).
    bool AutoOpened() const { return autoOpened_; }
    // Opens the list: build the items, match, and show unless there is nothing to show.
    void Popup(int mode, bool forced);

private:
    void BuildItems();
    void Match();
    // The identifier list's items for the typed word: entries beginning with it, then entries holding
    // its characters in order; the exact match selected, else the first entry.
    void FilterIdentifiers();

    TAdvEditorCore& editor_;
    ICompletionList* list_;
    std::vector<TCompactString> identifiers_, templates_, autoChange_;
    std::vector<TAutoChangeWord> autoChangeWords_;
    std::vector<TCompactString> items_;
    int mode_ = 0;
    bool visible_ = false;
    int selectedIndex_ = -1;
    bool exact_ = false;
    bool autoOpened_ = false;
    int prefixMatches_ = 0;   // items that begin with the typed word (identifier list)
    bool completing_ = false; // guards against re-entry while the text changes
};
