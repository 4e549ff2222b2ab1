#include "app/settings/display_choice.h"

#include <gtest/gtest.h>

namespace noctivor::app::settings {
namespace {

Environment Make(std::map<std::string, std::string> variables, bool terminal = false) {
    Environment environment;
    environment.variables = std::move(variables);
    environment.stdinIsTerminal = terminal;
    environment.stdoutIsTerminal = terminal;
    return environment;
}

// A run on a Windows desktop; Wine passes on the X11 variables of its own server.
Environment OnWindowsDesktop(std::map<std::string, std::string> variables, bool terminal = false) {
    Environment environment = Make(std::move(variables), terminal);
    environment.windowsDesktop = true;
    return environment;
}

TEST(DisplayChoiceTest, TriesOnlyWhatTheSurroundingsOffer) {
    using Kinds = std::vector<DisplayKind>;
    struct Case {
        const char* name;
        std::optional<std::string> option;  // --display
        Environment environment;
        Kinds candidates;
        bool named;
    } cases[] = {
        {"a display server and a terminal",
         {},
         Make({{"DISPLAY", ":0"}}, true),
         {DisplayKind::kWindow, DisplayKind::kTerminal},
         false},
        {"Wayland alone", {}, Make({{"WAYLAND_DISPLAY", "wayland-0"}}), {DisplayKind::kWindow}, false},
        {"a terminal alone", {}, Make({}, true), {DisplayKind::kTerminal}, false},
        {"nothing to try: the mode cannot be entered", {}, Make({}), {}, false},
        {"the variable names one",
         {},
         Make({{"NOCTIVOR_DISPLAY", "headless"}, {"DISPLAY", ":0"}}),
         {DisplayKind::kHeadless},
         true},
        {"auto is no name", {}, Make({{"NOCTIVOR_DISPLAY", "auto"}}, true), {DisplayKind::kTerminal}, false},
        {"the option wins over the variable",
         "terminal",
         Make({{"NOCTIVOR_DISPLAY", "window"}}),
         {DisplayKind::kTerminal},
         true},
        {"--display=auto wins too",
         "auto",
         Make({{"NOCTIVOR_DISPLAY", "headless"}, {"DISPLAY", ":0"}}),
         {DisplayKind::kWindow},
         false},
        {"a Windows desktop and a console",
         {},
         OnWindowsDesktop({}, true),
         {DisplayKind::kWindow, DisplayKind::kTerminal},
         false},
        {"a Windows desktop alone (started from Explorer)", {}, OnWindowsDesktop({}), {DisplayKind::kWindow}, false},
        {"the option over a variable that would be refused",
         "headless",
         Make({{"NOCTIVOR_DISPLAY", "tv"}}),
         {DisplayKind::kHeadless},
         true},
    };
    for (const Case& c : cases) {
        const DisplayChoice choice = ChooseDisplay(c.option, c.environment);
        EXPECT_EQ(choice.candidates, c.candidates) << c.name;
        EXPECT_EQ(choice.named, c.named) << c.name;
        EXPECT_EQ(choice.problem, "") << c.name;
    }
    EXPECT_EQ(ChooseDisplay({}, Make({{"NOCTIVOR_DISPLAY", "tv"}})).problem,
              "NOCTIVOR_DISPLAY must be auto, window, terminal or headless, not 'tv'");
}

TEST(DisplayChoiceTest, TheWindowTriesOnlyTheDisplayServersNamed) {
    struct Case {
        std::map<std::string, std::string> variables;
        const char* drivers;
    } cases[] = {
        {{{"DISPLAY", ":0"}}, "x11"},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, "wayland"},
        {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, "x11,wayland"},
        {{{"XDG_RUNTIME_DIR", "/run/user/1000"}}, "wayland"},  // its default socket may be there
        {{{"DISPLAY", ":0"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}, "x11"},
        {{}, ""},
        {{{"NOCTIVOR_SDL_VIDEODRIVER", "dummy"}}, "dummy"},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowVideoDrivers(Make(c.variables)), c.drivers);
    // On a Windows desktop only Windows' own driver, whatever X11 server Wine names.
    EXPECT_EQ(WindowVideoDrivers(OnWindowsDesktop({})), "windows");
    EXPECT_EQ(WindowVideoDrivers(OnWindowsDesktop({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "w-0"}})), "windows");
    EXPECT_EQ(WindowVideoDrivers(OnWindowsDesktop({{"NOCTIVOR_SDL_VIDEODRIVER", "dummy"}})), "dummy");
    EXPECT_TRUE(WindowIsOnADesktop(OnWindowsDesktop({})));
    EXPECT_FALSE(WindowIsOnADesktop(OnWindowsDesktop({{"NOCTIVOR_SDL_VIDEODRIVER", "dummy"}})));
}

TEST(DisplayChoiceTest, SaysWhyNoDisplayCouldBeHad) {
    struct Case {
        Environment environment;
        const char* why;
    } cases[] = {
        {Make({}),
         "no display server is named (DISPLAY and WAYLAND_DISPLAY are unset), and standard input and output "
         "are not a terminal"},
        {Make({{"DISPLAY", ":9"}}),
         "the display server DISPLAY=:9 could not be reached, and standard input and "
         "output are not a terminal"},
        {Make({}, true), "no display server is named (DISPLAY and WAYLAND_DISPLAY are unset), and TERM is unset"},
        {Make({{"TERM", "dumb"}}, true),
         "no display server is named (DISPLAY and WAYLAND_DISPLAY are unset), and TERM is dumb, which cannot draw"},
        {Make({{"NOCTIVOR_DISPLAY", "window"}, {"WAYLAND_DISPLAY", "w-1"}}),
         "the display server WAYLAND_DISPLAY=w-1 could not be reached"},
        {Make({{"NOCTIVOR_DISPLAY", "window"}}), "no display server is named (DISPLAY and WAYLAND_DISPLAY are unset)"},
        {Make({{"NOCTIVOR_DISPLAY", "terminal"}}), "TERM is unset"},
        {Make({{"NOCTIVOR_DISPLAY", "terminal"}, {"TERM", "xterm"}}),
         "there is no terminal on standard input and output, and no controlling terminal"},
        {OnWindowsDesktop({{"NOCTIVOR_DISPLAY", "window"}, {"DISPLAY", ":0"}}),
         "no window could be opened on the Windows desktop"},
    };
    for (const Case& c : cases) EXPECT_EQ(WhyNoDisplay(ChooseDisplay({}, c.environment)), c.why);
    // Named by the option, over a variable that names another.
    EXPECT_EQ(WhyNoDisplay(ChooseDisplay("window", Make({{"NOCTIVOR_DISPLAY", "terminal"}}))),
              "no display server is named (DISPLAY and WAYLAND_DISPLAY are unset)");
}

TEST(DisplayChoiceTest, AWindowThatFailedOfItselfIsNotBlamedOnTheDisplayServer) {
    const std::string refused = "the window's module cannot be loaded ('/x/noctivor-window.so': not of this version)";
    // Tried in auto mode beside a terminal that was not there, and named.
    EXPECT_EQ(WhyNoDisplay(ChooseDisplay({}, Make({{"DISPLAY", ":9"}})), refused),
              refused + ", and standard input and output are not a terminal");
    EXPECT_EQ(WhyNoDisplay(ChooseDisplay("window", Make({{"DISPLAY", ":9"}})), refused), refused);
}

TEST(DisplayChoiceTest, TheOptionAndTheVariableTakeTheSameNamesInTheSameOrder) {
    EXPECT_EQ(DisplayNames(), (std::vector<std::string>{"auto", "window", "terminal", "headless"}));
    EXPECT_EQ(DisplayNamesInWords(), "auto, window, terminal or headless");
    for (const std::string& name : DisplayNames()) {
        EXPECT_TRUE(IsDisplayName(name));
        EXPECT_EQ(ChooseDisplay(name, Make({})).problem, "") << name;
        EXPECT_EQ(ChooseDisplay({}, Make({{"NOCTIVOR_DISPLAY", name}})).problem, "") << name;
    }
    EXPECT_FALSE(IsDisplayName("Window"));
    EXPECT_FALSE(IsDisplayName(""));
}

}  // namespace
}  // namespace noctivor::app::settings
