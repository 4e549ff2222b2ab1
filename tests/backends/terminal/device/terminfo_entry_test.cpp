// The terminfo entry read once through unibilium, from entries made here with
// tic: the RGB flag among other extended capabilities in both number formats,
// entries missing or cut short, and the key sequences the decoder takes from it.
#include "backends/terminal/device/terminfo_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "backends/terminal/keys/key_decoder.h"
#include "support/key_bytes.h"
#include "support/test_support.h"

namespace noctivor::backends::terminal::device {
namespace {

using noctivor::testing::Ext;
using noctivor::testing::TempDir;
using noctivor::testing::WriteFileBytes;

class TerminfoEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v tic >/dev/null 2>&1") != 0) GTEST_SKIP() << "tic is not installed";
        if (const char* old = std::getenv("TERMINFO")) saved_ = old;
        setenv("TERMINFO", dir_.path().c_str(), 1);  // where unibilium looks first
    }
    void TearDown() override {
        if (saved_) {
            setenv("TERMINFO", saved_->c_str(), 1);
        } else {
            unsetenv("TERMINFO");
        }
    }
    // Compiles `source` into the temporary directory; the entry's name is its first word.
    void Compile(const std::string& source) {
        WriteFileBytes(dir_.File("entry.src"), source);
        const std::string command =
            "tic -x -o '" + dir_.path().string() + "' '" + dir_.File("entry.src") + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << source;
    }
    TempDir dir_;
    std::optional<std::string> saved_;
};

TEST_F(TerminfoEntryTest, FindsExtendedFlagsInBothNumberFormats) {
    struct Case {
        const char* name;
        const char* source;
        bool rgb, xt;
    };
    const Case cases[] = {
        {"noctest-rgb",
         "noctest-rgb|test,\n\tam, colors#256, cup=\\E[%i%p1%d;%p2%dH,\n"
         "\tAX, RGB, XT, Ss=\\E[%p1%d q, Se=\\E[2 q, U8#1,\n",
         true, true},
        // A number above 32767 makes tic write 32-bit numbers.
        {"noctest-wide",
         "noctest-wide|test,\n\tam, colors#0x1000000, pairs#0x10000, cup=\\E[%i%p1%d;%p2%dH,\n\tRGB, Se=\\E[2 q,\n",
         true, false},
        {"noctest-plain", "noctest-plain|test,\n\tam, colors#8, cup=\\E[%i%p1%d;%p2%dH,\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Compile(c.source);
        const TerminfoEntry entry(c.name);
        ASSERT_TRUE(entry.found());
        EXPECT_EQ(entry.HasExtendedFlag("RGB"), c.rgb);
        EXPECT_EQ(entry.HasExtendedFlag("XT"), c.xt);
        EXPECT_FALSE(entry.HasExtendedFlag("Tc"));
        EXPECT_FALSE(entry.HasExtendedFlag("Ss")) << "a string, not a flag";
    }
    const TerminfoEntry missing("noctest-missing");
    EXPECT_FALSE(missing.found());
    EXPECT_FALSE(missing.HasExtendedFlag("RGB"));
    EXPECT_EQ(missing.String("key_up"), nullptr);
    EXPECT_FALSE(TerminfoEntry("").found());
}

TEST_F(TerminfoEntryTest, AnEntryCutShortIsNoEntry) {
    Compile("noctest-cut|test,\n\tam, kf1=\\EOP, RGB, Se=\\E[2 q,\n");
    const std::string whole = noctivor::testing::ReadFileBytes(dir_.File("n/noctest-cut"));
    ASSERT_TRUE(TerminfoEntry::FromCompiled(whole).HasExtendedFlag("RGB"));
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const TerminfoEntry cut = TerminfoEntry::FromCompiled(std::string_view(whole).substr(0, length));
        EXPECT_FALSE(cut.HasExtendedFlag("RGB")) << length;
    }
}

TEST_F(TerminfoEntryTest, GivesStandardStringsByTheirLongNames) {
    Compile("noctest-keys|test,\n\tam, kf1=\\E!a, khome=\\E!h, kcuu1=\\E!u,\n");
    const TerminfoEntry entry("noctest-keys");
    ASSERT_NE(entry.String("key_f1"), nullptr);
    EXPECT_STREQ(entry.String("key_f1"), "\x1b!a");
    EXPECT_STREQ(entry.String("key_home"), "\x1b!h");
    EXPECT_STREQ(entry.String("key_up"), "\x1b!u");
    EXPECT_EQ(entry.String("key_end"), nullptr) << "not in the entry";
    EXPECT_EQ(entry.String("kf1"), nullptr) << "a short name, not a long one";
    EXPECT_EQ(entry.String("no_such_capability"), nullptr);
}

TEST_F(TerminfoEntryTest, TheKeyDecoderTakesTheEntrysOwnSequences) {
    // Sequences no common decoding knows: only the entry can make these keys.
    Compile("noctest-keys|test,\n\tam, kf1=\\E!a, khome=\\E!h, kcuu1=\\E!u,\n");
    keys::KeyDecoder decoder{TerminfoEntry("noctest-keys")};
    decoder.Push("\x1b!a\x1b!h\x1b!uz\x1b[B");
    EXPECT_EQ(decoder.TakeKeys(), (std::vector<ByteString>{Ext(59), Ext(71), Ext(72), "z", Ext(80)}));
    keys::KeyDecoder without{TerminfoEntry("noctest-missing")};
    without.Push("\x1b[B");
    EXPECT_EQ(without.TakeKeys(), std::vector<ByteString>{Ext(80)}) << "the common sequences stay";
}

TEST_F(TerminfoEntryTest, AKeySequenceThatBeginsAnotherIsLeftOut) {
    // libtermkey aborted the run on such an entry ("lookup_next within a
    // TYPE_KEY node"): here DEL (Backspace) begins F5, and Up begins Down.
    // (libtermkey takes F-keys only from F1 on without a gap.)
    Compile(
        "noctest-clash|test,\n\tam, kbs=^?, kf1=\\E!1, kf2=\\E!2, kf3=\\E!3, kf4=\\E!4, kf5=\\177X,\n"
        "\tkcuu1=\\E!u, kcud1=\\E!uu, khome=\\E!h, kend=\\E!h,\n");
    const TerminfoEntry entry("noctest-clash");
    ASSERT_TRUE(entry.found());
    EXPECT_EQ(entry.KeyStrings().size(), 10u);
    keys::KeyDecoder decoder{entry};
    decoder.Push("\177X\x1b!uu\x1b!1");
    EXPECT_EQ(decoder.TakeKeys(), (std::vector<ByteString>{Ext(63), Ext(80), Ext(59)}))
        << "the longer sequences stay, and the rest of the entry";
    decoder.Push("\177");
    EXPECT_EQ(decoder.TakeKeys(), std::vector<ByteString>{});
    EXPECT_TRUE(decoder.HoldsPartialKey()) << "DEL may still begin F5's sequence";
    EXPECT_EQ(decoder.TakeHeldKeys(), std::vector<ByteString>{"\b"}) << "DEL alone is Backspace, as without the entry";
    decoder.Push("\x1b!h");
    const std::vector<ByteString> one = decoder.TakeKeys();
    EXPECT_TRUE(one == std::vector<ByteString>{Ext(71)} || one == std::vector<ByteString>{Ext(79)})
        << "one sequence for two keys is one of them";
}

}  // namespace
}  // namespace noctivor::backends::terminal::device
