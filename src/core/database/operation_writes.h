#pragma once

#include <stdexcept>
#include <string>

namespace tavrin {

// The writes of a LAN operation on this thread, while a scope lives (the
// operation route opens one around the checks of its declaration and its
// handler). There a collection's add never replaces a stored record: a new
// record under a stored id is an error, and a change of a stored record is
// an update of the record read in the same transaction. The roads that copy
// a record whole by its id (the cloud mirror's pull) write outside any such
// scope.
class OperationWrites {
public:
    class Scope {
    public:
        Scope() { ++depth(); }
        ~Scope() { --depth(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
    static bool active() { return depth() > 0; }

private:
    static int& depth() {
        thread_local int n = 0;
        return n;
    }
};

// An operation's add met a record stored under the id it adds: nothing was
// written (the route answers it as a refusal).
class RecordAlreadyStored : public std::runtime_error {
public:
    static constexpr const char* kReason = "Un enregistrement existe déjà sous cet identifiant";
    RecordAlreadyStored(std::string collection, std::string id)
        : std::runtime_error(kReason), collection_(std::move(collection)), id_(std::move(id)) {}
    const std::string& collection() const { return collection_; }
    const std::string& id() const { return id_; }

private:
    std::string collection_;
    std::string id_;
};

}  // namespace tavrin
