// The extended attributes of the file a save replaces, its ACL among them
// (system.posix_acl_access), set and read back with the acl and attr tools:
// the new file has every one of them, and the save says nothing about it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "save_fixture.h"
#include "support/test_support.h"

namespace noctivor::platform::dos {
namespace {

using testing::ReadFileBytes;
using testing::WriteFileBytes;

// What a shell command prints, or nothing when it failed.
std::optional<std::string> OutputOf(const std::string& command) {
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string text;
    char buffer[512];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    return pclose(pipe) == 0 ? std::optional<std::string>(text) : std::nullopt;
}

class SaveAttributesTest : public ::testing::Test {
protected:
    std::string Target() const { return drive.File("DUSKVEIL.CFG"); }
    // Every attribute, the ACL's too, as getfattr dumps them.
    std::optional<std::string> Attributes() const { return OutputOf("getfattr --absolute-names -d -m - " + Target()); }
    testing::TempDir drive;
};

TEST_F(SaveAttributesTest, TheNewFileHasTheOldOnesAttributesAndACL) {
    WriteFileBytes(Target(), kOldBytes);
    ASSERT_EQ(chmod(Target().c_str(), 0640), 0);
    // The screen saver's user may read it, a backup tool tagged it.
    if (!OutputOf("setfacl -m u:nobody:r,g:nogroup:rw " + Target()) ||
        !OutputOf("setfattr -n user.backup.tag -v nightly " + Target()) ||
        !OutputOf("setfattr -n user.binary -v 0x00ff0d0a " + Target())) {
        GTEST_SKIP() << "setfacl or setfattr is missing, or this file system keeps no ACLs or user attributes";
    }
    const std::optional<std::string> before = Attributes();
    const std::optional<std::string> acl = OutputOf("getfacl --absolute-names " + Target());
    ASSERT_TRUE(before && acl);
    ASSERT_NE(before->find("system.posix_acl_access"), std::string::npos) << *before;

    DosFiles files{DriveMap(drive.path().string())};
    ASSERT_EQ(testing::MessageOf([&] {
                  files.Open(1, kName, platform::services::FileMode::kOutput);
                  files.WriteLine(1, "55");
                  files.WriteLine(1, "NEW");
                  files.Close(1);
              }),
              kReturned);
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    EXPECT_EQ(Attributes(), before);
    EXPECT_EQ(OutputOf("getfacl --absolute-names " + Target()), acl);
    EXPECT_TRUE(files.Warnings().empty());
}

}  // namespace
}  // namespace noctivor::platform::dos
