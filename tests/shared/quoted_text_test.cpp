// Bytes from outside as the notes show them: GNU's shell-escape quoting, which
// leaves no control byte, DEL or broken UTF-8 for a terminal to obey and can
// be pasted back into a shell to give the same bytes.
#include "shared/quoted_text.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "shared/wiped_bytes.h"

namespace noctivor {
namespace {

struct Case {
    std::string bytes;
    std::string quoted;
};

// As `ls --quoting-style=shell-escape` shows the same names (which, with an
// escape first, also puts an empty '' before it).
const Case kCases[] = {
    {"/home/ann/dos/c", "/home/ann/dos/c"},
    {"a%b+c,d-e.f:g@h]i_j", "a%b+c,d-e.f:g@h]i_j"},
    {"caf\xc3\xa9 \xe6\x97\xa5", "'caf\xc3\xa9 \xe6\x97\xa5'"},
    {"caf\xc3\xa9", "caf\xc3\xa9"},
    {"", "''"},
    {"my dos", "'my dos'"},
    {"it's", "\"it's\""},
    {"it's $HOME", "'it'\\''s $HOME'"},
    {"a\"b", "'a\"b'"},
    {"a;b|c&d", "'a;b|c&d'"},
    {"#x", "'#x'"},
    {"x#", "x#"},
    {"~x", "'~x'"},
    {"{", "'{'"},
    {"a{b}", "a{b}"},
    {"a\x1b"
     "b",
     "'a'$'\\033''b'"},
    {"\x1b]52;c;SGVsbG8=\a", "$'\\033'']52;c;SGVsbG8='$'\\a'"},
    {"\x1b]0;title\x1b\\", "$'\\033'']0;title'$'\\033''\\'"},
    {"a\rnoctivor: new password saved", "'a'$'\\r''noctivor: new password saved'"},
    {"a\nb", "'a'$'\\n''b'"},
    {"a\tb", "'a'$'\\t''b'"},
    {"a\x7f"
     "b",
     "'a'$'\\177''b'"},
    {"\x01\x02", "$'\\001\\002'"},
    {std::string("a\0b", 3), "'a'$'\\000''b'"},
    {"a\xff"
     "b",
     "'a'$'\\377''b'"},
    {"\xc3", "$'\\303'"},                             // a lead byte cut off
    {"\xc0\xaf", "$'\\300\\257'"},                    // an overlong '/'
    {"\xed\xa0\x80", "$'\\355\\240\\200'"},           // a surrogate
    {"\xf4\x90\x80\x80", "$'\\364\\220\\200\\200'"},  // past U+10FFFF
    {"\xc2\x9b"
     "31m",
     "$'\\302\\233''31m'"},  // C1 CSI
    {"a'b\x1b", "'a'\\''b'$'\\033'"},
};

// The bytes bash makes of a word of its script.
std::string AsBashReadsIt(const std::string& word) {
    int out[2];
    if (pipe(out) != 0) return "(no pipe)";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string script = "printf %s " + word;
        execlp("bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string decoded;
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) decoded.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? decoded : "(bash failed)";
}

TEST(QuotedText, QuotesAsGnuShellEscapeDoes) {
    for (const Case& c : kCases) EXPECT_EQ(Quoted(c.bytes), c.quoted) << c.quoted;
}

TEST(QuotedText, NoControlByteOrBrokenSequenceIsLeftAndTheShellGivesTheBytesBack) {
    for (const Case& c : kCases) {
        const std::string quoted = Quoted(c.bytes);
        for (const char byte : quoted) {
            const auto code = static_cast<unsigned char>(byte);
            EXPECT_TRUE(code >= 0x20 && code != 0x7F) << c.quoted;
        }
        if (c.bytes.find('\0') != std::string::npos) continue;  // a shell word cannot hold NUL
        EXPECT_EQ(AsBashReadsIt(quoted), c.bytes) << c.quoted;
    }
}

TEST(QuotedText, AlwaysQuotedForAWordInASentenceAndLibraryTextOnlyWhenUnsafe) {
    EXPECT_EQ(QuotedAlways("--bogus"), "'--bogus'");
    EXPECT_EQ(QuotedAlways("it's"), "\"it's\"");
    EXPECT_EQ(QuotedAlways("--\x1b[2J"), "'--'$'\\033''[2J'");
    EXPECT_EQ(QuotedIfUnsafe("No available video device"), "No available video device");
    EXPECT_EQ(QuotedIfUnsafe("cannot open \x1b]52;c;x\a"), "'cannot open '$'\\033'']52;c;x'$'\\a'");
}

TEST(WipedBytes, TheWholeStorageIsOverwrittenAndTheStringEmptied) {
    ByteString password(40, 'P');  // past the small-string buffer: on the heap
    password.resize(5);            // the bytes past the end still hold P
    const char* storage = password.data();
    const std::size_t capacity = password.capacity();
    Wipe(password);
    EXPECT_TRUE(password.empty());
    ASSERT_EQ(password.data(), storage) << "emptied in place, not given back unwiped";
    for (std::size_t i = 0; i < capacity; ++i) ASSERT_EQ(storage[i], '\0') << i;

    ByteString scrambled = "x]Pn";
    { const WipedOnExit wipe(scrambled); }
    EXPECT_TRUE(scrambled.empty());
}

}  // namespace
}  // namespace noctivor
