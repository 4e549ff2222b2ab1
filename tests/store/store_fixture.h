// A PermutationText of the tests' own, so the expected bytes below do not hang
// on the shipped setting, and sequential files kept in memory for the loops
// that save and load thousands of times.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/dos/sequential_reader.h"
#include "platform/services/file_service.h"
#include "platform/services/run_end.h"
#include "shared/permutation_text.h"

namespace noctivor::testing {

// Fourth character '5': KeyOffset 53. Rows 1, 2, 3 and 35 are 4615237,
// 2634751, 5376124 and 2514736.
inline constexpr const char* kStoreTestText =
    "4615237263475153761241534762167453271463522153674"
    "5176243745631215762436541723346215714572631763425"
    "5741236563472116573243641572213765472514365674231"
    "1623745735124624531673521746745632116325477426531"
    "7465213541367215376243514762152746373124562514736";

inline const PermutationText& StoreTestPermutation() {
    static const PermutationText text = [] {
        std::string problem;
        auto parsed = PermutationText::Parse(kStoreTestText, problem);
        if (!parsed) throw std::logic_error(problem);
        return *parsed;
    }();
    return text;
}

// Files by number over a map of DOS names to bytes, read with the real reading rules.
class MemoryFiles : public platform::services::FileService {
public:
    void Open(int number, const ByteString& dosName, platform::services::FileMode mode) override {
        numbersUsed.insert(number);
        if (open_.count(number) != 0) platform::services::Fail("File already open", 0);
        auto file = std::make_unique<OpenFile>();
        file->name = dosName;
        file->mode = mode;
        if (mode == platform::services::FileMode::kCreateNew && disk.count(dosName) != 0) {
            platform::services::Fail("Permission denied", 0);
        }
        if (mode == platform::services::FileMode::kInput) {
            const auto it = disk.find(dosName);
            if (it == disk.end()) platform::services::Fail("File not found", 0);
            file->input = std::make_unique<BytesInput>(it->second);
            file->reader = std::make_unique<platform::dos::SequentialReader>(*file->input);
        }
        open_[number] = std::move(file);
    }
    Int16 ReadNumber(int number) override { return Reader(number).ReadNumber(); }
    ByteString ReadText(int number) override { return Reader(number).ReadText(); }
    void WriteLine(int number, const ByteString& text) override { open_.at(number)->written += text + "\r\n"; }
    void Close(int number) override {
        const auto it = open_.find(number);
        if (it == open_.end()) return;
        if (it->second->mode != platform::services::FileMode::kInput) disk[it->second->name] = it->second->written;
        open_.erase(it);
    }
    void CloseAll() override {
        while (!open_.empty()) Close(open_.begin()->first);
    }
    void AbandonAll() override { open_.clear(); }

    bool AnyOpen() const { return !open_.empty(); }

    std::map<ByteString, std::string> disk;
    std::set<int> numbersUsed;

private:
    class BytesInput : public platform::dos::ByteInput {
    public:
        explicit BytesInput(std::string bytes) : bytes_(std::move(bytes)) {}
        int Next() override { return position_ < bytes_.size() ? static_cast<unsigned char>(bytes_[position_++]) : -1; }

    private:
        std::string bytes_;
        std::size_t position_ = 0;
    };
    struct OpenFile {
        ByteString name;
        platform::services::FileMode mode = platform::services::FileMode::kInput;
        std::unique_ptr<BytesInput> input;
        std::unique_ptr<platform::dos::SequentialReader> reader;
        std::string written;
    };
    platform::dos::SequentialReader& Reader(int number) { return *open_.at(number)->reader; }

    std::map<int, std::unique_ptr<OpenFile>> open_;
};

}  // namespace noctivor::testing
