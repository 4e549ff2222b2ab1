// The screen saver's password file "C:\DUSKVEIL.CFG": the key number on the
// first line, the scrambled password on the second, both ending in CR LF.
#pragma once

#include "platform/services/file_service.h"
#include "platform/services/random_source.h"
#include "shared/byte_string.h"
#include "shared/permutation_text.h"

namespace noctivor::store {

inline constexpr const char* kPasswordFileName = "C:\\DUSKVEIL.CFG";
inline constexpr int kPasswordFileNumber = 1;

class PasswordStore {
public:
    PasswordStore(platform::services::FileService& files, platform::services::RandomSource& random,
                  const PermutationText& permutation)
        : files_(files), random_(random), permutation_(permutation) {}
    ~PasswordStore();  // the password it held is wiped
    PasswordStore(const PasswordStore&) = delete;
    PasswordStore& operator=(const PasswordStore&) = delete;

    // Reads and unscrambles the stored password into `result` and StoredPassword.
    void LoadStoredPassword(ByteString& result);
    // Scrambles `password` with a random key row (rows 3 to 34) and writes the file.
    void SaveNewPassword(const ByteString& password);
    // The same for a drive that has no password file yet: refused
    // ("Permission denied") if one is there by the time it is written.
    void SaveFirstPassword(const ByteString& password);

    const ByteString& StoredPassword() const { return storedPassword_; }

private:
    void Save(const ByteString& password, platform::services::FileMode mode);

    platform::services::FileService& files_;
    platform::services::RandomSource& random_;
    const PermutationText& permutation_;
    ByteString storedPassword_;
};

}  // namespace noctivor::store
