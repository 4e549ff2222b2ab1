// A dialogue over the in-memory VGA, scripted keys and a drive C: in a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include "dialogue/password_dialogue.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/vga_screen.h"
#include "support/test_support.h"

namespace noctivor::testing {

class DialogueTest : public ::testing::Test {
protected:
    DialogueTest()
        : files_(platform::dos::DriveMap(drive_.path().string())),
          services_{screen_, keyboard_, files_, clock_, random_, console_},
          dialogue_(services_, DefaultPermutation()) {
        screen_.EnterGraphicsMode();
        random_.fallbackStep = 0.6180339887;  // so repeated draws differ, as real ones do
    }

    // The characters the text service left in one row, a blank where a cell holds none.
    std::string RowText(int row) const {
        std::string text;
        for (int column = 1; column <= platform::pc::VgaScreen::kTextColumns; ++column) {
            const auto& cell = screen_.Cell(row, column);
            text.push_back(cell.isText ? static_cast<char>(cell.code) : ' ');
        }
        return text;
    }

    // Runs `body` and returns how the run ended (kSaved when it simply returned).
    template <typename Body>
    platform::services::ExitStatus Ending(Body body) {
        try {
            body();
        } catch (const platform::services::RunEnded& ended) {
            return ended.status;
        }
        return platform::services::ExitStatus::kSaved;
    }

    TempDir drive_;
    platform::pc::VgaScreen screen_;
    ScriptedKeyboard keyboard_;
    platform::dos::DosFiles files_;
    FixedClock clock_;
    ScriptedRandom random_;
    RecordingConsole console_;
    platform::services::Services services_;
    dialogue::PasswordDialogue dialogue_;
};

}  // namespace noctivor::testing
