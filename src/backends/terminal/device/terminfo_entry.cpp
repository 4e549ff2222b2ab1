#include "backends/terminal/device/terminfo_entry.h"

// unibilium's header declares its functions for C alone.
extern "C" {
#include <unibilium.h>
}

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace noctivor::backends::terminal::device {
namespace {

struct NamedString {
    std::string_view name;
    unibi_string index;
};

// Every standard string's long name, sorted once: libtermkey asks for some
// hundred and fifty of them, and unibilium itself would search each linearly.
const std::vector<NamedString>& SortedStringNames() {
    static const std::vector<NamedString> names = [] {
        std::vector<NamedString> all;
        for (int i = unibi_string_begin_ + 1; i < unibi_string_end_; ++i) {
            const auto index = static_cast<unibi_string>(i);
            all.push_back({unibi_name_str(index), index});
        }
        std::sort(all.begin(), all.end(), [](const NamedString& a, const NamedString& b) { return a.name < b.name; });
        return all;
    }();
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
    const std::vector<NamedString>& names = SortedStringNames();
    const auto found =
        std::lower_bound(names.begin(), names.end(), name,
                         [](const NamedString& entry, std::string_view wanted) { return entry.name < wanted; });
    if (found == names.end() || found->name != name) return nullptr;
    return unibi_get_str(entry_, found->index);
}

}  // namespace noctivor::backends::terminal::device
