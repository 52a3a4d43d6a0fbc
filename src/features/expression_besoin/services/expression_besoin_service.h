#pragma once

#include "features/expression_besoin/models/expression_besoin.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::expression_besoin {

// The purchase requisitions. Other modules create requisitions already
// awaiting delivery through create (a supply ordered rather than received).
class ExpressionBesoinService {
public:
    explicit ExpressionBesoinService(IsarDatabaseService& db) : db_(db) {}
    static ExpressionBesoinService& instance();

    // Stores the complete record as given: the caller sets its id, number,
    // status and lines; nothing is checked or numbered here.
    ExpressionBesoin create(const ExpressionBesoin& expression);

private:
    IsarDatabaseService& db_;
};

}  // namespace tavrin::expression_besoin
