// A platform backend owns one set of services; the program picks one at start.
#pragma once

#include "platform/services/platform.h"

namespace noctivor::app {

class Backend {
public:
    virtual ~Backend() = default;
    virtual platform::services::Services& services() = 0;
};

}  // namespace noctivor::app
