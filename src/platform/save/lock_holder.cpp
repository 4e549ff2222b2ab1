#include "platform/save/lock_holder.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "platform/host/files/small_file_text.h"

namespace noctivor::platform::save {
namespace {

// String views only: streams would bring their locales into the web page,
// which compiles this code too.

// The next blank-separated field of `line`, taken off its front.
std::string_view NextField(std::string_view& line) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

// The whole of `text` as a number in `base`, or nothing.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text, int base = 10) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// "fd:01:1234": the device's major and minor in hexadecimal, the inode in decimal.
bool NamesFile(std::string_view where, const struct stat& file) {
    const std::size_t first = where.find(':');
    if (first == std::string_view::npos) return false;
    const std::size_t second = where.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    const auto major = WholeNumber<unsigned>(where.substr(0, first), 16);
    const auto minor = WholeNumber<unsigned>(where.substr(first + 1, second - first - 1), 16);
    const auto inode = WholeNumber<unsigned long long>(where.substr(second + 1));
    return major && minor && inode && *major == major(file.st_dev) && *minor == minor(file.st_dev) &&
           *inode == file.st_ino;
}

}  // namespace

std::optional<pid_t> FlockHolderIn(const std::string& locksTable, const struct stat& file) {
    // "1: FLOCK  ADVISORY  WRITE 4242 fd:01:1234 0 EOF"; waiters are marked "->".
    std::string_view table = locksTable;
    while (!table.empty()) {
        std::string_view line = host::files::NextLine(table);
        const std::string_view number = NextField(line);
        const std::string_view kind = NextField(line);
        if (number.empty() || kind != "FLOCK") continue;
        NextField(line);  // advisory or mandatory
        NextField(line);  // read or write
        const auto holder = WholeNumber<long>(NextField(line));
        if (!NamesFile(NextField(line), file)) continue;
        if (holder && *holder > 0 && *holder != getpid()) return static_cast<pid_t>(*holder);
    }
    return std::nullopt;
}

std::optional<bool> FlockHeldOn(const struct stat& file) {
    const std::optional<std::string> locks = host::files::SmallFileText("/proc/locks");
    if (!locks) return std::nullopt;
    return FlockHolderIn(*locks, file).has_value();
}

std::optional<LockHolder> FlockHolderOf(const struct stat& file) {
    const std::optional<std::string> locks = host::files::SmallFileText("/proc/locks");
    if (!locks) return std::nullopt;
    const std::optional<pid_t> pid = FlockHolderIn(*locks, file);
    if (!pid) return std::nullopt;
    // The status file can be read even of a process that made itself undumpable.
    const std::optional<std::string> status = host::files::SmallFileText("/proc/" + std::to_string(*pid) + "/status");
    if (!status) return std::nullopt;
    std::string_view text = *status;
    while (!text.empty()) {
        std::string_view line = host::files::NextLine(text);
        if (NextField(line) != "Uid:") continue;
        NextField(line);  // the real user
        if (const auto effective = WholeNumber<unsigned long>(NextField(line))) {
            return LockHolder{*pid, static_cast<uid_t>(*effective)};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace noctivor::platform::save
