#include "platform/save/lock_holder.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

namespace noctivor::platform::save {
namespace {

// Plain reads and string views only: streams would bring their locales into
// the web page, which runs this code too.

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

// The next line of `text`, taken off its front, without its line end.
std::string_view NextLine(std::string_view& text) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    return line;
}

// The whole of a small file of /proc, or nothing when it cannot be read.
std::optional<std::string> ProcText(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            close(descriptor);
            if (count < 0) return std::nullopt;
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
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
        std::string_view line = NextLine(table);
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

std::optional<LockHolder> FlockHolderOf(const struct stat& file) {
    const std::optional<std::string> locks = ProcText("/proc/locks");
    if (!locks) return std::nullopt;
    const std::optional<pid_t> pid = FlockHolderIn(*locks, file);
    if (!pid) return std::nullopt;
    // The status file can be read even of a process that made itself undumpable.
    const std::optional<std::string> status = ProcText("/proc/" + std::to_string(*pid) + "/status");
    if (!status) return std::nullopt;
    std::string_view text = *status;
    while (!text.empty()) {
        std::string_view line = NextLine(text);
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
