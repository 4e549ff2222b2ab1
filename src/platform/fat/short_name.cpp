#include "platform/fat/short_name.h"

namespace noctivor::platform::fat {
namespace {

bool Allowed(unsigned char code) {
    if (code < 0x21 || code == 0x7F) return false;
    for (const char forbidden : std::string_view("\"*+,./:;<=>?[\\]|")) {
        if (code == static_cast<unsigned char>(forbidden)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> ShortNameOf(const ByteString &name) {
    const auto dot = name.find('.');
    const ByteString base = name.substr(0, dot);
    const ByteString extension = dot == ByteString::npos ? ByteString() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return std::nullopt;
    for (const char byte : base + extension) {
        if (!Allowed(CodeOf(byte))) return std::nullopt;
    }
    std::string entry = UpperCase(base);
    entry.resize(8, ' ');
    entry += UpperCase(extension);
    entry.resize(11, ' ');
    return entry;
}

bool IsShortName(const unsigned char *entryName, const std::string &shortName) {
    for (std::size_t i = 0; i < 11; ++i) {
        if (UpperCode(entryName[i]) != CodeOf(shortName[i])) return false;
    }
    return true;
}

}  // namespace noctivor::platform::fat
