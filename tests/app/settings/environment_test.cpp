// A variable is found by its whole name: among the settings given to a test
// first, then among the process's own, where the last of a name given twice
// counts, as it did when every variable was copied into the map in order.
#include "app/settings/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace noctivor::app::settings {
namespace {

TEST(EnvironmentTest, FindsAVariableByItsWholeNameTheLastOfTwoCounting) {
    const char* const process[] = {"NOCTIVOR_DRIVE=/not/this",
                                   "NOCTIVOR_DRIVE_C=/first",
                                   "TERM",
                                   "NOCTIVOR_DRIVE_C=/second",
                                   "EMPTY=",
                                   "EQUALS=a=b",
                                   "=nameless",
                                   nullptr};
    Environment environment;
    environment.processVariables = process;
    environment.variables["TERM"] = "xterm";
    environment.variables["EQUALS"] = "given";
    struct Case {
        const char* name;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"NOCTIVOR_DRIVE_C", "/second"},  // the last of two
        {"NOCTIVOR_DRIVE", "/not/this"},  // not a prefix of a longer name
        {"NOCTIVOR_DRIV", std::nullopt},  // nor a prefix of its own
        {"TERM", "xterm"},                // an entry without '=' is no variable; the given one is
        {"EQUALS", "given"},              // the given settings before the process's
        {"EMPTY", ""},                    // set, to nothing
        {"", "nameless"},
        {"ABSENT", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(environment.Get(c.name), c.value) << c.name;
}

// Set and removed as each host system's C library does it.
bool SetVariable(const char* name, const char* value) {
#ifdef _WIN32
    return _putenv_s(name, value == nullptr ? "" : value) == 0;
#else
    return value == nullptr ? unsetenv(name) == 0 : setenv(name, value, 1) == 0;
#endif
}

TEST(EnvironmentTest, ReadsTheProcessesOwnVariables) {
    ASSERT_TRUE(SetVariable("NOCTIVOR_ENVIRONMENT_TEST", "read"));
    EXPECT_EQ(ReadProcessEnvironment().Get("NOCTIVOR_ENVIRONMENT_TEST"), std::optional<std::string>("read"));
    ASSERT_TRUE(SetVariable("NOCTIVOR_ENVIRONMENT_TEST", nullptr));
    EXPECT_EQ(ReadProcessEnvironment().Get("NOCTIVOR_ENVIRONMENT_TEST"), std::nullopt);
}

}  // namespace
}  // namespace noctivor::app::settings
