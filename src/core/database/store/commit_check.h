#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/database/store/schema.h"

namespace tavrin::store {

class Store;

// A row the committing transaction wrote (put or deleted); wholeTable when
// the whole table changed and the key means nothing.
struct TouchedRow {
    const SchemaBase* schema;
    std::int64_t key;
    bool wholeTable;
};

// The transaction about to commit, as a check sees it: what it wrote, its
// name, and the state before it. Reads made in the check see the
// transaction's own writes; those made inside readBefore see the store as it
// stood before the transaction (the write lock is held all along, so nothing
// else commits in between). A check only reads.
struct CommittingTransaction {
    Store& store;
    const std::vector<TouchedRow>& touched;
    // The operation that opened the transaction, when it was named (see
    // TransactionName), else empty.
    std::string name;
    std::function<void(const std::function<void()>&)> readBefore;
};

// Run by every store at the commit of each outermost write transaction,
// before the commit itself: a check that throws undoes the transaction and
// its exception goes on to the writer. None by default: a release runs none.
using CommitCheck = std::function<void(const CommittingTransaction&)>;
void setCommitCheck(CommitCheck check);
bool hasCommitCheck();

// Names, while it lives, the write transactions this thread opens or joins
// (the innermost name counts, the outer one when none is open inside it),
// for the commit check to say which operation broke what it checks.
class TransactionName {
public:
    explicit TransactionName(std::string name);
    ~TransactionName();
    TransactionName(const TransactionName&) = delete;
    TransactionName& operator=(const TransactionName&) = delete;

private:
    std::size_t depth_;
};

}  // namespace tavrin::store
