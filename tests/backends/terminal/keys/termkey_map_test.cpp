// The key map as a table: libtermkey's keys in, the classic BIOS call's key
// strings out; then whole byte sequences as terminals send them.
#include "backends/terminal/keys/termkey_map.h"

#include <gtest/gtest.h>

#include "backends/terminal/keys/host_key_sequence.h"
#include "backends/terminal/keys/key_decoder.h"
#include "platform/services/run_end.h"
#include "support/key_bytes.h"

namespace noctivor::backends::terminal::keys {
namespace {

using noctivor::testing::Ext;

TermKeyKey Character(long codepoint, int modifiers = 0) {
    TermKeyKey key{};
    key.type = TERMKEY_TYPE_UNICODE;
    key.code.codepoint = codepoint;
    key.modifiers = modifiers;
    return key;
}
TermKeyKey Symbol(TermKeySym symbol, int modifiers = 0) {
    TermKeyKey key{};
    key.type = TERMKEY_TYPE_KEYSYM;
    key.code.sym = symbol;
    key.modifiers = modifiers;
    return key;
}
TermKeyKey Function(int number, int modifiers = 0) {
    TermKeyKey key{};
    key.type = TERMKEY_TYPE_FUNCTION;
    key.code.number = number;
    key.modifiers = modifiers;
    return key;
}

constexpr int kShift = TERMKEY_KEYMOD_SHIFT, kCtrl = TERMKEY_KEYMOD_CTRL, kAlt = TERMKEY_KEYMOD_ALT;

struct MapCase {
    const char* name;
    TermKeyKey key;
    ByteString expected;  // empty: dropped
};
void PrintTo(const MapCase& c, std::ostream* out) { *out << c.name; }

class TermKeyMapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(TermKeyMapTest, GivesTheClassicBiosKeyString) {
    const MapCase& c = GetParam();
    const auto key = PcKeyOfTermKey(c.key);
    if (c.expected.empty()) {
        EXPECT_FALSE(key.has_value()) << "gave " << ::testing::PrintToString(*key);
    } else {
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(*key, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TermKeyMapTest,
    ::testing::Values(
        MapCase{"SmallLetter", Character('d'), "d"}, MapCase{"CapitalWithShift", Character('D', kShift), "D"},
        MapCase{"Blank", Character(' '), " "}, MapCase{"Tilde", Character('~'), "~"},
        MapCase{"LatinSmallEAcuteAsCodePage437", Character(0xE9), CharOf(130)},
        MapCase{"CharacterOutsideCodePage437", Character(0x20AC), ""},
        MapCase{"CtrlA", Character('a', kCtrl), CharOf(1)}, MapCase{"CtrlC", Character('c', kCtrl), CharOf(3)},
        MapCase{"CtrlH", Character('h', kCtrl), CharOf(8)}, MapCase{"CtrlZ", Character('z', kCtrl), CharOf(26)},
        MapCase{"CtrlShiftZ", Character('Z', kCtrl | kShift), CharOf(26)},
        MapCase{"CtrlBackslash", Character('\\', kCtrl), CharOf(28)},
        MapCase{"CtrlSpaceIsCtrl2", Character(' ', kCtrl), Ext(3)}, MapCase{"CtrlDigit5", Character('5', kCtrl), ""},
        MapCase{"AltA", Character('a', kAlt), Ext(30)}, MapCase{"AltShiftQ", Character('Q', kAlt | kShift), Ext(16)},
        MapCase{"Alt1", Character('1', kAlt), Ext(120)}, MapCase{"Alt0", Character('0', kAlt), Ext(129)},
        MapCase{"AltComma", Character(',', kAlt), ""}, MapCase{"CtrlAltA", Character('a', kCtrl | kAlt), ""},
        MapCase{"Backspace", Symbol(TERMKEY_SYM_BACKSPACE), CharOf(8)},
        MapCase{"Del", Symbol(TERMKEY_SYM_DEL), CharOf(8)},
        MapCase{"CtrlBackspace", Symbol(TERMKEY_SYM_BACKSPACE, kCtrl), CharOf(127)},
        MapCase{"AltBackspace", Symbol(TERMKEY_SYM_BACKSPACE, kAlt), ""},
        MapCase{"Enter", Symbol(TERMKEY_SYM_ENTER), CharOf(13)},
        MapCase{"CtrlEnter", Symbol(TERMKEY_SYM_ENTER, kCtrl), CharOf(10)},
        MapCase{"KeypadEnter", Symbol(TERMKEY_SYM_KPENTER), CharOf(13)},
        MapCase{"Escape", Symbol(TERMKEY_SYM_ESCAPE), CharOf(27)}, MapCase{"Tab", Symbol(TERMKEY_SYM_TAB), CharOf(9)},
        MapCase{"ShiftTab", Symbol(TERMKEY_SYM_TAB, kShift), Ext(15)},
        MapCase{"CtrlTab", Symbol(TERMKEY_SYM_TAB, kCtrl), ""}, MapCase{"Home", Symbol(TERMKEY_SYM_HOME), Ext(71)},
        MapCase{"Up", Symbol(TERMKEY_SYM_UP), Ext(72)}, MapCase{"PageUp", Symbol(TERMKEY_SYM_PAGEUP), Ext(73)},
        MapCase{"Left", Symbol(TERMKEY_SYM_LEFT), Ext(75)}, MapCase{"Right", Symbol(TERMKEY_SYM_RIGHT), Ext(77)},
        MapCase{"End", Symbol(TERMKEY_SYM_END), Ext(79)}, MapCase{"Down", Symbol(TERMKEY_SYM_DOWN), Ext(80)},
        MapCase{"PageDown", Symbol(TERMKEY_SYM_PAGEDOWN), Ext(81)},
        MapCase{"Insert", Symbol(TERMKEY_SYM_INSERT), Ext(82)}, MapCase{"Delete", Symbol(TERMKEY_SYM_DELETE), Ext(83)},
        MapCase{"FindIsHome", Symbol(TERMKEY_SYM_FIND), Ext(71)},
        MapCase{"SelectIsEnd", Symbol(TERMKEY_SYM_SELECT), Ext(79)},
        MapCase{"CtrlLeft", Symbol(TERMKEY_SYM_LEFT, kCtrl), Ext(115)},
        MapCase{"CtrlUpIsNoClassicKey", Symbol(TERMKEY_SYM_UP, kCtrl), ""},
        MapCase{"ShiftHomeIsHome", Symbol(TERMKEY_SYM_HOME, kShift), Ext(71)},
        MapCase{"Begin", Symbol(TERMKEY_SYM_BEGIN), ""}, MapCase{"Keypad7", Symbol(TERMKEY_SYM_KP7), "7"},
        MapCase{"KeypadStar", Symbol(TERMKEY_SYM_KPMULT), "*"}, MapCase{"F1", Function(1), Ext(59)},
        MapCase{"F10", Function(10), Ext(68)}, MapCase{"F11Dropped", Function(11), ""},
        MapCase{"F12Dropped", Function(12), ""}, MapCase{"ShiftF1", Function(1, kShift), Ext(84)},
        MapCase{"CtrlF5", Function(5, kCtrl), Ext(98)}, MapCase{"AltF10", Function(10, kAlt), Ext(113)},
        MapCase{"F13IsShiftF1", Function(13), Ext(84)}, MapCase{"F22IsShiftF10", Function(22), Ext(93)},
        MapCase{"F23IsShiftF11Dropped", Function(23), ""}, MapCase{"F25IsCtrlF1", Function(25), Ext(94)},
        MapCase{"F49IsAltF1", Function(49), Ext(104)}, MapCase{"F0", Function(0), ""}),
    [](const ::testing::TestParamInfo<MapCase>& param) { return std::string(param.param.name); });

TEST(TermKeyMapTest, DropsReportsThatAreNoKeys) {
    TermKeyKey mouse{};
    mouse.type = TERMKEY_TYPE_MOUSE;
    EXPECT_FALSE(PcKeyOfTermKey(mouse).has_value());
    TermKeyKey unknown{};
    unknown.type = TERMKEY_TYPE_UNKNOWN_CSI;
    EXPECT_FALSE(PcKeyOfTermKey(unknown).has_value());
}

struct HostKeyCase {
    const char* name;
    TermKeyKey key;
    int hostFunctionNumber;  // as the terminal's entry gives it
    bool isHostKey;
};
void PrintTo(const HostKeyCase& c, std::ostream* out) { *out << c.name; }

class HostKeyTest : public ::testing::TestWithParam<HostKeyCase> {};

TEST_P(HostKeyTest, OnlyCtrlF9IsTheHostKey) {
    EXPECT_EQ(IsHostKey(GetParam().key, GetParam().hostFunctionNumber), GetParam().isHostKey);
}

INSTANTIATE_TEST_SUITE_P(Keys, HostKeyTest,
                         ::testing::Values(HostKeyCase{"CtrlF9", Function(9, kCtrl), 33, true},
                                           HostKeyCase{"CtrlF9WithNoNumber", Function(9, kCtrl), 0, true},
                                           HostKeyCase{"F33AsXtermNumbersCtrlF9", Function(33), 33, true},
                                           HostKeyCase{"F31AsRxvtNumbersCtrlF9", Function(31), 31, true},
                                           HostKeyCase{"F33InRxvtIsAnotherKey", Function(33), 31, false},
                                           HostKeyCase{"F31InXtermIsAnotherKey", Function(31), 33, false},
                                           HostKeyCase{"F9", Function(9), 33, false},
                                           HostKeyCase{"ShiftF9", Function(9, kShift), 33, false},
                                           HostKeyCase{"CtrlShiftF9", Function(9, kCtrl | kShift), 33, false},
                                           HostKeyCase{"CtrlAltF9", Function(9, kCtrl | kAlt), 33, false},
                                           HostKeyCase{"CtrlF10", Function(10, kCtrl), 33, false},
                                           HostKeyCase{"CtrlF33", Function(33, kCtrl), 33, false},
                                           HostKeyCase{"CtrlICharacter", Character('i', kCtrl), 33, false},
                                           HostKeyCase{"Symbol", Symbol(TERMKEY_SYM_ENTER, kCtrl), 33, false}),
                         [](const ::testing::TestParamInfo<HostKeyCase>& param) {
                             return std::string(param.param.name);
                         });

// Ctrl-F9 as each terminal's entry says the terminal sends it: F9 with Ctrl
// added as the entry's Ctrl editing keys add it. The entries are Debian's
// ncurses-base, there on every system.
TEST(HostKeySequenceTest, ComesFromTheEntrysF9AndItsCtrlKeys) {
    const struct {
        const char* terminal;
        std::string bytes;
        int functionNumber;
    } cases[] = {
        {"xterm", "\x1b[20;5~", 33},
        {"xterm-256color", "\x1b[20;5~", 33},
        {"rxvt", "\x1b[20^", 31},                  // rxvt numbers Ctrl-F1 to F10 as F23 to F32
        {"rxvt-unicode-256color", "\x1b[20^", 0},  // urxvt's entry stops at F20
        {"screen", "\x1b[20;5~", 0},
        {"linux", "\x1b[20;5~", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terminal);
        const device::TerminfoEntry entry(c.terminal);
        ASSERT_TRUE(entry.found());
        const HostKeySequence host = HostKeySequenceOf(entry);
        EXPECT_EQ(host.bytes, c.bytes);
        EXPECT_EQ(host.functionNumber, c.functionNumber);
    }
    EXPECT_EQ(HostKeySequenceOf(device::TerminfoEntry("no-such-terminal")).bytes, "");
}

struct BytesCase {
    const char* name;
    std::string bytes;
    std::vector<ByteString> expected;
};
void PrintTo(const BytesCase& c, std::ostream* out) { *out << c.name; }

class KeyDecoderTest : public ::testing::TestWithParam<BytesCase> {};

// The same bytes through libtermkey with xterm's terminfo entry, as the keyboard reads them.
TEST_P(KeyDecoderTest, DecodesWhatXtermSends) {
    const BytesCase& c = GetParam();
    KeyDecoder decoder{device::TerminfoEntry("xterm")};
    decoder.Push(c.bytes);
    std::vector<ByteString> keys = decoder.TakeKeys();
    if (decoder.HoldsPartialKey()) {
        for (ByteString& key : decoder.TakeHeldKeys()) keys.push_back(std::move(key));
    }
    EXPECT_EQ(keys, c.expected);
    EXPECT_FALSE(decoder.HoldsPartialKey());
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyDecoderTest,
    ::testing::Values(
        BytesCase{"Typing", "dusk", {"d", "u", "s", "k"}}, BytesCase{"EnterIsCarriageReturn", "\r", {CharOf(13)}},
        BytesCase{"DelAndCtrlHAreBothBackspace", "\x7f\x08", {CharOf(8), CharOf(8)}},
        BytesCase{"CtrlCIsCode3", "\x03", {CharOf(3)}}, BytesCase{"LoneEscapeAfterTheWait", "\x1b", {CharOf(27)}},
        BytesCase{"AltLetterIsEscapeFirst", "\x1bx", {Ext(45)}},
        BytesCase{"CursorKeysBothModes", "\x1b[A\x1bOB", {Ext(72), Ext(80)}},
        BytesCase{"ShiftTab", "\x1b[Z", {Ext(15)}}, BytesCase{"F1AndF5", "\x1bOP\x1b[15~", {Ext(59), Ext(63)}},
        BytesCase{"F11AndF12Dropped", "\x1b[23~\x1b[24~a", {"a"}}, BytesCase{"ShiftF1", "\x1b[1;2P", {Ext(84)}},
        BytesCase{"CtrlRight", "\x1b[1;5C", {Ext(116)}},
        BytesCase{"FindAndSelectAreHomeAndEnd", "\x1b[1~\x1b[4~", {Ext(71), Ext(79)}},
        BytesCase{"EditingKeys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {Ext(82), Ext(83), Ext(73), Ext(81)}},
        BytesCase{"NulIsCtrl2", std::string("\0", 1), {Ext(3)}}),
    [](const ::testing::TestParamInfo<BytesCase>& param) { return std::string(param.param.name); });

TEST(KeyDecoderTest, HoldsAnEscapeUntilToldItStandsAlone) {
    KeyDecoder decoder{device::TerminfoEntry("xterm")};
    decoder.Push("\x1b");
    EXPECT_TRUE(decoder.TakeKeys().empty());
    EXPECT_TRUE(decoder.HoldsPartialKey());
    EXPECT_GT(decoder.WaitMs(), 0);
    decoder.Push("[B");  // the rest of the sequence arrives in time
    EXPECT_EQ(decoder.TakeKeys(), std::vector<ByteString>{Ext(80)});
}

// Ctrl-F9 as xterm sends it ends the run as a stop from outside does; the keys
// before it never reach the dialogue either.
TEST(KeyDecoderTest, TheHostKeyEndsTheRunInsteadOfBeingAKey) {
    for (const char* sequence : {"\x1b[20;5~", "ab\x1b[20;5~c"}) {
        KeyDecoder decoder{device::TerminfoEntry("xterm")};
        decoder.Push(sequence);
        try {
            decoder.TakeKeys();
            ADD_FAILURE() << "no end of the run for " << ::testing::PrintToString(std::string(sequence));
        } catch (const platform::services::RunEnded& ended) {
            EXPECT_EQ(ended.status, platform::services::ExitStatus::kInterrupted);
        }
    }
}

// In every terminal, Ctrl-F9 as it sends it is the host key, whether the
// entry names the sequence or not; the same bytes from another terminal, or a
// neighbouring key, are not.
TEST(KeyDecoderTest, EachTerminalsCtrlF9IsTheHostKey) {
    const struct {
        const char* terminal;
        const char* bytes;
        bool ends;
    } cases[] = {
        {"xterm", "\x1b[20;5~", true},
        {"rxvt-unicode-256color", "\x1b[20^", true},
        {"rxvt", "\x1b[20^", true},
        {"screen", "\x1b[20;5~", true},
        {"rxvt-unicode-256color", "\x1b[21^", false},  // Ctrl-F10
        {"rxvt-unicode-256color", "\x1b[20~", false},  // F9
        {"rxvt", "\x1b[23^", false},                   // F33 there: Ctrl-F11
        {"xterm", "\x1b[20^", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.terminal) + " " + ::testing::PrintToString(std::string(c.bytes)));
        KeyDecoder decoder{device::TerminfoEntry(c.terminal)};
        decoder.Push(std::string(c.bytes) + "a");
        bool ended = false;
        try {
            decoder.TakeKeys();
        } catch (const platform::services::RunEnded& end) {
            ended = end.status == platform::services::ExitStatus::kInterrupted;
        }
        EXPECT_EQ(ended, c.ends);
    }
}

TEST(KeyDecoderTest, AHostKeyTypedAheadIsDiscardedWithTheRest) {
    KeyDecoder decoder{device::TerminfoEntry("xterm")};
    decoder.Push("a\x1b[20;5~");
    EXPECT_NO_THROW(decoder.DiscardTypedAhead());
    decoder.Push("z");
    EXPECT_EQ(decoder.TakeKeys(), std::vector<ByteString>{"z"});
}

TEST(KeyDecoderTest, DiscardForgetsKeysTypedAhead) {
    KeyDecoder decoder{device::TerminfoEntry("xterm")};
    decoder.Push("abc\x1b");
    decoder.DiscardTypedAhead();
    EXPECT_FALSE(decoder.HoldsPartialKey());
    decoder.Push("z");
    EXPECT_EQ(decoder.TakeKeys(), std::vector<ByteString>{"z"});
}

}  // namespace
}  // namespace noctivor::backends::terminal::keys
