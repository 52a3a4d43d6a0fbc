#include "core/database/isar_database_service_ventes.h"

#include "core/database/isar_database_service_family.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/repository/data_repository_interface.h"

namespace tavrin {

namespace {

struct VenteKind {
    using Record = ventes::Vente;
    using Row = VenteIsar;
    static constexpr std::string_view collection = "ventes";
    static constexpr std::string_view deletionLog = "ventes";
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {VenteIsar::sortByDateDesc()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

}  // namespace

IsarDatabaseService& IsarVentesOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

Subscription IsarVentesOperations::watchVentes(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<VenteKind>(service(), std::move(fn), std::move(d));
}

std::vector<ventes::Vente> IsarVentesOperations::getVentes() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getVentes();
    return family::list<VenteKind>(s);
}

void IsarVentesOperations::addVente(const ventes::Vente& v) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addVente(v);
    family::add<VenteKind>(s, v);
}

void IsarVentesOperations::updateVente(const ventes::Vente& v) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateVente(v);
    family::update<VenteKind>(s, v);
}

void IsarVentesOperations::deleteVente(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteVente(id);
    family::remove<VenteKind>(s, id);
}

}  // namespace tavrin
