// The completion engine without a display: a list window and timer recorded by a plain object, the
// editor's completion hooks forwarded to the engine.

#include "editor/completion/Completion.h"
#include "EditorFixture.h"
#include "editor/view/AEKeys.h"

namespace {

// Stands in for the list window and the delay timer by recording what the engine asks of it. It
// keeps no time: a started timer fires only when a test calls Wait(). Row holds the selected
// entry, -1 meaning none.
class TFakeList : public ICompletionList {
public:
    void StartTimer(int ms) override {
        TimerRunning = true;
        TimerMs = ms;
    }
    void StopTimer() override { TimerRunning = false; }
    void Open(int selected) override {
        Shown = true;
        Row = selected;
        ++Opens;
    }
    void Hide() override { Shown = false; }
    int CurrentRow() const override { return Row; }
    void SetCurrentRow(int row) override { Row = row; }

    bool TimerRunning = false;
    int TimerMs = 0;
    bool Shown = false;
    int Row = -1;
    int Opens = 0;
};

// Passes three completion hooks of the view on to the engine. Engine is used without a null check,
// so it has to be set before the first character is typed or a completion command is run.
class TCompletionView : public TBasicEditorView {
public:
    using TBasicEditorView::TBasicEditorView;
    void CompletionNotifyChar(char32_t ch) override { Engine->NotifyChar(ch); }
    bool CompletionAutoChange(char32_t ch) override { return Engine->AutoChangeChar(ch); }
    void CompletionShow(int mode) override { Engine->Show(mode); }
    TCompletion* Engine = nullptr;
};

class CompletionTest : public ::testing::Test {
protected:
    // The objects refer to one another: view receives the address of ed before ed is constructed,
    // so SetCore passes it again in the body, where Engine can be set too. The member order below
    // matters, since cmpl takes ed and list and has to be built after them and destroyed before
    // them.
    CompletionTest() : view(&ed), ed(&view), cmpl(ed, &list) {
        view.SetCore(&ed);
        view.Engine = &cmpl;
        ed.SetVisibleArea(80, 25);
    }
    std::string Text() const {
        std::string r;
        for (int i = 0; i < ed.Lines().Count(); ++i) {
            if (i)
                r += '\n';
            r += ed.Lines().LineRef(i).ToUtf8();
        }
        return r;
    }
    void Type(const std::string& s) {
        // Decoded to code points first, so a Cyrillic letter is one TypeChar call rather than one
        // for each of its UTF-8 bytes.
        const TCompactString chars = T(s);
        for (std::size_t i = 0; i < chars.size(); ++i)
            ed.TypeChar(chars[i]);
    }
    // The delay timer runs out.
    void Wait() {
        if (list.TimerRunning)
            cmpl.TimerFired();
    }

    TCompletionView view;
    TAdvEditorCore ed;
    TFakeList list;
    TCompletion cmpl;
};

TEST_F(CompletionTest, DefaultsNeverOpenAListNorReplaceAWord) {
    EXPECT_FALSE(cmpl.Enabled);
    EXPECT_EQ(cmpl.Interval, 800);
    EXPECT_EQ(cmpl.DropDownCount, 6);
    EXPECT_EQ(cmpl.DropDownWidth, 300);
    EXPECT_EQ(cmpl.ItemHeight, 13);
    EXPECT_EQ(U8(cmpl.Separator), "=");
    EXPECT_EQ(U8(cmpl.CaretChar), "|");
    EXPECT_EQ(U8(cmpl.CRLF), "/n");
    Type("pri pr. (x) print");
    Wait();
    ed.ExecuteCommand(ecCompleteIdentifier);
    ed.ExecuteCommand(ecCompleteTemplate);
    EXPECT_FALSE(list.TimerRunning);
    EXPECT_EQ(list.Opens, 0);
    EXPECT_FALSE(cmpl.Visible());
    EXPECT_EQ(Text(), "pri pr. (x) print");
}

TEST_F(CompletionTest, DisabledWithListsStillOpensNothing) {
    cmpl.SetIdentifiers({U"print=print a line"});
    // A template is a name, a description and a text, parted by the separator =. In the text /n is
    // a line break and | marks where the caret goes.
    cmpl.SetTemplates({U"fe=foreach=foreach () {/n|/n}"});
    Type("pri");
    Wait();
    ed.ExecuteCommand(ecCompleteIdentifier);
    EXPECT_EQ(list.Opens, 0);
    Type("nt fe");
    ed.ExecuteCommand(ecCompleteTemplate);
    EXPECT_EQ(Text(), "print fe");
}

TEST_F(CompletionTest, TypingAndWaitingOpensTheListOnlyEnterOrTabInsert) {
    cmpl.Enabled = true;
    cmpl.SetIdentifiers({U"echo=echo a string", U"print=print a line of text"});
    Type("pri");
    EXPECT_TRUE(list.TimerRunning);
    EXPECT_EQ(list.TimerMs, 800);
    Wait();
    ASSERT_TRUE(cmpl.Visible());
    EXPECT_TRUE(cmpl.AutoOpened());
    ASSERT_EQ(cmpl.Items().size(), 1u); // only what matches the word
    EXPECT_EQ(cmpl.SelectedIndex(), 0);
    // The entry is split at =: field 0 is the word that gets inserted, field 1 the description.
    EXPECT_EQ(U8(cmpl.Field(cmpl.Items()[0], 1)), "print a line of text");
    // Any other character closes the list and is typed as usual (a mended fault: a space took the
    // entry, so that "function" became "function_exists").
    Type(" ");
    EXPECT_FALSE(cmpl.Visible());
    EXPECT_FALSE(list.Shown);
    EXPECT_EQ(Text(), "pri ");
    for (std::uint16_t key : {vk::Return, vk::Tab}) {
        SCOPED_TRACE(key);
        ed.Lines().SetTextStr(U"");
        Type("pri");
        Wait();
        ASSERT_TRUE(cmpl.Visible());
        EXPECT_TRUE(cmpl.HandleKey(key));
        EXPECT_FALSE(cmpl.Visible());
        EXPECT_EQ(Text(), "print");
        EXPECT_EQ(ed.Caret(), (TCellPos{5, 0}));
        // The completion is undone as one step.
        ed.Undo();
        EXPECT_EQ(Text(), "pri");
        ed.Redo();
        EXPECT_EQ(Text(), "print");
    }
}

TEST_F(CompletionTest, ListHoldsPrefixMatchesThenCharactersInOrderExactMatchSelected) {
    cmpl.Enabled = true;
    cmpl.SetIdentifiers({U"$index=", U"print_r=", U"print=", U"Printer=", U"sprintf=", U"pi=", U"explode="});
    // Prefix matches come first, in the order given and without regard to case, then entries that
    // hold the typed characters in sequence, as sprintf does for print. An exact match is selected
    // even if it is not first, as print is here; otherwise the first entry is, as print_r for PRI.
    const struct {
        const char* typed;
        std::vector<std::string> items;
        const char* selected;
    } cases[] = {
        {"print", {"print_r", "print", "Printer", "sprintf"}, "print"},
        {"PRI", {"print_r", "print", "Printer", "sprintf"}, "print_r"},
        {"pi", {"pi", "print_r", "print", "Printer", "sprintf"}, "pi"},
        {"$i", {"$index"}, "$index"},
        {"xpl", {"explode"}, "explode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ed.Lines().SetTextStr(U"");
        Type(std::string(c.typed) + "!");
        ed.ExecuteCommand(ecBackspace);
        cmpl.Popup(0, true);
        ASSERT_TRUE(cmpl.Visible());
        std::vector<std::string> got;
        for (const TCompactString& item : cmpl.Items())
            got.push_back(U8(cmpl.Field(item, 0)));
        EXPECT_EQ(got, c.items);
        ASSERT_GE(cmpl.SelectedIndex(), 0);
        EXPECT_EQ(got[static_cast<std::size_t>(cmpl.SelectedIndex())], c.selected);
        cmpl.Close(false);
    }
    // Ctrl+Space with a single match puts it in at once.
    ed.Lines().SetTextStr(U"");
    Type("xpl");
    ed.ExecuteCommand(ecCompleteIdentifier);
    EXPECT_FALSE(cmpl.Visible());
    EXPECT_EQ(Text(), "explode");
}

TEST_F(CompletionTest, TimerDoesNotOpenForNoMatchOrExactMatch) {
    cmpl.Enabled = true;
    cmpl.SetIdentifiers({U"print=print", U"printf=printf"});
    Type("xyz");
    Wait();
    EXPECT_FALSE(cmpl.Visible());
    Type(" print");
    Wait();
    EXPECT_FALSE(cmpl.Visible()); // exact: nothing to offer
    Type(" ");
    Wait(); // a space alone matches nothing
    EXPECT_FALSE(cmpl.Visible());
}

TEST_F(CompletionTest, WordCharactersRematchOthersCloseInsertingBackspaceRematches) {
    cmpl.Enabled = true;
    cmpl.SetIdentifiers({U"pack=pack", U"print=print", U"private=private", U"ÿber=ÿber"});
    const auto selected = [this] {
        const int i = cmpl.SelectedIndex();
        return i < 0 ? std::string() : U8(cmpl.Field(cmpl.Items()[static_cast<std::size_t>(i)], 0));
    };
    Type("p");
    ed.ExecuteCommand(ecCompleteIdentifier);
    ASSERT_TRUE(cmpl.Visible());
    EXPECT_EQ(selected(), "pack");
    Type("ri");
    EXPECT_EQ(selected(), "print");
    Type("v");
    EXPECT_EQ(selected(), "private");
    // With privq nothing matches and the selection goes to -1, but the entries can match again
    // once the q is removed.
    Type("q");
    EXPECT_EQ(selected(), "");
    EXPECT_TRUE(cmpl.Visible()); // a list that was asked for stays
    ed.ExecuteCommand(ecBackspace);
    // The engine is told of the backspace by hand, as character 8, after the command has changed
    // the text; it then matches priv again.
    view.CompletionNotifyChar(8);
    EXPECT_EQ(selected(), "private");
    EXPECT_TRUE(cmpl.Visible());
    // A list that was asked for takes the entry with another character.
    Type("(");
    EXPECT_EQ(Text(), "private(");
}

TEST_F(CompletionTest, KeysMoveCloseAndInsert) {
    cmpl.Enabled = true;
    std::vector<TCompactString> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back(T("item" + std::to_string(100 + i)));
    cmpl.SetIdentifiers(ids);
    EXPECT_FALSE(cmpl.HandleKey(vk::Down)); // not visible: not consumed
    ed.ExecuteCommand(ecCompleteIdentifier);
    ASSERT_TRUE(cmpl.Visible());
    EXPECT_EQ(cmpl.SelectedIndex(), -1);
    struct Step {
        std::uint16_t Key;
        int Row;
    };
    // A page is five rows, one less than the DropDownCount of 6: from row 1 to 6 to 11, and back
    // from 11 to 6. Down from no selection goes to row 0, and Up on row 0 stays there but is still
    // consumed.
    for (const Step& s : {Step{vk::Down, 0}, Step{vk::Down, 1}, Step{vk::Next, 6}, Step{vk::Next, 11},
                          Step{vk::Prior, 6}, Step{vk::Up, 5}, Step{vk::Prior, 0}, Step{vk::Up, 0}}) {
        EXPECT_TRUE(cmpl.HandleKey(s.Key));
        EXPECT_EQ(cmpl.SelectedIndex(), s.Row) << s.Key;
    }
    EXPECT_FALSE(cmpl.HandleKey(vk::Left));
    EXPECT_TRUE(cmpl.HandleKey(vk::Down));
    EXPECT_TRUE(cmpl.HandleKey(vk::Escape));
    EXPECT_FALSE(cmpl.Visible());
    EXPECT_EQ(Text(), "");
    ed.ExecuteCommand(ecCompleteIdentifier);
    // With nothing selected the page counts from row 0, not from -1, so it lands on row 5, which
    // is item105.
    EXPECT_TRUE(cmpl.HandleKey(vk::Next));
    EXPECT_TRUE(cmpl.HandleKey(vk::Return));
    EXPECT_EQ(Text(), "item105");
}

TEST_F(CompletionTest, TemplateExpandsOverThreeLinesAndUndoesInOneStep) {
    cmpl.Enabled = true;
    cmpl.SetTemplates({U"fe=foreach loop=foreach ($a as $v) {/n  |/n}", U"if=if=if () {/n}"});
    Type("    fe");
    ed.ExecuteCommand(ecCompleteTemplate);
    EXPECT_FALSE(cmpl.Visible());
    // Each row after the first takes over the four blanks of the current line. The marker's row
    // has those four plus two from the template, so the caret ends at column 6 of row 1, and the |
    // itself is removed.
    EXPECT_EQ(Text(), "    foreach ($a as $v) {\n      \n    }");
    EXPECT_EQ(ed.Caret(), (TCellPos{6, 1}));
    ed.Undo();
    EXPECT_EQ(Text(), "    fe");
    EXPECT_EQ(ed.Caret(), (TCellPos{6, 0}));
    ed.Redo();
    EXPECT_EQ(Text(), "    foreach ($a as $v) {\n      \n    }");
}

TEST_F(CompletionTest, TemplateListOffersTheTemplatesBeginningWithTheWord) {
    cmpl.Enabled = true;
    cmpl.SetTemplates(
        {U"class=class=class | {/n}", U"fe=foreach=foreach/n", U"fn=function=function |() {/n}"});
    Type("f");
    ed.ExecuteCommand(ecCompleteTemplate);
    ASSERT_TRUE(cmpl.Visible());
    ASSERT_EQ(cmpl.Items().size(), 2u);
    EXPECT_EQ(cmpl.SelectedIndex(), 0);
    cmpl.HandleKey(vk::Down);
    cmpl.HandleKey(vk::Return);
    EXPECT_EQ(Text(), "function () {\n}");
    // The marker stood after "function ", nine characters, so the caret is there and not at the
    // end of the inserted text.
    EXPECT_EQ(ed.Caret(), (TCellPos{9, 0}));
    // No template begins with the word: all of them.
    Type(" zz");
    ed.ExecuteCommand(ecCompleteTemplate);
    EXPECT_EQ(cmpl.Items().size(), 3u);
    EXPECT_EQ(cmpl.SelectedIndex(), -1);
}

TEST_F(CompletionTest, CompletionAfterADelimiterInsertsAtTheCaret) {
    cmpl.Enabled = true;
    cmpl.SetIdentifiers({U"$count=$count"});
    Type("strlen(");
    ed.ExecuteCommand(ecCompleteIdentifier);
    cmpl.HandleKey(vk::Down);
    cmpl.HandleKey(vk::Return);
    EXPECT_EQ(Text(), "strlen($count");
    // At the start of a line the word after the caret stays too.
    ed.Lines().SetTextStr(U"foo");
    ed.SetCaret(0, 0);
    ed.ExecuteCommand(ecCompleteIdentifier);
    cmpl.HandleKey(vk::Down);
    cmpl.HandleKey(vk::Return);
    EXPECT_EQ(Text(), "$countfoo");
}

TEST_F(CompletionTest, CaretInsideAWordReplacesTheWholeWord) {
    cmpl.Enabled = true;
    cmpl.SetIdentifiers({U"$counter=$counter"});
    ed.Lines().SetTextStr(U"x = $coXX + 1");
    // Caret 7 stands between $co and XX. The part before it is what the list is matched against,
    // but the whole of $coXX from column 4 is replaced, so the caret ends at 4 + 8 = 12.
    ed.SetCaret(7, 0);
    EXPECT_EQ(U8(cmpl.CaretWord()), "$coXX");
    EXPECT_EQ(U8(cmpl.TypedWord()), "$co");
    ed.ExecuteCommand(ecCompleteIdentifier); // the only match goes in at once
    EXPECT_FALSE(cmpl.Visible());
    EXPECT_EQ(Text(), "x = $counter + 1");
    EXPECT_EQ(ed.Caret(), (TCellPos{12, 0}));
}

TEST_F(CompletionTest, AutoChangeReplacesWordsBeforeTriggerCharacters) {
    // Enabled keeps its default of false here: word replacement works without the list being
    // switched on.
    cmpl.SetAutoChange({U"teh=the", U"adn=and", U"(c)=©", U"--=—"});
    ASSERT_EQ(cmpl.AutoChangeWords().size(), 4u);
    EXPECT_EQ(cmpl.AutoChangeWords().front().Word.size(), 2u); // shortest first
    struct Case {
        const char* Typed;
        const char* Text;
    };
    // Matching ignores case and the replacement goes in as given, so Teh becomes the. The whole
    // word has to match, which spares xteh, and a blank or a full stop triggers the change, while
    // | does not. Entries ending in a sign, (c) and --, are replaced as their last character is
    // typed; -- directly after a letter is left alone.
    for (const Case& c :
         {Case{"teh ", "the "}, Case{"Teh.", "the."}, Case{"xteh ", "xteh "}, Case{"(c)", "©"},
          Case{"a adn b", "a and b"}, Case{"teh|", "teh|"}, Case{"a--b", "a--b"}, Case{"x --", "x —"}}) {
        ed.Lines().SetTextStr(U"");
        ed.SetCaret(0, 0);
        Type(c.Typed);
        EXPECT_EQ(Text(), c.Text) << c.Typed;
    }
    // One undo step takes a replacement back.
    ed.Lines().SetTextStr(U"");
    ed.SetCaret(0, 0);
    Type("teh,");
    EXPECT_EQ(Text(), "the,");
    // The comma that triggered the change belongs to the same step, so undo returns to teh without
    // it.
    ed.Undo();
    EXPECT_EQ(Text(), "teh");
}

TEST_F(CompletionTest, AutoChangeInOverwriteModeTakesTheCharacterUnderTheCaret) {
    cmpl.SetAutoChange({U"teh=the"});
    ed.Lines().SetTextStr(U"teh!x");
    ed.SetCaret(3, 0);
    ed.ExecuteCommand(ecToggleMode);
    // The blank both triggers the replacement and overwrites the !, so x keeps its column.
    Type(" ");
    EXPECT_EQ(Text(), "the x");
}

TEST_F(CompletionTest, ListPlacementBelowOrAboveTheCaret) {
    const TScreenRect screen{0, 0, 1000, 700};
    struct Case {
        TScreenRect Cell;
        int Items;
        TScreenRect Want;
    };
    for (const Case& c : {
             Case{{100, 200, 8, 16}, 10, {98, 215, 300, 80}}, // six rows of 13 + 2, below
             Case{{100, 200, 8, 16}, 2, {98, 215, 300, 28}},
             Case{{100, 650, 8, 16}, 10, {98, 650 + 15 - 80 - 16 + 1, 300, 80}}, // above
             Case{{100, 40, 8, 16}, 10, {98, 55, 300, 80}},
         }) {
        // The top is 200 + 16 - 1 = 215 and the height six rows of 13 plus 2 = 80, or 28 for two
        // entries. For the cell at 650 the list would reach 665 + 80 = 745, past the screen's 700,
        // so it goes above the caret, to 570.
        const TScreenRect r = PlaceCompletionList(c.Cell, 16, 1, 1, c.Items, 6, 13, 300, screen);
        EXPECT_EQ(r, c.Want) << c.Cell.Top << " " << c.Items;
    }
    // At the right edge of the screen it moves left.
    EXPECT_EQ(PlaceCompletionList({900, 200, 8, 16}, 16, 1, 1, 10, 6, 13, 300, screen).Left, 700);
    // No room above either: it stays below.
    const TScreenRect r = PlaceCompletionList({0, 10, 8, 16}, 16, 1, 1, 10, 6, 13, 300, {0, 0, 500, 40});
    // Below, the list would end at 105 on a screen of 40; above, it would start at -70, so it is
    // left at 25.
    EXPECT_EQ(r.Top, 25);
}

TEST_F(CompletionTest, WordCharactersAreEveryLetterAndDigit) {
    cmpl.Enabled = true;
    cmpl.SetIdentifiers({U"счётчик=счётчик", U"счёт=счёт", U"变量=变量"});
    Type("сч");
    ed.ExecuteCommand(ecCompleteIdentifier);
    EXPECT_EQ(cmpl.SelectedIndex(), 0);
    Type("ё");
    EXPECT_TRUE(cmpl.Visible());
    // The semicolon ends the word. This list was asked for, so the selected entry replaces счё and
    // the semicolon is typed after it.
    Type(";");
    EXPECT_EQ(Text(), "счётчик;");
}

} // namespace
