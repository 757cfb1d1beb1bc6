#pragma once

#include <QString>

namespace platform {

// The name the user logged in with; empty when the system does not know one.
QString loginName();

}  // namespace platform
