#pragma once

namespace tavrin {

class IsarDatabaseService;

// The local database service's operations on this family of record kinds;
// IsarDatabaseService inherits them.
class IsarPersonnelOperations {
protected:
    IsarPersonnelOperations() = default;
    ~IsarPersonnelOperations() = default;

private:
    IsarDatabaseService& service();
};

}  // namespace tavrin
