/*
 * Runs a throwaway redis-server on loopback with saving off. start() succeeds only once the server
 * has printed its readiness line.
 */
#include "tests/e2e/redisserver.h"

#include "tests/support/eventloop.h"

bool RedisServer::start() {
    out_.clear();
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start("redis-server", {"--port", QString::number(kPort), "--bind", "127.0.0.1",
                                    "--save", "", "--appendonly", "no"});
    // Output is merged and accumulated, so the readiness line is found even when it arrives split
    // across reads.
    return process_.waitForStarted() && testsupport::waitUntil([this] {
               out_ += process_.readAll();
               return out_.contains("Ready to accept connections");
           });
}

void RedisServer::stop() {
    process_.kill();
    process_.waitForFinished();
}
