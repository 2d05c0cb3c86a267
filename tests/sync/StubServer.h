#pragma once
// A stand-in sync server on 127.0.0.1 for what the real one cannot be made
// to do on demand: expire a write token, echo secrets into its errors,
// answer damaged JSON. Each test gives the handlers it needs; any other path
// gets 404. The server stops with its object.
#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vantrel::test {

class CStubServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    CStubServer();
    ~CStubServer();
    CStubServer(const CStubServer&) = delete;
    CStubServer& operator=(const CStubServer&) = delete;

    // Handlers are given before Start. path is exact, relative to the API
    // base ("/accounts/ClientLogin", "/reader/api/0/token").
    void Get(const std::string& path, Handler handler);
    void Post(const std::string& path, Handler handler);
    // Every request, any path and method.
    void Any(Handler handler);
    void Start();

    int Port() const { return port; }
    // The API base: "http://127.0.0.1:<port>/api".
    std::string Base() const;
    // Requests received so far, whatever their path.
    int Requests() const { return requests; }

private:
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    std::atomic<int> requests{0};
};

}  // namespace vantrel::test
