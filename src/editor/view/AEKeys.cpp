/*
 * Keeps the editor's key bindings as an ordered list and finds the command for a key press by
 * scanning it from the front. A press is first turned from Qt's codes into a virtual key and a
 * shift set, then looked up; on kcWaitSecondKey the caller has to remember that press and pass it
 * on with the next one to Lookup2. Both lookups answer 0 for no match, and the key translation
 * also gives 0 for a key it does not know. The default map holds single-key bindings only; two-key
 * ones come in through AddKey2.
 */
#include "editor/view/AEKeys.h"

#include "editor/core/AECmd.h"

#include <Qt>

void TKeyboard::AddKey(std::uint16_t command, std::uint16_t key, std::uint8_t shift) {
    auto k = std::make_unique<TEditKey>();
    k->Key1 = key;
    k->Shift1 = shift;
    k->Command = command;
    keys_.push_back(std::move(k));
}

void TKeyboard::AddKey2(std::uint16_t command, std::uint16_t key1, std::uint8_t shift1, std::uint16_t key2,
                        std::uint8_t shift2) {
    auto k = std::make_unique<TEditKey>();
    k->Key1 = key1;
    k->Shift1 = shift1;
    k->Key2 = key2;
    k->Shift2 = shift2;
    k->Command = command;
    keys_.push_back(std::move(k));
}

void TKeyboard::ClearKeys() {
    keys_.clear();
}

// The order of adding decides: a single-key binding added before a two-key one with the same first
// key and shift hides it, since the scan stops at the first hit and never answers kcWaitSecondKey.
std::uint16_t TKeyboard::Lookup(std::uint16_t key, std::uint8_t shift) const {
    for (const auto& k : keys_) {
        if (k->Key1 == key && k->Shift1 == shift)
            return k->Key2 != 0 ? kcWaitSecondKey : k->Command;
    }
    return 0;
}

// Mind the parameter order: the second press comes as shift, then key, the reverse of Lookup.
std::uint16_t TKeyboard::Lookup2(std::uint16_t firstKey, std::uint8_t firstShift, std::uint8_t shift,
                                 std::uint16_t key) const {
    for (const auto& k : keys_) {
        // Key2 is tested for 0 first because a single-key binding has 0 in Key2 and Shift2;
        // without the test an unknown second key (0) with no shift would match it.
        if (k->Key2 != 0 && k->Key1 == firstKey && k->Shift1 == firstShift && k->Key2 == key &&
            k->Shift2 == shift)
            return k->Command;
    }
    return 0;
}

// Bindings added earlier are lost, so a host's own ones have to be added after this call. No key
// and shift pair occurs twice below, so the order of these lines does not affect Lookup.
void TKeyboard::LoadDefaultKeys() {
    ClearKeys();
    const std::uint8_t S = ssShift, A = ssAlt, C = ssCtrl;
    AddKey(ecLeft, vk::Left, 0);
    AddKey(ecRight, vk::Right, 0);
    AddKey(ecUp, vk::Up, 0);
    AddKey(ecDown, vk::Down, 0);
    AddKey(ecSelLeft, vk::Left, S);
    AddKey(ecSelRight, vk::Right, S);
    AddKey(ecSelUp, vk::Up, S);
    AddKey(ecSelDown, vk::Down, S);
    AddKey(ecLineStart, vk::Home, 0);
    AddKey(ecSelLineStart, vk::Home, S);
    AddKey(ecSelEditorTop, vk::Home, C | S);
    AddKey(ecLineEnd, vk::End, 0);
    AddKey(ecSelLineEnd, vk::End, S);
    AddKey(ecSelEditorBottom, vk::End, C | S);
    AddKey(ecWordLeft, vk::Left, C);
    AddKey(ecWordRight, vk::Right, C);
    AddKey(ecSelWordLeft, vk::Left, C | S);
    AddKey(ecSelWordRight, vk::Right, C | S);
    AddKey(ecEditorTop, vk::Home, C);
    AddKey(ecEditorBottom, vk::End, C);
    AddKey(ecPageUp, vk::Prior, 0);
    AddKey(ecPageDown, vk::Next, 0);
    AddKey(ecSelPageUp, vk::Prior, S);
    AddKey(ecSelPageDown, vk::Next, S);
    AddKey(ecScrollUp, vk::Up, C);
    AddKey(ecScrollDown, vk::Down, C);
    AddKey(ecToggleMode, vk::Insert, 0);
    AddKey(ecLineBreak, vk::Return, 0);
    AddKey(ecBackspace, vk::Back, 0);
    AddKey(ecDeleteWordLeft, vk::Back, C);
    AddKey(ecDeleteChar, vk::Delete, 0);
    // Shift sets must match exactly, so Shift+Tab finds nothing here.
    AddKey(ecTab, vk::Tab, 0);
    AddKey(ecCut, vk::Delete, C);
    AddKey(ecCopy, vk::Insert, C);
    AddKey(ecCut, vk::Delete, S);
    AddKey(ecPaste, vk::Insert, S);
    // The capital letter's character code is also its virtual-key code: 'C' is 0x43, the same as
    // vk::KeyA + 2.
    AddKey(ecCopy, 'C', C);
    AddKey(ecCut, 'X', C);
    AddKey(ecPaste, 'V', C);
    AddKey(ecUndo, 'Z', C);
    AddKey(ecUndo, vk::Back, A);
    AddKey(ecDeleteWord, 'T', C);
    AddKey(ecRedo, 'Y', C);
    AddKey(ecRedo, 'Z', C | S);
    AddKey(ecSelectAll, 'A', C);
    AddKey(ecDuplicateLine, 'D', C);
    AddKey(ecToggleComment, vk::OemSlash, C);
    // Ctrl+N, Ctrl+Page Up/Down and Ctrl+Tab are left to the host window (new project, switching
    // tabs).
}

std::uint16_t VirtualKeyFromQt(int qtKey, unsigned qtModifiers) {
    // The keypad goes first, as Qt gives its digits the same key codes as the main row: 7 becomes
    // 0x67 here but 0x37 further down.
    if (qtModifiers & Qt::KeypadModifier) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return static_cast<std::uint16_t>(vk::Numpad0 + (qtKey - Qt::Key_0));
        switch (qtKey) {
        case Qt::Key_Asterisk:
            return vk::Multiply;
        case Qt::Key_Plus:
            return vk::Add;
        case Qt::Key_Minus:
            return vk::Subtract;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return vk::Decimal;
        case Qt::Key_Slash:
            return vk::Divide;
        default:
            break; // arrows, Home, Enter... have the same codes as the main keys
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<std::uint16_t>(vk::KeyA + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<std::uint16_t>(vk::Key0 + (qtKey - Qt::Key_0));
    // Works by offset because both numberings run without gaps: F5 is 0x70 + 4 = 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<std::uint16_t>(vk::F1 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Backspace:
        return vk::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: // Qt reports Shift+Tab as its own key; the shift set carries the Shift
        return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vk::Return;
    case Qt::Key_Shift:
        return vk::Shift;
    case Qt::Key_Control:
        return vk::Control;
    case Qt::Key_Alt:
        return vk::Menu;
    case Qt::Key_Pause:
        return vk::Pause;
    case Qt::Key_CapsLock:
        return vk::Capital;
    case Qt::Key_Escape:
        return vk::Escape;
    case Qt::Key_Space:
        return vk::Space;
    case Qt::Key_PageUp:
        return vk::Prior;
    case Qt::Key_PageDown:
        return vk::Next;
    case Qt::Key_End:
        return vk::End;
    case Qt::Key_Home:
        return vk::Home;
    case Qt::Key_Left:
        return vk::Left;
    case Qt::Key_Up:
        return vk::Up;
    case Qt::Key_Right:
        return vk::Right;
    case Qt::Key_Down:
        return vk::Down;
    case Qt::Key_Insert:
        return vk::Insert;
    case Qt::Key_Delete:
        return vk::Delete;
    case Qt::Key_Asterisk:
        return vk::Multiply;
    case Qt::Key_Plus:
    // Qt names the character typed, not the key, so the plain and the shifted character of a US
    // layout key share one code. Ctrl+Shift+/ may arrive as Key_Question and still gives OemSlash.
    case Qt::Key_Equal:
        return vk::OemPlus;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return vk::OemSemicolon;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return vk::OemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return vk::OemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return vk::OemPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return vk::OemSlash;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return vk::OemTilde;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return vk::OemOpenBracket;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return vk::OemBackslash;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return vk::OemCloseBracket;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return vk::OemQuote;
    default:
        // Also reached by shifted digits such as Key_Exclam, which have no case above.
        return 0;
    }
}

// Builds the bit set the bindings are compared with: Ctrl+Shift gives 4 | 1 = 5. Other modifiers,
// the keypad one among them, are dropped, so that Home on the keypad finds the same binding as the
// main Home key.
std::uint8_t ShiftStateFromQt(unsigned qtModifiers) {
    std::uint8_t s = 0;
    if (qtModifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (qtModifiers & Qt::AltModifier)
        s |= ssAlt;
    if (qtModifiers & Qt::ControlModifier)
        s |= ssCtrl;
    return s;
}
