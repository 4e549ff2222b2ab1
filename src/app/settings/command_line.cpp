#include "app/settings/command_line.h"

#include <getopt.h>

#include <array>

#include "app/settings/display_choice.h"
#include "shared/quoted_text.h"

namespace noctivor::app::settings {
namespace {

// '+' stops at each word that is not an option (the PATH) instead of
// reordering, so that the words keep their places; ':' tells a missing
// argument apart.
constexpr char kShortOptions[] = "+:C:hqV";

constexpr std::array<option, 7> kLongOptions{{
    {"drive-c", required_argument, nullptr, 'C'},
    {"create", no_argument, nullptr, 'N'},
    {"display", required_argument, nullptr, 'D'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
}};

// The option as the user wrote it, without any "=value".
std::string AsWritten(const std::string& argument) {
    const auto equals = argument.find('=');
    return argument.rfind("--", 0) == 0 && equals != std::string::npos ? argument.substr(0, equals) : argument;
}

// How many long options begin with what was written after "--".
int LongOptionsStartingWith(const std::string& written) {
    const std::string name = written.substr(2);
    int count = 0;
    for (const option& known : kLongOptions) {
        if (known.name != nullptr && std::string(known.name).rfind(name, 0) == 0) ++count;
    }
    return count;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    // getopt_long works on writable copies.
    std::vector<std::string> copies = arguments.empty() ? std::vector<std::string>{"noctivor"} : arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    CommandLine line;
    // A refused line keeps the options read before the mistake, so that a
    // window asked for there can still show why.
    const auto refuse = [&line](std::string problem) {
        CommandLine refused = line;
        refused.request = CommandLine::Request::kRefused;
        refused.problem = std::move(problem);
        return refused;
    };
    bool help = false;
    bool version = false;
    optind = 0;  // 0 makes glibc start afresh, also after an earlier parse
    opterr = 0;  // the messages are ours
    for (;;) {
        const int before = optind == 0 ? 1 : optind;
        int longIndex = -1;
        const int code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions.data(), &longIndex);
        if (code == -1) {
            if (optind >= argc) break;
            // "--" just passed: every word after it is a PATH.
            const bool endOfOptions = optind == before + 1 && copies[static_cast<std::size_t>(before)] == "--";
            for (int at = optind; at < (endOfOptions ? argc : optind + 1); ++at) {
                const std::string& word = copies[static_cast<std::size_t>(at)];
                if (word.empty()) return refuse("an empty PATH names no folder or file");
                if (line.path) {
                    return refuse("a second PATH " + QuotedAlways(word) + " after " + QuotedAlways(*line.path) +
                                  "; noctivor takes one folder or password file");
                }
                line.path = word;
            }
            if (endOfOptions) break;
            optind += 1;  // on past the PATH, to the options after it
            continue;
        }
        // Nothing is reordered, so the word getopt was reading is still where
        // optind stood: a whole long option, or a cluster of short ones.
        const std::string word = copies[static_cast<std::size_t>(before)];
        const bool isLong = word.rfind("--", 0) == 0;
        std::string written;
        if (longIndex >= 0) written = std::string("--") + kLongOptions[static_cast<std::size_t>(longIndex)].name;
        else if (isLong) written = AsWritten(word);
        else written = std::string("-") + static_cast<char>(code == '?' || code == ':' ? optopt : code);
        switch (code) {
            case 'C':
                if (*optarg == '\0') {
                    return refuse("option " + QuotedAlways(written) + " needs a directory, not an empty name");
                }
                line.driveC = optarg;
                break;
            case 'D': {
                const std::string kind = optarg;
                if (!IsDisplayName(kind)) {
                    return refuse("option '--display' must be " + DisplayNamesInWords() + ", not " +
                                  QuotedAlways(kind));
                }
                line.display = kind;
                break;
            }
            case 'N':
                line.create = true;
                break;
            case 'q':
                line.quiet = true;
                break;
            case 'h':
                help = true;
                break;
            case 'V':
                version = true;
                break;
            case ':':
                // BSD's getopt_long (MinGW's) says ':' for "--help=x" too.
                if (isLong && word.find('=') != std::string::npos) {
                    return refuse("option " + QuotedAlways(written) + " takes no argument");
                }
                return refuse("option " + QuotedAlways(written) + " needs an argument");
            default:  // '?'
                if (isLong && optopt != 0) return refuse("option " + QuotedAlways(written) + " takes no argument");
                if (isLong && LongOptionsStartingWith(written) > 1) {
                    return refuse("option " + QuotedAlways(written) + " is ambiguous");
                }
                return refuse("unknown option " + QuotedAlways(written));
        }
    }
    if (line.path && line.driveC) {
        return refuse("PATH " + QuotedAlways(*line.path) + " and -C " + QuotedAlways(*line.driveC) +
                      " both name drive C:; give one of them");
    }
    if (help) line.request = CommandLine::Request::kHelp;
    else if (version) line.request = CommandLine::Request::kVersion;
    return line;
}

}  // namespace noctivor::app::settings
