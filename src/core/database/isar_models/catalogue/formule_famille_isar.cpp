/*
 * Converts the two groupings of set menus, families and categories, to stored rows and back. Both
 * have the same fields apart from the category's link to its family, so one template lists the
 * shared properties and another copies them. Each class adds what differs by itself: the
 * identifier, which changes its name between record and row, and for categories formuleFamilleId.
 * The result is two separate collections that keep the same layout.
 */
#include "core/database/isar_models/catalogue/formule_famille_isar.h"

namespace tavrin {

namespace {

// The properties the two groupings share; R is the row class.
template <class R>
std::vector<store::PropertyPtr<R>> formuleGroupeIsarProps() {
    using namespace store;
    // R is filled in per row class, so the member pointers belong to that class while names and
    // indexes stay equal. A change here alters both collections. The list is returned by value,
    // which lets a caller append to it.
    return {
        prop("businessId", &R::businessId, Index::uniqueReplace()),
        prop("code", &R::code, Index::hash()),
        prop("nom", &R::nom, Index::value()),
        prop("description", &R::description),
        prop("actif", &R::actif, Index::value()),
        prop("ordre", &R::ordre),
        prop("createdAt", &R::createdAt, Index::value()),
        prop("updatedAt", &R::updatedAt, Index::value()),
        prop("createdBy", &R::createdBy),
        prop("createdByName", &R::createdByName),
        prop("updatedBy", &R::updatedBy),
        prop("updatedByName", &R::updatedByName),
    };
}

// Copies the shared fields between record and row (either way).
template <class To, class From>
void formuleGroupeIsarCopy(const From& from, To& to) {
    // The identifier is not copied here, since it is id in the record and businessId in the row; a
    // caller that forgot it would leave it empty.
    to.code = from.code;
    to.nom = from.nom;
    to.description = from.description;
    to.actif = from.actif;
    to.ordre = from.ordre;
    to.createdAt = from.createdAt;
    to.updatedAt = from.updatedAt;
    to.createdBy = from.createdBy;
    to.createdByName = from.createdByName;
    to.updatedBy = from.updatedBy;
    to.updatedByName = from.updatedByName;
}

}  // namespace

const store::CollectionSchema<FormuleFamilleIsar>& FormuleFamilleIsar::schema() {
    static const store::CollectionSchema<FormuleFamilleIsar> s("FormuleFamilleIsar", &FormuleFamilleIsar::id,
                                                               formuleGroupeIsarProps<FormuleFamilleIsar>());
    return s;
}

FormuleFamilleIsar FormuleFamilleIsar::fromDomain(const catalogue::FormuleFamille& f) {
    FormuleFamilleIsar r;
    r.businessId = f.id;
    formuleGroupeIsarCopy(f, r);
    return r;
}

catalogue::FormuleFamille FormuleFamilleIsar::toDomain() const {
    catalogue::FormuleFamille f;
    f.id = businessId;
    formuleGroupeIsarCopy(*this, f);
    return f;
}

const store::CollectionSchema<FormuleCategorieIsar>& FormuleCategorieIsar::schema() {
    // The lambda is called on the spot, within the one-time initialisation, so the link property
    // is appended before the schema is built from the list. Its position at the end has no effect,
    // as properties are numbered by name.
    static const store::CollectionSchema<FormuleCategorieIsar> s("FormuleCategorieIsar", &FormuleCategorieIsar::id, [] {
        auto props = formuleGroupeIsarProps<FormuleCategorieIsar>();
        props.push_back(store::prop("formuleFamilleId", &FormuleCategorieIsar::formuleFamilleId, store::Index::hash()));
        return props;
    }());
    return s;
}

FormuleCategorieIsar FormuleCategorieIsar::fromDomain(const catalogue::FormuleCategorie& c) {
    FormuleCategorieIsar r;
    r.businessId = c.id;
    r.formuleFamilleId = c.formuleFamilleId;
    formuleGroupeIsarCopy(c, r);
    return r;
}

catalogue::FormuleCategorie FormuleCategorieIsar::toDomain() const {
    catalogue::FormuleCategorie c;
    c.id = businessId;
    c.formuleFamilleId = formuleFamilleId;
    formuleGroupeIsarCopy(*this, c);
    return c;
}

}  // namespace tavrin
