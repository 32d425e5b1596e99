#pragma once
// The editor's key map: key presses (virtual-key code plus shift set) to command numbers, with
// single-key and two-key bindings. The map itself needs no display; the two translation functions
// at the end turn Qt key codes and modifiers into the codes the map uses.

#include <cstdint>
#include <memory>
#include <vector>

// Virtual-key codes used by the key map (the classic PC key numbering).
namespace vk {
constexpr std::uint16_t Back = 0x08;
constexpr std::uint16_t Tab = 0x09;
constexpr std::uint16_t Return = 0x0D;
constexpr std::uint16_t Shift = 0x10;
constexpr std::uint16_t Control = 0x11;
constexpr std::uint16_t Menu = 0x12; // Alt
constexpr std::uint16_t Pause = 0x13;
constexpr std::uint16_t Capital = 0x14;
constexpr std::uint16_t Escape = 0x1B;
constexpr std::uint16_t Space = 0x20;
constexpr std::uint16_t Prior = 0x21; // Page Up
constexpr std::uint16_t Next = 0x22;  // Page Down
constexpr std::uint16_t End = 0x23;
constexpr std::uint16_t Home = 0x24;
constexpr std::uint16_t Left = 0x25;
constexpr std::uint16_t Up = 0x26;
constexpr std::uint16_t Right = 0x27;
constexpr std::uint16_t Down = 0x28;
constexpr std::uint16_t Insert = 0x2D;
constexpr std::uint16_t Delete = 0x2E;
constexpr std::uint16_t Key0 = 0x30; // '0'..'9' are 0x30..0x39
constexpr std::uint16_t KeyA = 0x41; // 'A'..'Z' are 0x41..0x5A
constexpr std::uint16_t Numpad0 = 0x60;
constexpr std::uint16_t Multiply = 0x6A;
constexpr std::uint16_t Add = 0x6B;
constexpr std::uint16_t Subtract = 0x6D;
constexpr std::uint16_t Decimal = 0x6E;
constexpr std::uint16_t Divide = 0x6F;
constexpr std::uint16_t F1 = 0x70; // F1..F24 are 0x70..0x87
constexpr std::uint16_t OemSemicolon = 0xBA;
constexpr std::uint16_t OemPlus = 0xBB;
constexpr std::uint16_t OemComma = 0xBC;
constexpr std::uint16_t OemMinus = 0xBD;
constexpr std::uint16_t OemPeriod = 0xBE;
constexpr std::uint16_t OemSlash = 0xBF;
constexpr std::uint16_t OemTilde = 0xC0;
constexpr std::uint16_t OemOpenBracket = 0xDB;
constexpr std::uint16_t OemBackslash = 0xDC;
constexpr std::uint16_t OemCloseBracket = 0xDD;
constexpr std::uint16_t OemQuote = 0xDE;
} // namespace vk

// Shift set bits of a binding.
constexpr std::uint8_t ssShift = 1;
constexpr std::uint8_t ssAlt = 2;
constexpr std::uint8_t ssCtrl = 4;

// Lookup answer meaning "a two-key binding starts with this key: wait for the second key".
constexpr std::uint16_t kcWaitSecondKey = 0xFFFF;

// One binding.
struct TEditKey {
    std::uint16_t Key1 = 0;
    std::uint16_t Key2 = 0; // 0 for a single-key binding
    std::uint8_t Shift1 = 0;
    std::uint8_t Shift2 = 0;
    std::uint16_t Command = 0;
};

// Ordered list of bindings; the first match wins.
class TKeyboard {
public:
    // Appends a single-key binding.
    void AddKey(std::uint16_t command, std::uint16_t key, std::uint8_t shift);
    // Appends a two-key binding (key1 with shift1, then key2 with shift2).
    void AddKey2(std::uint16_t command, std::uint16_t key1, std::uint8_t shift1, std::uint16_t key2,
                 std::uint8_t shift2);
    void ClearKeys();
    // The command of the first binding whose first key and shift match exactly; kcWaitSecondKey when
    // that binding is a two-key one; 0 when nothing matches.
    std::uint16_t Lookup(std::uint16_t key, std::uint8_t shift) const;
    // The command of the first two-key binding matching all four values, or 0.
    std::uint16_t Lookup2(std::uint16_t firstKey, std::uint8_t firstShift, std::uint8_t shift,
                          std::uint16_t key) const;
    // Clears the map and fills it with the editor's default bindings.
    void LoadDefaultKeys();

    int Count() const { return static_cast<int>(keys_.size()); }
    const TEditKey& Key(int i) const { return *keys_.at(static_cast<std::size_t>(i)); }

private:
    std::vector<std::unique_ptr<TEditKey>> keys_;
};

// Qt key code (Qt::Key) to virtual-key code; 0 for keys the map has no code for. With the keypad
// modifier among qtModifiers, digits and the arithmetic keys get the numeric keypad's own codes.
std::uint16_t VirtualKeyFromQt(int qtKey, unsigned qtModifiers = 0);
// Qt keyboard modifiers (Qt::KeyboardModifiers as an integer) to a shift set.
std::uint8_t ShiftStateFromQt(unsigned qtModifiers);
