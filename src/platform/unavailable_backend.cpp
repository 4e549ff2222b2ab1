#include "platform/unavailable_backend.h"

#include "dos/stdout_console.h"
#include "pc/vga_screen.h"
#include "services/failure_places.h"
#include "services/run_end.h"

namespace noctivor::platform {
namespace {

class NoScreen : public VgaScreen {
public:
    void EnterGraphicsMode() override { Fail("Illegal function call", kPlaceScreen); }
};

class NoKeyboard : public Keyboard {
public:
    ByteString Poll() override { EndRun(ExitStatus::kInputEnded); }
};

class UnavailableBackend : public Backend {
public:
    explicit UnavailableBackend(const BackendSettings& settings)
        : common_(settings),
          console_(settings.environment.stdinIsTerminal && settings.environment.stdoutIsTerminal),
          services_{screen_, keyboard_, common_.files, common_.clock, common_.random, console_} {}
    Services& services() override { return services_; }

private:
    CommonServices common_;
    NoScreen screen_;
    NoKeyboard keyboard_;
    StdoutConsole console_;
    Services services_;
};

}  // namespace

std::unique_ptr<Backend> MakeUnavailableBackend(const BackendSettings& settings) {
    return std::make_unique<UnavailableBackend>(settings);
}

}  // namespace noctivor::platform
