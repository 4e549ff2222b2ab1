#include "backends/terminal/device/terminfo_entry.h"

// unibilium's header declares its functions for C alone.
extern "C" {
#include <unibilium.h>
}

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace noctivor::backends::terminal::device {
namespace {

// Every standard string's long name, in a table hashed by name and built
// once: libtermkey asks for some hundred and fifty of them, unibilium itself
// would search each linearly, and sorting the names cost more than all the
// lookups together.
class StringNames {
public:
    StringNames() {
        for (int i = unibi_string_begin_ + 1; i < unibi_string_end_; ++i) {
            const char* name = unibi_name_str(static_cast<unibi_string>(i));
            if (name == nullptr) continue;
            std::size_t slot = Hash(name);
            while (slots_[slot] != 0) slot = (slot + 1) & kMask;
            slots_[slot] = static_cast<std::uint16_t>(i);
        }
    }

    std::optional<unibi_string> Find(std::string_view name) const {
        for (std::size_t slot = Hash(name); slots_[slot] != 0; slot = (slot + 1) & kMask) {
            const auto index = static_cast<unibi_string>(slots_[slot]);
            if (name == unibi_name_str(index)) return index;
        }
        return std::nullopt;
    }

private:
    // Open addressing; 0 is no name, as unibi_string_begin_ names none.
    static constexpr std::size_t kSlots = 1024;
    static constexpr std::size_t kMask = kSlots - 1;
    static_assert(unibi_string_end_ < kSlots / 2, "the table stays at most half full");

    // FNV-1a, folded to the table.
    static std::size_t Hash(std::string_view name) {
        std::uint32_t hash = 2166136261u;
        for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        return (hash ^ hash >> 16) & kMask;
    }

    std::array<std::uint16_t, kSlots> slots_{};
};

const StringNames& Names() {
    static const StringNames names;
    return names;
}

}  // namespace

TerminfoEntry::TerminfoEntry(const std::string& terminalName)
    : entry_(terminalName.empty() ? nullptr : unibi_from_term(terminalName.c_str())) {}

TerminfoEntry TerminfoEntry::FromCompiled(std::string_view bytes) {
    return TerminfoEntry(unibi_from_mem(bytes.data(), bytes.size()));
}

TerminfoEntry::~TerminfoEntry() {
    if (entry_ != nullptr) unibi_destroy(entry_);
}

TerminfoEntry::TerminfoEntry(TerminfoEntry&& other) noexcept : entry_(std::exchange(other.entry_, nullptr)) {}

bool TerminfoEntry::HasExtendedFlag(std::string_view name) const {
    if (entry_ == nullptr) return false;
    const std::size_t count = unibi_count_ext_bool(entry_);
    for (std::size_t i = 0; i < count; ++i) {
        const char* extended = unibi_get_ext_bool_name(entry_, i);
        if (extended != nullptr && name == extended) return unibi_get_ext_bool(entry_, i);
    }
    return false;
}

const char* TerminfoEntry::ExtendedString(std::string_view name) const {
    if (entry_ == nullptr) return nullptr;
    const std::size_t count = unibi_count_ext_str(entry_);
    for (std::size_t i = 0; i < count; ++i) {
        const char* extended = unibi_get_ext_str_name(entry_, i);
        if (extended != nullptr && name == extended) return unibi_get_ext_str(entry_, i);
    }
    return nullptr;
}

const char* TerminfoEntry::String(std::string_view name) const {
    if (entry_ == nullptr) return nullptr;
    const std::optional<unibi_string> index = Names().Find(name);
    return index ? unibi_get_str(entry_, *index) : nullptr;
}

std::vector<std::string> TerminfoEntry::KeyStrings() const {
    std::vector<std::string> keys;
    if (entry_ == nullptr) return keys;
    for (int i = unibi_string_begin_ + 1; i < unibi_string_end_; ++i) {
        const auto index = static_cast<unibi_string>(i);
        const char* name = unibi_name_str(index);
        if (name == nullptr || std::strncmp(name, "key_", 4) != 0) continue;
        if (const char* value = unibi_get_str(entry_, index)) keys.emplace_back(value);
    }
    return keys;
}

}  // namespace noctivor::backends::terminal::device
