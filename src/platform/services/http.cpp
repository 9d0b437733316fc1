/*
 * Runs HTTP transfers on libcurl's multi interface without blocking the caller. start() sets up a
 * transfer and puts its State in active_, sharing it with the HttpRequest it returns; poll() then
 * moves the transfers along, and libcurl calls onBody and onHeader from there to fill the
 * response. A transfer leaves active_ through finish(), abandon() or the client's destructor, and
 * each of them frees the easy handle. Nothing advances between calls to poll().
 */
#include "platform/services/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <mutex>

namespace zk {

// Shared by the HttpRequest and, while the transfer runs, by the client's active_ list. libcurl
// holds bare pointers to it, so it must outlive its easy handle.
struct HttpRequest::State {
    HttpClient* client = nullptr;  // null once completed, abandoned, or the client is gone
    CURL* easy = nullptr;
    size_t maxBody = 0;
    bool tooLarge = false;
    bool done = false;
    HttpResponse response;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

void globalInit() {
    static std::once_flag once;
    // Every path that creates a handle comes through here first; call_once keeps a second client
    // from repeating the setup.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t onBody(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<HttpRequest::State*>(user);
    const size_t len = size * n;
    // Bounds bodies whose length was not announced in advance. With a limit of 100 and 90 bytes
    // stored, 10 more are accepted and 11 are refused.
    if (s->response.body.size() + len > s->maxBody) {
        // Tells finish() why the transfer broke off, as the write error alone would read as
        // Transport.
        s->tooLarge = true;
        return 0;  // aborts the transfer with CURLE_WRITE_ERROR
    }
    s->response.body.append(data, len);
    return len;
}

// Retry-After comes as seconds or as an HTTP date.
double parseRetryAfter(std::string value) {
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
    // The value arrives with the space after the colon and the line's CR LF: " 120\r\n" becomes
    // "120", so 120 seconds.
    size_t i = 0;
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i]))) ++i;
    value.erase(0, i);
    if (value.empty()) return -1;
    // More than nine digits become 1e9 without conversion, so std::stol cannot overflow: 999999999
    // still fits a 32-bit long.
    if (std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); }))
        return value.size() > 9 ? 1e9 : static_cast<double>(std::stol(value));
    const time_t when = curl_getdate(value.c_str(), nullptr);
    if (when < 0) return -1;
    // A date already past means no wait, not a negative one, which would read as no value.
    return std::max(0.0, std::difftime(when, std::time(nullptr)));
}

// libcurl passes one header line at a time, the status line included. Returning anything but the
// full length would abort the transfer.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<HttpRequest::State*>(user);
    const size_t len = size * n;
    std::string line(data, len);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // Header names are case-insensitive, so "Retry-After" and "retry-after" must compare
        // equal.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name == "retry-after") s->response.retryAfter = parseRetryAfter(line.substr(colon + 1));
    } else if (line.rfind("HTTP/", 0) == 0) {
        s->response.retryAfter = -1;  // a new response (after a 100 Continue) starts afresh
    }
    return len;
}

HttpResponse::Failure failureOf(CURLcode c) {
    switch (c) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return HttpResponse::Failure::Connect;
        case CURLE_OPERATION_TIMEDOUT: return HttpResponse::Failure::Timeout;
        case CURLE_FILESIZE_EXCEEDED: return HttpResponse::Failure::TooLarge;
        // Whatever is not listed lands here, a failed certificate check included.
        default: return HttpResponse::Failure::Transport;
    }
}

}  // namespace

// ---- HttpRequest -------------------------------------------------------------------------

HttpRequest& HttpRequest::operator=(HttpRequest&& o) noexcept {
    if (this != &o) {
        // Stops the transfer this object held before its state is replaced; afterwards nothing
        // here could reach it.
        cancel();
        state_ = std::move(o.state_);
    }
    return *this;
}

bool HttpRequest::done() const { return state_ && state_->done; }

const HttpResponse& HttpRequest::response() const {
    static const HttpResponse none;
    return state_ ? state_->response : none;
}

void HttpRequest::cancel() {
    if (state_ && !state_->done && state_->client) state_->client->abandon(*state_);
}

void HttpRequest::await_suspend(Sequence::Handle h) const {
    // The condition holds its own reference to the state, so it stays valid even if this
    // HttpRequest is moved from or destroyed during the wait. A request without a state counts as
    // done.
    auto s = state_;
    waitUntil w([s] { return !s || s->done; });
    w.await_suspend(h);
}

// ---- HttpClient --------------------------------------------------------------------------

// libcurl is loaded and set up with the first request: a run that makes none never loads it.
HttpClient::HttpClient(HttpOptions options) : options_(options) {}

HttpClient::~HttpClient() {
    // Requests may outlive the client (a sequence without an owner): they read as failed.
    for (auto& s : active_) {
        // libcurl wants each easy handle taken out of the multi handle and freed before the multi
        // handle itself is cleaned up.
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), s->easy);
        curl_easy_cleanup(s->easy);
        s->easy = nullptr;
        // A request that lives on must not call abandon() on a client that is gone.
        s->client = nullptr;
        s->response.failure = HttpResponse::Failure::Unavailable;
        s->response.error = "the HTTP client closed before the request completed";
        s->done = true;
    }
    active_.clear();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpRequest HttpClient::request(std::string url) { return start(std::move(url), nullptr); }

HttpRequest HttpClient::postForm(std::string url, const std::vector<std::pair<std::string, std::string>>& fields) {
    globalInit();
    // The escaping needs a handle; any will do, it carries no state into the escape.
    CURL* e = curl_easy_init();
    std::string body;
    for (const auto& [k, v] : fields) {
        if (!body.empty()) body += '&';
        // Escaping both parts keeps '&' and '=' inside a value from being taken for separators:
        // the field "a b" with the value "c&d" becomes a%20b=c%26d.
        char* ek = curl_easy_escape(e, k.data(), static_cast<int>(k.size()));
        char* ev = curl_easy_escape(e, v.data(), static_cast<int>(v.size()));
        if (ek) body += ek;
        body += '=';
        if (ev) body += ev;
        curl_free(ek);
        curl_free(ev);
    }
    curl_easy_cleanup(e);
    return start(std::move(url), &body);
}

HttpRequest HttpClient::start(std::string url, const std::string* formBody) {
    auto s = std::make_shared<HttpRequest::State>();
    s->maxBody = options_.maxBodyBytes;
    globalInit();
    // One multi handle serves all of this client's requests and is kept until the destructor.
    if (!multi_) multi_ = curl_multi_init();
    CURL* e = curl_easy_init();
    if (!e || !multi_) {
        if (e) curl_easy_cleanup(e);
        s->response.error = "the HTTP client could not start a transfer";
        // Failures to start are reported through a request that is already done, so callers handle
        // them like any other failed response.
        s->done = true;
        return HttpRequest(s);
    }
    s->easy = e;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which does not go well with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options_.totalTimeoutMs);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBodyBytes));
    // A proxy from the environment must not stand between the game and a service on this machine.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    // libcurl's defaults, stated: an https answer counts only from the named host with a
    // certificate an authority we trust signed.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options_.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, s.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, s.get());
    // Lets poll() get from a finished easy handle back to its state.
    curl_easy_setopt(e, CURLOPT_PRIVATE, s.get());
    // The pointer decides, not the content: an empty form is still sent as a POST.
    if (formBody) {
        // The size has to be set before COPYPOSTFIELDS, which copies that many bytes. The copy is
        // needed because the body is a local of postForm(), gone before the transfer runs.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(formBody->size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, formBody->c_str());
    }
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
        curl_easy_cleanup(e);
        s->easy = nullptr;
        s->response.error = "the HTTP client could not start a transfer";
        s->done = true;
        return HttpRequest(s);
    }
    s->client = this;
    active_.push_back(s);
    return HttpRequest(s);
}

// Drops a transfer before its end. done stays false, and with the state out of active_ neither
// poll() nor the destructor will complete it later.
void HttpClient::abandon(HttpRequest::State& s) {
    auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& p) { return p.get() == &s; });
    if (it == active_.end()) return;
    auto keep = *it;  // the state may be held only by this list and the caller
    active_.erase(it);
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), s.easy);
    curl_easy_cleanup(s.easy);
    s.easy = nullptr;
    s.client = nullptr;
}

void HttpClient::finish(HttpRequest::State& s, int code) {
    CURL* e = s.easy;
    HttpResponse& r = s.response;
    long status = 0;
    // Has to be read before the handle is freed below; it stays 0 when no response came.
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    const auto c = static_cast<CURLcode>(code);
    // Comes before the general case because an abort by onBody arrives as CURLE_WRITE_ERROR. Both
    // ways of exceeding the limit end in the same failure, with the partial body dropped.
    if (s.tooLarge || c == CURLE_FILESIZE_EXCEEDED) {
        r.failure = HttpResponse::Failure::TooLarge;
        r.error = "response body larger than " + std::to_string(s.maxBody) + " bytes";
        r.body.clear();
    } else if (c != CURLE_OK) {
        r.failure = failureOf(c);
        // libcurl's own detail when it has one ("Failed to connect to ... port ..."), else its name.
        r.error = s.errorBuffer[0] ? std::string(s.errorBuffer) : std::string(curl_easy_strerror(c));
        r.body.clear();
    } else if (status >= 400) {
        // The body is kept here, unlike in the failures above, so the caller can read the server's
        // explanation. Redirects are not followed, so a 302 falls below 400 and counts as None.
        r.failure = HttpResponse::Failure::Status;
        r.error = "HTTP status " + std::to_string(status);
    } else {
        r.failure = HttpResponse::Failure::None;
    }
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), e);
    curl_easy_cleanup(e);
    s.easy = nullptr;
    s.client = nullptr;
    s.done = true;
}

void HttpClient::poll() {
    if (active_.empty()) return;
    int running = 0;
    curl_multi_perform(static_cast<CURLM*>(multi_), &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        HttpRequest::State* raw = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
        // Copied out now, because the message is no longer valid once finish() removes the handle.
        const int code = m->data.result;
        auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& p) { return p.get() == raw; });
        if (it == active_.end()) continue;
        // The list may hold the last reference, if the caller has dropped its request; this one
        // keeps the state alive through finish().
        auto keep = *it;
        active_.erase(it);
        finish(*keep, code);
    }
}

size_t HttpClient::activeTransfers() const { return active_.size(); }

HttpRequest HttpClient::get(std::string url) {
    // Without an engine or a client the request comes back already done, so a sequence waiting on
    // it is not held up.
    HttpClient* c = Engine::hasCurrent() ? Engine::current().subsystem<HttpClient>() : nullptr;
    if (c) return c->request(std::move(url));
    auto s = std::make_shared<HttpRequest::State>();
    s->response.error = "no HTTP client";
    s->done = true;
    return HttpRequest(s);
}

HttpRequest HttpClient::post(std::string url, const std::vector<std::pair<std::string, std::string>>& fields) {
    HttpClient* c = Engine::hasCurrent() ? Engine::current().subsystem<HttpClient>() : nullptr;
    if (c) return c->postForm(std::move(url), fields);
    auto s = std::make_shared<HttpRequest::State>();
    s->response.error = "no HTTP client";
    s->done = true;
    return HttpRequest(s);
}

}  // namespace zk
