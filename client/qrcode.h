#pragma once

#include <QImage>
#include <QString>

// A QR code of `text` for a phone's camera to read off the screen: dark modules on
// white, `moduleSize` pixels each, inside the four-module quiet zone that readers
// need to find the code. A null image when the text does not fit in a QR code.
QImage qrCodeImage(const QString& text, int moduleSize);
