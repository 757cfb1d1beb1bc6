/*
 * Looks up the effective user's name, falling back to the USER environment variable.
 */
#include "platform/loginname.h"

#include <pwd.h>
#include <unistd.h>

namespace platform {

QString loginName() {
    if (const passwd* entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

}  // namespace platform
