// Bytes from a terminal into PC key strings: libtermkey splits them into keys
// with the terminal's own key sequences, PcKeyOfTermKey names each one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backends/terminal/device/terminfo_entry.h"
#include "backends/terminal/keys/host_key_sequence.h"
#include "shared/byte_string.h"

typedef struct TermKey TermKey;

namespace noctivor::backends::terminal::keys {

class KeyDecoder {
public:
    // The key sequences of `entry` (TERM's) are added to the common ones;
    // the entry is read while the decoder is made and not kept. The decoder
    // never touches a descriptor itself.
    explicit KeyDecoder(const device::TerminfoEntry& entry);
    // The same, but libtermkey is set up from `entry` only at Start or the
    // first use, and the entry let go then: that set-up is the largest piece
    // of a terminal's start, and the first frame need not wait for it.
    explicit KeyDecoder(std::unique_ptr<const device::TerminfoEntry> entry);
    ~KeyDecoder();
    KeyDecoder(const KeyDecoder&) = delete;
    KeyDecoder& operator=(const KeyDecoder&) = delete;

    // Sets libtermkey up now, if it is not yet; throws std::bad_alloc when it cannot be.
    void Start() const;

    void Push(std::string_view bytes);
    // Every key complete so far, in order; keys the BIOS would not deliver are
    // left out, and the host key ends the run (kInterrupted). An Escape that
    // may begin a sequence is held back (see below).
    std::vector<ByteString> TakeKeys();
    // When bytes are held back: after WaitMs() with nothing more they are keys
    // of their own (a lone Escape, Alt and a key), and TakeHeldKeys gives them.
    bool HoldsPartialKey() const { return holding_; }
    int WaitMs() const;
    std::vector<ByteString> TakeHeldKeys();
    // Forgets everything pushed and not taken yet, a host key too: keys typed
    // ahead are no request.
    void DiscardTypedAhead();

private:
    std::vector<ByteString> Drain(bool force, bool obeyHostKey = true);
    TermKey* Started() const;

    // Until started, the entry to start from; then the decoder. Set up on first use.
    mutable std::unique_ptr<const device::TerminfoEntry> entry_;
    mutable TermKey* termkey_ = nullptr;
    mutable HostKeySequence host_;
    bool holding_ = false;
};

}  // namespace noctivor::backends::terminal::keys
