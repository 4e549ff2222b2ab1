// Any bytes as the password file: the two items read the same from the disk
// as from memory, the file stays as it was, and loading and unscrambling
// never crash and end only with one of the loading messages.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "fuzz_drive.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/sequential_reader.h"
#include "platform/services/run_end.h"
#include "store/password_store.h"

namespace {

using namespace noctivor;

class BytesInput : public platform::dos::ByteInput {
public:
    explicit BytesInput(const std::string& bytes) : bytes_(bytes) {}
    int Next() override { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : -1; }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

// File number 1 over the bytes in memory, read with the real reading rules.
class MemoryFile : public platform::services::FileService {
public:
    explicit MemoryFile(const std::string& bytes) : bytes_(bytes) {}
    void Open(int, const ByteString&, platform::services::FileMode) override {
        input_ = std::make_unique<BytesInput>(bytes_);
        reader_ = std::make_unique<platform::dos::SequentialReader>(*input_);
    }
    Int16 ReadNumber(int) override { return reader_->ReadNumber(); }
    ByteString ReadText(int) override { return reader_->ReadText(); }
    void WriteLine(int, const ByteString&) override { std::abort(); }
    void Close(int) override {}
    void CloseAll() override {}
    void AbandonAll() override {}

private:
    const std::string& bytes_;
    std::unique_ptr<BytesInput> input_;
    std::unique_ptr<platform::dos::SequentialReader> reader_;
};

class NoRandom : public platform::services::RandomSource {
public:
    void Reseed(std::int32_t) override {}
    double Draw() override { std::abort(); }  // loading never draws
};

// The two items as the reading rules give them from memory, or the message.
std::string ItemsFromMemory(const std::string& bytes) {
    BytesInput input(bytes);
    platform::dos::SequentialReader reader(input);
    try {
        const Int16 number = reader.ReadNumber();
        return std::to_string(number.value()) + "|" + reader.ReadText();
    } catch (const platform::services::FatalError& failure) {
        return "!" + failure.message;
    }
}

std::string ItemsFromDisk() {
    platform::dos::DosFiles files{platform::dos::DriveMap(fuzz::DriveC())};
    try {
        files.Open(1, "C:\\DUSKVEIL.CFG", platform::services::FileMode::kInput);
        const Int16 number = files.ReadNumber(1);
        const std::string text = files.ReadText(1);
        files.Close(1);
        return std::to_string(number.value()) + "|" + text;
    } catch (const platform::services::FatalError& failure) {
        return "!" + failure.message;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::WriteBytes(fuzz::PasswordPath(), bytes);

    if (ItemsFromDisk() != ItemsFromMemory(bytes)) std::abort();

    MemoryFile files(bytes);
    NoRandom random;
    store::PasswordStore store(files, random, fuzz::Permutation());
    static const std::set<std::string> kLoadingMessages = {"Input past end of file", "Overflow",
                                                           "Illegal function call"};
    try {
        ByteString password;
        store.LoadStoredPassword(password);
        if (password != store.StoredPassword() || password.empty()) std::abort();
    } catch (const platform::services::FatalError& failure) {
        if (kLoadingMessages.count(failure.message) == 0) std::abort();
    }
    if (fuzz::ReadBytes(fuzz::PasswordPath()) != bytes) std::abort();
    return 0;
}
