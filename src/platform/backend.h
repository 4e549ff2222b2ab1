// A platform backend owns one set of services; the program picks one at start.
#pragma once

#include "services/platform.h"

namespace noctivor::platform {

class Backend {
public:
    virtual ~Backend() = default;
    virtual services::Services& services() = 0;
};

}  // namespace noctivor::platform
