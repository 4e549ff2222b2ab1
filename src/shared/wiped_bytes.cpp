#include "shared/wiped_bytes.h"

#include <string.h>

namespace noctivor {

void WipeBytes(void* bytes, std::size_t length) {
#if defined(__GLIBC__)
    explicit_bzero(bytes, length);
#else
    // Through a volatile pointer, so that no store is dropped.
    volatile unsigned char* at = static_cast<volatile unsigned char*>(bytes);
    for (std::size_t i = 0; i < length; ++i) at[i] = 0;
#endif
}

void Wipe(ByteString& text) {
    // The bytes past the end may still hold an earlier, longer content.
    text.resize(text.capacity());
    WipeBytes(text.data(), text.size());
    text.clear();
}

}  // namespace noctivor
