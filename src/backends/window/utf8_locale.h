// The C library's character type set to UTF-8 while SDL runs. X11's input
// method composes dead keys by the rules of the locale's character type (the
// user's, as in their other programs), and SDL draws a message box's text as
// UTF-8 and names the window in UTF-8 only in a UTF-8 locale. The program
// itself never sets a locale, and needs none: it reads bytes.
#pragma once

#include <string>

namespace noctivor::backends::window {

// True for the names a C library gives the UTF-8 code set ("UTF-8", "utf8").
bool IsUtf8CodeSet(const std::string& codeSet);

// `utf8` for a title in plain ASCII (X11's WM_NAME): dashes as '-', any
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

    // False when no UTF-8 locale could be had.
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

}  // namespace noctivor::backends::window
