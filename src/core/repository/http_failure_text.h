#pragma once

#include <httplib.h>

#include <string>

namespace tavrin {

// Why an HTTP exchange failed, in French words a user can read (the HTTP
// library names its failures in English: "Connection", "Read"...).
std::string httpFailureText(httplib::Error error);

}  // namespace tavrin
