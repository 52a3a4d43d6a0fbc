#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tavrin::testing {

// Sets the process's local time zone (TZ) for one scope and puts the previous
// one back, so that a test can hold daylight-saving days whatever the machine.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

}  // namespace tavrin::testing
