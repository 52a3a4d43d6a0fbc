/*
 * Implements the invoicing repository of a client machine with two paths. Reads go to the shared
 * core_ with a file name, a collection key and the record type, and come back as typed records.
 * Writes ignore their arguments and end in refuseLanWholeWrite, which gets a French noun phrase
 * naming the kind of record. No method here changes stored data or keeps a copy between calls, so
 * each read asks the core again.
 */
#include "core/repository/data_repository_facturation_lan.h"

namespace tavrin {

namespace {
// Each kind has a File and a Key constant that must be used together: the first names the
// document, the second the collection within it. These are std::string objects that may be built
// at program start, so static initialisers in other source files should not call the methods
// below.
const std::string kFacturationLanFactureFile = "factures.json";
const std::string kFacturationLanFactureKey = "factures";
// The quotes use the longer name devis_facturation for both the document and its key, unlike the
// plain plural names of the invoices or taxes.
const std::string kFacturationLanDevisFile = "devis_facturation.json";
const std::string kFacturationLanDevisKey = "devis_facturation";
const std::string kFacturationLanTaxeFile = "taxes.json";
const std::string kFacturationLanTaxeKey = "taxes";
const std::string kFacturationLanConditionPaiementFile = "conditions_paiement.json";
const std::string kFacturationLanConditionPaiementKey = "conditions_paiement";
const std::string kFacturationLanEcheanceFile = "echeances.json";
const std::string kFacturationLanEcheanceKey = "echeances";
const std::string kFacturationLanReglementFile = "reglements.json";
const std::string kFacturationLanReglementKey = "reglements";
const std::string kFacturationLanAvoirFile = "avoirs.json";
const std::string kFacturationLanAvoirKey = "avoirs";
// The invoicing kinds are written on a client machine only through the
// server's operations and patches, which read the stored record in their
// transaction. A whole-record write from here would put back the copy this
// machine read earlier over another machine's change, and repeat itself
// after a lost answer: a road that still tried it fails loudly instead.
}  // namespace

// The template argument selects the record type to build, and it must match the file and key
// passed with it; the compiler can't check that link, because both are plain strings.
std::vector<facturation::Facture> LanFacturationOperations::getAllFactures() {
    return core_.readAll<facturation::Facture>(kFacturationLanFactureFile, kFacturationLanFactureKey);
}

// Uses the same file and key as getAllFactures, so both look at the same collection. The result is
// empty when no invoice has this id.
std::optional<facturation::Facture> LanFacturationOperations::getFactureById(const std::string& id) {
    return core_.findById<facturation::Facture>(kFacturationLanFactureFile, kFacturationLanFactureKey, id);
}

// The parameter is unnamed because the invoice is never looked at: a valid one and an empty one
// are refused alike. The phrase passed on carries its own article, as in "une facture", so a new
// kind needs the right gender here.
void LanFacturationOperations::addFacture(const facturation::Facture&) { refuseLanWholeWrite("une facture"); }

void LanFacturationOperations::updateFacture(const facturation::Facture&) { refuseLanWholeWrite("une facture"); }

// Add, update and delete pass the same phrase, so the refusal names the kind of record but not
// which of the three was tried.
void LanFacturationOperations::deleteFacture(const std::string&) { refuseLanWholeWrite("une facture"); }

std::vector<facturation::Devis> LanFacturationOperations::getAllDevisFacturation() {
    return core_.readAll<facturation::Devis>(kFacturationLanDevisFile, kFacturationLanDevisKey);
}

// Refusing needs neither core_ nor a connection, so the outcome is the same on a disconnected
// machine.
void LanFacturationOperations::addDevisFacturation(const facturation::Devis&) { refuseLanWholeWrite("un devis"); }

void LanFacturationOperations::updateDevisFacturation(const facturation::Devis&) { refuseLanWholeWrite("un devis"); }

void LanFacturationOperations::deleteDevisFacturation(const std::string&) { refuseLanWholeWrite("un devis"); }

std::vector<facturation::Taxe> LanFacturationOperations::getAllTaxes() {
    return core_.readAll<facturation::Taxe>(kFacturationLanTaxeFile, kFacturationLanTaxeKey);
}

// Tax settings follow the same rule as the invoices: they can be listed from here but not changed.
void LanFacturationOperations::addTaxe(const facturation::Taxe&) { refuseLanWholeWrite("une taxe"); }

void LanFacturationOperations::updateTaxe(const facturation::Taxe&) { refuseLanWholeWrite("une taxe"); }

void LanFacturationOperations::deleteTaxe(const std::string&) { refuseLanWholeWrite("une taxe"); }

std::vector<facturation::ConditionPaiement> LanFacturationOperations::getAllConditionsPaiement() {
    return core_.readAll<facturation::ConditionPaiement>(kFacturationLanConditionPaiementFile, kFacturationLanConditionPaiementKey);
}

// Searches the collection that getAllConditionsPaiement lists; a caller must handle the empty
// result for an id that is not there.
std::optional<facturation::ConditionPaiement> LanFacturationOperations::getConditionPaiementById(const std::string& id) {
    return core_.findById<facturation::ConditionPaiement>(kFacturationLanConditionPaiementFile, kFacturationLanConditionPaiementKey, id);
}

void LanFacturationOperations::addConditionPaiement(const facturation::ConditionPaiement&) { refuseLanWholeWrite("une condition de paiement"); }

void LanFacturationOperations::updateConditionPaiement(const facturation::ConditionPaiement&) { refuseLanWholeWrite("une condition de paiement"); }

void LanFacturationOperations::deleteConditionPaiement(const std::string&) { refuseLanWholeWrite("une condition de paiement"); }

std::vector<facturation::Echeance> LanFacturationOperations::getAllEcheances() {
    return core_.readAll<facturation::Echeance>(kFacturationLanEcheanceFile, kFacturationLanEcheanceKey);
}

void LanFacturationOperations::addEcheance(const facturation::Echeance&) { refuseLanWholeWrite("une échéance"); }

void LanFacturationOperations::updateEcheance(const facturation::Echeance&) { refuseLanWholeWrite("une échéance"); }

void LanFacturationOperations::deleteEcheance(const std::string&) { refuseLanWholeWrite("une échéance"); }

// Refused outright, without first checking whether the invoice has any échéances, so even a
// removal that would match nothing throws. The phrase is the one used for a single échéance.
void LanFacturationOperations::deleteEcheancesByFactureId(const std::string&) { refuseLanWholeWrite("une échéance"); }

std::vector<facturation::Reglement> LanFacturationOperations::getAllReglements() {
    return core_.readAll<facturation::Reglement>(kFacturationLanReglementFile, kFacturationLanReglementKey);
}

void LanFacturationOperations::addReglement(const facturation::Reglement&) { refuseLanWholeWrite("un règlement"); }

// A payment is refused whole even if only one field differs from the stored one, as nothing here
// compares the two.
void LanFacturationOperations::updateReglement(const facturation::Reglement&) { refuseLanWholeWrite("un règlement"); }

void LanFacturationOperations::deleteReglement(const std::string&) { refuseLanWholeWrite("un règlement"); }

std::vector<facturation::Avoir> LanFacturationOperations::getAllAvoirs() {
    return core_.readAll<facturation::Avoir>(kFacturationLanAvoirFile, kFacturationLanAvoirKey);
}

void LanFacturationOperations::addAvoir(const facturation::Avoir&) { refuseLanWholeWrite("un avoir"); }

void LanFacturationOperations::updateAvoir(const facturation::Avoir&) { refuseLanWholeWrite("un avoir"); }

// To let a client machine change a kind of record, add a server operation for it rather than
// replacing a refusal like this one with a core_ write, which would bring back the stale copies
// described above.
void LanFacturationOperations::deleteAvoir(const std::string&) { refuseLanWholeWrite("un avoir"); }

}  // namespace tavrin
