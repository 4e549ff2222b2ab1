#include "shared/quoted_text.h"

#include <cstdint>

#include "shared/utf8_sequence.h"

namespace noctivor {
namespace {

// The length of the valid, printable UTF-8 sequence of two or more bytes at
// `at`, or 0 when the byte there must be escaped. U+0080 to U+009F are the C1
// controls, which some terminals obey.
std::size_t PrintableSequenceAt(std::string_view bytes, std::size_t at) {
    std::uint32_t point = 0;
    const std::size_t length = Utf8SequenceAt(bytes, at, point);
    return length >= 2 && !IsControl(point) ? length : 0;
}

bool IsEscapedAscii(std::uint8_t code) { return code < 0x20 || code == 0x7F; }

// Printable ASCII that a shell would take as something else.
bool IsSpecialToAShell(std::string_view bytes, std::size_t at) {
    const char c = bytes[at];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return false;
    switch (c) {
        case '%':
        case '+':
        case ',':
        case '-':
        case '.':
        case '/':
        case ':':
        case '@':
        case ']':
        case '_':
            return false;
        case '#':
        case '~':  // a comment or the home directory only at the start
            return at == 0;
        case '{':
        case '}':  // special only standing alone
            return bytes.size() == 1;
        default:
            return true;
    }
}

void AppendEscape(std::string& out, std::uint8_t code) {
    switch (code) {
        case '\a':
            out += "\\a";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\v':
            out += "\\v";
            return;
        default:
            out += '\\';
            out += static_cast<char>('0' + ((code >> 6) & 7));
            out += static_cast<char>('0' + ((code >> 3) & 7));
            out += static_cast<char>('0' + (code & 7));
    }
}

struct Survey {
    bool escapes = false;  // a byte must be escaped
    bool special = false;  // a byte a shell would take as syntax
    bool singleQuote = false;
    bool unfitForDouble = false;  // a byte that "..." would not keep as it is
};

Survey SurveyOf(std::string_view bytes) {
    Survey survey;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto code = static_cast<std::uint8_t>(bytes[at]);
        if (code >= 0x80) {
            const std::size_t length = PrintableSequenceAt(bytes, at);
            if (length == 0) {
                survey.escapes = true;
                ++at;
            } else {
                at += length;
            }
            continue;
        }
        if (IsEscapedAscii(code)) {
            survey.escapes = true;
        } else if (IsSpecialToAShell(bytes, at)) {
            survey.special = true;
            if (bytes[at] == '\'') survey.singleQuote = true;
            if (bytes[at] == '"' || bytes[at] == '$' || bytes[at] == '`' || bytes[at] == '\\' || bytes[at] == '!') {
                survey.unfitForDouble = true;
            }
        }
        ++at;
    }
    return survey;
}

std::string QuotedWith(std::string_view bytes, bool always) {
    const Survey survey = SurveyOf(bytes);
    if (!always && !bytes.empty() && !survey.escapes && !survey.special) return std::string(bytes);
    if (!survey.escapes && survey.singleQuote && !survey.unfitForDouble) return "\"" + std::string(bytes) + "\"";
    std::string out;
    bool inQuotes = false;
    bool inEscapes = false;
    const auto closeEscapes = [&] {
        if (inEscapes) out += '\'';
        inEscapes = false;
    };
    for (std::size_t at = 0; at < bytes.size();) {
        const auto code = static_cast<std::uint8_t>(bytes[at]);
        std::size_t length = 1;
        bool escaped = IsEscapedAscii(code);
        if (code >= 0x80) {
            length = PrintableSequenceAt(bytes, at);
            escaped = length == 0;
            if (escaped) length = 1;
        }
        if (escaped) {
            if (inQuotes) out += '\'';
            inQuotes = false;
            if (!inEscapes) out += "$'";
            inEscapes = true;
            AppendEscape(out, code);
        } else {
            closeEscapes();
            if (!inQuotes) out += '\'';
            inQuotes = true;
            if (bytes[at] == '\'') out += "'\\''";
            else out.append(bytes.substr(at, length));
        }
        at += length;
    }
    closeEscapes();
    if (inQuotes || out.empty()) out += out.empty() ? "''" : "'";
    return out;
}

}  // namespace

std::string Quoted(std::string_view bytes) { return QuotedWith(bytes, false); }

std::string QuotedAlways(std::string_view bytes) { return QuotedWith(bytes, true); }

std::string QuotedIfUnsafe(std::string_view text) { return SurveyOf(text).escapes ? Quoted(text) : std::string(text); }

}  // namespace noctivor
