/*
 * Chooses, call by call, between the local database and the server's documents. Reads of sales and
 * terminal transactions ask core_.openDatabase() first and fall back to core_.readAll; reads of
 * orders, sessions and quotes go straight to the core's document readers. Writes go to the
 * database when the pointer is not null and otherwise end in refuseLanWholeWrite, while quote
 * writes go directly to that refusal. The session searches are filters over getSessionsCaisse, so
 * they share its source.
 */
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

// A client machine's sales, orders, cash sessions and terminal payments are
// written by the server machine's operations on its stored records: a whole
// copy written from here would undo what another machine stored since it
// was read, and a retry after a lost answer would write it twice.
constexpr const char* kVenteParLeServeur = "une vente est enregistrée par son encaissement ou son annulation";
// These texts are the reason handed to refuseLanWholeWrite; each names the road the record takes
// instead, so keep them readable for a user.
constexpr const char* kCommandeParLeServeur = "une commande est enregistrée par ses actions";
constexpr const char* kSessionParLeServeur = "une session de caisse suit son ouverture, ses ventes et sa fermeture";
}  // namespace

std::vector<ventes::Vente> LanVentesOperations::getVentes() {
    // The database is asked for again on each call and no pointer is kept, so the source follows
    // whether it is open at that moment.
    if (auto* db = core_.openDatabase()) return db->getVentes();
    return core_.readAll<ventes::Vente>(kVentesLanFile, kVentesLanKey);
}

void LanVentesOperations::addVente(const ventes::Vente& v) {
    // Returning the void call ends the function here; without the return, a successful local write
    // would run on into the refusal below.
    if (auto* db = core_.openDatabase()) return db->addVente(v);
    // Reached only when no database is open. It throws LanWriteError, so a caller on a client
    // machine must expect an exception rather than a silent no-op.
    refuseLanWholeWrite(kVenteParLeServeur);
}

void LanVentesOperations::updateVente(const ventes::Vente& v) {
    if (auto* db = core_.openDatabase()) return db->updateVente(v);
    refuseLanWholeWrite(kVenteParLeServeur);
}

void LanVentesOperations::deleteVente(const std::string& id) {
    if (auto* db = core_.openDatabase()) return db->deleteVente(id);
    refuseLanWholeWrite(kVenteParLeServeur);
}

std::vector<ventes::Commande> LanVentesOperations::getCommandes() {
    // Unlike getVentes, this does not ask for the open database first; the choice of source is
    // left to the core.
    return core_.readAll<ventes::Commande>(kCommandesLanFile, kCommandesLanKey);
}

std::optional<ventes::Commande> LanVentesOperations::getCommandeById(const std::string& id) {
    // Uses the same file and key as getCommandes, so both look at one collection; change them
    // together.
    return core_.findById<ventes::Commande>(kCommandesLanFile, kCommandesLanKey, id);
}

void LanVentesOperations::addCommande(const ventes::Commande& c) {
    if (auto* db = core_.openDatabase()) return db->addCommande(c);
    refuseLanWholeWrite(kCommandeParLeServeur);
}

void LanVentesOperations::updateCommande(const ventes::Commande& c) {
    if (auto* db = core_.openDatabase()) return db->updateCommande(c);
    refuseLanWholeWrite(kCommandeParLeServeur);
}

void LanVentesOperations::deleteCommande(const std::string& id) {
    if (auto* db = core_.openDatabase()) return db->deleteCommande(id);
    refuseLanWholeWrite(kCommandeParLeServeur);
}

std::vector<ventes::SessionCaisse> LanVentesOperations::getSessionsCaisse() {
    return core_.readAll<ventes::SessionCaisse>(kSessionsLanFile, kSessionsLanKey);
}

std::vector<ventes::SessionCaisse> LanVentesOperations::getSessionsCaisseByDateRange(const DateTime& start,
                                                                                     const DateTime& end) {
    std::vector<ventes::SessionCaisse> inRange;
    // Both bounds are included, written with operator< alone. For a range from 09:00 to 09:00, a
    // session opened at 09:00 passes both tests, while one opened at 09:01 is dropped because end
    // < dateOuverture. A start later than end matches nothing. The loop keeps the returned vector
    // alive until it finishes, so moving its elements out costs no copy and affects no one else.
    for (auto& s : getSessionsCaisse())
        if (!(s.dateOuverture < start) && !(end < s.dateOuverture)) inRange.push_back(std::move(s));
    return inRange;
}

std::optional<ventes::SessionCaisse> LanVentesOperations::getSessionCaisseOuverte() {
    // Stops at the first open session in list order: if s1 and s2 are both open and s1 comes
    // first, s1 is returned. No open session gives nullopt.
    for (auto& s : getSessionsCaisse())
        if (s.statut == ventes::StatutCaisse::ouverte) return std::move(s);
    return std::nullopt;
}

std::optional<ventes::SessionCaisse> LanVentesOperations::getSessionCaisseOuverteParCaissier(
    const std::string& caissierId) {
    // Both conditions must hold on the same session: a cashier whose sessions are all closed gets
    // nullopt, even while another cashier's session is open.
    for (auto& s : getSessionsCaisse())
        if (s.caissierId == caissierId && s.statut == ventes::StatutCaisse::ouverte) return std::move(s);
    return std::nullopt;
}

void LanVentesOperations::addSessionCaisse(const ventes::SessionCaisse& s) {
    if (auto* db = core_.openDatabase()) return db->addSessionCaisse(s);
    refuseLanWholeWrite(kSessionParLeServeur);
}

void LanVentesOperations::updateSessionCaisse(const ventes::SessionCaisse& s) {
    if (auto* db = core_.openDatabase()) return db->updateSessionCaisse(s);
    refuseLanWholeWrite(kSessionParLeServeur);
}

void LanVentesOperations::deleteSessionCaisse(const std::string& id) {
    if (auto* db = core_.openDatabase()) return db->deleteSessionCaisse(id);
    refuseLanWholeWrite(kSessionParLeServeur);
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
}  // namespace

// The parameter is unnamed because nothing in the quote is looked at: the call is refused whatever
// it holds.
void LanVentesOperations::addDevis(const devis::Devis&) { refuseLanWholeWrite("un devis ne s'enregistre pas en entier depuis un poste client"); }

void LanVentesOperations::updateDevis(const devis::Devis&) { refuseLanWholeWrite("un devis ne s'enregistre pas en entier depuis un poste client"); }

void LanVentesOperations::deleteDevis(const std::string&) { refuseLanWholeWrite("un devis ne s'enregistre pas en entier depuis un poste client"); }

std::vector<tpe::TpeTransaction> LanVentesOperations::getTpeTransactions() {
    // Follows the same order as getVentes: the local records win when the database is open, and
    // the server's document is read only without it.
    if (auto* db = core_.openDatabase()) return db->getTpeTransactions();
    return core_.readAll<tpe::TpeTransaction>(kTpeLanFile, kTpeLanKey);
}

void LanVentesOperations::updateTpeTransaction(const tpe::TpeTransaction& t) {
    if (auto* db = core_.openDatabase()) return db->updateTpeTransaction(t);
    refuseLanWholeWrite("un paiement par terminal est enregistré par sa synchronisation");
}

}  // namespace tavrin
