// Runs a piece of a test in a forked child, so that it can change what the
// whole process is allowed (its user, its file limit) and meet for real the
// refusals that follow. The child reports back a text through a pipe.
#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace noctivor::testing {

inline constexpr uid_t kNobody = 65534;

// The text `body` returns in the child, or nothing when `prepare` failed in
// the child or the child did not finish.
inline std::optional<std::string> RunInChild(const std::function<bool()>& prepare,
                                             const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        close(channel[0]);
        if (!prepare()) _exit(2);
        const std::string text = body();
        const bool sent = write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(sent ? 0 : 3);
    }
    close(channel[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

// As the unprivileged user "nobody"; nothing when this process is not root.
inline std::optional<std::string> RunAsNobody(const std::function<std::string()>& body) {
    if (geteuid() != 0) return std::nullopt;
    return RunInChild([] { return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0; }, body);
}

// With every file handle taken: the limit is lowered to the handles already open.
inline std::optional<std::string> RunWithNoFreeFileHandle(const std::function<std::string()>& body) {
    return RunInChild(
        [] {
            const int lowestFree = dup(0);
            if (lowestFree < 0) return false;
            close(lowestFree);
            const rlimit limit{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
            return setrlimit(RLIMIT_NOFILE, &limit) == 0;
        },
        body);
}

}  // namespace noctivor::testing
