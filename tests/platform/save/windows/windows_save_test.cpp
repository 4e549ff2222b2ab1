// The save on Windows: the old file is replaced whole in one rename (its
// attributes and access list kept), so that a whole file stands at the name
// at every moment, or kept whole on every failure; the lock keeps two saves
// apart, leftovers of runs that are gone are cleared and a live run's never
// are, and a file changed since it was read is left as the other party left it.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/save_fixture.h"
#include "support/fatal_failure.h"
#include "support/test_support.h"

namespace noctivor::platform::dos {
namespace {

using testing::DirectoryEntries;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Two CRLF lines, a number and a text, as the loader reads them, but differing from what the tests
// save ("55" and "NEW"), so another party's bytes can be told from a save's.
const std::string kOtherBytes = "57\r\nOTHER\r\n";
// Must match the name the save locks, or the test that holds it would block nothing. After
// "noctivor" comes ".lock" where a temporary has a hyphen, so the two kinds of name stay apart.
const std::string kLockName = ".DUSKVEIL.CFG.noctivor.lock";

std::wstring Wide(const std::string& path) { return std::filesystem::path(path).wstring(); }

// A file's access list as GetFileSecurityW gives it; empty if it cannot be read.
std::vector<unsigned char> AccessListOf(const std::string& path) {
    DWORD needed = 0;
    // With no buffer the call fails as expected and only puts the wanted size in `needed`, so its
    // result is not looked at.
    GetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<unsigned char> descriptor(needed);
    // A size still zero means the query failed for another reason than a short buffer, for
    // instance because no file is there.
    if (needed == 0 ||
        !GetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
        return {};
    // Callers compare these vectors byte by byte, so anything past the descriptor's own length is
    // cut off.
    descriptor.resize(GetSecurityDescriptorLength(descriptor.data()));
    return descriptor;
}

// Gives the file an access list of one entry: this user may do anything,
// no one else anything.
bool GiveToThisUserAlone(const std::string& path) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD size = 0;
    // Another size query: it fails for want of a buffer but sets `size`.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    const bool known = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    // Closed before the result is tested, so that both ways out release the token.
    CloseHandle(token);
    if (!known) return false;
    // This points into `user`, which must therefore stay alive and unresized until the entry has
    // been added to the list.
    PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    // ACCESS_ALLOWED_ACE already counts the first four bytes of the SID, so the sum is four more
    // than needed: for a 28-byte SID, 8 + 12 + 28 = 48 where 44 would do.
    std::vector<unsigned char> list(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
    auto* acl = reinterpret_cast<ACL*>(list.data());
    SECURITY_DESCRIPTOR descriptor{};
    // The steps depend on each other in this order, and the first failure ends the chain with
    // false. The descriptor only points at `list`, so both must live until SetFileSecurityW
    // returns. Only the access list is set; owner and group stay as they were.
    return InitializeAcl(acl, static_cast<DWORD>(list.size()), ACL_REVISION) &&
           AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) &&
           InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) &&
           SetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, &descriptor);
}

// A handle the test holds as another run would.
class Held {
public:
    // `share` says what others may still do with the file while this handle is open, and
    // `disposition` whether it is made or must be new. A failed open does not throw, so tests
    // check valid() before relying on it.
    Held(const std::string& path, DWORD share, DWORD disposition)
        : handle_(CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Held() {
        // Closing the handle also gives up any LockFileEx lock taken through it, so the end of a
        // Held's scope is the moment the other run lets go.
        if (valid()) CloseHandle(handle_);
    }
    // A copy would close the same handle a second time.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// GoogleTest builds a new fixture for each test, so each works in its own temporary directory,
// which DriveMap presents to the code as a drive.
class WindowsSaveTest : public ::testing::Test {
protected:
    std::string Target() const { return drive.File("DUSKVEIL.CFG"); }
    std::string Drive() const { return drive.path().string(); }

    // Reads the file as the tool does, lets `meanwhile` act, then saves: the failure, if any.
    std::optional<services::FatalError> LoadChangeAndSave(const std::function<void()>& meanwhile) {
        // One DosFiles does both the read and the save: it is the run that has seen the file, and
        // so the one that can notice a change.
        DosFiles files{DriveMap(Drive())};
        files.Open(1, kName, services::FileMode::kInput);
        files.ReadNumber(1);
        files.ReadText(1);
        files.Close(1);
        meanwhile();
        // Open, both writes and Close all run inside the capture, so a refusal is returned
        // whichever step raises it.
        return testing::FailureOf([&] {
            files.Open(1, kName, services::FileMode::kOutput);
            files.WriteLine(1, "55");
            files.WriteLine(1, "NEW");
            files.Close(1);
        });
    }

    testing::TempDir drive;
};

TEST_F(WindowsSaveTest, ReplacesTheFileKeepingItsAttributesAndLeavesNothingBeside) {
    WriteFileBytes(Target(), kOldBytes);
    // This sets the whole attribute set, which clears the archive bit, so the archive bit checked
    // below must come from the save.
    ASSERT_TRUE(SetFileAttributesW(Wide(Target()).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(Save(Drive()), kReturned);
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    const DWORD attributes = GetFileAttributesW(Wide(Target()).c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << "the old file's attributes go to the new one";
    EXPECT_NE(attributes & FILE_ATTRIBUTE_SYSTEM, 0u);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_ARCHIVE, 0u) << "a file written is marked for the next backup";
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

TEST_F(WindowsSaveTest, KeepsTheOldFilesAccessList) {
    WriteFileBytes(Target(), kOldBytes);
    ASSERT_TRUE(GiveToThisUserAlone(Target()));
    const std::vector<unsigned char> old = AccessListOf(Target());
    ASSERT_FALSE(old.empty());
    // A control file, made with whatever list the folder gives. Were it equal to the old one, the
    // check after the save would pass even if the save ignored the list.
    WriteFileBytes(drive.File("new in the folder"), kOldBytes);
    ASSERT_NE(AccessListOf(drive.File("new in the folder")), old) << "the folder would give the same one anyway";
    std::filesystem::remove(drive.File("new in the folder"));

    EXPECT_EQ(Save(Drive()), kReturned);
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    EXPECT_EQ(AccessListOf(Target()), old);
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

// What a run killed at any moment of its save leaves behind: the old file
// or the new one, never none. A watcher looks at the name throughout saves.
TEST_F(WindowsSaveTest, AFileStandsAtTheNameAtEveryMomentOfASave) {
    constexpr int kSaves = 100;
    WriteFileBytes(Target(), kOldBytes);
    // These three are shared between the saving thread and the watcher, hence atomic.
    std::atomic<bool> saving{true};
    std::atomic<long> looks{0};
    std::atomic<long> missing{0};
    std::thread watcher([&] {
        // Converted once, so that the loop spends its time on looks and fewer moments go unseen.
        const std::wstring name = Wide(Target());
        while (saving) {
            if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) ++missing;
            ++looks;
        }
    });
    // Counting stops at the first save that fails, so a shortfall shows how many went through
    // before it.
    int saved = 0;
    while (saved < kSaves && Save(Drive()) == kReturned) ++saved;
    // Must come before the join, which would otherwise wait forever on a watcher that never leaves
    // its loop.
    saving = false;
    watcher.join();
    EXPECT_EQ(saved, kSaves);
    EXPECT_EQ(missing, 0) << "times no file stood at the name, of " << looks << " looks";
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

TEST_F(WindowsSaveTest, MakesAMissingFileAndReusesAnotherSpelling) {
    EXPECT_EQ(Save(Drive()), kReturned);
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    // The first spelling has to go: where names ignore case, writing to "duskveil.cfg" would reuse
    // the existing entry and keep its capitals.
    std::filesystem::remove(Target());
    WriteFileBytes(drive.File("duskveil.cfg"), kOldBytes);
    EXPECT_EQ(Save(Drive()), kReturned);
    // The listing is compared because opening by name succeeds in either spelling and would not
    // show which one the save kept.
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"duskveil.cfg"});
    EXPECT_EQ(ReadFileBytes(drive.File("duskveil.cfg")), kNewBytes);
}

TEST_F(WindowsSaveTest, RefusesWhatItMayNotReplaceAndKeepsIt) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* message;
    };
    const Case cases[] = {
        {"a read-only file",
         [&] {
             WriteFileBytes(Target(), kOldBytes);
             SetFileAttributesW(Wide(Target()).c_str(), FILE_ATTRIBUTE_READONLY);
         },
         "Path/File access error"},
        {"a folder at the name", [&] { std::filesystem::create_directory(Target()); }, "Path/File access error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // Taken after arrange(), so it holds the obstacle itself, and any temporary or lock file
        // left by the refused save would show as a difference.
        const auto before = DirectoryEntries(drive.path());
        EXPECT_EQ(Save(Drive()), c.message);
        EXPECT_EQ(DirectoryEntries(drive.path()), before) << "nothing is left beside it";
        // Only the read-only case has contents to compare; the folder case is covered by the
        // listing.
        if (std::filesystem::is_regular_file(Target())) {
            EXPECT_EQ(ReadFileBytes(Target()), kOldBytes);
            // The read-only mark is lifted because it can stop the removal below, and the next
            // case needs the name free.
            SetFileAttributesW(Wide(Target()).c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        std::filesystem::remove(Target());
    }
    // Here the drive's own folder is missing, which gives a different message from a target that
    // may not be replaced.
    EXPECT_EQ(Save(drive.File("no such folder")), "Path not found");
}

TEST_F(WindowsSaveTest, WaitsForAnotherSaveAndGivesUpWithTheFileKept) {
    WriteFileBytes(Target(), kOldBytes);
    {
        // Sharing everything lets the save open the lock file too, so what stops it is the byte
        // lock below and not a sharing violation.
        const Held lock(drive.File(kLockName), FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_ALWAYS);
        ASSERT_TRUE(lock.valid());
        // Zeroed, it gives offset 0; with the length of 1 passed below, just the first byte is
        // locked. Windows allows this even in an empty file.
        OVERLAPPED whole{};
        ASSERT_TRUE(LockFileEx(lock.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole));
        DosFiles files{DriveMap(Drive())};
        // DosFiles is called directly because the refusal's kind is wanted as well as its message.
        // The failure comes at Open, before a line is written.
        const auto failure = testing::FailureOf([&] { files.Open(1, kName, services::FileMode::kOutput); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message, "Permission denied");
        // Each optional is asserted before the next line looks inside it.
        ASSERT_TRUE(failure->detail);
        ASSERT_TRUE(failure->detail->refusal);
        EXPECT_EQ(failure->detail->refusal->kind, services::SaveRefusal::Kind::kHeldByAnotherRun);
        EXPECT_EQ(ReadFileBytes(Target()), kOldBytes);
    }
    std::filesystem::remove(drive.File(kLockName));
    EXPECT_EQ(Save(Drive()), kReturned) << "the lock let go, the next save goes through";
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
}

TEST_F(WindowsSaveTest, ClearsTheTemporariesOfRunsThatAreGoneOnly) {
    WriteFileBytes(Target(), kOldBytes);
    // Named like a temporary, with no handle open on it: the one file here that the save must
    // delete.
    WriteFileBytes(drive.File(".DUSKVEIL.CFG.noctivor-999-0"), "left by a killed run");
    WriteFileBytes(drive.File(".DUSKVEIL.CFG.noctivor.old-7"),
                   kOldBytes);  // an earlier version's copy of the old file
    // Shares the temporaries' prefix but has a word where they have numbers, so a match on the
    // prefix alone would wrongly delete it.
    WriteFileBytes(drive.File(".DUSKVEIL.CFG.noctivor-notes"), "not a temporary's name");
    {
        // Marked as live by its share mode alone: without FILE_SHARE_DELETE Windows refuses to
        // delete it while the handle is open. No byte is locked.
        const Held live(drive.File(".DUSKVEIL.CFG.noctivor-998-0"), FILE_SHARE_READ, CREATE_NEW);
        ASSERT_TRUE(live.valid());
        // A Linux run's, as Wine sees it: open in no way Wine knows of, so
        // free to be deleted, but locked, which Wine's locks meet.
        const Held liveOnLinux(drive.File(".DUSKVEIL.CFG.noctivor-997-0"),
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, CREATE_NEW);
        ASSERT_TRUE(liveOnLinux.valid());
        OVERLAPPED first{};
        ASSERT_TRUE(
            LockFileEx(liveOnLinux.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first));
        // Leftovers that cannot be cleared must not make the save itself fail.
        EXPECT_EQ(Save(Drive()), kReturned);
        EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    }
    // Looked at once the live runs let go: a file whose deletion was asked
    // for goes only then.
    EXPECT_EQ(DirectoryEntries(drive.path()),
              (std::set<std::string>{"DUSKVEIL.CFG", ".DUSKVEIL.CFG.noctivor-998-0", ".DUSKVEIL.CFG.noctivor-997-0",
                                     ".DUSKVEIL.CFG.noctivor.old-7", ".DUSKVEIL.CFG.noctivor-notes"}));
}

TEST_F(WindowsSaveTest, LocksTheTemporaryOfALiveSaveForRunsOfEitherHost) {
    // One run between its open and its close, another saving meanwhile.
    WriteFileBytes(Target(), kOldBytes);
    DosFiles first{DriveMap(Drive())};
    // The output stays open until first.Close(1) below, so its temporary exists throughout the
    // other run's save.
    first.Open(1, kName, services::FileMode::kOutput);
    first.WriteLine(1, "55");
    first.WriteLine(1, "FIRST");
    std::string temporary;
    // The numbers in the temporary's name are not known here, so it is found by its prefix in the
    // listing.
    for (const std::string& name : DirectoryEntries(drive.path()))
        if (name.rfind(".DUSKVEIL.CFG.noctivor-", 0) == 0 && name != kLockName) temporary = drive.File(name);
    ASSERT_FALSE(temporary.empty());
    {
        // Locked: the mark a Linux run looks for, which sees no share mode.
        HANDLE reader =
            CreateFileW(Wide(temporary).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // The open is expected to succeed, so that the lock attempt below tests the byte lock and
        // not the share mode.
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        OVERLAPPED firstByte{};
        // FAIL_IMMEDIATELY makes the call return at once; without it, it would wait for a lock
        // that this same thread holds open through `first`.
        EXPECT_FALSE(LockFileEx(reader, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &firstByte));
        // Tells a byte held through another handle from a call that failed for some other reason.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
        CloseHandle(reader);
    }
    // This goes through although the first run has its output open, so an open output does not
    // keep other saves waiting until its Close.
    EXPECT_EQ(Save(Drive()), kReturned);
    EXPECT_TRUE(std::filesystem::exists(temporary)) << "the first run's temporary file was removed";
    first.Close(1);
    // The last to close wins: "NEW" stood here until the first run's Close put its own lines in
    // place.
    EXPECT_EQ(ReadFileBytes(Target()), "55\r\nFIRST\r\n");
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

TEST_F(WindowsSaveTest, LeavesAFileChangedSinceItWasReadAsTheOtherLeftIt) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"bytes written in place", [&] { WriteFileBytes(Target(), kOtherBytes); }},
        {"another program's save",
         [&] {
             // The fresh file has the very bytes that were read, so comparing contents would find
             // no change; the save has to notice that it is a different file.
             WriteFileBytes(drive.File("fresh"), kOldBytes);
             ASSERT_TRUE(
                 MoveFileExW(Wide(drive.File("fresh")).c_str(), Wide(Target()).c_str(), MOVEFILE_REPLACE_EXISTING));
         }},
        {"the file removed", [&] { std::filesystem::remove(Target()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put back on each round, since the case before has changed or removed it.
        WriteFileBytes(Target(), kOldBytes);
        const auto failure = LoadChangeAndSave(c.change);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message, "Permission denied");
        // False after the third case: a refused save must not bring back a file the other party
        // removed, so the folder is expected to be empty.
        const bool there = std::filesystem::exists(Target());
        if (there) {
            // The cases leave different bytes behind, so the shared check is only that the save's
            // own are not there.
            EXPECT_NE(ReadFileBytes(Target()), kNewBytes);
        }
        const auto entries = DirectoryEntries(drive.path());
        EXPECT_EQ(entries, there ? std::set<std::string>{"DUSKVEIL.CFG"} : std::set<std::string>{});
        // Does nothing, and does not throw, when the file is already gone.
        std::filesystem::remove(Target());
    }
    WriteFileBytes(Target(), kOldBytes);
    // The counterpart to the cases: with no change in between, the same steps must succeed, so the
    // refusals above are due to the changes.
    EXPECT_FALSE(LoadChangeAndSave([] {})) << "an unchanged file is saved";
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
}

TEST_F(WindowsSaveTest, AFirstFileNeverReplacesOne) {
    DosFiles files{DriveMap(Drive())};
    auto create = [&] {
        return testing::MessageOf([&] {
            // The mode under test: it makes the file where none stands and is refused where one
            // does.
            files.Open(2, kName, services::FileMode::kCreateNew);
            files.WriteLine(2, "55");
            files.WriteLine(2, "NEW");
            files.Close(2);
        });
    };
    EXPECT_EQ(create(), kReturned);
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    // Different contents from those create() writes, so a replacement would show in the bytes.
    WriteFileBytes(Target(), kOldBytes);
    EXPECT_EQ(create(), "Permission denied");
    EXPECT_EQ(ReadFileBytes(Target()), kOldBytes);
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

TEST_F(WindowsSaveTest, AnAbandonedSaveChangesNothing) {
    WriteFileBytes(Target(), kOldBytes);
    {
        DosFiles files{DriveMap(Drive())};
        files.Open(1, kName, services::FileMode::kOutput);
        files.WriteLine(1, "55");
        // Drops the open output without a Close, after one of its lines has been written.
        files.AbandonAll();
    }
    // Checked after the block, so neither AbandonAll nor the destructor of `files` may have put
    // the half-written file in place.
    EXPECT_EQ(ReadFileBytes(Target()), kOldBytes);
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

}  // namespace
}  // namespace noctivor::platform::dos
