#include "dialogue/password_dialogue.h"

#include "dialogue/key_rules.h"
#include "platform/services/run_end.h"
#include "shared/wiped_bytes.h"

namespace noctivor::dialogue {
namespace {

constexpr const char* kVerifyPrompt = "ENTER CURRENT PASSWORD";
constexpr const char* kNewPrompt = "  ENTER NEW PASSWORD";
constexpr const char* kSlotPattern = "_  _  _  _  _  _  _  _";
constexpr const char* kEcho = "*  ";
constexpr int kPromptRow = 11;
constexpr int kSlotRow = 14;
constexpr int kColumn = 10;
constexpr int kWrongKeysAllowed = 5;
constexpr int kMaxNewLength = 8;
constexpr int kMinNewLength = 3;

}  // namespace

PasswordDialogue::PasswordDialogue(platform::services::Services& services, const PermutationText& permutation)
    : services_(services),
      display_(services.screen, services.clock, services.random, permutation),
      store_(services.files, services.random, permutation) {}

void PasswordDialogue::Run() {
    display_.BuildTables();
    display_.ArrangeRamps();
    display_.DrawFrame();
    store_.LoadStoredPassword(storedPassword_);
    VerifyPhase();
    display_.DrawFrame();
    NewPasswordPhase();
    store_.SaveNewPassword(typedText_);
    storedPassword_ = store_.StoredPassword();
}

void PasswordDialogue::RunFirstPassword() {
    display_.BuildTables();
    display_.ArrangeRamps();
    display_.DrawFrame();
    NewPasswordPhase();
    store_.SaveFirstPassword(typedText_);
    storedPassword_ = store_.StoredPassword();
}

void PasswordDialogue::WritePrompt(const char* prompt) {
    services_.screen.MoveTextCursor(kPromptRow, kColumn);
    services_.screen.WriteText(prompt, true);
    services_.screen.MoveTextCursor(kSlotRow, kColumn);
    services_.screen.WriteText(kSlotPattern, true);
    services_.screen.MoveTextCursor(kSlotRow, kColumn);
}

PasswordDialogue::~PasswordDialogue() {
    Wipe(typedText_);
    Wipe(storedPassword_);
    Wipe(lastKey_);
}

void PasswordDialogue::VerifyPhase() {
    WritePrompt(kVerifyPrompt);
    Wipe(typedText_);
    keyPosition_ = 1;
    do {
        lastKey_ = GetPasswordKey(storedPassword_, keyPosition_);
        if (TextLess(kRejectedKey, lastKey_)) {
            typedText_ += lastKey_;
            ++keyPosition_;
        }
        // The test follows the key: the phase reads at least one key and ends
        // on the last correct character, with no Enter.
    } while (typedText_ != storedPassword_);
}

void PasswordDialogue::NewPasswordPhase() {
    for (;;) {
        WritePrompt(kNewPrompt);
        Wipe(typedText_);  // the current password, or an attempt dropped by Backspace
        keyPosition_ = 0;
        newLength_ = 0;
        do {
            lastKey_ = GetPasswordKey(ByteString(), keyPosition_);
            if (lastKey_ == kBackspaceKey) break;
            if (lastKey_ == kEnterKey && newLength_ >= Int16(kMinNewLength)) break;
            if (TextLess(kEnterKey, lastKey_)) {
                typedText_ += lastKey_;
                ++newLength_;
            }
        } while (newLength_ != Int16(kMaxNewLength));
        // Backspace drops the whole attempt; the prompt is written again over it.
        if (lastKey_ != kBackspaceKey) return;
    }
}

ByteString PasswordDialogue::GetPasswordKey(const ByteString& expected, Int16 position) {
    ByteString expectedCharacter = position >= Int16(1) ? ExpectedCharacter(expected, position) : ByteString();
    ByteString key;
    const WipedOnExit wipeExpected(expectedCharacter);
    const WipedOnExit wipeKey(key);
    while (key.empty()) key = services_.keyboard.Poll();
    key = UpperCase(key);

    if (position >= Int16(1)) {
        if (DecideVerifyKey(key, expectedCharacter) == KeyVerdict::kCorrect) {
            services_.screen.WriteText(kEcho, false);
            return ByteString(expectedCharacter);  // a copy: the local is wiped
        }
        ++wrongKeyCount_;
        if (wrongKeyCount_ == Int16(kWrongKeysAllowed))
            platform::services::EndRun(platform::services::ExitStatus::kTooManyWrongKeys);
        return kRejectedKey;
    }

    switch (DecideNewKey(key)) {
        case KeyVerdict::kControl:
            return ByteString(key);
        case KeyVerdict::kTaken:
            services_.screen.WriteText(kEcho, false);  // the key itself is never shown
            return ByteString(key);
        default:
            return kRejectedKey;
    }
}

}  // namespace noctivor::dialogue
