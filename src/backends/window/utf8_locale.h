// The C library's character type set to UTF-8 while SDL runs. SDL's X11
// driver names the window in UTF-8 (_NET_WM_NAME, and WM_NAME as UTF8_STRING)
// and draws a message box's text as UTF-8 only in such a locale; without one
// it writes the title's UTF-8 bytes as Latin-1 and no _NET_WM_NAME at all.
// The program itself never sets a locale, and needs none: it reads bytes.
#pragma once

#include <string>

namespace noctivor::backends::window {

// True for the names a C library gives the UTF-8 code set ("UTF-8", "utf8").
bool IsUtf8CodeSet(const std::string& codeSet);

// `utf8` for a title where no UTF-8 locale can be had: dashes as '-', any
// other character beyond ASCII as '?'.
std::string AsciiTitle(const std::string& utf8);

class Utf8CharacterType {
public:
    // The user's own character type when it is UTF-8 (its compose rules are
    // those the user's other programs follow), else C.UTF-8.
    Utf8CharacterType();
    // The character type as it was.
    ~Utf8CharacterType();
    Utf8CharacterType(const Utf8CharacterType&) = delete;
    Utf8CharacterType& operator=(const Utf8CharacterType&) = delete;

    // False when no UTF-8 locale could be had: the title is then kept ASCII.
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

}  // namespace noctivor::backends::window
