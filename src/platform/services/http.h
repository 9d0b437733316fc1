#pragma once
// Asynchronous HTTP on libcurl's multi interface. The client is an engine subsystem: its poll()
// drives every transfer once per frame on the main thread, so no thread ever waits on the network
// (the resolver runs in libcurl's own helper threads). A timed sequence waits for a request with
//
//   HttpRequest req = HttpClient::get(url);
//   const HttpResponse& r = co_await req;
//
// and resumes on the main thread in the sequences phase after the completion. Dropping the
// request (its sequence stopped, its owner destroyed) abandons the transfer.
//
// Every transfer has connect and total time-outs and a cap on the body; https verifies the
// certificate and the host name (libcurl's defaults, never turned off); signals are never used.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/loop/engine.h"
#include "platform/sequences/sequence.h"

namespace zk {

struct HttpResponse {
    enum class Failure {
        None,
        Connect,      // nothing answered (refused, unreachable, name not found)
        Timeout,      // connect or total time-out
        TooLarge,     // the body passed the cap
        Transport,    // any other transport error (a cut body, a protocol error, TLS)
        Status,       // an answer with a status of 400 or above
        Unavailable,  // no HTTP client in this engine, or it closed first
    };
    Failure failure = Failure::Unavailable;
    long status = 0;            // the HTTP status code; 0 when no answer came
    std::string body;
    std::string error;          // a description of the failure, for the log; empty on success
    double retryAfter = -1;     // seconds from a Retry-After header; -1 without one

    bool ok() const { return failure == Failure::None; }
};

struct HttpOptions {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    size_t maxBodyBytes = 1 << 20;
    // The authorities trusted for https, a PEM file; empty for the system's own. Either way the
    // certificate and the host name are verified.
    std::string caFile;
};

class HttpClient;

// One request: owns its transfer until it completes, and is what a sequence awaits.
class HttpRequest {
public:
    struct State;
    HttpRequest() = default;
    explicit HttpRequest(std::shared_ptr<State> s) : state_(std::move(s)) {}
    HttpRequest(HttpRequest&&) noexcept = default;
    HttpRequest& operator=(HttpRequest&& o) noexcept;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    ~HttpRequest() { cancel(); }

    bool done() const;
    // The response; meaningful once done().
    const HttpResponse& response() const;
    // Abandons the transfer when it is still running; done() stays false.
    void cancel();

    bool await_ready() const noexcept { return done(); }
    void await_suspend(Sequence::Handle h) const;
    const HttpResponse& await_resume() const { return response(); }

private:
    std::shared_ptr<State> state_;
};

class HttpClient : public Subsystem {
public:
    explicit HttpClient(HttpOptions options = {});
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpRequest request(std::string url);
    // A POST with an application/x-www-form-urlencoded body of the given fields.
    HttpRequest postForm(std::string url, const std::vector<std::pair<std::string, std::string>>& fields);

    // Through the current engine's client; without one the request is already done, failed.
    static HttpRequest get(std::string url);
    static HttpRequest post(std::string url, const std::vector<std::pair<std::string, std::string>>& fields);

    void poll() override;
    size_t activeTransfers() const;
    HttpOptions& options() { return options_; }

    // Removes a running transfer (HttpRequest::cancel).
    void abandon(HttpRequest::State& s);

private:
    HttpRequest start(std::string url, const std::string* formBody);
    void finish(HttpRequest::State& s, int curlCode);

    HttpOptions options_;
    void* multi_ = nullptr;  // CURLM*
    std::vector<std::shared_ptr<HttpRequest::State>> active_;
};

}  // namespace zk
