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

template <class T>
Json clientsLanEncode(const T& r) {
    return r.toJson();
}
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

void LanClientsOperations::modifyClients(const std::function<void(std::vector<Client>&)>& change) {
    std::vector<Client> saved;
    core_.modifyList<Client>(kClientsLanClientsFile, kClientsLanClientsKey, &Client::fromJson, &clientsLanEncode<Client>,
                             [&](std::vector<Client>& list) {
                                 keepLatestById(list);
                                 change(list);
                                 saved = list;  // the last try is the one that landed
                                 return true;
                             });
    if (channels_) channels_->clients.publish(std::move(saved));
}

void LanClientsOperations::publishGroupes() {
    if (channels_) channels_->groupes.publish(getGroupes());
}
void LanClientsOperations::publishChamps() {
    if (channels_) channels_->champsPersonnalises.publish(getChampsPersonnalises());
}
void LanClientsOperations::publishFournisseurs() {
    if (channels_) channels_->fournisseurs.publish(getFournisseurs());
}

// Always on a fresh read of the document: a list the caller read earlier
// may be older than the server's, and saving it would drop what came since.
void LanClientsOperations::addClient(const Client& c) {
    if (auto* db = core_.openDatabase()) return db->addClientModel(c);
    modifyClients([&](std::vector<Client>& list) { list.push_back(c); });
}

void LanClientsOperations::updateClient(const Client& c) {
    if (auto* db = core_.openDatabase()) return db->updateClientModel(c);
    modifyClients([&](std::vector<Client>& list) {
        for (auto& r : list) {
            if (r.id == c.id) {
                r = c;
                return;
            }
        }
        list.push_back(c);
    });
}

void LanClientsOperations::deleteClient(const std::string& id) {
    if (auto* db = core_.openDatabase()) return db->deleteClientModel(id);
    modifyClients([&](std::vector<Client>& list) { std::erase_if(list, [&](const Client& r) { return r.id == id; }); });
}

void LanClientsOperations::addClients(const std::vector<Client>& list) {
    if (list.empty()) return;
    modifyClients([&](std::vector<Client>& all) { all.insert(all.end(), list.begin(), list.end()); });
    // The server machine also stores the import in its own database at once;
    // the document save above already carries it, so a failure here is only
    // a diagnostic.
    if (auto* db = core_.openDatabase()) {
        try {
            db->saveClientsModelsBatch(list);
        } catch (const std::exception& e) {
            log::warning(std::string("Import de clients: enregistrement local incomplet: ") + e.what());
        }
    }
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
    core_.appendAdd(kClientsLanContactsFile, kClientsLanContactsKey, c);
}
void LanClientsOperations::updateContact(const Contact& c) {
    if (auto* db = core_.openDatabase()) return db->updateContact(c);
    core_.upsert(kClientsLanContactsFile, kClientsLanContactsKey, c);
}
void LanClientsOperations::deleteContact(const std::string& id) {
    if (auto* db = core_.openDatabase()) return db->deleteContact(id);
    core_.deleteById<Contact>(kClientsLanContactsFile, kClientsLanContactsKey, id);
}

// --- groups and custom fields --------------------------------------------------------------------------------

std::vector<Groupe> LanClientsOperations::getGroupes() {
    return core_.readAll<Groupe>(kClientsLanGroupesFile, kClientsLanGroupesKey);
}
void LanClientsOperations::saveGroupes(const std::vector<Groupe>& groupes) {
    core_.saveList<Groupe>(kClientsLanGroupesFile, kClientsLanGroupesKey, groupes, &clientsLanEncode<Groupe>);
    publishGroupes();
}
void LanClientsOperations::addGroupe(const Groupe& g) {
    core_.guardedAdd(kClientsLanGroupesFile, kClientsLanGroupesKey, g);
    publishGroupes();
}
void LanClientsOperations::updateGroupe(const Groupe& g) {
    core_.upsert(kClientsLanGroupesFile, kClientsLanGroupesKey, g);
    publishGroupes();
}
void LanClientsOperations::deleteGroupe(const std::string& id) {
    core_.deleteById<Groupe>(kClientsLanGroupesFile, kClientsLanGroupesKey, id);
    publishGroupes();
}

std::vector<ChampPersonnalise> LanClientsOperations::getChampsPersonnalises() {
    return core_.readAll<ChampPersonnalise>(kClientsLanChampsFile, kClientsLanChampsKey);
}
void LanClientsOperations::saveChampsPersonnalises(const std::vector<ChampPersonnalise>& champs) {
    core_.saveList<ChampPersonnalise>(kClientsLanChampsFile, kClientsLanChampsKey, champs,
                                      &clientsLanEncode<ChampPersonnalise>);
    publishChamps();
}
void LanClientsOperations::addChampPersonnalise(const ChampPersonnalise& c) {
    core_.guardedAdd(kClientsLanChampsFile, kClientsLanChampsKey, c);
    publishChamps();
}
void LanClientsOperations::deleteChampPersonnalise(const std::string& id) {
    core_.deleteById<ChampPersonnalise>(kClientsLanChampsFile, kClientsLanChampsKey, id);
    publishChamps();
}

// --- payer organisations and coverage rules ------------------------------------------------------------------

std::vector<TiersPayant> LanClientsOperations::getTiersPayants() {
    return core_.readAll<TiersPayant>(kClientsLanTiersFile, kClientsLanTiersKey);
}
void LanClientsOperations::addTiersPayant(const TiersPayant& t) {
    core_.appendAdd(kClientsLanTiersFile, kClientsLanTiersKey, t);
}
void LanClientsOperations::updateTiersPayant(const TiersPayant& t) {
    core_.upsert(kClientsLanTiersFile, kClientsLanTiersKey, t);
}
void LanClientsOperations::deleteTiersPayant(const std::string& id) {
    core_.deleteById<TiersPayant>(kClientsLanTiersFile, kClientsLanTiersKey, id);
}

std::vector<RegleCouverture> LanClientsOperations::getReglesCouverture(const std::optional<std::string>& tiersPayantId) {
    auto rules = core_.readAll<RegleCouverture>(kClientsLanReglesFile, kClientsLanReglesKey);
    if (tiersPayantId)
        std::erase_if(rules, [&](const RegleCouverture& r) { return r.tiersPayantId != *tiersPayantId; });
    return rules;
}
void LanClientsOperations::addRegleCouverture(const RegleCouverture& r) {
    core_.appendAdd(kClientsLanReglesFile, kClientsLanReglesKey, r);
}
void LanClientsOperations::updateRegleCouverture(const RegleCouverture& r) {
    core_.upsert(kClientsLanReglesFile, kClientsLanReglesKey, r);
}
void LanClientsOperations::deleteRegleCouverture(const std::string& id) {
    core_.deleteById<RegleCouverture>(kClientsLanReglesFile, kClientsLanReglesKey, id);
}

// --- suppliers ----------------------------------------------------------------------------------------------------

std::vector<Fournisseur> LanClientsOperations::getFournisseurs() {
    return core_.readAll<Fournisseur>(kClientsLanFournisseursFile, kClientsLanFournisseursKey);
}
void LanClientsOperations::addFournisseur(const Fournisseur& f) {
    core_.appendAdd(kClientsLanFournisseursFile, kClientsLanFournisseursKey, f);
    publishFournisseurs();
}
void LanClientsOperations::updateFournisseur(const Fournisseur& f) {
    core_.upsert(kClientsLanFournisseursFile, kClientsLanFournisseursKey, f);
    publishFournisseurs();
}
void LanClientsOperations::deleteFournisseur(const std::string& id) {
    core_.deleteById<Fournisseur>(kClientsLanFournisseursFile, kClientsLanFournisseursKey, id);
}

void LanClientsOperations::forgetFournisseurs() { core_.forget(kClientsLanFournisseursFile); }

std::vector<CategorieFournisseurModel> LanClientsOperations::getCategoriesFournisseurs() {
    return core_.readAll<CategorieFournisseurModel>(kClientsLanCategoriesFile, kClientsLanCategoriesKey);
}
void LanClientsOperations::saveCategorieFournisseur(const CategorieFournisseurModel& c) {
    core_.upsert(kClientsLanCategoriesFile, kClientsLanCategoriesKey, c);
}
void LanClientsOperations::deleteCategorieFournisseur(const std::string& id) {
    core_.deleteById<CategorieFournisseurModel>(kClientsLanCategoriesFile, kClientsLanCategoriesKey, id);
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

void LanClientsOperations::deleteMouvementCompteClient(const std::string& id) {
    core_.deleteById<MouvementCompteClient>(kClientsLanMouvementsFile, kClientsLanMouvementsKey, id);
}

MouvementCompteClient LanClientsOperations::enregistrerMouvement(const MouvementCompteClient& m) {
    core_.modifyList<MouvementCompteClient>(kClientsLanMouvementsFile, kClientsLanMouvementsKey,
                                            &MouvementCompteClient::fromJson, &clientsLanEncode<MouvementCompteClient>,
                                            [&](std::vector<MouvementCompteClient>& list) {
                                                std::erase_if(list, [&](const auto& r) { return r.id == m.id; });
                                                list.push_back(m);
                                                return true;
                                            });
    // The server computes the balance as it stores the movement: the copy
    // the repository just sent lacks it, so the stored one is read back.
    core_.forget(kClientsLanMouvementsFile);
    if (auto stored = core_.findById<MouvementCompteClient>(kClientsLanMouvementsFile, kClientsLanMouvementsKey, m.id))
        return *stored;
    return m;
}

// --- restaurant tables -------------------------------------------------------------------------------------------

std::vector<TableSalle> LanClientsOperations::getTablesSalle() {
    return core_.readAll<TableSalle>(kClientsLanTablesFile, kClientsLanTablesKey);
}
void LanClientsOperations::saveTablesSalle(const std::vector<TableSalle>& tables) {
    core_.saveList<TableSalle>(kClientsLanTablesFile, kClientsLanTablesKey, tables, &clientsLanEncode<TableSalle>);
}

}  // namespace tavrin
