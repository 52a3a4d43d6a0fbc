#include "core/database/isar_models/stocks/bon_stock_isar.h"

#include "core/database/isar_models/business_id_check.h"
#include "platform/json.h"

namespace tavrin {

const store::CollectionSchema<BonStockIsar>& BonStockIsar::schema() {
    using namespace store;
    using B = BonStockIsar;
    // The last argument for type and statut repeats the default given to the member in the struct,
    // so the two have to be changed together. The value index on date covers the column that
    // sortByDateDesc orders by.
    static const CollectionSchema<B> s("BonStockIsar", &B::id, {
        prop("businessId", &B::businessId, Index::uniqueReplace()),
        prop("reference", &B::reference, Index::hash()),
        prop("type", &B::type, Index::hash(), stocks::TypeBon::entree),
        prop("statut", &B::statut, Index::hash(), stocks::StatutBon::brouillon),
        prop("date", &B::date, Index::value()),
        prop("entrepotSourceId", &B::entrepotSourceId),
        prop("entrepotSourceNom", &B::entrepotSourceNom),
        prop("entrepotDestinationId", &B::entrepotDestinationId),
        prop("entrepotDestinationNom", &B::entrepotDestinationNom),
        prop("lignesJson", &B::lignesJson),
        prop("montantTotal", &B::montantTotal),
        prop("motif", &B::motif),
        prop("beneficiaire", &B::beneficiaire),
        prop("notes", &B::notes),
        prop("creePar", &B::creePar),
        prop("createdAt", &B::createdAt),
        prop("updatedAt", &B::updatedAt),
    });
    return s;
}

BonStockIsar BonStockIsar::fromDomain(const stocks::BonStock& b) {
    // Checked before the lines are serialised, so a voucher with an empty identifier is refused
    // before a row is built.
    requireBusinessId("BonStockIsar", b.id);
    // montantTotal is copied and not summed from the lines, so code that edits the lines has to
    // bring the total up to date before storing. updatedAt likewise comes from the voucher, not
    // from the clock.
    return BonStockIsar{
        .id = store::kAutoIncrement,
        .businessId = b.id,
        .reference = b.reference,
        .type = b.type,
        .statut = b.statut,
        .date = b.date,
        .entrepotSourceId = b.entrepotSourceId,
        .entrepotSourceNom = b.entrepotSourceNom,
        .entrepotDestinationId = b.entrepotDestinationId,
        .entrepotDestinationNom = b.entrepotDestinationNom,
        .lignesJson = json::dumpCompact(json::listValue(b.lignes, [](const stocks::LigneBon& l) { return l.toJson(); })),
        .montantTotal = b.montantTotal,
        .motif = b.motif,
        .beneficiaire = b.beneficiaire,
        .notes = b.notes,
        .creePar = b.creePar,
        .createdAt = b.createdAt,
        .updatedAt = b.updatedAt,
    };
}

// Both warehouse names are stored beside their ids, so the voucher is rebuilt from this row alone,
// without a lookup. Each element of lignesJson goes through LigneBon::fromJson, the counterpart of
// the toJson used in fromDomain, so the two formats must stay in step or stored vouchers stop
// being readable.
stocks::BonStock BonStockIsar::toDomain() const {
    return stocks::BonStock{
        .id = businessId,
        .reference = reference,
        .type = type,
        .statut = statut,
        .date = date,
        .entrepotSourceId = entrepotSourceId,
        .entrepotSourceNom = entrepotSourceNom,
        .entrepotDestinationId = entrepotDestinationId,
        .entrepotDestinationNom = entrepotDestinationNom,
        .lignes = json::readStoredList("lignesJson", lignesJson, &stocks::LigneBon::fromJson),
        .montantTotal = montantTotal,
        .motif = motif,
        .beneficiaire = beneficiaire,
        .notes = notes,
        .creePar = creePar,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
