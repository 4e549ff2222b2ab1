#include "app/settings/usage_text.h"

#include <algorithm>

#include "app/settings/setting_variables.h"
#include "platform/services/run_end.h"

#ifndef NOCTIVOR_VERSION
#error "NOCTIVOR_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace noctivor::app::settings {
namespace {

constexpr std::size_t kHelpWidth = 79;

// `text` after `first`, broken at spaces into lines of at most kHelpWidth
// columns, the later ones indented as deep as `first`.
std::string Wrapped(const std::string& first, const std::string& text) {
    const std::string indent(first.size(), ' ');
    std::string out = first;
    std::size_t column = first.size();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (column > indent.size() && column + 1 + word.size() > kHelpWidth) {
            out += "\n" + indent;
            column = indent.size();
        } else if (column > indent.size()) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        at = end + 1;
    }
    return out + "\n";
}

std::string EnvironmentSection() {
    std::size_t widest = 0;
    for (const SettingVariable& variable : kSettingVariables) {
        widest = std::max(widest, std::string(variable.name).size() + 1 + std::string(variable.value).size());
    }
    std::string out = "Environment:\n";
    for (const SettingVariable& variable : kSettingVariables) {
        std::string named = std::string("  ") + variable.name + "=" + variable.value;
        named.resize(2 + widest + 2, ' ');
        out += Wrapped(named, variable.help);
    }
    return out;
}

std::string ExitStatusSection() {
    std::string out = "Exit status:\n";
    for (const platform::services::ExitStatusMeaning& status : platform::services::kExitStatusMeanings) {
        out += Wrapped("  " + std::to_string(static_cast<int>(status.status)) + "  ", status.meaning);
    }
    return out;
}

}  // namespace

std::string HelpText() {
    return R"(Usage: noctivor [-C DIR|IMAGE | --drive-c=DIR|IMAGE] [--create] [-q | --quiet]
                [--display=auto|window|terminal|headless] [PATH]
       noctivor --help | --version

Changes the password of the DUSKVEIL screen saver, kept scrambled in
C:\DUSKVEIL.CFG: type the current password (a star for each correct key; five
wrong keys end the run), then a new one of 3 to 8 characters and Enter.
Ctrl-F9 leaves a run in a window or a terminal at once, changing nothing.

PATH is the folder that stands for drive C:, as -C, or the password file in
it (DUSKVEIL.CFG in any case), which means -C on its folder, or a disk image.

Options:
  -C, --drive-c=DIR   the folder that stands for drive C:, so that
                      C:\DUSKVEIL.CFG is DIR/DUSKVEIL.CFG; by default
                      $XDG_DATA_HOME/noctivor (~/.local/share/noctivor)
  -C, --drive-c=IMAGE a disk image that is drive C: (a FAT12 floppy, a FAT16
                      or FAT32 volume, or a hard disk whose first primary
                      FAT partition is C:), changed in place; refused while
                      another program (an emulator) has it open for writing
      --create        make the first password file of a drive that has
                      none: only the new password is asked for; refused
                      where a password file is there
      --display=KIND  auto (the default: a window on a desktop, else this
                      terminal), window, terminal, or headless (keys as bytes
                      on standard input)
  -q, --quiet         no notes on standard error after the run
  -h, --help          show this help and exit
  -V, --version       show the version and exit

)" + EnvironmentSection() +
           "\n" + ExitStatusSection() + R"(
Example: the screen saver runs in an emulator with ~/dos/c mounted as drive C:
  noctivor -C ~/dos/c
From a script, with the current password OLD and the new one NEW1:
  printf 'OLDnew1\r' | noctivor -C ~/dos/c --display=headless
Drive C: as the disk image an emulator boots (closed first):
  noctivor -C ~/qemu/dos.img
The first password file of a drive, with the password NEW1:
  printf 'new1\r' | noctivor --create ~/dos/c --display=headless

See noctivor(1) for more.
)";
}

std::string VersionText() {
    return std::string("noctivor ") + NOCTIVOR_VERSION +
           "\n"
           "Copyright (c) 2026 the noctivor developers\n"
           "License MIT: <https://opensource.org/license/mit>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace noctivor::app::settings
