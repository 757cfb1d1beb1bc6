#pragma once

#include <QByteArray>

#include "net/requesthead.h"

namespace web {

using http::RequestHead;

// Builds the host's HTTP answers: the web client's files, built into the program,
// and the short error answers. Every answer carries its length, so a browser may
// keep the connection for its next request.
struct Response {
    QByteArray bytes;    // status line, headers and (unless HEAD) body
    bool close = false;  // the connection ends after it
};

// GET or HEAD of the web client's files: "/" is the page, "/NAME" a file beside it.
Response siteResponse(const RequestHead& head);
// A short answer with a plain-text body that ends the connection (400, 403, 404, 405, 431).
Response errorResponse(int status);

}  // namespace web
