#include "core/database/isar_models/tresorerie/operation_tresorerie_isar.h"

#include "core/database/store/store.h"
#include "platform/sqlite.h"
#include "platform/text.h"

namespace tavrin {

// With validated operations of 1000 in and 300 out, plus a draft of 50, the result is 1000 - 300 =
// 700. Any type other than "sortie" counts as positive. TOTAL yields 0 when no row matches, where
// SUM would yield null.
double OperationTresorerieIsar::totalValideesDuCompte(store::Store& store, const std::string& compteId) {
    const auto& s = schema();
    std::vector<SqlValue> params;
    const std::string montant = quoteIdentifier(s.column("montant").name);
    // Built step by step: the parameters follow the order of their marks.
    std::string sql = "SELECT TOTAL(CASE WHEN " +
                      store::Filter::equalTo("type", std::string("sortie")).toSql(s, params) + " THEN -" + montant +
                      " ELSE " + montant + " END) FROM " + s.sql().table + " WHERE ";
    // toSql appends its values to the same params, so "sortie" from the SELECT part comes first
    // and the two values of this condition follow.
    sql += (compteIdEqualTo(compteId) && store::Filter::equalTo("statut", std::string("validee"))).toSql(s, params);
    double total = 0;
    store.withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare(sql);
        st.bindAllStatic(params);  // params outlive the steps
        if (st.step()) total = st.columnDouble(0);
        // prepare hands out a reference, so the statement outlives this block. Without the reset
        // it would stay on its row and keep the read open.
        st.reset();
    });
    return total;
}

const store::CollectionSchema<OperationTresorerieIsar>& OperationTresorerieIsar::schema() {
    using namespace store;
    using R = OperationTresorerieIsar;
    using tresorerie::CategorieOperation;
    using tresorerie::StatutOperation;
    using tresorerie::TypeOperation;
    static const CollectionSchema<R> s("OperationTresorerieIsar", &R::id, {
        prop("businessId", &R::businessId, Index::uniqueReplace()),
        prop("categorie", &R::categorie, Index::hash(), CategorieOperation::reglementClient),
        prop("compteDestinationId", &R::compteDestinationId),
        prop("compteId", &R::compteId, Index::hash()),
        prop("compteNom", &R::compteNom),
        prop("createdAt", &R::createdAt),
        prop("createdBy", &R::createdBy),
        prop("createdByName", &R::createdByName),
        prop("dateOperation", &R::dateOperation, Index::value()),
        prop("dateRapprochement", &R::dateRapprochement),
        prop("estRapprochee", &R::estRapprochee, Index::value()),
        prop("factureId", &R::factureId),
        prop("libelle", &R::libelle),
        prop("modeReglement", &R::modeReglement),
        prop("montant", &R::montant),
        prop("notes", &R::notes),
        prop("numero", &R::numero, Index::uniqueHash()),
        prop("reference", &R::reference),
        prop("reglementId", &R::reglementId, Index::hash()),
        prop("searchText", &R::searchText),
        prop("statut", &R::statut, Index::hash(), StatutOperation::brouillon),
        prop("tiersId", &R::tiersId),
        prop("tiersNom", &R::tiersNom),
        prop("type", &R::type, Index::hash(), TypeOperation::entree),
        prop("updatedAt", &R::updatedAt),
    }, {
        // The balance's sum reads this index alone: the account's validated
        // operations, their direction and amount, without the rows (the
        // status index would walk nearly every operation of the file).
        CompositeIndex{.name = "compteId_statut_solde", .properties = {"compteId", "statut", "type", "montant"}},
    });
    return s;
}

// Label "Vente ÉCOLE", number "OPT-a" and account "Caisse", without third party or reference, give
// "vente école|opt-a|caisse||", with | standing for the separator. Changing the folding, the field
// order or the separator leaves rows already stored in the old form.
OperationTresorerieIsar OperationTresorerieIsar::fromDomain(const tresorerie::OperationTresorerie& o) {
    std::string search;
    for (const std::string* field : {&o.libelle, &o.numero, &o.compteNom}) {
        search += text::foldCase(*field);
        search += kSearchSeparator;
    }
    // The separator is added even when the third party is absent, so the account name and the
    // reference never touch.
    if (o.tiersNom) search += text::foldCase(*o.tiersNom);
    search += kSearchSeparator;
    if (o.reference) search += text::foldCase(*o.reference);
    return OperationTresorerieIsar{
        .businessId = o.id,
        .numero = o.numero,
        .type = o.type,
        .categorie = o.categorie,
        .compteId = o.compteId,
        .compteNom = o.compteNom,
        .dateOperation = o.dateOperation,
        .montant = o.montant,
        .libelle = o.libelle,
        .reference = o.reference,
        .modeReglement = o.modeReglement ? std::optional<std::string>(enumName(*o.modeReglement)) : std::nullopt,
        .reglementId = o.reglementId,
        .factureId = o.factureId,
        .compteDestinationId = o.compteDestinationId,
        .tiersNom = o.tiersNom,
        .tiersId = o.tiersId,
        .statut = o.statut,
        .notes = o.notes,
        .estRapprochee = o.estRapprochee,
        .dateRapprochement = o.dateRapprochement,
        .createdBy = o.createdBy,
        .createdByName = o.createdByName,
        .createdAt = o.createdAt,
        .updatedAt = o.updatedAt,
        .searchText = std::move(search),
    };
}

// Picks one of two routes. Normally the folded text is looked up in searchText, and rows where
// that is null are searched field by field. An empty text, or one holding the separator, goes
// field by field for every row.
store::Filter OperationTresorerieIsar::searchContains(const std::string& text) {
    using store::Filter;
    // The false asks for a match that ignores case, which is the costlier way because each field
    // is folded as it is read.
    const auto eachField = [&] {
        return Filter::contains("libelle", text, false) || Filter::contains("numero", text, false) ||
               Filter::contains("compteNom", text, false) || Filter::contains("tiersNom", text, false) ||
               Filter::contains("reference", text, false);
    };
    const std::string folded = text::foldCase(text);
    // A text holding the separator could match across two fields of the kept form.
    if (folded.empty() || folded.find(kSearchSeparator) != std::string::npos) return eachField();
    // Both sides are folded already: a plain byte search, no folding per row.
    return Filter::contains("searchText", folded, true) || (Filter::isNull("searchText") && eachField());
}

tresorerie::OperationTresorerie OperationTresorerieIsar::toDomain() const {
    std::optional<facturation::ModeReglement> mode;
    // An absent mode stays absent, while a text that names no mode becomes the default: "bitcoin"
    // reads as especes.
    if (modeReglement) mode = enumFromNameOr(*modeReglement, facturation::kModeReglementParDefaut);
    return tresorerie::OperationTresorerie{
        .id = businessId,
        .numero = numero,
        .type = type,
        .categorie = categorie,
        .compteId = compteId,
        .compteNom = compteNom,
        .dateOperation = dateOperation,
        .montant = montant,
        .libelle = libelle,
        .reference = reference,
        .modeReglement = mode,
        .reglementId = reglementId,
        .factureId = factureId,
        .compteDestinationId = compteDestinationId,
        .tiersNom = tiersNom,
        .tiersId = tiersId,
        .statut = statut,
        .notes = notes,
        .estRapprochee = estRapprochee,
        .dateRapprochement = dateRapprochement,
        .createdBy = createdBy,
        .createdByName = createdByName,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
