// Which terminals get a title, and the title stack around it.
#include "backends/terminal/device/terminal_title.h"

#include <gtest/gtest.h>

namespace noctivor::backends::terminal::device {
namespace {

std::string WithTerm(const char* term) { return term != nullptr ? term : ""; }

bool TakesTitles(const char* term) {
    return TerminalTakesTitles(WithTerm(term), TerminfoEntry(term != nullptr ? term : ""));
}

TitleSequences SequencesFor(const char* term, const std::string& title) {
    return TitleSequencesFor(WithTerm(term), TerminfoEntry(term), title);
}

TEST(TerminalTitleTest, XtermLikesTakeATitleTheConsoleDoesNot) {
    for (const char* term : {"xterm", "xterm-256color", "tmux-256color", "screen", "xterm-kitty",
                             "rxvt-unicode-256color", "foot", "alacritty"}) {
        EXPECT_TRUE(TakesTitles(term)) << term;
    }
    for (const char* term :
         std::initializer_list<const char*>{"linux", "vt100", "vt220", "dumb", "ansi", "", nullptr}) {
        EXPECT_FALSE(TakesTitles(term)) << (term ? term : "TERM unset");
    }
}

TEST(TerminalTitleTest, TheOldTitleIsPushedBeforeOursAndPoppedAtTheEnd) {
    const TitleSequences xterm = SequencesFor("xterm-256color", "noctivor");
    EXPECT_EQ(xterm.set, "\x1b[22;0t\x1b]2;noctivor\x1b\\");
    EXPECT_EQ(xterm.giveBack, "\x1b[23;0t");
    const TitleSequences console = SequencesFor("linux", "noctivor");
    EXPECT_TRUE(console.set.empty());
    EXPECT_TRUE(console.giveBack.empty());
}

}  // namespace
}  // namespace noctivor::backends::terminal::device
