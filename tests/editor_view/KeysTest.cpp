// The key map: default bindings, exact shift matching, two-key bindings, and the translation of Qt
// key codes and modifiers.

#include "editor/core/AECmd.h"
#include "editor/view/AEKeys.h"

#include <Qt>
#include <gtest/gtest.h>

namespace {

// Checks the key map as a table from a key and a shift set to a command, where 0 means that
// nothing is bound. Lookup answers single keys and tells when a key only begins a two-key binding;
// Lookup2 then settles the pair. The last test covers the step before that, turning Qt's key codes
// and modifiers into the codes and shift bits the map is asked with. No widget or application
// object is needed.
struct Binding {
    std::uint16_t key;
    std::uint8_t shift;
    std::uint16_t command;
};

TEST(KeyboardTest, DefaultMapAnswersEveryBinding) {
    TKeyboard kb;
    kb.LoadDefaultKeys();
    // The table below samples the map; the count also catches a binding added or dropped that has
    // no row there, so it changes along with LoadDefaultKeys.
    EXPECT_EQ(kb.Count(), 47);
    // Being constants, these can be combined as C | S inside the braces below; a value not known
    // at compile time would be a narrowing error there.
    const std::uint8_t S = ssShift, A = ssAlt, C = ssCtrl;
    const Binding table[] = {
        {vk::Left, 0, ecLeft},
        {vk::Right, S, ecSelRight},
        {vk::Home, C | S, ecSelEditorTop},
        {vk::End, C | S, ecSelEditorBottom},
        {vk::Left, C, ecWordLeft},
        {vk::Right, C | S, ecSelWordRight},
        {vk::Home, C, ecEditorTop},
        {vk::End, C, ecEditorBottom},
        {vk::Next, S, ecSelPageDown},
        {vk::Up, C, ecScrollUp},
        {vk::Down, C, ecScrollDown},
        {vk::Insert, 0, ecToggleMode},
        {vk::Return, 0, ecLineBreak},
        {vk::Back, 0, ecBackspace},
        {vk::Back, C, ecDeleteWordLeft},
        {vk::Back, A, ecUndo},
        {vk::Tab, 0, ecTab},
        {vk::Delete, C, ecCut},
        {vk::Delete, S, ecCut},
        {vk::Insert, C, ecCopy},
        {vk::Insert, S, ecPaste},
        {'C', C, ecCopy},
        {'X', C, ecCut},
        {'V', C, ecPaste},
        {'Z', C, ecUndo},
        {'T', C, ecDeleteWord},
        {'Y', C, ecRedo},
        {'Z', C | S, ecRedo},
        {'A', C, ecSelectAll},
        {'D', C, ecDuplicateLine},
        {vk::OemSlash, C, ecToggleComment},
        // Not bound: the shift set must match exactly; Shift+Tab has no key. Ctrl+N, Ctrl+Page Up/Down
        // and Ctrl+Tab belong to the host window.
        {vk::Left, C | A, 0},
        {vk::Tab, S, 0},
        {'N', C, 0},
        {vk::Prior, C, 0},
        {vk::Next, C, 0},
        {vk::Tab, C, 0},
        {vk::Tab, C | S, 0},
        {'A', 0, 0},
        {vk::Delete, C | S, 0},
    };
    // The shift is cast to int for the message because a std::uint8_t would print as a character.
    for (const Binding& b : table)
        EXPECT_EQ(kb.Lookup(b.key, b.shift), b.command) << "key " << b.key << " shift " << int(b.shift);
}

TEST(KeyboardTest, FirstBindingWinsAndClearEmptiesTheMap) {
    TKeyboard kb;
    kb.AddKey(ecLeft, vk::F1, 0);
    // A second binding of the same key and shift doesn't replace the first, so AddKey alone can't
    // rebind a key.
    kb.AddKey(ecRight, vk::F1, 0);
    EXPECT_EQ(kb.Lookup(vk::F1, 0), ecLeft);
    kb.ClearKeys();
    EXPECT_EQ(kb.Count(), 0);
    EXPECT_EQ(kb.Lookup(vk::F1, 0), 0);
}

TEST(KeyboardTest, TwoKeyBindingWaitsForTheSecondKey) {
    TKeyboard kb;
    kb.LoadDefaultKeys();
    kb.AddKey2(ecSelectAll, 'K', ssCtrl, 'A', 0);
    // Ctrl+K runs nothing by itself: the caller gets this marker, keeps the key and asks Lookup2
    // once the next one arrives.
    EXPECT_EQ(kb.Lookup('K', ssCtrl), kcWaitSecondKey);
    // The argument order differs from AddKey2: here the second key's shift comes before the key
    // itself.
    EXPECT_EQ(kb.Lookup2('K', ssCtrl, 0, 'A'), ecSelectAll);
    EXPECT_EQ(kb.Lookup2('K', ssCtrl, ssShift, 'A'), 0); // second key's shift must match too
    EXPECT_EQ(kb.Lookup2('K', ssCtrl, 0, 'B'), 0);
    EXPECT_EQ(kb.Lookup2(vk::Left, 0, 0, 'A'), 0); // single-key bindings never answer Lookup2
}

// Qt reports Shift+Tab as Key_Backtab, which becomes plain Tab, leaving the shift to the
// modifiers. Return and Enter share one code, function keys run on from F1 (F3 is F1 + 2), and an
// unknown key gives 0.
TEST(KeyboardTest, QtKeysTranslate) {
    const struct {
        int qt;
        std::uint16_t vk;
    } table[] = {
        {Qt::Key_Left, vk::Left},
        {Qt::Key_PageUp, vk::Prior},
        {Qt::Key_PageDown, vk::Next},
        {Qt::Key_Return, vk::Return},
        {Qt::Key_Enter, vk::Return},
        {Qt::Key_Backspace, vk::Back},
        {Qt::Key_Backtab, vk::Tab},
        {Qt::Key_A, 'A'},
        {Qt::Key_Z, 'Z'},
        {Qt::Key_5, '5'},
        {Qt::Key_F3, vk::F1 + 2},
        {Qt::Key_Insert, vk::Insert},
        {Qt::Key_Delete, vk::Delete},
        {Qt::Key_Comma, vk::OemComma},
        {Qt::Key_unknown, 0},
    };
    for (const auto& t : table)
        EXPECT_EQ(VirtualKeyFromQt(t.qt), t.vk) << std::hex << t.qt;
    // The keypad has codes of its own for digits and arithmetic keys, not for arrows.
    const unsigned kp = Qt::KeypadModifier;
    // The keypad flag decides: 7 becomes Numpad0 + 7 with it, while the 5 in the table, passed
    // without it, stays '5'.
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_7, kp), vk::Numpad0 + 7);
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Plus, kp), vk::Add);
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Plus), vk::OemPlus);
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Left, kp), vk::Left);
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Enter, kp), vk::Return);
    EXPECT_EQ(ShiftStateFromQt(Qt::NoModifier), 0);
    EXPECT_EQ(ShiftStateFromQt((Qt::ShiftModifier | Qt::ControlModifier).toInt()), ssShift | ssCtrl);
    // The keypad bit is dropped from the shift set; since shifts must match exactly, a bit left
    // over would keep keypad keys from finding their bindings.
    EXPECT_EQ(ShiftStateFromQt((Qt::AltModifier | Qt::KeypadModifier).toInt()), ssAlt);
}

} // namespace
