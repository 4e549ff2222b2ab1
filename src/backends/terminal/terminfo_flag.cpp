#include "backends/terminal/terminfo_flag.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace noctivor::backends::terminal {
namespace {

constexpr const char* kSystemDirectories[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
constexpr int kLegacyMagic = 0432;  // numbers of 16 bits
constexpr int kWideMagic = 01036;   // numbers of 32 bits

// Little-endian 16-bit fields, read with bounds checks.
class Fields {
public:
    explicit Fields(std::string_view bytes) : bytes_(bytes) {}
    bool Short(int& value) {
        if (at_ + 2 > bytes_.size()) return false;
        const auto low = static_cast<std::uint8_t>(bytes_[at_]);
        const auto high = static_cast<std::uint8_t>(bytes_[at_ + 1]);
        value = static_cast<std::int16_t>(low | (high << 8));
        at_ += 2;
        return true;
    }
    bool Skip(std::size_t count) {
        if (at_ + count > bytes_.size()) return false;
        at_ += count;
        return true;
    }
    void AlignEven() {
        if (at_ % 2 != 0) ++at_;
    }
    std::size_t at() const { return at_; }
    std::string_view bytes() const { return bytes_; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<std::string> TerminfoDirectories(const app::Environment& environment) {
    std::vector<std::string> directories;
    if (auto own = environment.Get("TERMINFO"); own && !own->empty()) directories.push_back(*own);
    if (auto home = environment.Get("HOME"); home && !home->empty()) directories.push_back(*home + "/.terminfo");
    bool systemListed = false;
    if (auto list = environment.Get("TERMINFO_DIRS")) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t colon = list->find(':', start);
            const std::string item =
                list->substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (item.empty()) {
                for (const char* system : kSystemDirectories) directories.emplace_back(system);
                systemListed = true;
            } else {
                directories.push_back(item);
            }
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    if (!systemListed) {
        for (const char* system : kSystemDirectories) directories.emplace_back(system);
    }
    return directories;
}

bool CompiledEntryHasExtendedFlag(std::string_view entry, std::string_view name) {
    Fields fields(entry);
    int magic, namesSize, boolCount, numberCount, stringCount, tableSize;
    if (!fields.Short(magic) || !fields.Short(namesSize) || !fields.Short(boolCount) || !fields.Short(numberCount) ||
        !fields.Short(stringCount) || !fields.Short(tableSize)) {
        return false;
    }
    if (magic != kLegacyMagic && magic != kWideMagic) return false;
    const std::size_t numberSize = magic == kWideMagic ? 4 : 2;
    if (namesSize < 0 || boolCount < 0 || numberCount < 0 || stringCount < 0 || tableSize < 0) return false;
    if (!fields.Skip(static_cast<std::size_t>(namesSize + boolCount))) return false;
    fields.AlignEven();
    if (!fields.Skip(numberSize * static_cast<std::size_t>(numberCount) + 2u * static_cast<std::size_t>(stringCount) +
                     static_cast<std::size_t>(tableSize))) {
        return false;
    }
    fields.AlignEven();
    // The extended part: counts, the booleans' values, numbers, string offsets
    // (values first, then every name), and one table with values, then names.
    int extBools, extNumbers, extStrings, extOffsets, extTableSize;
    if (!fields.Short(extBools) || !fields.Short(extNumbers) || !fields.Short(extStrings) ||
        !fields.Short(extOffsets) || !fields.Short(extTableSize)) {
        return false;
    }
    if (extBools < 0 || extNumbers < 0 || extStrings < 0 || extOffsets < extStrings || extTableSize < 0) return false;
    const std::size_t boolValuesAt = fields.at();
    if (!fields.Skip(static_cast<std::size_t>(extBools))) return false;
    fields.AlignEven();
    if (!fields.Skip(numberSize * static_cast<std::size_t>(extNumbers))) return false;
    const std::size_t offsetsAt = fields.at();
    if (!fields.Skip(2u * static_cast<std::size_t>(extOffsets))) return false;
    const std::size_t tableAt = fields.at();
    if (!fields.Skip(static_cast<std::size_t>(extTableSize))) return false;
    const std::string_view table = entry.substr(tableAt, static_cast<std::size_t>(extTableSize));

    Fields offsets(entry.substr(offsetsAt));
    // The names begin where the last string value ends.
    std::size_t namesAt = 0;
    for (int i = 0; i < extStrings; ++i) {
        int offset;
        if (!offsets.Short(offset)) return false;
        if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) continue;
        const std::size_t end = table.find('\0', static_cast<std::size_t>(offset));
        if (end == std::string_view::npos) return false;
        namesAt = std::max(namesAt, end + 1);
    }
    for (int i = 0; i < extBools; ++i) {
        int offset;
        if (!offsets.Short(offset) || offset < 0) return false;
        const std::size_t start = namesAt + static_cast<std::size_t>(offset);
        if (start >= table.size()) return false;
        const std::size_t end = table.find('\0', start);
        if (end == std::string_view::npos) return false;
        if (table.substr(start, end - start) == name) return entry[boolValuesAt + static_cast<std::size_t>(i)] == 1;
    }
    return false;
}

bool TerminfoHasFlag(const app::Environment& environment, const std::string& term, std::string_view name) {
    if (term.empty() || term.find('/') != std::string::npos) return false;
    char hexFolder[3];
    std::snprintf(hexFolder, sizeof hexFolder, "%02x", static_cast<unsigned char>(term[0]));
    for (const std::string& directory : TerminfoDirectories(environment)) {
        for (const std::string& folder : {std::string(1, term[0]), std::string(hexFolder)}) {
            const std::string entry = ReadWhole(directory + "/" + folder + "/" + term);
            if (!entry.empty()) return CompiledEntryHasExtendedFlag(entry, name);
        }
    }
    return false;
}

}  // namespace noctivor::backends::terminal
