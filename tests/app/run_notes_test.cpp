#include "app/run_notes.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/services/failure_places.h"

namespace noctivor::app {
namespace {

using platform::services::ExitStatus;
using platform::services::FailureDetail;
using platform::services::FatalError;
using platform::services::kPlaceClose;
using platform::services::kPlaceOpenRead;
using platform::services::kPlaceOpenWrite;
using platform::services::kPlaceRead;
using platform::services::kPlaceScreen;
using platform::services::kPlaceUnscramble;
using platform::services::kPlaceWrite;
using platform::services::SaveRefusal;
using RefusalKind = platform::services::SaveRefusal::Kind;

constexpr const char* kPath = "/home/me/dos/c/DUSKVEIL.CFG";

FatalError FileFailure(const char* message, std::uint16_t place, int error, const std::string& path = kPath) {
    return FatalError{message, place, FailureDetail{path, error, {}}};
}

// A save refused for a cause of its own, as the layer that refused it reports it.
FatalError SaveRefused(int error, SaveRefusal refusal, const std::string& path = kPath) {
    return FatalError{"Permission denied", kPlaceClose, FailureDetail{path, error, {}, std::move(refusal)}};
}

struct NoteCase {
    const char* what;
    ExitStatus status;
    std::optional<FatalError> failure;
    bool headless;
    FileFacts facts;  // what the file looks like after the run
    std::optional<std::string> note;
};

void PrintTo(const NoteCase& c, std::ostream* out) { *out << c.what; }

class RunNotesTest : public ::testing::TestWithParam<NoteCase> {};

TEST_P(RunNotesTest, SaysWhatAPersonCanActOn) {
    const NoteCase& c = GetParam();
    RunReport report;
    report.status = c.status;
    report.failure = c.failure;
    report.passwordPath = kPath;
    report.headless = c.headless;
    std::string lookedAt;
    const auto note = NoteAfterRun(report, [&](const std::string& path) {
        lookedAt = path;
        return c.facts;
    });
    EXPECT_EQ(note, c.note);
    if (!lookedAt.empty()) {
        EXPECT_EQ(lookedAt, kPath);
    }
}

const FileFacts kWritable{true, true, true};
const FileFacts kReadOnlyFile{true, false, true};
const FileFacts kLockedFolder{true, true, false};
const FileFacts kMissingInLockedFolder{false, false, false};
const FileFacts kNoFolder{false, false, false, false};
FileFacts OwnedBy(FileFacts facts, const char* fileOwner, const char* folderOwner) {
    facts.fileOwner = fileOwner;
    facts.folderOwner = folderOwner;
    return facts;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RunNotesTest,
    ::testing::Values(NoteCase{"saved in a window or terminal",
                               ExitStatus::kSaved,
                               {},
                               false,
                               {},
                               "noctivor: new password saved in /home/me/dos/c/DUSKVEIL.CFG"},
                      NoteCase{"five wrong keys in a window or terminal",
                               ExitStatus::kTooManyWrongKeys,
                               {},
                               false,
                               {},
                               "noctivor: five wrong keys; nothing was changed"},
                      NoteCase{
                          "saved headless: scripts read the status", ExitStatus::kSaved, {}, true, {}, std::nullopt},
                      NoteCase{"five wrong keys headless", ExitStatus::kTooManyWrongKeys, {}, true, {}, std::nullopt},
                      NoteCase{"stopped from outside", ExitStatus::kInterrupted, {}, false, {}, std::nullopt},
                      NoteCase{"headless input ended", ExitStatus::kInputEnded, {}, true, {}, std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    Failures, RunNotesTest,
    ::testing::Values(
        NoteCase{"a missing file", ExitStatus::kFatal, FileFailure("File not found", kPlaceOpenRead, ENOENT), true,
                 kMissingInLockedFolder,
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: No such file or directory; noctivor looked in /home/me/dos/c: "
                 "use -C DIR if drive C: is another folder, or --create to make a first password file if the screen "
                 "saver has none yet"},
        NoteCase{"a missing folder", ExitStatus::kFatal, FileFailure("Path not found", kPlaceOpenRead, ENOENT), false,
                 kNoFolder,
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: No such file or directory; use -C DIR to name the folder "
                 "that is drive C:"},
        NoteCase{"a missing folder at a first file's save", ExitStatus::kFatal,
                 FileFailure("Path not found", kPlaceOpenWrite, ENOTDIR), false, kNoFolder,
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: Not a directory; use -C DIR to name the folder that is "
                 "drive C:"},
        NoteCase{"another user's file that may not be read", ExitStatus::kFatal,
                 FileFailure("Path/File access error", kPlaceOpenRead, EACCES), true, OwnedBy(kWritable, "ann", ""),
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: Permission denied; you may not read it; it belongs to ann, "
                 "and only ann or root can change it"},
        NoteCase{"another user's file at the save", ExitStatus::kFatal,
                 FileFailure("Path/File access error", kPlaceOpenWrite, EACCES), false,
                 OwnedBy(kReadOnlyFile, "root", "root"),
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: Permission denied; the file belongs to root, and only root "
                 "can change it"},
        NoteCase{"another user's folder at the save", ExitStatus::kFatal,
                 FileFailure("Path/File access error", kPlaceOpenWrite, EACCES), false,
                 OwnedBy(kLockedFolder, "", "ann"),
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: Permission denied; the save needs to write a file beside "
                 "it, and /home/me/dos/c cannot be written; it belongs to ann, and only ann or root can change it"},
        NoteCase{"a first file that found one there", ExitStatus::kFatal,
                 SaveRefused(EEXIST, {.kind = RefusalKind::kAppearedMeanwhile}), false, kWritable,
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: came into being while this run made a first one; nothing "
                 "was saved; run noctivor without --create to change it"},
        NoteCase{"a file that may not be read", ExitStatus::kFatal,
                 FileFailure("Path/File access error", kPlaceOpenRead, EACCES), true, kWritable,
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: Permission denied; you may not read it; check its "
                 "permissions and its folder's"},
        NoteCase{"a folder where the file should be",
                 ExitStatus::kFatal,
                 FileFailure("Path/File access error", kPlaceOpenRead, EISDIR),
                 true,
                 {},
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: Is a directory; a folder stands where the file should be"},
        NoteCase{"a device where the file should be",
                 ExitStatus::kFatal,
                 FileFailure("Path/File access error", kPlaceOpenRead, 0),
                 true,
                 {},
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: not a regular file"},
        NoteCase{"no file handle free",
                 ExitStatus::kFatal,
                 FileFailure("File not found", kPlaceOpenRead, EMFILE),
                 true,
                 {},
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: Too many open files; this run may open no more files "
                 "(ulimit -n raises the limit), and nothing was changed"},
        NoteCase{"a read-only file at the save", ExitStatus::kFatal,
                 FileFailure("Path/File access error", kPlaceOpenWrite, EACCES), false, kReadOnlyFile,
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: Permission denied; the file is read-only (chmod u+w makes "
                 "it writable)"},
        NoteCase{"a folder that cannot be written at the save", ExitStatus::kFatal,
                 FileFailure("Path/File access error", kPlaceOpenWrite, EACCES), false, kLockedFolder,
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: Permission denied; the save needs to write a file beside "
                 "it, and /home/me/dos/c cannot be written"},
        NoteCase{"a missing file in a folder that cannot be written", ExitStatus::kFatal,
                 FileFailure("Path/File access error", kPlaceOpenWrite, EPERM), false, kMissingInLockedFolder,
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: Operation not permitted; the save needs to write a file "
                 "beside it, and /home/me/dos/c cannot be written"},
        NoteCase{"refused although both may be written", ExitStatus::kFatal,
                 FileFailure("Path/File access error", kPlaceClose, EACCES), false, kWritable,
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: Permission denied"},
        NoteCase{"another run saved the file meanwhile", ExitStatus::kFatal,
                 SaveRefused(EBUSY, {.kind = RefusalKind::kChangedMeanwhile}), false, kWritable,
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: changed by someone else since this run read it; nothing was "
                 "saved, run noctivor again"},
        NoteCase{"a write-protected disk",
                 ExitStatus::kFatal,
                 FileFailure("Permission denied", kPlaceOpenWrite, EROFS),
                 false,
                 {},
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: Read-only file system; the disk is mounted read-only"},
        NoteCase{"a full disk",
                 ExitStatus::kFatal,
                 FileFailure("Disk full", kPlaceWrite, ENOSPC),
                 false,
                 {},
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: No space left on device; the disk has no room for the new "
                 "file"},
        NoteCase{"a disk error while reading",
                 ExitStatus::kFatal,
                 FileFailure("Device I/O error", kPlaceRead, EIO),
                 true,
                 {},
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: Input/output error"},
        NoteCase{"the link's final file is named",
                 ExitStatus::kFatal,
                 FileFailure("Disk full", kPlaceWrite, ENOSPC, "/mnt/c/DUSKVEIL.CFG"),
                 false,
                 {},
                 "noctivor: /mnt/c/DUSKVEIL.CFG: No space left on device; the disk has no room for the new file"},
        NoteCase{"an empty file",
                 ExitStatus::kFatal,
                 FatalError{"Input past end of file", kPlaceRead, {}},
                 true,
                 {},
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: damaged (Input past end of file); it must hold the key "
                 "number on one line and the scrambled password on the next"},
        NoteCase{"a key number that does not fit",
                 ExitStatus::kFatal,
                 FatalError{"Illegal function call", kPlaceUnscramble, {}},
                 true,
                 {},
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: does not fit this PermutationText (Illegal function call); "
                 "it was written with another PermutationText than the one given, or it is damaged: give the screen "
                 "saver's in NOCTIVOR_PERMUTATION_TEXT"},
        NoteCase{"no display",
                 ExitStatus::kFatal,
                 FatalError{"Illegal function call", kPlaceScreen, FailureDetail{{}, 0, "TERM is unset"}},
                 false,
                 {},
                 "noctivor: no display could be used: TERM is unset; --display=headless reads keys from standard "
                 "input"},
        NoteCase{"a display that failed without saying why",
                 ExitStatus::kFatal,
                 FatalError{"Illegal function call", kPlaceScreen, {}},
                 false,
                 {},
                 "noctivor: no display could be used: the display failed; --display=headless reads keys from "
                 "standard input"}));

// Each refusal a save can meet, worded with what to do: never the hint its
// errno would get (that errno is only there for the DOS message), and
// removal never advised while a program holds the lock file.
constexpr const char* kImage = "/home/me/qemu/dos.img";
// User 0 by name; Windows, where no other user's lock is met, gives users by number.
#ifdef _WIN32
const std::string kUserZero = "uid 0";
#else
const std::string kUserZero = "root";
#endif
INSTANTIATE_TEST_SUITE_P(
    Refusals, RunNotesTest,
    ::testing::Values(
        NoteCase{"a file in a disk image changed meanwhile", ExitStatus::kFatal,
                 SaveRefused(EBUSY, {.kind = RefusalKind::kChangedMeanwhile, .inDiskImage = true}, kImage), false,
                 kWritable,
                 "noctivor: /home/me/qemu/dos.img: its DUSKVEIL.CFG was changed by someone else since this run read "
                 "it; nothing was saved, run noctivor again"},
        NoteCase{"a first file made in a disk image meanwhile", ExitStatus::kFatal,
                 SaveRefused(EEXIST, {.kind = RefusalKind::kAppearedMeanwhile, .inDiskImage = true}, kImage), false,
                 kWritable,
                 "noctivor: /home/me/qemu/dos.img: a password file was made in the image meanwhile; nothing was "
                 "saved; run noctivor without --create to change it"},
        NoteCase{"another run of this user holds the lock", ExitStatus::kFatal,
                 SaveRefused(EWOULDBLOCK, {.kind = RefusalKind::kHeldByAnotherRun}), false, kWritable,
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: another run is saving it; nothing was saved, try again"},
        NoteCase{"another run kept saving on the disk image", ExitStatus::kFatal,
                 SaveRefused(EBUSY, {.kind = RefusalKind::kHeldByAnotherRun, .inDiskImage = true}, kImage), false,
                 kWritable,
                 "noctivor: /home/me/qemu/dos.img: another noctivor run kept saving on this image; nothing was saved, "
                 "run noctivor again"},
        NoteCase{"another user's program holds the lock", ExitStatus::kFatal,
                 SaveRefused(EWOULDBLOCK,
                             {.kind = RefusalKind::kHeldByAnotherUser, .holder = SaveRefusal::Process{4242, 0}}),
                 false, kWritable,
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: a program of user " + kUserZero +
                     " (process 4242) holds it locked; nothing was saved, try again once it is done"},
        NoteCase{"a stranger's lock file that no program holds", ExitStatus::kFatal,
                 SaveRefused(EPERM, {.kind = RefusalKind::kStrangersLockFile,
                                     .lockFile = "DUSKVEIL.CFG.lock\n",
                                     .lockFileOwner = 0}),
                 false, kWritable,
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: the lock file 'DUSKVEIL.CFG.lock'$'\\n' beside it belongs "
                 "to user " +
                     kUserZero + "; nothing was saved, remove it if no save is under way"},
        NoteCase{"a stranger's lock file that a program holds", ExitStatus::kFatal,
                 SaveRefused(EPERM, {.kind = RefusalKind::kStrangersLockFile,
                                     .holder = SaveRefusal::Process{77, 0},
                                     .lockFile = "DUSKVEIL.CFG.lock",
                                     .lockFileOwner = 0}),
                 false, kWritable,
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: the lock file 'DUSKVEIL.CFG.lock' beside it belongs to user " +
                     kUserZero + ", whose program (process 77) holds it; nothing was saved, try again once it is done"},
        NoteCase{"a lock file that is not a plain file", ExitStatus::kFatal,
                 SaveRefused(EPERM, {.kind = RefusalKind::kStrangersLockFile, .lockFile = "DUSKVEIL.CFG.lock"}), false,
                 kWritable,
                 "noctivor: /home/me/dos/c/DUSKVEIL.CFG: the lock file 'DUSKVEIL.CFG.lock' beside it is not a plain "
                 "file; nothing was saved, remove it if no save is under way"},
        NoteCase{"an emulator has the disk image open for writing", ExitStatus::kFatal,
                 SaveRefused(EBUSY,
                             {.kind = RefusalKind::kImageInUse,
                              .inDiskImage = true,
                              .holder = SaveRefusal::Process{31, 0, "qemu\033[2J"},
                              .writing = true},
                             kImage),
                 false, kWritable,
                 "noctivor: /home/me/qemu/dos.img: in use: process 31 ('qemu'$'\\033''[2J') has it open for writing, "
                 "and would write its own copy of the disk over a change; close it first (nothing was changed)"},
        NoteCase{"an emulator holds the disk image under a lock", ExitStatus::kFatal,
                 SaveRefused(EBUSY,
                             {.kind = RefusalKind::kImageInUse,
                              .inDiskImage = true,
                              .holder = SaveRefusal::Process{31, 0, "qemu"}},
                             kImage),
                 false, kWritable,
                 "noctivor: /home/me/qemu/dos.img: in use: process 31 ('qemu') has it open for use under a lock, and "
                 "would write its own copy of the disk over a change; close it first (nothing was changed)"},
        NoteCase{"a lock on the disk image whose holder is not known", ExitStatus::kFatal,
                 SaveRefused(EBUSY, {.kind = RefusalKind::kImageInUse, .inDiskImage = true}, kImage), false, kWritable,
                 "noctivor: /home/me/qemu/dos.img: in use: another program holds a lock on it; close it first "
                 "(nothing was changed)"},
        NoteCase{"a disk image another program writes, which Windows does not name", ExitStatus::kFatal,
                 SaveRefused(EBUSY, {.kind = RefusalKind::kImageInUse, .inDiskImage = true, .writing = true}, kImage),
                 false, kWritable,
                 "noctivor: /home/me/qemu/dos.img: in use: another program has it open for writing, and would write "
                 "its own copy of the disk over a change; close it first (nothing was changed)"}));

// A disk image's findings: the facts as the image drive found them, and what
// can be done about them from here, never the hint of the errno beside them.
using ImageFinding = FailureDetail::ImageFinding;
FatalError ImageFailure(const char* message, std::uint16_t place, int error, const char* reason, ImageFinding finding) {
    return FatalError{message, place, FailureDetail{kImage, error, reason, std::nullopt, finding}};
}
INSTANTIATE_TEST_SUITE_P(
    DiskImages, RunNotesTest,
    ::testing::Values(
        NoteCase{"a damaged volume", ExitStatus::kFatal,
                 ImageFailure("Device I/O error", kPlaceRead, 0,
                              "the FAT volume in the image is damaged: its cluster chain loops at cluster 2",
                              ImageFinding::kDamaged),
                 true, kWritable,
                 "noctivor: /home/me/qemu/dos.img: the FAT volume in the image is damaged: its cluster chain loops at "
                 "cluster 2; nothing was changed (fsck.fat can check it)"},
        NoteCase{"no password file in the image", ExitStatus::kFatal,
                 ImageFailure("File not found", kPlaceOpenRead, ENOENT,
                              "holds no DUSKVEIL.CFG in the root directory of drive C: (a floppy)",
                              ImageFinding::kWithoutThePasswordFile),
                 true, kWritable,
                 "noctivor: /home/me/qemu/dos.img: holds no DUSKVEIL.CFG in the root directory of drive C: (a "
                 "floppy); --create makes a first password file"},
        NoteCase{
            "no disk image at all", ExitStatus::kFatal,
            ImageFailure("Disk-media error", kPlaceOpenRead, 0,
                         "not a disk image that DOS could read as drive C: (the image is empty)", ImageFinding::kNone),
            true, kWritable,
            "noctivor: /home/me/qemu/dos.img: not a disk image that DOS could read as drive C: (the image is "
            "empty)"}));

TEST(RunNotesQuotingTest, EveryPathIsQuotedInEveryKindOfNote) {
    // A folder named to set the window title and forge a line of its own.
    const std::string folder = "/home/me/x\x1b]0;t\a\rnoctivor: new password saved in C";
    const std::string path = folder + "/DUSKVEIL.CFG";
    const std::string quoted = "'/home/me/x'$'\\033'']0;t'$'\\a\\r''noctivor: new password saved in C/DUSKVEIL.CFG'";
    const std::string quotedFolder = "'/home/me/x'$'\\033'']0;t'$'\\a\\r''noctivor: new password saved in C'";
    struct Case {
        const char* what;
        ExitStatus status;
        std::optional<FatalError> failure;
        std::string note;
    } cases[] = {
        {"saved", ExitStatus::kSaved, {}, "noctivor: new password saved in " + quoted},
        {"a failing call", ExitStatus::kFatal, FileFailure("File not found", kPlaceOpenRead, EMFILE, path),
         "noctivor: " + quoted +
             ": Too many open files; this run may open no more files (ulimit -n raises the limit), and nothing was "
             "changed"},
        {"a folder that cannot be written", ExitStatus::kFatal,
         FileFailure("Path/File access error", kPlaceOpenWrite, EACCES, path),
         "noctivor: " + quoted + ": Permission denied; the save needs to write a file beside it, and " + quotedFolder +
             " cannot be written"},
        {"a damaged file", ExitStatus::kFatal, FatalError{"Overflow", kPlaceRead, {}},
         "noctivor: " + quoted +
             ": damaged (Overflow); it must hold the key number on one line and the scrambled "
             "password on the next"},
    };
    for (const Case& c : cases) {
        RunReport report;
        report.status = c.status;
        report.failure = c.failure;
        report.passwordPath = path;
        EXPECT_EQ(NoteAfterRun(report, [](const std::string&) { return kLockedFolder; }), c.note) << c.what;
    }
}

TEST(WarningNotesTest, SayWhatTheSaveWentThroughDespiteOfTheQuotedFile) {
    using Kind = platform::services::FileWarning::Kind;
    const std::string hostile = "/media/card/\x1b[2Jx/DUSKVEIL.CFG";
    const std::string quoted = "'/media/card/'$'\\033''[2Jx/DUSKVEIL.CFG'";
    struct Case {
        Kind kind;
        int error;
        std::string note;
    } cases[] = {
        {Kind::kNotDurable, EIO,
         "noctivor: " + quoted +
             ": the new password was saved, but the disk reported an error while making it durable (Input/output "
             "error)"},
        {Kind::kModeNotKept, ENOSYS,
         "noctivor: " + quoted +
             ": saved, but its mode could not be kept: the file system keeps no permissions (Function not "
             "implemented)"},
        {Kind::kOwnerNotKept, EINVAL,
         "noctivor: " + quoted + ": saved, but its owner could not be kept (Invalid argument)"},
        {Kind::kAttributesNotKept, EACCES,
         "noctivor: " + quoted +
             ": saved, but its extended attributes (the ACL among them) could not all be kept (Permission denied)"},
    };
    RunReport report;
    report.status = ExitStatus::kSaved;
    report.headless = true;  // the status cannot say these, so headless runs get them too
    for (const Case& c : cases) report.warnings.push_back({c.kind, hostile, c.error});
    const std::vector<std::string> notes = WarningNotesAfterRun(report);
    ASSERT_EQ(notes.size(), std::size(cases));
    for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i], cases[i].note);
    EXPECT_TRUE(WarningNotesAfterRun(RunReport{}).empty());
}

TEST(LookAtFileTest, TellsAReadOnlyFileFromAFolderThatCannotBeWritten) {
    const std::string folder = ::testing::TempDir() + "noctivor-look-at-file";
    (void)std::system(("rm -rf '" + folder + "' && mkdir '" + folder + "'").c_str());
    const std::string file = folder + "/DUSKVEIL.CFG";
    (void)std::system(("touch '" + file + "' && chmod 444 '" + file + "'").c_str());
    FileFacts facts = LookAtFile(file);
    EXPECT_TRUE(facts.exists);
    EXPECT_FALSE(facts.writable) << "no write bit is read-only, for root too";
    EXPECT_TRUE(facts.folderWritable);
    facts = LookAtFile(folder + "/MISSING.CFG");
    EXPECT_FALSE(facts.exists);
    EXPECT_FALSE(facts.writable);
    (void)std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace
}  // namespace noctivor::app
