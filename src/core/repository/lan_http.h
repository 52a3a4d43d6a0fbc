#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

namespace tavrin {

// No answer at all from the server (refused connection, time-out, bad URL).
class LanConnectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Who is calling and where: the base URL as the user typed it and the
// credentials of the connection (empty user name: no Authorization header).
struct LanEndpoint {
    std::string baseUrl;
    std::string userName;
    std::string password;
};

struct LanResponse {
    int status = 0;
    std::string body;
};

// "Basic " + Base64 of "user:password" in UTF-8; empty for an empty user name.
std::string lanAuthorizationHeader(const std::string& userName, const std::string& password);

// The path part of a request: the base URL's own path (a trailing "/" dropped,
// so that "http://h:8080/" gives "/tavrin_erp/...", not "//tavrin_erp/...")
// followed by path, which starts with "/".
std::string lanRequestPath(const std::string& baseUrl, const std::string& path);

// One blocking request (method "GET", "PUT", "POST" or "DELETE"). Throws
// LanConnectionError when no status came back; any status is returned.
// Credentials travel only in the Authorization header, never in the URL.
LanResponse lanRequest(const LanEndpoint& endpoint, const std::string& method, const std::string& path,
                       const std::string& body, std::chrono::milliseconds timeout);

}  // namespace tavrin
