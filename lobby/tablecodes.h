#pragma once

#include <QString>

// A table's short code and the secret that keeps it across a reconnection.
namespace tablecodes {

// No 0/O and no 1/I/L, so a code read aloud or from a screen is typed right.
inline constexpr char kAlphabet[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
inline constexpr int kLength = 6;

// A code chosen at random from the system's source of randomness.
QString newCode();

// 128 random bits as 32 lower-case hex digits.
QString newSecret();

// The code as stored (upper case), or "" when `typed` cannot be a code.
QString normalized(const QString& typed);

}  // namespace tablecodes
