// Saving over any old file: the first bytes choose the new password (3 to 8
// characters of codes 40 to 90) and the key row, the rest is the old file.
// The save gives exactly the two lines, loading gives the password back, and
// no temporary file stays behind, whether or not the old file could be read.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz_drive.h"
#include "platform/dos/dos_files.h"
#include "platform/services/run_end.h"
#include "store/password_store.h"
#include "store/scrambling.h"

namespace {

using namespace noctivor;

class ChosenDraw : public platform::services::RandomSource {
public:
    explicit ChosenDraw(double u) : u_(u) {}
    void Reseed(std::int32_t) override {}
    double Draw() override { return u_; }

private:
    double u_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t length = 3 + data[0] % 6;
    if (size < 2 + length) return 0;
    ByteString password;
    for (std::size_t i = 0; i < length; ++i) password.push_back(static_cast<char>(40 + data[2 + i] % 51));
    const double u = data[1] / 256.0;
    const std::string old(reinterpret_cast<const char*>(data) + 2 + length, size - 2 - length);
    fuzz::WriteBytes(fuzz::PasswordPath(), old);

    {
        platform::dos::DosFiles files{platform::dos::DriveMap(fuzz::DriveC())};
        ChosenDraw random(u);
        store::PasswordStore store(files, random, fuzz::Permutation());
        try {
            ByteString stored;
            store.LoadStoredPassword(stored);
        } catch (const platform::services::FatalError&) {
            // An old file that does not read is replaced all the same, as
            // after a run that ended there; nothing of it is recorded.
            files.AbandonAll();
        }
        try {
            store.SaveNewPassword(password);
        } catch (const platform::services::FatalError&) {
            std::abort();  // nothing here may refuse the save
        }
    }

    const int rowIndex = static_cast<int>(32 * u) + 2;
    const ByteString key = store::KeyDigits(fuzz::Permutation(), Int16(static_cast<std::int16_t>(7 * rowIndex + 1)));
    const std::string expected = std::to_string(store::KeyOffset(fuzz::Permutation()).value() + rowIndex) + "\r\n" +
                                 store::Scramble(password, key) + "\r\n";
    if (fuzz::ReadBytes(fuzz::PasswordPath()) != expected) std::abort();
    if (fuzz::Entries() != std::set<std::string>{"DUSKVEIL.CFG"}) std::abort();

    platform::dos::DosFiles files{platform::dos::DriveMap(fuzz::DriveC())};
    ChosenDraw unused(0.0);
    store::PasswordStore store(files, unused, fuzz::Permutation());
    ByteString loaded;
    store.LoadStoredPassword(loaded);
    if (loaded != password) std::abort();
    return 0;
}
