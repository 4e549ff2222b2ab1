// The desktop's file chooser, asked where the password file is: the portal
// over D-Bus where one answers, else zenity or kdialog where installed, in
// the order app/settings/file_question gives.
#pragma once

#include <string>
#include <vector>

#include "app/settings/backend_settings.h"
#include "app/settings/file_question.h"

namespace noctivor::backends::window::desktop {

// How an external chooser's run ended, and what it printed.
struct ExternalRun {
    enum class End {
        kExited,   // `status` is its exit status
        kNotRun,   // it could not be started, or was killed by a signal
        kStopped,  // a stop signal ended the wait; it was ended too
    };
    End end = End::kNotRun;
    int status = 0;
    std::string printed;  // standard output, at most kMostPrinted bytes
};
inline constexpr std::size_t kMostPrinted = 16384;

// Runs `command` (an absolute program and its arguments; no shell, the
// environment as it is) in a process group of its own, standard input from
// /dev/null, its standard error dropped, and waits for it; a stop signal
// ends it and the wait.
ExternalRun RunExternalChooser(const std::vector<std::string>& command);

// What a chooser's run means: exit status 0 with one checked path is that
// path chosen; 1 is cancelled (the chooser closed); any other status is no
// chooser, so the next is tried.
app::settings::FileAnswer AnswerOf(const ExternalRun& run);

// Asks with each chooser in turn, starting in `folder`, until one is shown.
app::settings::FileAnswer AskForPasswordFile(const app::settings::FileChooserSettings& settings,
                                             const std::string& folder);

}  // namespace noctivor::backends::window::desktop
