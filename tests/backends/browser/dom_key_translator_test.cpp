#include "backends/browser/dom_key_translator.h"

#include <gtest/gtest.h>

#include "support/key_bytes.h"

namespace noctivor::backends::browser {
namespace {

using noctivor::testing::Ext;

struct KeyCase {
    const char* name;
    DomKeyEvent event;
    std::vector<ByteString> expected;  // empty: the key is dropped
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

DomKeyEvent Key(const char* key, const char* code, bool shift = false, bool ctrl = false, bool alt = false,
                bool altGraph = false) {
    return DomKeyEvent{key, code, shift, ctrl, alt, altGraph};
}

class DomKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DomKeyTest, GivesWhatTheClassicBiosCallGives) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(KeysOfDomEvent(c.event), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DomKeyTest,
    ::testing::Values(
        // Printable keys: the layout's character, as a code page 437 byte.
        KeyCase{"LowerA", Key("a", "KeyA"), {"a"}}, KeyCase{"ShiftA", Key("A", "KeyA", true), {"A"}},
        KeyCase{"Digit", Key("7", "Digit7"), {"7"}}, KeyCase{"Space", Key(" ", "Space"), {" "}},
        KeyCase{"GermanSharpS", Key("\xC3\x9F", "Minus"), {CharOf(0xE1)}},
        KeyCase{"FrenchEAcute", Key("\xC3\xA9", "Digit2"), {CharOf(0x82)}},
        KeyCase{"EuroSignHasNoByte", Key("\xE2\x82\xAC", "KeyE", false, false, false, true), {}},
        KeyCase{"AltGrCharacterWithCtrlAndAlt", Key("@", "KeyQ", false, true, true, true), {"@"}},
        KeyCase{"KeypadDigitWithNumLock", Key("4", "Numpad4"), {"4"}},
        // Named keys.
        KeyCase{"Enter", Key("Enter", "Enter"), {CharOf(13)}},
        KeyCase{"KeypadEnter", Key("Enter", "NumpadEnter"), {CharOf(13)}},
        KeyCase{"CtrlEnter", Key("Enter", "Enter", false, true), {CharOf(10)}},
        KeyCase{"AltEnter", Key("Enter", "Enter", false, false, true), {}},
        KeyCase{"Backspace", Key("Backspace", "Backspace"), {CharOf(8)}},
        KeyCase{"CtrlBackspace", Key("Backspace", "Backspace", false, true), {CharOf(127)}},
        KeyCase{"Escape", Key("Escape", "Escape"), {CharOf(27)}}, KeyCase{"Tab", Key("Tab", "Tab"), {CharOf(9)}},
        KeyCase{"ShiftTab", Key("Tab", "Tab", true), {Ext(15)}}, KeyCase{"F1", Key("F1", "F1"), {Ext(59)}},
        KeyCase{"ShiftF1", Key("F1", "F1", true), {Ext(84)}},
        KeyCase{"CtrlF10", Key("F10", "F10", false, true), {Ext(103)}},
        KeyCase{"AltF2", Key("F2", "F2", false, false, true), {Ext(105)}},
        KeyCase{"F12IsUnknownToTheClassicCall", Key("F12", "F12"), {}},
        KeyCase{"ArrowUp", Key("ArrowUp", "ArrowUp"), {Ext(72)}},
        KeyCase{"KeypadHomeWithoutNumLock", Key("Home", "Numpad7"), {Ext(71)}},
        KeyCase{"CtrlLeft", Key("ArrowLeft", "ArrowLeft", false, true), {Ext(115)}},
        KeyCase{"Delete", Key("Delete", "Delete"), {Ext(83)}},
        // Combinations.
        KeyCase{"CtrlC", Key("c", "KeyC", false, true), {CharOf(3)}},
        KeyCase{"CtrlShiftZ", Key("Z", "KeyZ", true, true), {CharOf(26)}},
        KeyCase{"CtrlLetterOfACyrillicLayout", Key("\xD1\x84", "KeyA", false, true), {CharOf(1)}},
        KeyCase{"CtrlDigitIsNoKey", Key("5", "Digit5", false, true), {}},
        KeyCase{"AltA", Key("a", "KeyA", false, false, true), {Ext(30)}},
        KeyCase{"AltCtrlMIsAltM", Key("m", "KeyM", false, true, true), {Ext(50)}},
        KeyCase{"Alt1", Key("1", "Digit1", false, false, true), {Ext(120)}},
        KeyCase{"CtrlPunctuationIsNoKey", Key("-", "Minus", false, true), {}},
        // Keys the poll never delivers.
        KeyCase{"ShiftAlone", Key("Shift", "ShiftLeft", true), {}}, KeyCase{"Pause", Key("Pause", "Pause"), {}},
        KeyCase{"CtrlBreak", Key("Cancel", "Pause", false, true), {}},
        KeyCase{"DeadKey", Key("Dead", "BracketLeft"), {}}, KeyCase{"Unidentified", Key("Unidentified", ""), {}},
        KeyCase{"Empty", Key("", ""), {}}));

}  // namespace
}  // namespace noctivor::backends::browser
