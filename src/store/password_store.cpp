#include "store/password_store.h"

#include <string>

#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"
#include "shared/random_between.h"
#include "shared/wiped_bytes.h"
#include "store/scrambling.h"

namespace noctivor::store {

PasswordStore::~PasswordStore() { Wipe(storedPassword_); }

void PasswordStore::LoadStoredPassword(ByteString& result) {
    files_.Close(kPasswordFileNumber);  // nothing is open; the close guards the open
    files_.Open(kPasswordFileNumber, kPasswordFileName, platform::services::FileMode::kInput);
    const Int16 keyNumber = files_.ReadNumber(kPasswordFileNumber);
    ByteString scrambled = files_.ReadText(kPasswordFileNumber);
    const WipedOnExit wipeScrambled(scrambled);
    files_.Close(kPasswordFileNumber);

    // 16-bit arithmetic, wrapping as the original's did.
    const Int16 rowIndex = keyNumber - KeyOffset(permutation_);
    const Int16 start = Int16(7) * rowIndex + Int16(1);
    if (start < Int16(1)) platform::services::Fail("Illegal function call", platform::services::kPlaceUnscramble);

    Wipe(storedPassword_);
    storedPassword_ = Unscramble(scrambled, KeyDigits(permutation_, start));
    result = storedPassword_;
}

void PasswordStore::SaveNewPassword(const ByteString& password) {
    Save(password, platform::services::FileMode::kOutput);
}

void PasswordStore::SaveFirstPassword(const ByteString& password) {
    Save(password, platform::services::FileMode::kCreateNew);
}

void PasswordStore::Save(const ByteString& password, platform::services::FileMode mode) {
    if (&password != &storedPassword_) {
        Wipe(storedPassword_);
        storedPassword_ = password;
    }
    // Rows 3 to 34; RandomBetween's even-bounds rule never applies to an odd high bound.
    const Int16 rowIndex = RandomBetween(Int16(33), Int16(2), random_.Draw());
    const ByteString key = KeyDigits(permutation_, Int16(7) * rowIndex + Int16(1));
    ByteString scrambled = Scramble(password, key);
    const WipedOnExit wipeScrambled(scrambled);
    const Int16 keyNumber = KeyOffset(permutation_) + rowIndex;

    // Everything is computed before the file is opened.
    files_.Open(kPasswordFileNumber, kPasswordFileName, mode);
    files_.WriteLine(kPasswordFileNumber, std::to_string(keyNumber.value()));
    files_.WriteLine(kPasswordFileNumber, scrambled);
    files_.Close(kPasswordFileNumber);
}

}  // namespace noctivor::store
