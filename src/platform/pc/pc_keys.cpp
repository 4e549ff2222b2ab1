#include "platform/pc/pc_keys.h"

#include <cstdint>

namespace noctivor::platform::pc {
namespace {

ByteString Extended(int scanCode) { return CharOf(0) + CharOf(static_cast<std::uint8_t>(scanCode)); }

// The scan codes of the letter keys, a to z.
constexpr std::uint8_t kLetterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

struct CursorCodes {
    int plain, ctrl;  // 0: the classic call has no code for that combination
};

CursorCodes CursorScanCodes(PcKey key) {
    switch (key) {
        case PcKey::kHome:
            return {71, 119};
        case PcKey::kUp:
            return {72, 0};
        case PcKey::kPageUp:
            return {73, 132};
        case PcKey::kLeft:
            return {75, 115};
        case PcKey::kRight:
            return {77, 116};
        case PcKey::kEnd:
            return {79, 117};
        case PcKey::kDown:
            return {80, 0};
        case PcKey::kPageDown:
            return {81, 118};
        case PcKey::kInsert:
            return {82, 0};
        case PcKey::kDelete:
            return {83, 0};
        default:
            return {0, 0};
    }
}

}  // namespace

std::optional<ByteString> ExtendedKeyString(PcKey key, KeyModifiers modifiers) {
    if (key >= PcKey::kF1 && key <= PcKey::kF10) {
        const int index = static_cast<int>(key) - static_cast<int>(PcKey::kF1);
        if (modifiers.alt) return Extended(104 + index);
        if (modifiers.ctrl) return Extended(94 + index);
        if (modifiers.shift) return Extended(84 + index);
        return Extended(59 + index);
    }
    if (key == PcKey::kF11 || key == PcKey::kF12) return std::nullopt;
    if (key == PcKey::kTab) {
        if (modifiers.shift && !modifiers.ctrl && !modifiers.alt) return Extended(15);
        if (modifiers.ctrl || modifiers.alt) return std::nullopt;
        return CharOf(9);
    }
    const CursorCodes codes = CursorScanCodes(key);
    if (modifiers.alt) return std::nullopt;
    if (modifiers.ctrl) return codes.ctrl != 0 ? std::optional(Extended(codes.ctrl)) : std::nullopt;
    return Extended(codes.plain);  // Shift leaves the cursor keys as they are
}

std::optional<ByteString> AltKeyString(char character) {
    const std::uint8_t code = UpperCode(static_cast<std::uint8_t>(character));
    if (code >= 'A' && code <= 'Z') return Extended(kLetterScanCodes[code - 'A']);
    if (code >= '1' && code <= '9') return Extended(120 + (code - '1'));
    if (code == '0') return Extended(129);
    return std::nullopt;
}

std::optional<ByteString> CtrlLetterString(char letter) {
    const std::uint8_t code = UpperCode(static_cast<std::uint8_t>(letter));
    if (code >= 'A' && code <= 'Z') return CharOf(static_cast<std::uint8_t>(code - 'A' + 1));
    return std::nullopt;
}

std::optional<ByteString> EnterKeyString(KeyModifiers modifiers) {
    if (modifiers.alt) return std::nullopt;
    return CharOf(modifiers.ctrl ? 10 : 13);
}

std::optional<ByteString> BackspaceKeyString(KeyModifiers modifiers) {
    if (modifiers.alt) return std::nullopt;
    return CharOf(modifiers.ctrl ? 127 : 8);
}

}  // namespace noctivor::platform::pc
