/*
 * Reads at most kMaxMethod + 1 bytes: a space after capitals means Web, while a leading space, any
 * other byte or eleven capitals mean Game.
 */
#include "net/firstbytes.h"

namespace http {

FirstBytes sortFirstBytes(QByteArrayView bytes) {
    for (qsizetype i = 0; i < bytes.size() && i <= kMaxMethod; ++i) {
        const char c = bytes[i];
        if (c == ' ') return i > 0 ? FirstBytes::Web : FirstBytes::Game;
        if (c < 'A' || c > 'Z') return FirstBytes::Game;
    }
    return bytes.size() > kMaxMethod ? FirstBytes::Game : FirstBytes::Undecided;
}

}  // namespace http
