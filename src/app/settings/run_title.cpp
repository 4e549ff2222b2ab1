#include "app/settings/run_title.h"

#include <cstddef>
#include <cstdint>

#include "platform/host/process/host_key.h"
#include "shared/utf8_sequence.h"

namespace noctivor::app::settings {

std::string PrintableTitleText(const std::string& text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code = 0;
        const std::size_t length = Utf8SequenceAt(text, at, code);
        if (length == 0 || IsControl(code)) {
            shown += '?';
            at += length == 0 ? 1 : length;
            continue;
        }
        shown.append(text, at, length);
        at += length;
    }
    return shown;
}

std::string RunTitle(const DriveSettings& drive, const std::string& home) {
    std::string folder = drive.driveC;
    if (home.size() > 1 && folder.compare(0, home.size(), home) == 0 &&
        (folder.size() == home.size() || folder[home.size()] == '/')) {
        folder = "~" + folder.substr(home.size());
    }
    const char* origin = drive.driveOrigin == DriveOrigin::kRemembered ? " (remembered)"
                         : drive.driveOrigin == DriveOrigin::kChosen   ? " (chosen)"
                                                                       : "";
    return PrintableTitleText("noctivor \u2014 C: is " + folder + origin + " \u2014 " +
                              platform::host::process::kHostKeyName + " quits");
}

}  // namespace noctivor::app::settings
