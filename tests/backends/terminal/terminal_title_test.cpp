// Which terminals get a title, and the title stack around it.
#include "backends/terminal/terminal_title.h"

#include <gtest/gtest.h>

namespace noctivor::backends::terminal {
namespace {

app::Environment WithTerm(const char* term) {
    app::Environment environment;
    if (term != nullptr) environment.variables["TERM"] = term;
    // The system's terminfo only, whatever the user running the tests keeps.
    environment.variables["TERMINFO"] = "/nonexistent";
    environment.variables["HOME"] = "/nonexistent";
    return environment;
}

TEST(TerminalTitleTest, XtermLikesTakeATitleTheConsoleDoesNot) {
    for (const char* term : {"xterm", "xterm-256color", "tmux-256color", "screen", "xterm-kitty", "rxvt-unicode-256color",
                             "foot", "alacritty"}) {
        EXPECT_TRUE(TerminalTakesTitles(WithTerm(term))) << term;
    }
    for (const char* term : std::initializer_list<const char*>{"linux", "vt100", "vt220", "dumb", "ansi", "", nullptr}) {
        EXPECT_FALSE(TerminalTakesTitles(WithTerm(term))) << (term ? term : "TERM unset");
    }
}

TEST(TerminalTitleTest, TheOldTitleIsPushedBeforeOursAndPoppedAtTheEnd) {
    const TitleSequences xterm = TitleSequencesFor(WithTerm("xterm-256color"), "noctivor");
    EXPECT_EQ(xterm.set, "\x1b[22;0t\x1b]2;noctivor\x1b\\");
    EXPECT_EQ(xterm.giveBack, "\x1b[23;0t");
    const TitleSequences console = TitleSequencesFor(WithTerm("linux"), "noctivor");
    EXPECT_TRUE(console.set.empty());
    EXPECT_TRUE(console.giveBack.empty());
}

}  // namespace
}  // namespace noctivor::backends::terminal
