/*
 * Fetches URLs over libcurl and gathers status, body, announced length and redirect target into
 * one result. The handle lives as long as its client, so connection reuse depends on whether a
 * caller keeps a client or makes one per request.
 */
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <string>

namespace tools::test {

struct FetchResult {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    // The Content-Length announced, -1 when none.
    curl_off_t contentLength = -1;
    // Where a redirect answer points (not followed); empty when none.
    std::string redirectUrl;
};

// A plain libcurl easy handle; consecutive Gets reuse its connection
// (keep-alive). Paths are sent as given, dot segments included.
class TestClient {
public:
    TestClient() : _curl(curl_easy_init()) {}
    ~TestClient() { curl_easy_cleanup(_curl); }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    FetchResult Get(const std::string& url, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        FetchResult result;
        curl_easy_setopt(_curl, CURLOPT_URL, url.c_str());
        // Without this libcurl would collapse "/../" itself, and the server would not see the dot
        // segments.
        curl_easy_setopt(_curl, CURLOPT_PATH_AS_IS, 1L);
        // Keeps libcurl from using signals for timeouts, which matters in a process with several
        // threads.
        curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(_curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
        curl_easy_setopt(_curl, CURLOPT_WRITEFUNCTION, &Append);
        curl_easy_setopt(_curl, CURLOPT_WRITEDATA, &result.body);
        result.code = curl_easy_perform(_curl);
        // Stays 0 when no response arrived, for example after a timeout.
        curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &result.status);
        curl_easy_getinfo(_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &result.contentLength);
        char* redirect = nullptr;
        curl_easy_getinfo(_curl, CURLINFO_REDIRECT_URL, &redirect);
        // The string belongs to the handle, so it is copied before the handle is reused or cleaned
        // up.
        result.redirectUrl = redirect ? redirect : "";
        return result;
    }

private:
    static size_t Append(char* data, size_t size, size_t count, void* body) {
        static_cast<std::string*>(body)->append(data, size * count);
        // Returning any other number would make libcurl abort the transfer with a write error.
        return size * count;
    }

    CURL* _curl;
};

// Uses a new handle for each call, so it opens a new connection.
inline FetchResult Fetch(const std::string& url,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return TestClient().Get(url, timeout);
}

}  // namespace tools::test
