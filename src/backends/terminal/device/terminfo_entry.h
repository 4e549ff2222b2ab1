// The terminal's terminfo entry, read once, through unibilium: the colour
// choice asks it for the RGB flag, and the key decoder hands its key
// sequences to libtermkey, which then reads no entry of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

typedef struct unibi_term unibi_term;

namespace noctivor::backends::terminal::device {

class TerminfoEntry {
public:
    // The entry of `terminalName` where unibilium looks ($TERMINFO,
    // ~/.terminfo, $TERMINFO_DIRS, the system's places); none when not found.
    explicit TerminfoEntry(const std::string& terminalName);
    // A compiled entry as bytes (either number format); none when malformed.
    static TerminfoEntry FromCompiled(std::string_view bytes);
    ~TerminfoEntry();
    TerminfoEntry(TerminfoEntry&& other) noexcept;
    TerminfoEntry(const TerminfoEntry&) = delete;
    TerminfoEntry& operator=(const TerminfoEntry&) = delete;
    TerminfoEntry& operator=(TerminfoEntry&&) = delete;

    bool found() const { return entry_ != nullptr; }
    // The extended boolean `name` (RGB, XT ...); false when absent or not a boolean.
    bool HasExtendedFlag(std::string_view name) const;
    // The standard string capability of the long name `name` ("key_up",
    // "key_f1"), as terminfo libraries name them; nullptr when absent.
    const char* String(std::string_view name) const;
    // The extended string `name` (kDC5, kLFT5 ...); nullptr when absent.
    const char* ExtendedString(std::string_view name) const;
    // Every standard string capability whose long name begins "key_": the
    // sequences of the terminal's keys, in no particular order.
    std::vector<std::string> KeyStrings() const;

private:
    explicit TerminfoEntry(unibi_term* entry) : entry_(entry) {}
    unibi_term* entry_;
};

}  // namespace noctivor::backends::terminal::device
