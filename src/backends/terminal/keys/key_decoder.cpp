#include "backends/terminal/keys/key_decoder.h"

#include <termkey.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "backends/terminal/keys/termkey_map.h"
#include "platform/host/process/host_key.h"

namespace noctivor::backends::terminal::keys {

namespace {

// libtermkey looks the entry up by this name, which no entry has, so it reads
// none and takes every key sequence from the hook below instead.
constexpr const char* kNoEntryOfItsOwn = "noctivor-keys-from-the-entry-read-once";

// libtermkey keeps the key sequences in a tree and aborts the program when
// one sequence is the beginning of another (kbs=^? beside kf5=\177X), as a
// damaged or hostile entry may have it: such a beginning is left out, and the
// common decoding (DEL as Backspace, Escape) takes its bytes instead.
std::set<std::string> BeginningsOfOthers(std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end());
    std::set<std::string> beginnings;
    // Sorted, a string that begins others stands right before the first of
    // them (or of its copies).
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        if (keys[i + 1].size() > keys[i].size() && keys[i + 1].compare(0, keys[i].size(), keys[i]) == 0) {
            beginnings.insert(keys[i]);
        }
    }
    return beginnings;
}

struct EntryKeys {
    const device::TerminfoEntry& entry;
    std::set<std::string> leftOut;
    std::map<std::string, std::string> given;  // sequence -> the key it went to
};

// One sequence for two keys goes to the first asked for only: libtermkey
// would put the second over the first and lose the first's memory.
const char* EntryString(const char* name, const char* /*its own: none*/, void* data) {
    auto* keys = static_cast<EntryKeys*>(data);
    const char* value = keys->entry.String(name);
    if (value == nullptr || std::strncmp(name, "key_", 4) != 0) return value;
    if (keys->leftOut.count(value) != 0) return nullptr;
    const auto [given, first] = keys->given.emplace(value, name);
    return first || given->second == name ? value : nullptr;
}

bool IsHost(TermKey* termkey, const TermKeyKey& key, const HostKeySequence& host) {
    if (IsHostKey(key, host.functionNumber)) return true;
    if (key.type != TERMKEY_TYPE_UNKNOWN_CSI || host.bytes.empty()) return false;
    // A sequence the entry does not name (rxvt's CSI 20 ^ where the entry
    // stops at F20): rebuilt from its parts and compared.
    long arguments[16];
    std::size_t count = 16;
    unsigned long command = 0;
    if (termkey_interpret_csi(termkey, &key, arguments, &count, &command) != TERMKEY_RES_KEY) return false;
    std::string bytes = "\x1b[";
    if (const auto initial = static_cast<char>(command >> 8 & 0xFF)) bytes += initial;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) bytes += ';';
        if (arguments[i] >= 0) bytes += std::to_string(arguments[i]);
    }
    if (const auto intermediate = static_cast<char>(command >> 16 & 0xFF)) bytes += intermediate;
    bytes += static_cast<char>(command & 0xFF);
    return bytes == host.bytes;
}

// CONVERTKP: keypad keys as the characters on them. The descriptor is ours,
// so libtermkey neither reads it nor changes the terminal's settings.
// NOSTART: the sequences are loaded at the start, once the hook is in.
TermKey* StartTermKey(const device::TerminfoEntry& entry) {
    TermKey* termkey =
        termkey_new_abstract(kNoEntryOfItsOwn, TERMKEY_FLAG_CONVERTKP | TERMKEY_FLAG_NOTERMIOS | TERMKEY_FLAG_NOSTART);
    if (termkey == nullptr) throw std::bad_alloc();
    EntryKeys keys{entry, BeginningsOfOthers(entry.KeyStrings()), {}};
    termkey_hook_terminfo_getstr(termkey, EntryString, &keys);
    if (termkey_start(termkey) == 0) {
        termkey_destroy(termkey);
        throw std::bad_alloc();
    }
    // The entry is not kept: nothing may call back into it later.
    termkey_hook_terminfo_getstr(termkey, nullptr, nullptr);
    // DEL is what the Backspace key sends on most terminals.
    termkey_set_canonflags(termkey, termkey_get_canonflags(termkey) | TERMKEY_CANON_DELBS);
    return termkey;
}

}  // namespace

KeyDecoder::KeyDecoder(const device::TerminfoEntry& entry) {
    host_ = HostKeySequenceOf(entry);
    termkey_ = StartTermKey(entry);
}

KeyDecoder::KeyDecoder(std::unique_ptr<const device::TerminfoEntry> entry) : entry_(std::move(entry)) {}

void KeyDecoder::Start() const { Started(); }

TermKey* KeyDecoder::Started() const {
    if (termkey_ == nullptr) {
        HostKeySequence host = HostKeySequenceOf(*entry_);
        termkey_ = StartTermKey(*entry_);
        host_ = std::move(host);
        entry_.reset();
    }
    return termkey_;
}

KeyDecoder::~KeyDecoder() {
    if (termkey_ != nullptr) termkey_destroy(termkey_);
}

void KeyDecoder::Push(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t taken = termkey_push_bytes(Started(), bytes.data(), bytes.size());
        // A full buffer: decode what is there first, then push the rest.
        if (taken == 0 || taken == static_cast<std::size_t>(-1)) break;
        bytes.remove_prefix(taken);
    }
}

std::vector<ByteString> KeyDecoder::Drain(bool force, bool obeyHostKey) {
    std::vector<ByteString> keys;
    for (;;) {
        TermKeyKey key;
        TermKey* termkey = Started();
        const TermKeyResult result = force ? termkey_getkey_force(termkey, &key) : termkey_getkey(termkey, &key);
        holding_ = result == TERMKEY_RES_AGAIN;
        if (result != TERMKEY_RES_KEY) break;
        if (IsHost(termkey, key, host_)) {
            if (obeyHostKey) platform::host::process::EndRunByHostKey();
            continue;
        }
        if (auto pc = PcKeyOfTermKey(key)) keys.push_back(std::move(*pc));
    }
    return keys;
}

std::vector<ByteString> KeyDecoder::TakeKeys() { return Drain(false); }

std::vector<ByteString> KeyDecoder::TakeHeldKeys() { return Drain(true); }

int KeyDecoder::WaitMs() const { return termkey_get_waittime(Started()); }

void KeyDecoder::DiscardTypedAhead() {
    Drain(true, false);
    holding_ = false;
}

}  // namespace noctivor::backends::terminal::keys
