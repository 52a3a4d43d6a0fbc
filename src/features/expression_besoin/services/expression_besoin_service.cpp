#include "features/expression_besoin/services/expression_besoin_service.h"

#include "core/database/isar_database_service_native.h"

namespace tavrin::expression_besoin {

ExpressionBesoinService& ExpressionBesoinService::instance() {
    static ExpressionBesoinService service(IsarDatabaseService::instance());
    return service;
}

ExpressionBesoin ExpressionBesoinService::create(const ExpressionBesoin& expression) {
    db_.addExpressionBesoin(expression);
    return expression;
}

}  // namespace tavrin::expression_besoin
