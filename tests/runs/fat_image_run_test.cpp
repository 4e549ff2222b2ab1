// Whole runs on a real FAT disk image, mounted with fusefat as a DOS disk or a
// card is often mounted without root: FAT keeps no Unix permissions (chmod
// and chown give ENOSYS there), and the save goes through all the same with a
// note saying the mode could not be kept. The image is mounted afresh before
// it is read, so the bytes checked are the ones on the image: two lines in
// CR LF, no end-of-file byte, nothing else left in the folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/scrambling.h"
#include "support/test_support.h"

namespace noctivor {
namespace {

namespace fs = std::filesystem;

const std::string kStoredFile = testing::PasswordFileBytes("ABC", 5);

// Runs a command with its output thrown away; true when it succeeded.
bool Succeeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Whether `path` is a mount point of its own.
bool IsMounted(const fs::path& path) {
    struct stat here {
    }, parent{};
    return stat(path.c_str(), &here) == 0 && stat(path.parent_path().c_str(), &parent) == 0 &&
           here.st_dev != parent.st_dev;
}

// A FAT image of a few MiB made with mkfs.fat, mounted with fusefat at
// `mountPoint` for as long as it lives (and whenever Remount is called).
class FatImage {
public:
    explicit FatImage(const fs::path& folder) : image_(folder / "c.img"), mountPoint_(folder / "c") {
        if (!Succeeds("command -v fusefat && command -v mkfs.fat && command -v fusermount")) {
            problem = "fusefat, mkfs.fat (dosfstools) or fusermount is missing";
            return;
        }
        const int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse < 0) {
            problem = "/dev/fuse cannot be opened here";
            return;
        }
        close(fuse);
        fs::create_directories(mountPoint_);
        if (!Succeeds("truncate -s 4M " + image_.string() + " && mkfs.fat " + image_.string())) {
            problem = "mkfs.fat failed";
            return;
        }
        if (!Mount()) problem = "fusefat could not mount the image";
    }
    ~FatImage() { Unmount(); }
    FatImage(const FatImage&) = delete;
    FatImage& operator=(const FatImage&) = delete;

    // Unmounted and mounted again: what is read from now on comes from the image.
    bool Remount() { return Unmount() && Mount(); }
    const fs::path& path() const { return mountPoint_; }

    std::string problem;  // empty when mounted

private:
    bool Mount() {
        if (!Succeeds("fusefat -o rw+ " + image_.string() + " " + mountPoint_.string())) return false;
        mounted_ = IsMounted(mountPoint_);
        return mounted_;
    }
    bool Unmount() {
        if (!mounted_) return true;
        // fusefat writes its last changes to the image as it ends: wait for the mount to go.
        if (!Succeeds("fusermount -u " + mountPoint_.string())) return false;
        for (int i = 0; i < 200 && IsMounted(mountPoint_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        mounted_ = IsMounted(mountPoint_);
        return !mounted_;
    }

    fs::path image_;
    fs::path mountPoint_;
    bool mounted_ = false;
};

TEST(FatImageRunTest, SavesOnAFileSystemWithoutPermissionsAndSaysTheModeWasNotKept) {
    testing::TempDir folder;
    FatImage disk(folder.path());
    if (!disk.problem.empty()) GTEST_SKIP() << disk.problem;
    const std::string target = (disk.path() / "DUSKVEIL.CFG").string();
    const std::string modeNote = "noctivor: " + target +
                                 ": saved, but its mode could not be kept: the file system keeps no permissions "
                                 "(Function not implemented)\n";
    struct Case {
        const char* what;
        bool fileThere;
        std::vector<std::string> arguments;
        std::string keys;
        std::string password;
    } cases[] = {
        {"the screen saver's file replaced", true, {}, "ABCNEW1\r", "NEW1"},
        {"a file a save made replaced again", false, {}, "NEW1LATER\r", "LATER"},
        {"a first file made", false, {"--create"}, "FIRST\r", "FIRST"},
    };
    for (const Case& c : cases) {
        if (c.fileThere) testing::WriteFileBytes(target, kStoredFile);
        if (!c.arguments.empty()) fs::remove(target);
        const auto run = testing::RunProgram(
            {{"NOCTIVOR_DISPLAY", "headless"}, {"NOCTIVOR_DRIVE_C", disk.path().string()}}, c.keys, c.arguments);
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.out << run.err;
        EXPECT_EQ(run.err, modeNote) << c.what;
        EXPECT_EQ(run.out, "") << c.what;

        ASSERT_TRUE(disk.Remount()) << c.what;
        const std::string bytes = testing::ReadFileBytes(target);
        // "NN\r\n" and the scrambled password, one byte a character, then CR LF; nothing after it.
        ASSERT_EQ(bytes.size(), c.password.size() + 6) << c.what;
        EXPECT_EQ(bytes.substr(2, 2), "\r\n") << c.what;
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << c.what;
        EXPECT_EQ(bytes.find('\x1a'), std::string::npos) << c.what;
        const int row = std::stoi(bytes.substr(0, 2)) - store::KeyOffset(testing::DefaultPermutation()).value();
        EXPECT_EQ(bytes, testing::PasswordFileBytes(c.password, row)) << c.what;
        EXPECT_EQ(testing::StoredPasswordIn(disk.path().string()), c.password) << c.what;
        EXPECT_EQ(testing::DirectoryEntries(disk.path()), std::set<std::string>{"DUSKVEIL.CFG"}) << c.what;
    }
}

}  // namespace
}  // namespace noctivor
