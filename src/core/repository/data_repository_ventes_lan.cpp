#include "core/repository/data_repository_ventes_lan.h"

#include "core/database/isar_database_service_native.h"

namespace tavrin {

namespace {
const std::string kVentesLanFile = "ventes.json";
const std::string kVentesLanKey = "ventes";
const std::string kCommandesLanFile = "commandes.json";
const std::string kCommandesLanKey = "commandes";
const std::string kSessionsLanFile = "sessions_caisse.json";
const std::string kSessionsLanKey = "sessions_caisse";
const std::string kDevisLanFile = "devis.json";
const std::string kDevisLanKey = "devis";
const std::string kTpeLanFile = "tpe_transactions.json";
const std::string kTpeLanKey = "tpe_transactions";
}  // namespace

std::vector<ventes::Vente> LanVentesOperations::getVentes() {
    if (auto* db = core_.openDatabase()) return db->getVentes();
    return core_.readAll<ventes::Vente>(kVentesLanFile, kVentesLanKey);
}

void LanVentesOperations::addVente(const ventes::Vente& v) {
    if (auto* db = core_.openDatabase()) return db->addVente(v);
    core_.appendAdd(kVentesLanFile, kVentesLanKey, v);
}

void LanVentesOperations::updateVente(const ventes::Vente& v) {
    if (auto* db = core_.openDatabase()) return db->updateVente(v);
    core_.upsert(kVentesLanFile, kVentesLanKey, v);
}

void LanVentesOperations::deleteVente(const std::string& id) {
    if (auto* db = core_.openDatabase()) return db->deleteVente(id);
    core_.deleteById<ventes::Vente>(kVentesLanFile, kVentesLanKey, id);
}

std::vector<ventes::Commande> LanVentesOperations::getCommandes() {
    return core_.readAll<ventes::Commande>(kCommandesLanFile, kCommandesLanKey);
}

std::optional<ventes::Commande> LanVentesOperations::getCommandeById(const std::string& id) {
    return core_.findById<ventes::Commande>(kCommandesLanFile, kCommandesLanKey, id);
}

void LanVentesOperations::addCommande(const ventes::Commande& c) {
    core_.guardedAdd(kCommandesLanFile, kCommandesLanKey, c);
}

void LanVentesOperations::updateCommande(const ventes::Commande& c) {
    core_.upsert(kCommandesLanFile, kCommandesLanKey, c);
}

void LanVentesOperations::deleteCommande(const std::string& id) {
    core_.deleteById<ventes::Commande>(kCommandesLanFile, kCommandesLanKey, id);
}

std::vector<ventes::SessionCaisse> LanVentesOperations::getSessionsCaisse() {
    return core_.readAll<ventes::SessionCaisse>(kSessionsLanFile, kSessionsLanKey);
}

std::vector<ventes::SessionCaisse> LanVentesOperations::getSessionsCaisseByDateRange(const DateTime& start,
                                                                                     const DateTime& end) {
    std::vector<ventes::SessionCaisse> inRange;
    for (auto& s : getSessionsCaisse())
        if (!(s.dateOuverture < start) && !(end < s.dateOuverture)) inRange.push_back(std::move(s));
    return inRange;
}

std::optional<ventes::SessionCaisse> LanVentesOperations::getSessionCaisseOuverte() {
    for (auto& s : getSessionsCaisse())
        if (s.statut == ventes::StatutCaisse::ouverte) return std::move(s);
    return std::nullopt;
}

std::optional<ventes::SessionCaisse> LanVentesOperations::getSessionCaisseOuverteParCaissier(
    const std::string& caissierId) {
    for (auto& s : getSessionsCaisse())
        if (s.caissierId == caissierId && s.statut == ventes::StatutCaisse::ouverte) return std::move(s);
    return std::nullopt;
}

void LanVentesOperations::addSessionCaisse(const ventes::SessionCaisse& s) {
    core_.guardedAdd(kSessionsLanFile, kSessionsLanKey, s);
}

void LanVentesOperations::updateSessionCaisse(const ventes::SessionCaisse& s) {
    core_.upsert(kSessionsLanFile, kSessionsLanKey, s);
}

void LanVentesOperations::deleteSessionCaisse(const std::string& id) {
    core_.deleteById<ventes::SessionCaisse>(kSessionsLanFile, kSessionsLanKey, id);
}

std::vector<devis::Devis> LanVentesOperations::getDevis() {
    return core_.readAll<devis::Devis>(kDevisLanFile, kDevisLanKey);
}

std::optional<devis::Devis> LanVentesOperations::getDevisById(const std::string& id) {
    return core_.findById<devis::Devis>(kDevisLanFile, kDevisLanKey, id);
}

// A quote is created, edited, moved and deleted on a client machine only by
// the server's operations and patches, on the quote as stored: a whole
// quote written from here would put back this machine's earlier copy and
// repeat itself after a lost answer.
namespace {
[[noreturn]] void refuserEcritureDevis() {
    throw LanWriteError("Cette modification passe par le serveur : un devis ne s'enregistre pas en entier depuis un poste client");
}
}  // namespace

void LanVentesOperations::addDevis(const devis::Devis&) { refuserEcritureDevis(); }

void LanVentesOperations::updateDevis(const devis::Devis&) { refuserEcritureDevis(); }

void LanVentesOperations::deleteDevis(const std::string&) { refuserEcritureDevis(); }

std::vector<tpe::TpeTransaction> LanVentesOperations::getTpeTransactions() {
    if (auto* db = core_.openDatabase()) return db->getTpeTransactions();
    return core_.readAll<tpe::TpeTransaction>(kTpeLanFile, kTpeLanKey);
}

void LanVentesOperations::updateTpeTransaction(const tpe::TpeTransaction& t) {
    if (auto* db = core_.openDatabase()) return db->updateTpeTransaction(t);
    core_.upsert(kTpeLanFile, kTpeLanKey, t);
}

}  // namespace tavrin
