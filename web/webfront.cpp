#include "web/webfront.h"

#include "host/tserver.h"

WebFront::WebFront(TServer& server, QObject* parent) : QObject(parent), server_(server) {}

WebFront::~WebFront() = default;
