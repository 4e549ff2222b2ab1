// The exit statuses and the variables are written once, in the code
// (platform/services/run_end.h, app/settings/setting_variables.h); --help is made from
// them, and every page and the man page that repeats them must say the same,
// so that none of them can drift. A failure names the page and what differs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings/setting_variables.h"
#include "app/settings/usage_text.h"
#include "platform/services/run_end.h"

namespace noctivor::testing {
namespace {

namespace fs = std::filesystem;
using platform::services::ExitStatusMeaning;
using platform::services::kExitStatusMeanings;

std::string Source(const std::string& relative) {
    std::ifstream in(fs::path(NOCTIVOR_SOURCE_DIR) / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs of blanks and line ends as one space, as a reader sees wrapped text.
std::string Joined(const std::string& text) { return std::regex_replace(text, std::regex("[ \n]+"), " "); }

std::string Number(const ExitStatusMeaning& status) { return std::to_string(static_cast<int>(status.status)); }

// "0 saved, 1 fatal report, ...": the statuses in a sentence.
std::string BriefList() {
    std::string list;
    for (const ExitStatusMeaning& status : kExitStatusMeanings) {
        if (!list.empty()) list += ", ";
        list += Number(status) + " " + status.brief;
    }
    return list;
}

// The rows under the one "| exit status | meaning |" header of a page.
std::vector<std::string> StatusRows(const std::string& page, int& tables) {
    const std::vector<std::string> lines = Lines(Source(page));
    std::vector<std::string> rows;
    tables = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "| exit status | meaning |") continue;
        ++tables;
        for (std::size_t row = i + 2; row < lines.size() && lines[row].rfind("|", 0) == 0; ++row)
            rows.push_back(lines[row]);
    }
    return rows;
}

TEST(ExitStatusPagesTest, EveryTableOfStatusesIsTheCodesTable) {
    std::vector<std::string> expected;
    for (const ExitStatusMeaning& status : kExitStatusMeanings)
        expected.push_back("| " + Number(status) + " | " + status.meaning + " |");
    for (const char* page : {"README.md", "docs/driving.md"}) {
        int tables = 0;
        EXPECT_EQ(StatusRows(page, tables), expected) << page;
        EXPECT_EQ(tables, 1) << page << ": one table headed | exit status | meaning |";
    }
}

TEST(ExitStatusPagesTest, EveryListOfStatusesHasTheCodesWords) {
    for (const char* page : {"docs/architecture.md", "docs/faithfulness.md"}) {
        EXPECT_NE(Joined(Source(page)).find(BriefList()), std::string::npos)
            << page << " does not say: " << BriefList();
    }
    // The page names those the page can end with, each in the same words.
    const std::string web = Joined(Source("docs/web.md"));
    const std::size_t start = web.find("`data-exit-status`");
    ASSERT_NE(start, std::string::npos) << "docs/web.md no longer names data-exit-status";
    const std::string sentence = web.substr(start, web.find("**Start again**", start) - start);
    const std::regex item("(: |, )([0-9]) ");
    int named = 0;
    for (auto match = std::sregex_iterator(sentence.begin(), sentence.end(), item); match != std::sregex_iterator();
         ++match) {
        const int number = std::stoi((*match)[2]);
        ASSERT_LT(number, static_cast<int>(std::size(kExitStatusMeanings))) << "docs/web.md names status " << number;
        const std::string brief = kExitStatusMeanings[number].brief;
        EXPECT_EQ(sentence.substr(static_cast<std::size_t>(match->position() + match->length()), brief.size()), brief)
            << "docs/web.md, status " << number;
        ++named;
    }
    EXPECT_GE(named, 4) << "docs/web.md: " << sentence;
}

// The man page's items of a section: the bold word after each .TP, and the
// text up to the next request, joined.
std::vector<std::pair<std::string, std::string>> ManItems(const std::string& section) {
    const std::vector<std::string> lines = Lines(Source("man/noctivor.1"));
    std::vector<std::pair<std::string, std::string>> items;
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(".SH ", 0) == 0) inside = lines[i] == ".SH " + section;
        if (!inside || lines[i] != ".TP" || i + 1 == lines.size()) continue;
        std::smatch word;
        const std::string& tag = lines[i + 1];
        if (!std::regex_match(tag, word, std::regex(R"(\.BR? ([^ ]+).*)"))) continue;
        std::string text;
        for (std::size_t at = i + 2; at < lines.size() && lines[at].rfind(".", 0) != 0; ++at)
            text += (text.empty() ? "" : " ") + lines[at];
        items.emplace_back(word[1], text);
    }
    return items;
}

TEST(ExitStatusPagesTest, TheManPageSaysEachStatusInTheCodesWords) {
    std::vector<std::pair<std::string, std::string>> expected;
    for (const ExitStatusMeaning& status : kExitStatusMeanings) {
        std::string sentence = status.meaning;
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        expected.emplace_back(Number(status), sentence + ".");
    }
    EXPECT_EQ(ManItems("EXIT STATUS"), expected);
}

TEST(ExitStatusPagesTest, HelpGivesEveryStatusAndVariableWithinEightyColumns) {
    const std::string help = app::settings::HelpText();
    for (const std::string& line : Lines(help)) EXPECT_LE(line.size(), 79u) << line;
    const std::string joined = Joined(help);
    for (const ExitStatusMeaning& status : kExitStatusMeanings)
        EXPECT_NE(joined.find(" " + Number(status) + " " + status.meaning + " "), std::string::npos) << Number(status);
    for (const app::settings::SettingVariable& variable : app::settings::kSettingVariables) {
        EXPECT_NE(joined.find(std::string(" ") + variable.name + "=" + variable.value + " " + variable.help + " "),
                  std::string::npos)
            << variable.name;
    }
}

std::vector<std::string> VariableNames() {
    std::vector<std::string> names;
    for (const app::settings::SettingVariable& variable : app::settings::kSettingVariables)
        names.emplace_back(variable.name);
    return names;
}

TEST(VariablePagesTest, TheManPageAndDrivingPageListTheCodesVariables) {
    std::vector<std::string> man;
    for (const auto& [word, text] : ManItems("ENVIRONMENT")) {
        if (word.rfind("NOCTIVOR_", 0) == 0) man.push_back(word);
    }
    EXPECT_EQ(man, VariableNames()) << "man/noctivor.1, ENVIRONMENT";

    // The variable column of the settings table.
    std::vector<std::string> driving;
    const std::string page = Source("docs/driving.md");
    const std::size_t start = page.find("## Settings");
    const std::string settings = page.substr(start, page.find("\n## ", start + 1) - start);
    const std::regex row(R"(^\|[^|]*\| `(NOCTIVOR_[A-Z0-9_]+)[=`])");
    for (const std::string& line : Lines(settings)) {
        std::smatch named;
        if (std::regex_search(line, named, row)) driving.push_back(named[1]);
    }
    EXPECT_EQ(driving, VariableNames()) << "docs/driving.md, Settings";
}

TEST(VariablePagesTest, EveryVariableTheCodeReadsIsListedAndEveryListedOneIsRead) {
    const std::vector<std::string> names = VariableNames();
    const std::set<std::string> listed(names.begin(), names.end());
    std::set<std::string> read;
    const std::regex literal("\"(NOCTIVOR_[A-Z0-9_]+)\"");
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(NOCTIVOR_SOURCE_DIR) / "src")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") continue;
        if (entry.path().filename() == "setting_variables.h") continue;
        const std::string relative = fs::relative(entry.path(), NOCTIVOR_SOURCE_DIR).string();
        const std::string text = Source(relative);
        for (auto match = std::sregex_iterator(text.begin(), text.end(), literal); match != std::sregex_iterator();
             ++match) {
            read.insert((*match)[1]);
            EXPECT_TRUE(listed.count((*match)[1]))
                << relative << " reads " << (*match)[1] << ", which app/settings/setting_variables.h does not list";
        }
    }
    for (const std::string& name : listed) EXPECT_TRUE(read.count(name)) << name << " is listed but never read";
}

}  // namespace
}  // namespace noctivor::testing
