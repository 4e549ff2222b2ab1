#include "support/test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/dos/dos_files.h"
#include "shared/default_permutation_text.h"
#include "store/password_store.h"
#include "store/scrambling.h"
#ifndef _WIN32
#include "support/program_driver.h"
#endif

namespace noctivor::testing {

#ifndef _WIN32
namespace {
// Keys written after a program has ended fail with EPIPE instead of killing
// the test binary; each test runs alone under CTest, so this must hold from
// the start and not only once RunProgram has been called. Programs started by
// Spawn get the default action back.
const bool kBrokenPipesIgnored = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();
}  // namespace
#endif

TempDir::TempDir() {
#ifdef _WIN32
    // Windows has no mkdtemp: a random name, made only if it is new.
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = std::filesystem::temp_directory_path() / ("noctivor-test-" + std::to_string(seed()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no fresh temporary folder");
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "noctivor-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Make read-only leftovers removable again.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::set<std::string> DirectoryEntries(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

const PermutationText& DefaultPermutation() {
    static const PermutationText text = [] {
        std::string problem;
        auto parsed = PermutationText::Parse(kDefaultPermutationText, problem);
        if (!parsed) throw std::runtime_error(problem);
        return *parsed;
    }();
    return text;
}

std::string PasswordFileBytes(const std::string& password, int rowIndex) {
    const auto& permutation = DefaultPermutation();
    const ByteString key = store::KeyDigits(permutation, Int16(static_cast<std::int16_t>(7 * rowIndex + 1)));
    return std::to_string(store::KeyOffset(permutation).value() + rowIndex) + "\r\n" + store::Scramble(password, key) +
           "\r\n";
}

ByteString StoredPasswordIn(const std::string& driveC, const PermutationText& permutation) {
    platform::dos::DosFiles files{platform::dos::DriveMap(driveC)};
    ScriptedRandom random;
    store::PasswordStore store(files, random, permutation);
    ByteString password;
    store.LoadStoredPassword(password);
    return password;
}

#ifndef _WIN32
// Whole runs of the program start it as a POSIX child; the Windows tests
// run the program from scripts/test-windows.sh instead.
namespace {

std::string DrainAll(int fd) {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

}  // namespace

ProgramResult RunProgram(const std::map<std::string, std::string>& environment, const std::string& input,
                         const std::vector<std::string>& arguments, const std::string& binary) {
    (void)kBrokenPipesIgnored;
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    const pid_t pid = Spawn(environment, actions, arguments, false, binary);
    posix_spawn_file_actions_destroy(&actions);
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);

    // Feed the keys and read both outputs without letting either pipe fill up.
    ProgramResult result;
    std::size_t fed = 0;
    bool inputOpen = true;
    if (input.empty()) {
        close(inPipe[1]);
        inputOpen = false;
    }
    pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
    int openOutputs = 2;
    while (openOutputs > 0) {
        fds[2].fd = inputOpen ? inPipe[1] : -1;
        if (poll(fds, 3, 10000) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && fds[i].revents != 0) {
                char buffer[4096];
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --openOutputs;
                } else {
                    (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
                }
            }
        }
        if (inputOpen && fds[2].revents != 0) {
            const ssize_t n = write(inPipe[1], input.data() + fed, input.size() - fed);
            if (n > 0) fed += static_cast<std::size_t>(n);
            if (n < 0 || fed == input.size()) {
                close(inPipe[1]);
                inputOpen = false;
            }
        }
    }
    if (inputOpen) close(inPipe[1]);
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd >= 0) {
            (i == 0 ? result.out : result.err) += DrainAll(fds[i].fd);
            close(fds[i].fd);
        }
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

#endif

}  // namespace noctivor::testing
