// The desktop's own file chooser through the XDG desktop portal
// (org.freedesktop.portal.FileChooser.OpenFile on the session bus): the
// chooser of whatever desktop runs, inside a sandbox as outside it.
#pragma once

#include <string>

#include "app/settings/backend_settings.h"
#include "app/settings/file_question.h"

struct DBusConnection;

namespace noctivor::backends::window::desktop {

class PortalFileChooser {
public:
    // Connects to the session bus the settings name
    // (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus; never one started
    // for the purpose) and asks whether a portal's FileChooser answers.
    explicit PortalFileChooser(const app::settings::FileChooserSettings& settings);
    ~PortalFileChooser();
    PortalFileChooser(const PortalFileChooser&) = delete;
    PortalFileChooser& operator=(const PortalFileChooser&) = delete;

    bool available() const { return available_; }

    // Opens the chooser on `folder` and waits for its answer: a local file
    // chosen, cancelled, stopped by a stop signal (the chooser closed), or no
    // chooser where the portal failed.
    app::settings::FileAnswer Ask(const std::string& folder);

private:
    DBusConnection* connection_ = nullptr;
    bool available_ = false;
};

// The object path of the request the portal makes for `token`, from the
// caller's unique bus name (":1.42" gives .../request/1_42/TOKEN).
std::string PortalRequestPath(const std::string& uniqueName, const std::string& token);

}  // namespace noctivor::backends::window::desktop
