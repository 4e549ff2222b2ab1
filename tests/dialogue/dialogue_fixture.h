// A dialogue over the in-memory VGA, scripted keys and a drive C: in a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include "dialogue/password_dialogue.h"
#include "dos/dos_files.h"
#include "pc/vga_screen.h"
#include "support/test_support.h"

namespace noctivor::testing {

class DialogueTest : public ::testing::Test {
protected:
    DialogueTest()
        : files_(dos::DriveMap(drive_.path().string())),
          services_{screen_, keyboard_, files_, clock_, random_, console_},
          dialogue_(services_, DefaultPermutation()) {
        screen_.EnterGraphicsMode();
        random_.fallbackStep = 0.6180339887;  // so repeated draws differ, as real ones do
    }

    // The characters the text service left in one row, a blank where a cell holds none.
    std::string RowText(int row) const {
        std::string text;
        for (int column = 1; column <= pc::VgaScreen::kTextColumns; ++column) {
            const auto& cell = screen_.Cell(row, column);
            text.push_back(cell.isText ? static_cast<char>(cell.code) : ' ');
        }
        return text;
    }

    // Runs `body` and returns how the run ended (kSaved when it simply returned).
    template <typename Body>
    services::ExitStatus Ending(Body body) {
        try {
            body();
        } catch (const services::RunEnded& ended) {
            return ended.status;
        }
        return services::ExitStatus::kSaved;
    }

    TempDir drive_;
    pc::VgaScreen screen_;
    ScriptedKeyboard keyboard_;
    dos::DosFiles files_;
    FixedClock clock_;
    ScriptedRandom random_;
    RecordingConsole console_;
    services::Services services_;
    dialogue::PasswordDialogue dialogue_;
};

}  // namespace noctivor::testing
