// Whole runs whose save meets a host that reports trouble, injected with
// strace: once the rename has put the new file in place, a failure after it
// (the folder's flush) is a note and the status still says "saved"; a file
// system that keeps no permissions (chmod not implemented or not permitted)
// or extended attributes that cannot all be copied are notes too. Anything
// else failing before the rename fails the run and leaves the old file. A
// failing close after the rename is a note as the failing flush is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/traced_program.h"

namespace noctivor {
namespace {

using testing::TracedRun;

const std::string kStoredFile = testing::PasswordFileBytes("ABC", 5);

class SaveDespiteHostRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
    }
    std::string Target() const { return drive.File("DUSKVEIL.CFG"); }
    testing::TempDir drive;
};

TEST_F(SaveDespiteHostRunTest, TheStatusSaysWhatIsOnTheDisk) {
    struct Case {
        const char* what;
        std::string injection;
        int status;
        const char* stored;  // the password in the file after the run
        std::string errors;  // standard error; the fatal report for a failure is on standard output
        std::string report;
    } cases[] = {
        {"the folder's flush after the rename fails", "fsync:error=EIO:when=2", 0, "NEW",
         ": the new password was saved, but the disk reported an error while making it durable (Input/output "
         "error)\n",
         ""},
        {"the new file's flush before the rename fails", "fsync:error=EIO:when=1", 1, "ABC", ": Input/output error\n",
         "\nDevice fault in module NOCTIVOR at address 1F3A:0240\n"},
        {"chmod is not implemented (a FUSE FAT driver)", "fchmod:error=ENOSYS", 0, "NEW",
         ": saved, but its mode could not be kept: the file system keeps no permissions (Function not "
         "implemented)\n",
         ""},
        {"chmod is not supported", "fchmod:error=EOPNOTSUPP", 0, "NEW",
         ": saved, but its mode could not be kept: the file system keeps no permissions (Operation not "
         "supported)\n",
         ""},
        {"chmod is not permitted (a share mapping every file to one owner)", "fchmod:error=EPERM", 0, "NEW",
         ": saved, but its mode could not be kept: the file system keeps no permissions (Operation not "
         "permitted)\n",
         ""},
        {"chmod fails for another reason", "fchmod:error=EIO", 1, "ABC", ": Input/output error\n",
         "\nDevice fault in module NOCTIVOR at address 1F3A:0220\n"},
        {"an extended attribute cannot be copied", "fsetxattr:error=EIO", 0, "NEW",
         ": saved, but its extended attributes (the ACL among them) could not all be kept (Input/output error)\n", ""},
        {"the new file's file system has no extended attributes", "fsetxattr:error=EOPNOTSUPP", 0, "NEW", "", ""},
    };
    for (const Case& c : cases) {
        testing::WriteFileBytes(Target(), kStoredFile);
        ASSERT_EQ(chmod(Target().c_str(), 0640), 0);
        // The attribute cases need a file with one; elsewhere they are left out.
        const bool hasAttribute = setxattr(Target().c_str(), "user.origin", "dos", 3, 0) == 0;
        if (!hasAttribute && c.injection.rfind("fsetxattr", 0) == 0) continue;
        TracedRun run(drive.path().string(), {c.injection});
        ASSERT_TRUE(run.WaitsForKeys()) << c.what;
        run.Type("ABCNEW\r");
        EXPECT_EQ(run.Wait(), c.status) << c.what;
        EXPECT_EQ(testing::StoredPasswordIn(drive.path().string()), c.stored) << c.what;
        const std::string errors = run.Errors();
        EXPECT_EQ(errors, c.errors.empty() ? "" : "noctivor: " + Target() + c.errors) << c.what;
        EXPECT_EQ(run.Output(), c.report) << c.what;
        EXPECT_EQ(testing::DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"}) << c.what;
    }
}

TEST_F(SaveDespiteHostRunTest, AFailingCloseAfterTheRenameIsANoteToo) {
    // The new file's close right after the rename is the last call on the
    // password file's name: counted in a run traced in full on that name alone
    // (a network file system may report a write error only at the close).
    if (!testing::PathScopeWorks()) GTEST_SKIP() << "strace -P cannot follow a non-dumpable run's descriptors";
    testing::TempDir record;
    const testing::TraceScope onTheFile{{Target()}, record.File("trace")};
    int close = 0;
    for (const bool probe : {true, false}) {
        testing::WriteFileBytes(Target(), kStoredFile);
        TracedRun run(drive.path().string(),
                      probe ? std::vector<std::string>{}
                            : std::vector<std::string>{"close:error=EIO:when=" + std::to_string(close)},
                      {}, std::nullopt, onTheFile);
        ASSERT_TRUE(run.WaitsForKeys());
        run.Type("ABCNEW\r");
        ASSERT_EQ(run.Wait(), 0) << run.Output() << run.Errors();
        if (probe) {
            close = testing::CallsIn(testing::ReadFileBytes(onTheFile.recordTo), "close");
            ASSERT_GT(close, 0);
            continue;
        }
        EXPECT_EQ(run.Errors(), "noctivor: " + Target() +
                                    ": the new password was saved, but the disk reported an error while making it "
                                    "durable (Input/output error)\n");
        EXPECT_EQ(run.Output(), "");
    }
    EXPECT_EQ(testing::StoredPasswordIn(drive.path().string()), "NEW");
    EXPECT_EQ(testing::DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

}  // namespace
}  // namespace noctivor
