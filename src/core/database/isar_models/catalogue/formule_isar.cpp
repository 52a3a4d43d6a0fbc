/*
 * Maps a set menu to a stored row and back. Plain fields are copied one to one, with the record's
 * id kept as businessId, while the menu's lines go into a list column as one JSON text per line.
 * Reading parses those texts again in the same order, and a text that does not parse into a line
 * makes the whole conversion fail.
 */
#include "core/database/isar_models/catalogue/formule_isar.h"

namespace tavrin {

const store::CollectionSchema<FormuleIsar>& FormuleIsar::schema() {
    using namespace store;
    using F = FormuleIsar;
    // Built once on the first call. A put with a known businessId replaces the stored menu, lines
    // included, because the lines are a column of the same row. The links to family and category
    // carry no index here.
    static const CollectionSchema<F> s("FormuleIsar", &F::id, {
        prop("businessId", &F::businessId, Index::uniqueReplace()),
        prop("code", &F::code, Index::hash()),
        prop("nom", &F::nom, Index::value()),
        prop("description", &F::description),
        prop("image", &F::image),
        prop("prixVente", &F::prixVente),
        prop("tva", &F::tva),
        prop("actif", &F::actif, Index::value()),
        prop("ordre", &F::ordre),
        prop("lignesJson", &F::lignesJson),
        prop("useStockVirtuel", &F::useStockVirtuel),
        prop("formuleFamilleId", &F::formuleFamilleId),
        prop("formuleCategorieId", &F::formuleCategorieId),
        prop("periodeActiviteDebut", &F::periodeActiviteDebut),
        prop("periodeActiviteFin", &F::periodeActiviteFin),
        prop("createdBy", &F::createdBy),
        prop("createdByName", &F::createdByName),
        prop("updatedBy", &F::updatedBy),
        prop("updatedByName", &F::updatedByName),
        prop("createdAt", &F::createdAt, Index::value()),
        prop("updatedAt", &F::updatedAt, Index::value()),
    });
    return s;
}

FormuleIsar FormuleIsar::fromDomain(const catalogue::Formule& f) {
    FormuleIsar r;
    r.businessId = f.id;
    r.code = f.code;
    r.nom = f.nom;
    r.description = f.description;
    r.image = f.image;
    r.prixVente = f.prixVente;
    r.tva = f.tva;
    r.actif = f.actif;
    r.ordre = f.ordre;
    // The lines are added in the menu's order, so position i in lignesJson is line i of the
    // record. A menu without lines gives an empty list.
    for (const auto& l : f.lignes) r.lignesJson.push_back(json::dumpCompact(l.toJson()));
    r.useStockVirtuel = f.useStockVirtuel;
    r.formuleFamilleId = f.formuleFamilleId;
    r.formuleCategorieId = f.formuleCategorieId;
    r.periodeActiviteDebut = f.periodeActiviteDebut;
    r.periodeActiviteFin = f.periodeActiviteFin;
    r.createdBy = f.createdBy;
    r.createdByName = f.createdByName;
    r.updatedBy = f.updatedBy;
    r.updatedByName = f.updatedByName;
    r.createdAt = f.createdAt;
    r.updatedAt = f.updatedAt;
    return r;
}

catalogue::Formule FormuleIsar::toDomain() const {
    catalogue::Formule f;
    f.id = businessId;
    f.code = code;
    f.nom = nom;
    f.description = description;
    f.image = image;
    f.prixVente = prixVente;
    f.tva = tva;
    f.actif = actif;
    f.ordre = ordre;
    // An empty list, which is also what a NULL column reads as, gives a menu without lines and
    // raises no error.
    for (std::size_t i = 0; i < lignesJson.size(); ++i) {
        try {
            f.lignes.push_back(catalogue::FormuleLigne::fromJson(json::parseText(lignesJson[i])));
        } catch (const JsonReadError& e) {
            // The error is thrown on with the list name and position added to its path, so a
            // failure in the third text is reported for index 2 of lignesJson. The record built so
            // far is discarded.
            throw e.nestedIn(json::detail::indexPath("lignesJson", i));
        }
    }
    f.useStockVirtuel = useStockVirtuel;
    f.formuleFamilleId = formuleFamilleId;
    f.formuleCategorieId = formuleCategorieId;
    f.periodeActiviteDebut = periodeActiviteDebut;
    f.periodeActiviteFin = periodeActiviteFin;
    f.createdBy = createdBy;
    f.createdByName = createdByName;
    f.updatedBy = updatedBy;
    f.updatedByName = updatedByName;
    f.createdAt = createdAt;
    f.updatedAt = updatedAt;
    return f;
}

}  // namespace tavrin
