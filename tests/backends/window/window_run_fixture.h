// Whole runs of the window backend on SDL's dummy video driver, which needs no
// display server: keys and window events are pushed into SDL's queue first, as
// a person would have typed them, and the run then reads them in order.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "backends/window/sdl_test_events.h"
#include "backends/window/window_backend.h"
#include "dialogue/password_dialogue.h"
#include "platform/dos/run_finish.h"
#include "platform/pc/vga_screen.h"
#include "support/test_support.h"

namespace noctivor::testing {

class WindowRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::StartProblem problem;
        backend_ = backends::TryStartWindowBackend({drive_.path().string(), {}}, {"dummy", "noctivor", {}}, problem);
        ASSERT_NE(backend_, nullptr) << problem.detail;
        screen_ = dynamic_cast<platform::pc::VgaScreen*>(&backend_->services().screen);
        ASSERT_NE(screen_, nullptr);
    }

    std::string PasswordFile() const { return drive_.File("DUSKVEIL.CFG"); }

    platform::services::ExitStatus Run() {
        platform::services::Services& services = backend_->services();
        return platform::dos::RunAndFinish(services, [&] {
            dialogue::PasswordDialogue dialogue(services, DefaultPermutation());
            dialogue.Run();
        });
    }

    // The password the file now holds, unscrambled as the screen saver would.
    ByteString SavedPassword() {
        platform::services::Services& services = backend_->services();
        ByteString loaded;
        store::PasswordStore(services.files, services.random, DefaultPermutation()).LoadStoredPassword(loaded);
        services.files.CloseAll();
        return loaded;
    }

    // The characters the text service left in one row, a blank where a cell holds none.
    std::string RowText(int row) const {
        std::string text;
        for (int column = 1; column <= platform::pc::VgaScreen::kTextColumns; ++column) {
            const auto& cell = screen_->Cell(row, column);
            text.push_back(cell.isText ? static_cast<char>(cell.code) : ' ');
        }
        return text;
    }

    TempDir drive_;
    std::unique_ptr<app::Backend> backend_;
    platform::pc::VgaScreen* screen_ = nullptr;
};

}  // namespace noctivor::testing
