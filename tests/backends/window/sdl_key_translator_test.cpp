#include "backends/window/sdl_key_translator.h"

#include <gtest/gtest.h>

#include "backends/window/sdl_test_events.h"
#include "support/key_bytes.h"

namespace noctivor::backends::window {
namespace {

using noctivor::testing::Ext;
using noctivor::testing::KeyDownEvent;
using noctivor::testing::TextEvent;

struct PressCase {
    const char* name;
    SDL_Keycode sym;
    Uint16 mod;
    ByteString expected;  // empty: the key is dropped
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
};

void PrintTo(const PressCase& c, std::ostream* out) { *out << c.name; }

class KeyPressTest : public ::testing::TestWithParam<PressCase> {};

TEST_P(KeyPressTest, GivesWhatTheClassicBiosCallGives) {
    const PressCase& c = GetParam();
    SdlKeyTranslator translator;
    // A press that types no text: what it gives, at once or once the queue is empty.
    auto meaning = translator.Translate(KeyDownEvent(c.sym, c.mod, c.scancode));
    EXPECT_FALSE(meaning.toggleFullscreen);
    for (ByteString& key : translator.Flush().keys) meaning.keys.push_back(key);
    if (c.expected.empty()) {
        EXPECT_TRUE(meaning.keys.empty());
    } else {
        EXPECT_EQ(meaning.keys, std::vector<ByteString>{c.expected});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyPressTest,
    ::testing::Values(
        PressCase{"Enter", SDLK_RETURN, KMOD_NONE, CharOf(13)},
        PressCase{"KeypadEnter", SDLK_KP_ENTER, KMOD_NONE, CharOf(13)},
        PressCase{"ShiftEnter", SDLK_RETURN, KMOD_LSHIFT, CharOf(13)},
        PressCase{"CtrlEnter", SDLK_RETURN, KMOD_LCTRL, CharOf(10)},
        PressCase{"Backspace", SDLK_BACKSPACE, KMOD_NONE, CharOf(8)},
        PressCase{"CtrlBackspace", SDLK_BACKSPACE, KMOD_RCTRL, CharOf(127)},
        PressCase{"AltBackspace", SDLK_BACKSPACE, KMOD_LALT, ""}, PressCase{"Tab", SDLK_TAB, KMOD_NONE, CharOf(9)},
        PressCase{"ShiftTab", SDLK_TAB, KMOD_LSHIFT, Ext(15)}, PressCase{"Escape", SDLK_ESCAPE, KMOD_NONE, CharOf(27)},
        PressCase{"CtrlA", SDLK_a, KMOD_LCTRL, CharOf(1)}, PressCase{"CtrlC", SDLK_c, KMOD_RCTRL, CharOf(3)},
        PressCase{"CtrlShiftZ", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, CharOf(26)},
        PressCase{"CtrlLetterOfACyrillicLayout", 0x0444, KMOD_LCTRL, CharOf(1), SDL_SCANCODE_A},
        PressCase{"CtrlDigitIsNoKey", SDLK_5, KMOD_LCTRL, ""}, PressCase{"AltA", SDLK_a, KMOD_LALT, Ext(30)},
        PressCase{"AltQ", SDLK_q, KMOD_RALT, Ext(16)},
        PressCase{"AltCtrlMIsAltM", SDLK_m, KMOD_LALT | KMOD_LCTRL, Ext(50)},
        PressCase{"Alt1", SDLK_1, KMOD_LALT, Ext(120)}, PressCase{"Alt0", SDLK_0, KMOD_LALT, Ext(129)},
        PressCase{"F1", SDLK_F1, KMOD_NONE, Ext(59)}, PressCase{"F10", SDLK_F10, KMOD_NONE, Ext(68)},
        PressCase{"ShiftF1", SDLK_F1, KMOD_LSHIFT, Ext(84)}, PressCase{"CtrlF1", SDLK_F1, KMOD_LCTRL, Ext(94)},
        PressCase{"AltF10", SDLK_F10, KMOD_LALT, Ext(113)}, PressCase{"Home", SDLK_HOME, KMOD_NONE, Ext(71)},
        PressCase{"Up", SDLK_UP, KMOD_NONE, Ext(72)}, PressCase{"PageUp", SDLK_PAGEUP, KMOD_NONE, Ext(73)},
        PressCase{"Left", SDLK_LEFT, KMOD_NONE, Ext(75)}, PressCase{"Right", SDLK_RIGHT, KMOD_NONE, Ext(77)},
        PressCase{"End", SDLK_END, KMOD_NONE, Ext(79)}, PressCase{"Down", SDLK_DOWN, KMOD_NONE, Ext(80)},
        PressCase{"PageDown", SDLK_PAGEDOWN, KMOD_NONE, Ext(81)}, PressCase{"Insert", SDLK_INSERT, KMOD_NONE, Ext(82)},
        PressCase{"Delete", SDLK_DELETE, KMOD_NONE, Ext(83)},
        PressCase{"ShiftLeftIsLeft", SDLK_LEFT, KMOD_LSHIFT, Ext(75)},
        PressCase{"CtrlLeft", SDLK_LEFT, KMOD_LCTRL, Ext(115)}, PressCase{"CtrlUpIsUnknown", SDLK_UP, KMOD_LCTRL, ""},
        PressCase{"Keypad7WithoutNumLockIsHome", SDLK_KP_7, KMOD_NONE, Ext(71)},
        PressCase{"KeypadPointWithoutNumLockIsDelete", SDLK_KP_PERIOD, KMOD_NONE, Ext(83)},
        PressCase{"Keypad7WithNumLockButNoTextIsHome", SDLK_KP_7, KMOD_NUM, Ext(71)},
        PressCase{"AltGrDigitWithoutTextIsAltDigit", SDLK_0, KMOD_RALT, Ext(129)},
        PressCase{"F11OnlyEnhanced", SDLK_F11, KMOD_NONE, ""}, PressCase{"F12OnlyEnhanced", SDLK_F12, KMOD_NONE, ""},
        PressCase{"ShiftF12OnlyEnhanced", SDLK_F12, KMOD_LSHIFT, ""}, PressCase{"Pause", SDLK_PAUSE, KMOD_NONE, ""},
        PressCase{"CtrlBreak", SDLK_PAUSE, KMOD_LCTRL, ""}, PressCase{"PlainLetterComesAsText", SDLK_a, KMOD_NONE, ""},
        PressCase{"ShiftAlone", SDLK_LSHIFT, KMOD_LSHIFT, ""}),
    [](const ::testing::TestParamInfo<PressCase>& param) { return std::string(param.param.name); });

TEST(KeyTextTest, PrintableCharactersComeFromTextInputUnlessCtrlOrAltIsHeld) {
    SdlKeyTranslator translator;
    using Keys = std::vector<ByteString>;
    translator.Translate(KeyDownEvent(SDLK_a, KMOD_LSHIFT));
    EXPECT_EQ(translator.Translate(TextEvent("A")).keys, Keys{"A"});
    // The layout decides the character: a French keyboard's key 2 types é.
    translator.Translate(KeyDownEvent(SDLK_2));
    EXPECT_EQ(translator.Translate(TextEvent("\xC3\xA9")).keys, Keys{CharOf(130)});

    EXPECT_EQ(translator.Translate(KeyDownEvent(SDLK_x, KMOD_LCTRL)).keys, Keys{CharOf(24)});
    EXPECT_TRUE(translator.Translate(TextEvent("x")).keys.empty());
    EXPECT_EQ(translator.Translate(KeyDownEvent(SDLK_x, KMOD_LALT)).keys, Keys{Ext(45)});
    EXPECT_TRUE(translator.Translate(TextEvent("x")).keys.empty());
    // The next plain press lets text through again.
    translator.Translate(KeyDownEvent(SDLK_SPACE));
    EXPECT_EQ(translator.Translate(TextEvent(" ")).keys, Keys{" "});
}

TEST(KeyTextTest, AltEnterSwitchesFullScreenOnceAndIsNoKey) {
    SdlKeyTranslator translator;
    const auto first = translator.Translate(KeyDownEvent(SDLK_RETURN, KMOD_LALT));
    EXPECT_TRUE(first.toggleFullscreen);
    EXPECT_TRUE(first.keys.empty());
    SDL_Event held = KeyDownEvent(SDLK_RETURN, KMOD_LALT);
    held.key.repeat = 1;  // the key held down must not flicker between the two
    EXPECT_FALSE(translator.Translate(held).toggleFullscreen);
    EXPECT_TRUE(translator.Translate(KeyDownEvent(SDLK_KP_ENTER, KMOD_RALT)).toggleFullscreen);
}

TEST(KeyTextTest, CtrlF9IsTheHostKeyAndNoKey) {
    SdlKeyTranslator translator;
    for (Uint16 ctrl : {Uint16{KMOD_LCTRL}, Uint16{KMOD_RCTRL}, static_cast<Uint16>(KMOD_LCTRL | KMOD_NUM)}) {
        const auto meaning = translator.Translate(KeyDownEvent(SDLK_F9, ctrl));
        EXPECT_TRUE(meaning.hostKey) << ctrl;
        EXPECT_TRUE(meaning.keys.empty());
    }
    // With another modifier, or without Ctrl, F9 is the PC's key as before.
    EXPECT_FALSE(translator.Translate(KeyDownEvent(SDLK_F9)).hostKey);
    EXPECT_EQ(translator.Translate(KeyDownEvent(SDLK_F9)).keys, std::vector<ByteString>{Ext(67)});
    EXPECT_EQ(translator.Translate(KeyDownEvent(SDLK_F9, KMOD_LCTRL | KMOD_LALT)).hostKey, false);
    EXPECT_EQ(translator.Translate(KeyDownEvent(SDLK_F9, KMOD_LCTRL | KMOD_LSHIFT)).hostKey, false);
    EXPECT_FALSE(translator.Translate(KeyDownEvent(SDLK_F10, KMOD_LCTRL)).hostKey);
}

using Keys = std::vector<ByteString>;

// What a sequence of events gives, the queue emptied after it.
Keys Typed(SdlKeyTranslator& translator, const std::vector<SDL_Event>& events) {
    Keys keys;
    for (const SDL_Event& event : events) {
        for (ByteString& key : translator.Translate(event).keys) keys.push_back(key);
    }
    for (ByteString& key : translator.Flush().keys) keys.push_back(key);
    return keys;
}

SDL_Event KeyUpEvent(SDL_Keycode sym, Uint16 mod = KMOD_NONE, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
    SDL_Event event = KeyDownEvent(sym, mod, scancode);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    return event;
}

struct SequenceCase {
    const char* name;
    std::vector<SDL_Event> events;
    Keys expected;
};

void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class KeySequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(KeySequenceTest, GivesTheLayoutsCharacterOrTheKey) {
    SdlKeyTranslator translator;
    EXPECT_EQ(Typed(translator, GetParam().events), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KeySequenceTest,
    ::testing::Values(
        // German: AltGr (the right Alt) with Q types @, as KEYB GR gave it.
        SequenceCase{"GermanAltGrQ",
                     {KeyDownEvent(SDLK_RALT, KMOD_RALT), KeyDownEvent(SDLK_q, KMOD_RALT), TextEvent("@")},
                     {"@"}},
        // French: AltGr with the key of 0 (à) types @.
        SequenceCase{"FrenchAltGr0", {KeyDownEvent(SDLK_0, KMOD_RALT), TextEvent("@")}, {"@"}},
        // AltGr with a character the code page lacks (the euro) types nothing, and is no Alt key.
        SequenceCase{"AltGrEuroIsNothing", {KeyDownEvent(SDLK_e, KMOD_RALT), TextEvent("\xE2\x82\xAC")}, {}},
        // A US keyboard's right Alt types the key's own letter: that is Alt+Q.
        SequenceCase{"RightAltOfAUsLayoutIsAlt", {KeyDownEvent(SDLK_q, KMOD_RALT), TextEvent("q")}, {Ext(16)}},
        SequenceCase{"RightAltShiftOfAUsLayoutIsAlt",
                     {KeyDownEvent(SDLK_q, KMOD_RALT | KMOD_LSHIFT), TextEvent("Q")},
                     {Ext(16)}},
        // The left Alt is always Alt: its text is not taken.
        SequenceCase{"LeftAltIsAlt", {KeyDownEvent(SDLK_q, KMOD_LALT), TextEvent("q")}, {Ext(16)}},
        // AltGr held back, then the next press: the Alt key first, in order.
        SequenceCase{"HeldAltKeyComesBeforeTheNext",
                     {KeyDownEvent(SDLK_x, KMOD_RALT), KeyDownEvent(SDLK_a), TextEvent("a")},
                     {Ext(45), "a"}},
        // A dead key types nothing; with a space after it, the accent itself.
        SequenceCase{
            "DeadCircumflexAndSpace",
            {KeyDownEvent(SDLK_UNKNOWN, KMOD_NONE, SDL_SCANCODE_GRAVE), KeyDownEvent(SDLK_SPACE), TextEvent("^")},
            {"^"}},
        SequenceCase{
            "DeadAcuteAndE",
            {KeyDownEvent(SDLK_UNKNOWN, KMOD_NONE, SDL_SCANCODE_EQUALS), KeyDownEvent(SDLK_e), TextEvent("\xC3\xA9")},
            {CharOf(130)}},
        // The keypad types what the layout gives with Num Lock, whatever SDL
        // thinks of Num Lock; without text it is the cursor key.
        SequenceCase{"KeypadDigit", {KeyDownEvent(SDLK_KP_1, KMOD_NONE, SDL_SCANCODE_KP_1), TextEvent("1")}, {"1"}},
        SequenceCase{
            "KeypadDigitNumLockUnknown", {KeyDownEvent(SDLK_KP_7, KMOD_NUM, SDL_SCANCODE_KP_7), TextEvent("7")}, {"7"}},
        SequenceCase{"KeypadEndWithoutText",
                     {KeyDownEvent(SDLK_KP_1, KMOD_NONE, SDL_SCANCODE_KP_1),
                      KeyUpEvent(SDLK_KP_1, KMOD_NONE, SDL_SCANCODE_KP_1)},
                     {Ext(79)}},
        // The German keypad's separator types a comma.
        SequenceCase{"KeypadSeparator", {KeyDownEvent(SDLK_KP_PERIOD, KMOD_NUM), TextEvent(",")}, {","}},
        SequenceCase{"KeypadOperators",
                     {KeyDownEvent(SDLK_KP_MULTIPLY), TextEvent("*"), KeyDownEvent(SDLK_KP_PLUS), TextEvent("+"),
                      KeyDownEvent(SDLK_KP_MINUS), TextEvent("-"), KeyDownEvent(SDLK_KP_DIVIDE), TextEvent("/")},
                     {"*", "+", "-", "/"}},
        // Alt with keypad digits: the character of that code on release.
        SequenceCase{
            "AltKeypad64IsAt",
            {KeyDownEvent(SDLK_LALT, KMOD_LALT), KeyDownEvent(SDLK_KP_6, KMOD_LALT | KMOD_NUM, SDL_SCANCODE_KP_6),
             TextEvent("6"), KeyDownEvent(SDLK_KP_4, KMOD_LALT | KMOD_NUM, SDL_SCANCODE_KP_4), TextEvent("4"),
             KeyUpEvent(SDLK_LALT)},
            {"@"}},
        SequenceCase{"AltKeypadWithoutNumLock",
                     {KeyDownEvent(SDLK_KP_6, KMOD_LALT, SDL_SCANCODE_KP_6),
                      KeyDownEvent(SDLK_KP_5, KMOD_LALT, SDL_SCANCODE_KP_5), KeyUpEvent(SDLK_LALT)},
                     {"A"}},
        SequenceCase{"AltKeypadCodeWrapsAt256",
                     {KeyDownEvent(SDLK_KP_3, KMOD_LALT, SDL_SCANCODE_KP_3),
                      KeyDownEvent(SDLK_KP_2, KMOD_LALT, SDL_SCANCODE_KP_2),
                      KeyDownEvent(SDLK_KP_1, KMOD_LALT, SDL_SCANCODE_KP_1), KeyUpEvent(SDLK_LALT)},
                     {"A"}},
        SequenceCase{"AltKeypadZeroTypesNothing",
                     {KeyDownEvent(SDLK_KP_0, KMOD_LALT, SDL_SCANCODE_KP_0), KeyUpEvent(SDLK_LALT)},
                     {}},
        SequenceCase{"AltAloneTypesNothing", {KeyDownEvent(SDLK_LALT, KMOD_LALT), KeyUpEvent(SDLK_LALT)}, {}}),
    [](const ::testing::TestParamInfo<SequenceCase>& param) { return std::string(param.param.name); });

// Windows presses the left Ctrl itself with AltGr: the keys of a German
// keyboard come with both held, and still type the layout's characters.
TEST(KeyTextTest, WhereAltGrHoldsTheLeftCtrlThePairIsAltGr) {
    constexpr Uint16 kAltGr = KMOD_LCTRL | KMOD_RALT;
    const struct {
        const char* name;
        std::vector<SDL_Event> events;
        Keys onWindows;  // the pair taken as AltGr
        Keys elsewhere;  // the pair taken as Ctrl and Alt
    } cases[] = {
        {"German AltGr+Q",
         {KeyDownEvent(SDLK_LCTRL, KMOD_LCTRL), KeyDownEvent(SDLK_RALT, kAltGr), KeyDownEvent(SDLK_q, kAltGr),
          TextEvent("@")},
         {"@"},
         {Ext(16)}},
        {"French AltGr+0", {KeyDownEvent(SDLK_0, kAltGr), TextEvent("@")}, {"@"}, {Ext(129)}},
        // A US layout's right Alt gives the letter itself: Alt+Q either way.
        {"US right Alt+Q", {KeyDownEvent(SDLK_q, kAltGr), TextEvent("q")}, {Ext(16)}, {Ext(16)}},
        // The right Ctrl is no part of AltGr: Ctrl and Alt, which the BIOS reads as Alt.
        {"right Ctrl and right Alt",
         {KeyDownEvent(SDLK_q, KMOD_RCTRL | KMOD_RALT), TextEvent("@")},
         {Ext(16)},
         {Ext(16)}},
        // The left Ctrl alone is Ctrl as before.
        {"Ctrl+A", {KeyDownEvent(SDLK_a, KMOD_LCTRL), TextEvent("a")}, {CharOf(1)}, {CharOf(1)}},
    };
    for (const auto& c : cases) {
        SdlKeyTranslator windows(true);
        SdlKeyTranslator other;
        EXPECT_EQ(Typed(windows, c.events), c.onWindows) << c.name;
        EXPECT_EQ(Typed(other, c.events), c.elsewhere) << c.name;
    }
    // AltGr with F9 is no host key there; the left Ctrl with F9 still is.
    SdlKeyTranslator windows(true);
    EXPECT_FALSE(windows.Translate(KeyDownEvent(SDLK_F9, kAltGr)).hostKey);
    EXPECT_TRUE(windows.Translate(KeyDownEvent(SDLK_F9, KMOD_LCTRL)).hostKey);
}

TEST(KeyTextTest, DiscardForgetsAHeldPressAndAnAltCode) {
    SdlKeyTranslator translator;
    translator.Translate(KeyDownEvent(SDLK_q, KMOD_RALT));
    translator.Translate(KeyDownEvent(SDLK_KP_6, KMOD_LALT, SDL_SCANCODE_KP_6));
    translator.Discard();
    EXPECT_TRUE(translator.Flush().keys.empty());
    EXPECT_TRUE(translator.Translate(KeyUpEvent(SDLK_LALT)).keys.empty());
}

TEST(KeyTextTest, ReleasesAndOtherEventsAreNoKeys) {
    SdlKeyTranslator translator;
    SDL_Event release = KeyDownEvent(SDLK_RETURN);
    release.type = SDL_KEYUP;
    EXPECT_TRUE(translator.Translate(release).keys.empty());
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    EXPECT_TRUE(translator.Translate(motion).keys.empty());
}

}  // namespace
}  // namespace noctivor::backends::window
