#include "platform/save/loaded_file.h"

namespace noctivor::platform::save {

void ContentDigest::Add(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        value_ ^= static_cast<unsigned char>(bytes[i]);
        value_ *= 1099511628211ULL;
    }
    length_ += size;
}

}  // namespace noctivor::platform::save
