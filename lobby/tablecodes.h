#pragma once

#include <QString>
#include <string_view>

#include "net/invitationlink.h"

// A table's short code and the secret that keeps it across a reconnection.
namespace tablecodes {

// A code's form is the links': no 0/O and no 1/I/L.
inline constexpr std::string_view kAlphabet = InvitationLink::kCodeAlphabet;
inline constexpr int kLength = int(InvitationLink::kCodeLength);

// A code chosen at random from the system's source of randomness.
QString newCode();

// 128 random bits as 32 lower-case hex digits.
QString newSecret();

// The code as stored (upper case), or "" when `typed` cannot be a code.
QString normalized(const QString& typed);

}  // namespace tablecodes
