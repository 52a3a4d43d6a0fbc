#pragma once

#include <chrono>

// How long tests may wait for what runs on a worker or a server. Sanitizer
// builds run several times slower, so their waits grow with them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVRIN_TEST_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAVRIN_TEST_UNDER_SANITIZER 1
#endif
#endif

namespace tavrin::testing {

#ifdef TAVRIN_TEST_UNDER_SANITIZER
inline constexpr int kTestTimeScale = 4;
#else
inline constexpr int kTestTimeScale = 1;
#endif

// A wait's bound in milliseconds (QTest::qWaitFor and the like).
constexpr int scaledMs(int ms) { return ms * kTestTimeScale; }
template <class Rep, class Period>
constexpr std::chrono::duration<Rep, Period> scaledBound(std::chrono::duration<Rep, Period> d) {
    return d * kTestTimeScale;
}

}  // namespace tavrin::testing
