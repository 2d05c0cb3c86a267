/*
 * Serves replies over a loopback HTTP port that the system picks, with an httplib server listening
 * on a thread of its own. Handlers are registered first; Start then binds, launches the thread and
 * waits for the server to run. The destructor stops the server before joining, since the thread
 * stays inside listen_after_bind until then.
 */
#include "tests/sync/StubServer.h"

#include <signal.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace vantrel::test {

namespace {

constexpr const char* kBasePath = "/api";

// httplib reads a route as a regular expression, so "/a.b" is registered as "/a\.b" and does not
// match "/axb".
std::string ExactPattern(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (std::strchr("\\^$.|?*+()[]{}", c)) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

}  // namespace

CStubServer::CStubServer() : server(std::make_unique<httplib::Server>()) {
    // Runs before routing, so requests that end in 404 count too; Unhandled lets routing go on.
    server->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
        ++requests;
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

CStubServer::~CStubServer() {
    server->stop();
    if (thread.joinable()) {
        thread.join();
    }
}

void CStubServer::Get(const std::string& path, Handler handler) {
    server->Get(ExactPattern(kBasePath + path), std::move(handler));
}

void CStubServer::Post(const std::string& path, Handler handler) {
    server->Post(ExactPattern(kBasePath + path), std::move(handler));
}

void CStubServer::Any(Handler handler) {
    server->Get(".*", handler);
    server->Post(".*", std::move(handler));
}

void CStubServer::Start() {
    signal(SIGPIPE, SIG_IGN);  // a client that goes away must not end the test
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        throw std::runtime_error("cannot bind a test server on 127.0.0.1");
    }
    thread = std::thread([this] { server->listen_after_bind(); });
    for (int i = 0; i < 500 && !server->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string CStubServer::Base() const {
    return "http://127.0.0.1:" + std::to_string(port) + kBasePath;
}

}  // namespace vantrel::test
