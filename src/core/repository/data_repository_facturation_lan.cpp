#include "core/repository/data_repository_facturation_lan.h"

namespace tavrin {

namespace {
const std::string kFacturationLanFactureFile = "factures.json";
const std::string kFacturationLanFactureKey = "factures";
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
}  // namespace

std::vector<facturation::Facture> LanFacturationOperations::getAllFactures() {
    return core_.readAll<facturation::Facture>(kFacturationLanFactureFile, kFacturationLanFactureKey);
}

std::optional<facturation::Facture> LanFacturationOperations::getFactureById(const std::string& id) {
    return core_.findById<facturation::Facture>(kFacturationLanFactureFile, kFacturationLanFactureKey, id);
}

void LanFacturationOperations::addFacture(const facturation::Facture& f) {
    core_.guardedAdd(kFacturationLanFactureFile, kFacturationLanFactureKey, f);
}

void LanFacturationOperations::updateFacture(const facturation::Facture& f) {
    core_.upsert(kFacturationLanFactureFile, kFacturationLanFactureKey, f);
}

void LanFacturationOperations::deleteFacture(const std::string& id) {
    core_.deleteById<facturation::Facture>(kFacturationLanFactureFile, kFacturationLanFactureKey, id);
}

std::vector<facturation::Devis> LanFacturationOperations::getAllDevisFacturation() {
    return core_.readAll<facturation::Devis>(kFacturationLanDevisFile, kFacturationLanDevisKey);
}

void LanFacturationOperations::addDevisFacturation(const facturation::Devis& d) {
    core_.guardedAdd(kFacturationLanDevisFile, kFacturationLanDevisKey, d);
}

void LanFacturationOperations::updateDevisFacturation(const facturation::Devis& d) {
    core_.upsert(kFacturationLanDevisFile, kFacturationLanDevisKey, d);
}

void LanFacturationOperations::deleteDevisFacturation(const std::string& id) {
    core_.deleteById<facturation::Devis>(kFacturationLanDevisFile, kFacturationLanDevisKey, id);
}

std::vector<facturation::Taxe> LanFacturationOperations::getAllTaxes() {
    return core_.readAll<facturation::Taxe>(kFacturationLanTaxeFile, kFacturationLanTaxeKey);
}

void LanFacturationOperations::addTaxe(const facturation::Taxe& t) {
    core_.guardedAdd(kFacturationLanTaxeFile, kFacturationLanTaxeKey, t);
}

void LanFacturationOperations::updateTaxe(const facturation::Taxe& t) {
    core_.upsert(kFacturationLanTaxeFile, kFacturationLanTaxeKey, t);
}

void LanFacturationOperations::deleteTaxe(const std::string& id) {
    core_.deleteById<facturation::Taxe>(kFacturationLanTaxeFile, kFacturationLanTaxeKey, id);
}

std::vector<facturation::ConditionPaiement> LanFacturationOperations::getAllConditionsPaiement() {
    return core_.readAll<facturation::ConditionPaiement>(kFacturationLanConditionPaiementFile, kFacturationLanConditionPaiementKey);
}

std::optional<facturation::ConditionPaiement> LanFacturationOperations::getConditionPaiementById(const std::string& id) {
    return core_.findById<facturation::ConditionPaiement>(kFacturationLanConditionPaiementFile, kFacturationLanConditionPaiementKey, id);
}

void LanFacturationOperations::addConditionPaiement(const facturation::ConditionPaiement& c) {
    core_.guardedAdd(kFacturationLanConditionPaiementFile, kFacturationLanConditionPaiementKey, c);
}

void LanFacturationOperations::updateConditionPaiement(const facturation::ConditionPaiement& c) {
    core_.upsert(kFacturationLanConditionPaiementFile, kFacturationLanConditionPaiementKey, c);
}

void LanFacturationOperations::deleteConditionPaiement(const std::string& id) {
    core_.deleteById<facturation::ConditionPaiement>(kFacturationLanConditionPaiementFile, kFacturationLanConditionPaiementKey, id);
}

std::vector<facturation::Echeance> LanFacturationOperations::getAllEcheances() {
    return core_.readAll<facturation::Echeance>(kFacturationLanEcheanceFile, kFacturationLanEcheanceKey);
}

void LanFacturationOperations::addEcheance(const facturation::Echeance& e) {
    core_.guardedAdd(kFacturationLanEcheanceFile, kFacturationLanEcheanceKey, e);
}

void LanFacturationOperations::updateEcheance(const facturation::Echeance& e) {
    core_.upsert(kFacturationLanEcheanceFile, kFacturationLanEcheanceKey, e);
}

void LanFacturationOperations::deleteEcheance(const std::string& id) {
    core_.deleteById<facturation::Echeance>(kFacturationLanEcheanceFile, kFacturationLanEcheanceKey, id);
}

void LanFacturationOperations::deleteEcheancesByFactureId(const std::string& factureId) {
    core_.modifyList<facturation::Echeance>(kFacturationLanEcheanceFile, kFacturationLanEcheanceKey,
                                            &facturation::Echeance::fromJson,
                                            [](const facturation::Echeance& e) { return e.toJson(); },
                                            [&](std::vector<facturation::Echeance>& list) {
                                                std::erase_if(list, [&](const facturation::Echeance& e) {
                                                    return e.factureId == factureId;
                                                });
                                                return true;
                                            });
}

std::vector<facturation::Reglement> LanFacturationOperations::getAllReglements() {
    return core_.readAll<facturation::Reglement>(kFacturationLanReglementFile, kFacturationLanReglementKey);
}

void LanFacturationOperations::addReglement(const facturation::Reglement& r) {
    core_.guardedAdd(kFacturationLanReglementFile, kFacturationLanReglementKey, r);
}

void LanFacturationOperations::updateReglement(const facturation::Reglement& r) {
    core_.upsert(kFacturationLanReglementFile, kFacturationLanReglementKey, r);
}

void LanFacturationOperations::deleteReglement(const std::string& id) {
    core_.deleteById<facturation::Reglement>(kFacturationLanReglementFile, kFacturationLanReglementKey, id);
}

std::vector<facturation::Avoir> LanFacturationOperations::getAllAvoirs() {
    return core_.readAll<facturation::Avoir>(kFacturationLanAvoirFile, kFacturationLanAvoirKey);
}

void LanFacturationOperations::addAvoir(const facturation::Avoir& a) {
    core_.guardedAdd(kFacturationLanAvoirFile, kFacturationLanAvoirKey, a);
}

void LanFacturationOperations::updateAvoir(const facturation::Avoir& a) {
    core_.upsert(kFacturationLanAvoirFile, kFacturationLanAvoirKey, a);
}

void LanFacturationOperations::deleteAvoir(const std::string& id) {
    core_.deleteById<facturation::Avoir>(kFacturationLanAvoirFile, kFacturationLanAvoirKey, id);
}

}  // namespace tavrin
