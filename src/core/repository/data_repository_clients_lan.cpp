#include "core/repository/data_repository_clients_lan.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_catalogue_lan.h"

namespace tavrin {

namespace {
const std::string kClientsLanClientsFile = "clients.json";
const std::string kClientsLanClientsKey = "clients";
const std::string kClientsLanContactsFile = "contacts.json";
const std::string kClientsLanContactsKey = "contacts";
// Three documents are stored under a key that is not their collection's name.
const std::string kClientsLanGroupesFile = "groupes_clients.json";
const std::string kClientsLanGroupesKey = "groupes";
const std::string kClientsLanChampsFile = "champs_personnalises.json";
const std::string kClientsLanChampsKey = "champs";
const std::string kClientsLanTablesFile = "tables_salle.json";
const std::string kClientsLanTablesKey = "tables";
const std::string kClientsLanTiersFile = "tiers_payants.json";
const std::string kClientsLanTiersKey = "tiers_payants";
const std::string kClientsLanReglesFile = "regles_couverture.json";
const std::string kClientsLanReglesKey = "regles_couverture";
const std::string kClientsLanMouvementsFile = "mouvements_compte_client.json";
const std::string kClientsLanMouvementsKey = "mouvements_compte_client";
const std::string kClientsLanFournisseursFile = "fournisseurs.json";
const std::string kClientsLanFournisseursKey = "fournisseurs";
const std::string kClientsLanCategoriesFile = "categories_fournisseur.json";
const std::string kClientsLanCategoriesKey = "categories_fournisseur";

// A client machine writes these records through the server's operations
// (creations, deletions, status steps) and patches (edits), each run on the
// record as stored there, once for its key. Writing the document whole from
// here would put back this machine's older copy over another's change, and
// again at each retry: a road left to it fails loudly instead.
}  // namespace

using clients::ChampPersonnalise;
using clients::Client;
using clients::Contact;
using clients::Groupe;
using clients::MouvementCompteClient;
using clients::RegleCouverture;
using clients::TableSalle;
using clients::TiersPayant;
using fournisseurs::CategorieFournisseurModel;
using fournisseurs::Fournisseur;

// --- clients ----------------------------------------------------------------------------------------

std::vector<Client> LanClientsOperations::getClients() {
    if (auto* db = core_.openDatabase()) return db->getClientsModel();
    return readWithoutDuplicates<Client>(core_, kClientsLanClientsFile, kClientsLanClientsKey);
}

void LanClientsOperations::addClient(const Client& c) {
    if (auto* db = core_.openDatabase()) return db->addClientModel(c);
    refuseLanWholeWrite("création d'un client");
}

void LanClientsOperations::updateClient(const Client& c) {
    if (auto* db = core_.openDatabase()) return db->updateClientModel(c);
    refuseLanWholeWrite("modification d'un client");
}

void LanClientsOperations::deleteClient(const std::string& id) {
    if (auto* db = core_.openDatabase()) return db->deleteClientModel(id);
    refuseLanWholeWrite("suppression d'un client");
}

std::string LanClientsOperations::nextClientCode(const std::vector<Client>& clients) {
    std::int64_t highest = 0;
    for (const Client& c : clients) highest = std::max(highest, Client::numeroCode(c.code));
    return Client::codeDeNumero(highest + 1);
}

// Drawn from the shared counter "CLI" rather than from a list this machine
// read: two machines creating clients at the same moment would otherwise take
// the same next code. The counter is seeded past the highest code stored.
std::string LanClientsOperations::generateClientCode(const std::optional<std::vector<Client>>&) {
    if (auto* db = core_.openDatabase()) return Client::codeDeNumero(db->nextSequenceFacturation(kClientCodeCounter));
    const std::int64_t n = core_.nextSequence("facturation", kClientCodeCounter);
    if (n <= 0) throw std::runtime_error("Numéro de client invalide reçu du serveur");
    return Client::codeDeNumero(n);
}

// --- contacts ------------------------------------------------------------------------------------------

// On the server machine the contact list is the merged one: contacts marked
// as clients together with every client in contact form.
std::vector<Contact> LanClientsOperations::getContacts() {
    if (auto* db = core_.openDatabase()) return db->getClients();
    return core_.readAll<Contact>(kClientsLanContactsFile, kClientsLanContactsKey);
}
void LanClientsOperations::addContact(const Contact& c) {
    if (auto* db = core_.openDatabase()) return db->addContact(c);
    refuseLanWholeWrite("création d'un contact");
}
void LanClientsOperations::updateContact(const Contact& c) {
    if (auto* db = core_.openDatabase()) return db->updateContact(c);
    refuseLanWholeWrite("modification d'un contact");
}
void LanClientsOperations::deleteContact(const std::string& id) {
    if (auto* db = core_.openDatabase()) return db->deleteContact(id);
    refuseLanWholeWrite("suppression d'un contact");
}

// --- groups and custom fields --------------------------------------------------------------------------------

std::vector<Groupe> LanClientsOperations::getGroupes() {
    return core_.readAll<Groupe>(kClientsLanGroupesFile, kClientsLanGroupesKey);
}
void LanClientsOperations::addGroupe(const Groupe&) { refuseLanWholeWrite("création d'un groupe"); }
void LanClientsOperations::updateGroupe(const Groupe&) { refuseLanWholeWrite("modification d'un groupe"); }
void LanClientsOperations::deleteGroupe(const std::string&) { refuseLanWholeWrite("suppression d'un groupe"); }

std::vector<ChampPersonnalise> LanClientsOperations::getChampsPersonnalises() {
    return core_.readAll<ChampPersonnalise>(kClientsLanChampsFile, kClientsLanChampsKey);
}
void LanClientsOperations::addChampPersonnalise(const ChampPersonnalise&) {
    refuseLanWholeWrite("création d'un champ personnalisé");
}
void LanClientsOperations::deleteChampPersonnalise(const std::string&) {
    refuseLanWholeWrite("suppression d'un champ personnalisé");
}

// --- payer organisations and coverage rules ------------------------------------------------------------------

std::vector<TiersPayant> LanClientsOperations::getTiersPayants() {
    return core_.readAll<TiersPayant>(kClientsLanTiersFile, kClientsLanTiersKey);
}
void LanClientsOperations::addTiersPayant(const TiersPayant&) { refuseLanWholeWrite("création d'un tiers payant"); }
void LanClientsOperations::updateTiersPayant(const TiersPayant&) { refuseLanWholeWrite("modification d'un tiers payant"); }
void LanClientsOperations::deleteTiersPayant(const std::string&) { refuseLanWholeWrite("suppression d'un tiers payant"); }

std::vector<RegleCouverture> LanClientsOperations::getReglesCouverture(const std::optional<std::string>& tiersPayantId) {
    auto rules = core_.readAll<RegleCouverture>(kClientsLanReglesFile, kClientsLanReglesKey);
    if (tiersPayantId)
        std::erase_if(rules, [&](const RegleCouverture& r) { return r.tiersPayantId != *tiersPayantId; });
    return rules;
}
void LanClientsOperations::addRegleCouverture(const RegleCouverture&) {
    refuseLanWholeWrite("création d'une règle de couverture");
}
void LanClientsOperations::updateRegleCouverture(const RegleCouverture&) {
    refuseLanWholeWrite("modification d'une règle de couverture");
}
void LanClientsOperations::deleteRegleCouverture(const std::string&) {
    refuseLanWholeWrite("suppression d'une règle de couverture");
}

// --- suppliers ----------------------------------------------------------------------------------------------------

std::vector<Fournisseur> LanClientsOperations::getFournisseurs() {
    return core_.readAll<Fournisseur>(kClientsLanFournisseursFile, kClientsLanFournisseursKey);
}
void LanClientsOperations::addFournisseur(const Fournisseur&) { refuseLanWholeWrite("création d'un fournisseur"); }
void LanClientsOperations::updateFournisseur(const Fournisseur&) { refuseLanWholeWrite("modification d'un fournisseur"); }
void LanClientsOperations::deleteFournisseur(const std::string&) { refuseLanWholeWrite("suppression d'un fournisseur"); }

void LanClientsOperations::forgetFournisseurs() { core_.forget(kClientsLanFournisseursFile); }

std::vector<CategorieFournisseurModel> LanClientsOperations::getCategoriesFournisseurs() {
    return core_.readAll<CategorieFournisseurModel>(kClientsLanCategoriesFile, kClientsLanCategoriesKey);
}
void LanClientsOperations::saveCategorieFournisseur(const CategorieFournisseurModel&) {
    refuseLanWholeWrite("catégorie de fournisseur");
}
void LanClientsOperations::deleteCategorieFournisseur(const std::string&) {
    refuseLanWholeWrite("suppression d'une catégorie de fournisseur");
}

// --- client account movements ---------------------------------------------------------------------------------------

std::vector<MouvementCompteClient> LanClientsOperations::getMouvementsCompteClient(const std::string& clientId) {
    auto list = core_.readAll<MouvementCompteClient>(kClientsLanMouvementsFile, kClientsLanMouvementsKey);
    std::erase_if(list, [&](const MouvementCompteClient& m) { return m.clientId != clientId; });
    std::stable_sort(list.begin(), list.end(), [](const MouvementCompteClient& a, const MouvementCompteClient& b) {
        return b.createdAt < a.createdAt;
    });
    return list;
}

// The account moves by the server's own steps only (a sale, its
// cancellation, a deposit), each computing the balance on the stored one.
void LanClientsOperations::deleteMouvementCompteClient(const std::string&) {
    refuseLanWholeWrite("suppression d'un mouvement de compte client");
}

MouvementCompteClient LanClientsOperations::enregistrerMouvement(const MouvementCompteClient&) {
    refuseLanWholeWrite("mouvement de compte client");
}

// --- restaurant tables -------------------------------------------------------------------------------------------

std::vector<TableSalle> LanClientsOperations::getTablesSalle() {
    return core_.readAll<TableSalle>(kClientsLanTablesFile, kClientsLanTablesKey);
}
// A table is made, moved and removed by patches on the list as stored.
void LanClientsOperations::saveTablesSalle(const std::vector<TableSalle>&) { refuseLanWholeWrite("plan de salle"); }

}  // namespace tavrin
