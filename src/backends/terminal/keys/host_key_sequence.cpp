#include "backends/terminal/keys/host_key_sequence.h"

#include <optional>
#include <string_view>
#include <utility>

namespace noctivor::backends::terminal::keys {
namespace {

// Editing keys whose entries name a Ctrl form too: the plain key, its Ctrl form.
constexpr std::pair<std::string_view, std::string_view> kCtrlPairs[] = {
    {"key_dc", "kDC5"},     {"key_ic", "kIC5"},    {"key_npage", "kNXT5"},
    {"key_ppage", "kPRV5"}, {"key_home", "kHOM5"}, {"key_end", "kEND5"},
};

// What Ctrl puts in place of the final '~' of a key sequence, as the entry's
// Ctrl editing keys show it: ";5~" as xterm sends it, "^" as rxvt does.
std::optional<std::string> CtrlEnding(const device::TerminfoEntry& entry) {
    for (const auto& [plainName, ctrlName] : kCtrlPairs) {
        const char* plain = entry.String(plainName);
        const char* ctrl = entry.ExtendedString(ctrlName);
        if (plain == nullptr || ctrl == nullptr) continue;
        const std::string_view p(plain), c(ctrl);
        if (p.size() < 2 || p.back() != '~' || c.size() < p.size() ||
            c.substr(0, p.size() - 1) != p.substr(0, p.size() - 1))
            continue;
        return std::string(c.substr(p.size() - 1));
    }
    return std::nullopt;
}

// The function key whose sequence is `bytes`; 0 when none is.
int FunctionNumberOf(const device::TerminfoEntry& entry, const std::string& bytes) {
    for (int number = 10; number <= 63; ++number) {
        const char* key = entry.String("key_f" + std::to_string(number));
        if (key != nullptr && bytes == key) return number;
    }
    return 0;
}

}  // namespace

HostKeySequence HostKeySequenceOf(const device::TerminfoEntry& entry) {
    HostKeySequence host;
    const char* f9 = entry.String("key_f9");
    if (f9 == nullptr) return host;
    const std::string_view plain(f9);
    if (plain.size() < 2 || plain.back() != '~') return host;
    const std::string stem(plain.substr(0, plain.size() - 1));
    if (const auto ending = CtrlEnding(entry)) {
        host.bytes = stem + *ending;
    } else if (FunctionNumberOf(entry, stem + "^") > 0) {
        host.bytes = stem + "^";  // an entry of rxvt's that names its Ctrl function keys only
    } else {
        host.bytes = stem + ";5~";  // as xterm, which most terminals follow
    }
    host.functionNumber = FunctionNumberOf(entry, host.bytes);
    return host;
}

}  // namespace noctivor::backends::terminal::keys
