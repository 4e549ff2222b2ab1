// The names a folder holds, as the drive map reads them: every one, however
// many the folder has, and none of a folder that cannot be read.
#include "platform/dos/folder_entries.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/test_support.h"

namespace noctivor::platform::dos {
namespace {

TEST(FolderEntriesTest, GivesEveryNameOfAFolderTooLargeForOneRead) {
    testing::TempDir folder;
    std::set<std::string> made{".", ".."};
    // Names of 200 bytes: a thousand of them take many reads of the folder.
    for (int i = 0; i < 1000; ++i) {
        const std::string name = std::to_string(i) + "." + std::string(200, 'n');
        testing::WriteFileBytes(folder.File(name), "");
        made.insert(name);
    }
    const std::vector<std::string> names = NamesIn(folder.path().string());
    EXPECT_EQ(names.size(), made.size());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), made);
}

TEST(FolderEntriesTest, GivesNoNamesOfWhatIsNoFolder) {
    testing::TempDir folder;
    testing::WriteFileBytes(folder.File("DUSKVEIL.CFG"), "");
    EXPECT_TRUE(NamesIn(folder.File("DUSKVEIL.CFG")).empty());
    EXPECT_TRUE(NamesIn(folder.File("missing")).empty());
    EXPECT_EQ(NamesIn(folder.path().string()).size(), 3u);
}

}  // namespace
}  // namespace noctivor::platform::dos
