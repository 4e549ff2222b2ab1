// SDL's video for one run, on the display servers a real window can use.
#pragma once

#include <string>

namespace noctivor::backends::window {

class SdlVideo {
public:
    // The drivers SDL may try, in order. Only these: where none reaches a
    // display server there is no window, rather than SDL's silent offscreen one.
    static constexpr const char* kDisplayServerDrivers = "x11,wayland";

    SdlVideo() = default;
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    // Starts SDL's video on one of `drivers` (a comma-separated list); false,
    // with SDL's reason, when none of them starts.
    bool Start(const std::string& drivers, std::string& problem);
    bool started() const { return started_; }

private:
    bool started_ = false;
};

}  // namespace noctivor::backends::window
