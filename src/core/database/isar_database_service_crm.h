#pragma once

namespace tavrin {

class IsarDatabaseService;

// The local database service's operations on this family of record kinds;
// IsarDatabaseService inherits them.
class IsarCrmOperations {
protected:
    IsarCrmOperations() = default;
    ~IsarCrmOperations() = default;

private:
    IsarDatabaseService& service();
};

}  // namespace tavrin
