#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// The key of one user action whose operations a client machine asks the
// server to run: drawn once when the action starts and kept across its
// retries, so that the server applies each operation of the action once.
// The caller that owns the action (a screen, a worker) holds the scope
// around its service calls on its thread; each operation's key is the
// action's key and the operation's name. Without a scope, each call is an
// action of its own with a fresh key (retried with it only within the call).
class LanOperationKeyScope {
public:
    explicit LanOperationKeyScope(std::string actionKey);
    ~LanOperationKeyScope();
    LanOperationKeyScope(const LanOperationKeyScope&) = delete;
    LanOperationKeyScope& operator=(const LanOperationKeyScope&) = delete;

private:
    std::optional<std::string> previous_;
};

// A new action key ("op_<ms>_<random>").
std::string newLanOperationKey();
// The key of the operation within this thread's action.
std::string lanOperationKey(std::string_view operation);

}  // namespace tavrin
