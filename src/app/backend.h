// A platform backend owns one set of services; the program picks one at start.
#pragma once

#include <string>
#include <vector>

#include "app/settings/file_question.h"
#include "platform/services/platform.h"

namespace noctivor::app {

class Backend {
public:
    virtual ~Backend() = default;
    virtual platform::services::Services& services() = 0;
    // The run is shown in a window on the desktop, whose user may never see
    // standard error.
    virtual bool ShowsWindow() const { return false; }
    // What the backend met that the user should hear of once the run is over;
    // the app words it.
    virtual std::vector<struct BackendNotice> Notices() const;
    // Asks the user where the password file is, as the desktop asks (a file
    // chooser starting in `folder`), and waits for the answer; only a
    // window's backend can.
    virtual settings::FileAnswer AskForPasswordFile(const std::string& folder) {
        (void)folder;
        return {};
    }
};

// Something a backend met during a run that did not end it.
struct BackendNotice {
    enum class Kind { kScreenshotsStopped };
    Kind kind = Kind::kScreenshotsStopped;
    std::string detail;  // what failed, e.g. the picture's file and the system's reason
};

inline std::vector<BackendNotice> Backend::Notices() const { return {}; }

// Why a backend could not start, as it says it. The registry decides what
// follows: the next candidate, or, for a kind asked for by name, a run
// without a display that gives this reason in the note after it.
struct StartProblem {
    // What the display's own library said, added to what the surroundings
    // lack; "" when they explain it all (no display server named, no terminal).
    std::string detail;
    // The whole reason instead, when the surroundings are not to blame (the
    // window's module cannot be loaded).
    std::string reason;
    // The window's module is not there at all (its package not installed):
    // unless the window was asked for, as good as no display server.
    bool notInstalled = false;
};

}  // namespace noctivor::app
