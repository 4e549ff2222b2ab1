// The run of the tool from start to end: the framed screen, the current
// password key by key, a fresh screen, the new password, the save.
#pragma once

#include "display/frame_display.h"
#include "platform/services/platform.h"
#include "shared/permutation_text.h"
#include "store/password_store.h"

namespace noctivor::dialogue {

class PasswordDialogue {
public:
    PasswordDialogue(platform::services::Services& services, const PermutationText& permutation);
    ~PasswordDialogue();  // the passwords it held are wiped
    PasswordDialogue(const PasswordDialogue&) = delete;
    PasswordDialogue& operator=(const PasswordDialogue&) = delete;

    // The whole run; ends by returning after the save, or by unwinding
    // (platform::services::RunEnded, platform::services::FatalError).
    void Run();
    // A drive with no password file yet: the framed screen, only the new
    // password, then its save as the drive's first file.
    void RunFirstPassword();

    // Waits for one key, upper-cases it, decides and echoes. Position 1 or more
    // is verify mode; 0 is new mode, where `expected` is not looked at.
    ByteString GetPasswordKey(const ByteString& expected, Int16 position);

    Int16 WrongKeyCount() const { return wrongKeyCount_; }
    const ByteString& StoredPassword() const { return storedPassword_; }
    void SetStoredPassword(const ByteString& password) { storedPassword_ = password; }

    void VerifyPhase();
    void NewPasswordPhase();
    const ByteString& TypedText() const { return typedText_; }

private:
    void WritePrompt(const char* prompt);

    platform::services::Services& services_;
    display::FrameDisplay display_;
    store::PasswordStore store_;

    ByteString storedPassword_;
    Int16 wrongKeyCount_ = 0;
    ByteString typedText_;
    Int16 keyPosition_ = 0;
    Int16 newLength_ = 0;
    ByteString lastKey_;
};

}  // namespace noctivor::dialogue
