#include "core/database/isar_models/stocks/stock_entrepot_isar.h"

namespace tavrin {

const store::CollectionSchema<StockEntrepotIsar>& StockEntrepotIsar::schema() {
    using namespace store;
    static const CollectionSchema<StockEntrepotIsar> s("StockEntrepotIsar", &StockEntrepotIsar::id, {
        prop("businessId", &StockEntrepotIsar::businessId, Index::uniqueReplace()),
        prop("entrepotId", &StockEntrepotIsar::entrepotId, Index::hash()),
        prop("code", &StockEntrepotIsar::code, Index::value()),
        prop("codeBarre", &StockEntrepotIsar::codeBarre),
        prop("nom", &StockEntrepotIsar::nom, Index::value()),
        prop("description", &StockEntrepotIsar::description),
        prop("prixAchat", &StockEntrepotIsar::prixAchat),
        prop("prixVente", &StockEntrepotIsar::prixVente),
        prop("tva", &StockEntrepotIsar::tva),
        prop("unite", &StockEntrepotIsar::unite),
        prop("stockActuel", &StockEntrepotIsar::stockActuel),
        prop("actif", &StockEntrepotIsar::actif, Index::value()),
        prop("createdAt", &StockEntrepotIsar::createdAt, Index::value()),
        prop("updatedAt", &StockEntrepotIsar::updatedAt),
    });
    return s;
}

}  // namespace tavrin
