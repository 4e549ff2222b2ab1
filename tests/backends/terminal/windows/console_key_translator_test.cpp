// A Windows console's key records, as ReadConsoleInputW gives them (the
// values seen from Wine's console and those Windows documents), to the keys
// the dialogue reads.
#include "backends/terminal/windows/console_key_translator.h"

#include <gtest/gtest.h>

#include <cctype>

namespace noctivor::backends::terminal::windows {
namespace {

namespace ck = control_keys;
namespace vk = virtual_keys;

ByteString Extended(int scanCode) { return CharOf(0) + CharOf(static_cast<std::uint8_t>(scanCode)); }

struct KeyCase {
    const char* name;
    ConsoleKeyEvent event;
    std::vector<ByteString> keys;
    bool hostKey = false;
};
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

ConsoleKeyEvent Press(std::uint16_t virtualKey, std::uint16_t scanCode, char16_t character,
                      std::uint32_t controlKeys = 0) {
    return ConsoleKeyEvent{true, 1, virtualKey, scanCode, character, controlKeys};
}

// The test's name from the case's: letters and digits, the rest as underscores.
std::string CaseName(const ::testing::TestParamInfo<KeyCase>& param) {
    std::string name = param.param.name;
    for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class ConsoleKeyTranslatorTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKeyTranslatorTest, GivesTheBiosKeys) {
    const ConsoleKeyMeaning meaning = TranslateConsoleKey(GetParam().event);
    EXPECT_EQ(meaning.keys, GetParam().keys);
    EXPECT_EQ(meaning.hostKey, GetParam().hostKey);
}

INSTANTIATE_TEST_SUITE_P(
    Records, ConsoleKeyTranslatorTest,
    ::testing::Values(
        // Characters come from the layout, Shift and Caps Lock already in them.
        KeyCase{"letter", Press('A', 0x1E, u'a'), {"a"}},
        KeyCase{"shifted letter", Press('A', 0x1E, u'A', ck::kShift), {"A"}},
        KeyCase{"digit", Press('1', 0x02, u'1'), {"1"}},
        KeyCase{"shifted digit", Press('2', 0x03, u'@', ck::kShift), {"@"}},
        KeyCase{"keypad digit with Num Lock", Press(0x67, 0x47, u'7', ck::kNumLock), {"7"}},
        KeyCase{"beyond ASCII as its code page 437 byte", Press(0, 0, u'\u00E9'), {CharOf(130)}},
        KeyCase{"a character code page 437 lacks", Press(0, 0, u'\u20AC'), {}},
        KeyCase{"half of a surrogate pair", Press(0, 0, u'\xD83D'), {}},
        KeyCase{"AltGr with Q on a German layout", Press('Q', 0x10, u'@', ck::kRightAlt | ck::kLeftCtrl), {"@"}},
        KeyCase{"Ctrl and Alt that type nothing", Press('Q', 0x10, 0, ck::kRightAlt | ck::kLeftCtrl), {}},
        KeyCase{"a key held, repeated in one record", ConsoleKeyEvent{true, 3, 'A', 0x1E, u'a', 0}, {"a", "a", "a"}},
        // Releases and modifiers alone are no keys, but Alt let go after the
        // keypad's digits carries the character the console composed.
        KeyCase{"a release", ConsoleKeyEvent{false, 1, 'A', 0x1E, u'a', 0}, {}},
        KeyCase{"Shift alone", Press(vk::kShift, 0x2A, 0, ck::kShift), {}},
        KeyCase{"Ctrl alone", Press(vk::kControl, 0x1D, 0, ck::kLeftCtrl), {}},
        KeyCase{"Alt with a keypad digit", Press(0x61, 0x4F, 0, ck::kLeftAlt | ck::kNumLock), {}},
        KeyCase{"Alt let go after the keypad's digits",
                ConsoleKeyEvent{false, 1, vk::kMenu, 0x38, u'\u00E9', 0},
                {CharOf(130)}},
        KeyCase{"Alt let go after a letter", ConsoleKeyEvent{false, 1, vk::kMenu, 0x38, 0, 0}, {}},
        // The keys with a code of their own.
        KeyCase{"Enter", Press(vk::kReturn, 0x1C, u'\r'), {"\r"}},
        KeyCase{"Ctrl-Enter, a line feed", Press(vk::kReturn, 0x1C, u'\n', ck::kLeftCtrl), {"\n"}},
        KeyCase{"Alt-Enter, unknown to the classic call", Press(vk::kReturn, 0x1C, u'\r', ck::kLeftAlt), {}},
        KeyCase{"Backspace", Press(vk::kBack, 0x0E, u'\b'), {"\b"}},
        KeyCase{"Ctrl-Backspace, a DEL", Press(vk::kBack, 0x0E, 0x7F, ck::kLeftCtrl), {CharOf(127)}},
        KeyCase{"Escape, which carries no character from Wine", Press(vk::kEscape, 0x01, 0), {CharOf(27)}},
        KeyCase{"Tab", Press(vk::kTab, 0x0F, u'\t'), {"\t"}},
        KeyCase{"Shift-Tab", Press(vk::kTab, 0x0F, u'\t', ck::kShift), {Extended(15)}},
        KeyCase{"Pause", Press(vk::kPause, 0x45, 0), {}},
        // Ctrl with letters and the C0 punctuation.
        KeyCase{"Ctrl-A", Press('A', 0x1E, 1, ck::kLeftCtrl), {CharOf(1)}},
        KeyCase{"Ctrl-Z with the right Ctrl", Press('Z', 0x2C, 26, ck::kRightCtrl), {CharOf(26)}},
        KeyCase{"Ctrl-H, a backspace", Press('H', 0x23, 8, ck::kLeftCtrl), {"\b"}},
        KeyCase{"Ctrl-left bracket", Press(0xDB, 0x1A, 0x1B, ck::kLeftCtrl), {CharOf(27)}},
        KeyCase{"Ctrl-right bracket", Press(0xDD, 0x1B, 0x1D, ck::kLeftCtrl), {CharOf(29)}},
        KeyCase{"Ctrl-2, as Wine gives a NUL", Press('2', 0x03, 0, ck::kLeftCtrl | ck::kShift), {Extended(3)}},
        KeyCase{"Ctrl-Space", Press(vk::kSpace, 0x39, 0, ck::kLeftCtrl), {Extended(3)}},
        KeyCase{"Ctrl-6", Press('6', 0x07, 0, ck::kLeftCtrl), {CharOf(30)}},
        KeyCase{"Ctrl-minus", Press(vk::kOemMinus, 0x0C, 0, ck::kLeftCtrl), {CharOf(31)}},
        KeyCase{"Ctrl with a key of no code", Press(0xBA, 0x27, 0, ck::kLeftCtrl), {}},
        // Alt with letters and digits by the key, whatever it types.
        KeyCase{"Alt-X", Press('X', 0x2D, u'x', ck::kLeftAlt), {Extended(45)}},
        KeyCase{"Alt-1", Press('1', 0x02, u'1', ck::kLeftAlt), {Extended(120)}},
        KeyCase{"Alt-0", Press('0', 0x0B, u'0', ck::kRightAlt), {Extended(129)}},
        KeyCase{"Alt with punctuation", Press(0xBA, 0x27, u';', ck::kLeftAlt), {}},
        // The extended keys, from the virtual key.
        KeyCase{"F1", Press(vk::kF1, 0x3B, 0), {Extended(59)}},
        KeyCase{"Shift-F1", Press(vk::kF1, 0x3B, 0, ck::kShift), {Extended(84)}},
        KeyCase{"Alt-F9", Press(vk::kF9, 0x43, 0, ck::kLeftAlt), {Extended(112)}},
        KeyCase{"Ctrl-Shift-F9, no host key", Press(vk::kF9, 0x43, 0, ck::kLeftCtrl | ck::kShift), {Extended(102)}},
        KeyCase{"F12, unknown to the classic call", Press(vk::kF12, 0x58, 0), {}},
        KeyCase{"Up", Press(vk::kUp, 0x48, 0, ck::kEnhanced), {Extended(72)}},
        KeyCase{"Ctrl-Left", Press(vk::kLeft, 0x4B, 0, ck::kLeftCtrl | ck::kEnhanced), {Extended(115)}},
        KeyCase{"Home on the keypad without Num Lock", Press(vk::kHome, 0x47, 0), {Extended(71)}},
        KeyCase{"Home", Press(vk::kHome, 0x47, 0, ck::kEnhanced), {Extended(71)}},
        KeyCase{"Page Down", Press(vk::kNext, 0x51, 0, ck::kEnhanced), {Extended(81)}},
        KeyCase{"Delete", Press(vk::kDelete, 0x53, 0, ck::kEnhanced), {Extended(83)}},
        KeyCase{"a key Wine cannot name", Press(0, 0, 0), {}},
        // Ctrl-F9, alone with Ctrl, leaves; its release is nothing.
        KeyCase{"Ctrl-F9", Press(vk::kF9, 0x43, 0, ck::kLeftCtrl), {}, true},
        KeyCase{"Ctrl-F9 with the right Ctrl", Press(vk::kF9, 0x43, 0, ck::kRightCtrl | ck::kNumLock), {}, true},
        KeyCase{"Ctrl-F9 let go", ConsoleKeyEvent{false, 1, vk::kF9, 0x43, 0, ck::kLeftCtrl}, {}},
        KeyCase{"F9", Press(vk::kF9, 0x43, 0), {Extended(67)}}),
    CaseName);

}  // namespace
}  // namespace noctivor::backends::terminal::windows
