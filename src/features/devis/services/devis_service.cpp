/*
 * Creates, changes, converts, deletes and counts quotes, on whichever machine the call is made.
 * When this machine holds the database, a rule is checked and its result written inside one batch;
 * when it doesn't, the action goes to the server as a named operation. The server runs that
 * operation through the same service methods, built for the account that asked, so the rules exist
 * once. Refusals cross the network as LanOperationRefused and reach the caller as a runtime_error
 * carrying the same text. Creating a quote also attempts a proforma invoice, and converting one
 * writes the final invoice.
 */
#include "features/devis/services/devis_service.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "features/devis/services/devis_creation_lan_operation.h"
#include "core/services/mongo_sync_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_lan_operations.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/lan_operation_acteur.h"
#include "features/users/services/user_service.h"
#include "platform/log.h"
#include "platform/timed_id.h"

#include "core/database/isar_models/facturation/ligne_document_isar.h"
#include "core/database/record_patch.h"

namespace tavrin::devis {

namespace {

std::string remplir(std::int64_t n, std::size_t largeur) {
    std::string s = std::to_string(n);
    // Pads but never cuts: 7 at width 5 gives "00007", while 123456 stays whole. The test also
    // keeps the unsigned subtraction from wrapping around.
    if (s.size() < largeur) s.insert(0, largeur - s.size(), '0');
    return s;
}

}  // namespace

DevisService& DevisService::instance() {
    // Empty options make this shared service fall back on the shared database and facturation
    // service.
    static DevisService service(Options{});
    return service;
}

DevisService::DevisService(Options options) : options_(options) {}

void DevisService::initialize() { db().initialize(); }

IsarDatabaseService& DevisService::db() const {
    // The options hold plain pointers that aren't owned here: what they point to must outlive this
    // service. A null pointer selects the shared instance.
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}
facturation::FacturationService& DevisService::facturation() const {
    return options_.facturation ? *options_.facturation : facturation::FacturationService::instance();
}

// Quote numbers follow the machine's local year, unlike invoice numbers.
std::string DevisService::generateNumeroDevis(TypeDevis type) {
    const int annee = DateTime::now().toLocal().year();
    // Both quote types draw from the same yearly counter and only the prefix differs: if an
    // estimation takes EST-2026-00007, another type drawing 8 next becomes DEV-2026-00008.
    const std::int64_t n = db().nextSequenceCompta("DEV_" + std::to_string(annee));
    return std::string(type == TypeDevis::estimation ? "EST" : "DEV") + "-" + std::to_string(annee) + "-" +
           remplir(n, 5);
}

// Stores the quote with the number it already has, unlike creerDevis, which draws one. A failed
// proforma is logged and the quote stays.
void DevisService::addDevis(const Devis& d) {
    db().addDevis(d);
    try {
        creerFactureProforma(d);
    } catch (const std::exception& e) {
        log::warning("Facture proforma du devis " + d.numero + " non créée : " + e.what());
    }
}

Devis DevisService::creerDevis(Devis d) {
    // Without a database of its own, this machine sends the whole quote and returns the server's
    // copy, which carries the number.
    if (!db().hasDatabase()) {
        try {
            return Devis::fromJson(db().repository()
                                       .runOperation(kOpCreerDevis, lanOperationKey(kOpCreerDevis), Json{{"devis", d.toJson()}})
                                       .at("devis"));
        } catch (const LanOperationAppliedOtherwise&) {
            // Passed on unchanged so that the caller can tell it from a refusal, which becomes a
            // plain runtime_error just below.
            throw;
        } catch (const LanOperationRefused& e) {
            throw std::runtime_error(e.what());
        }
    }
    return db().runBatchedSyncEvents([&] {
        // A quote sent again with the same id gets the stored one back, before a number is drawn
        // or a second proforma made.
        if (auto deja = db().getDevisById(d.id)) return *deja;
        // The number is drawn in the same batch as the write and replaces whatever the caller had
        // put there.
        d.numero = generateNumeroDevis(d.type);
        db().addDevis(d);
        try {
            // The proforma has its own savepoint inside the batch: if it fails, its partial writes
            // are dropped while the quote and its number are kept.
            db().runBatchedSyncEventsAsSavepoint([&] { creerFactureProforma(d); });
        } catch (const std::exception& e) {
            log::warning("Facture proforma du devis " + d.numero + " non créée : " + e.what());
        }
        return d;
    });
}

void DevisService::updateDevis(const Devis& d) { db().updateDevis(d); }

Devis DevisService::modifierDevis(const Devis& base, const Devis& edite, RecordPatchSession& session) {
    // Both the version first read and the edited one are handed over, so the session can work from
    // what changed between them instead of overwriting the whole record as updateDevis does.
    const auto ecrit =
        session.appliquer(db(), {session.vers(patch_collections::kDevis, base.id, base.toJson(), edite.toJson())});
    // When no written record comes back as an object, the edited quote is returned as the result.
    return ecrit.empty() || !ecrit.front().is_object() ? edite : Devis::fromJson(ecrit.front());
}

std::vector<Devis> DevisService::getDevis() { return db().getDevis(); }

std::optional<Devis> DevisService::getDevisById(const std::string& id) { return db().getDevisById(id); }

std::vector<Devis> DevisService::getDevisByClient(const std::string& clientId) {
    std::vector<Devis> out;
    for (auto& d : db().getDevisByClient(clientId)) out.push_back(std::move(d));
    // Newest first; being stable, the sort leaves quotes of the same date in the order the
    // database gave them.
    std::stable_sort(out.begin(), out.end(), [](const Devis& a, const Devis& b) { return a.dateDevis > b.dateDevis; });
    return out;
}

// For callers that can't go on without the quote: a missing one throws here, where getDevisById
// returns an empty optional.
Devis DevisService::lire(const std::string& id) {
    auto d = db().getDevisById(id);
    if (!d) throw std::runtime_error("Devis non trouvé");
    return *d;
}

facturation::Facture DevisService::factureDepuisDevis(const Devis& d, facturation::TypeFacture type,
                                                     const std::string& numero, const DateTime& local) {
    // Holds what the proforma and the final invoice have in common. The invoice dates, currency,
    // rate, internal notes and creator aren't set here, so each caller must fill them in before
    // storing the invoice.
    facturation::Facture f{
        .id = timedId("fac", local),
        .numero = numero,
        .categorie = facturation::CategorieFacture::client,
        .type = type,
        .origine = facturation::OrigineFacture::devis,
        .devisId = d.id,
        .clientId = d.clientId,
        .clientNom = d.clientNom,
        .clientAdresse = d.clientAdresse,
        .clientEmail = d.clientEmail,
        .clientTelephone = d.clientTelephone,
        .remiseGlobale = d.remiseGlobale,
        .remiseGlobaleType = d.remiseGlobaleType,
        .statut = facturation::StatutFacture::brouillon,
        .notes = d.notes,
        .createdAt = local,
        .updatedAt = MongoSyncService::now(),
    };
    f.lignes.reserve(d.lignes.size());
    for (const auto& l : d.lignes)
        f.lignes.push_back(ligne_document_isar::copie<facturation::LigneFacture>(l));
    return f;
}

void DevisService::creerFactureProforma(const Devis& d) {
    const std::string numero = facturation().generateNumeroFacture(facturation::TypeFacture::proforma);
    auto f = factureDepuisDevis(d, facturation::TypeFacture::proforma, numero, DateTime::now());
    // The proforma takes over the quote's dates, its due date being the end of validity, and the
    // quote's creator. A converted invoice is dated from the conversion instead.
    f.dateFacture = d.dateDevis;
    f.dateEcheance = d.dateValidite;
    f.devise = "XAF";
    f.tauxChange = 1;
    f.notesInternes = "Facture proforma créée depuis le devis " + d.numero;
    f.createdBy = d.createdBy;
    f.createdByName = d.createdByName;
    facturation().addFacture(f);
}

namespace {

// What became of a quote meanwhile, as the refusal tells it.
const char* devisDevenu(StatutDevis s) {
    switch (s) {
    case StatutDevis::brouillon: return "remis en brouillon";
    case StatutDevis::envoye: return "envoyé";
    case StatutDevis::accepte: return "accepté";
    case StatutDevis::refuse: return "refusé";
    case StatutDevis::expire: return "marqué expiré";
    case StatutDevis::converti: return "converti en facture";
    }
    return "modifié";
}

// Why the quote as stored cannot take the status asked; empty when it can.
// A quote that left the status the screen offered the action on was changed
// meanwhile (on another machine, or by another action): the message says so.
std::string refusStatutDevis(const Devis& d, StatutDevis vise) {
    // Sending starts from a draft, and the quote must also pass its own peutEtreEnvoye test. The
    // status comes first so that a quote changed meanwhile gets the message that says what
    // happened to it.
    if (vise == StatutDevis::envoye) {
        if (d.statut != StatutDevis::brouillon)
            return std::string("Ce devis a été ") + devisDevenu(d.statut) + " entre-temps : il ne peut plus être envoyé";
        if (!d.peutEtreEnvoye()) return "Le devis ne peut pas être envoyé";
        return {};
    }
    // Accepting and refusing both start from a sent quote; callers pass no other target here.
    if (d.statut == StatutDevis::envoye) return {};
    const std::string regle = std::string("un devis envoyé peut être ") +
                              (vise == StatutDevis::accepte ? "accepté" : "refusé");
    // A draft was simply never sent, so the rule alone is told: "Seul un devis envoyé peut être
    // accepté". A refused quote gives "Ce devis a été refusé entre-temps : seul un devis envoyé
    // peut être accepté".
    if (d.statut == StatutDevis::brouillon) return "Seul " + regle;
    return std::string("Ce devis a été ") + devisDevenu(d.statut) + " entre-temps : seul " + regle;
}

Json devisOperationSurServeur(IsarDatabaseService& db, const char* operation, const Json& args) {
    try {
        // The key goes with the operation so that the server can recognise a repeat of the same
        // action.
        return db.repository().runOperation(operation, lanOperationKey(operation), args);
    } catch (const LanOperationAppliedOtherwise&) {
        throw;  // the action is over: its caller drops the key and says so
    } catch (const LanOperationRefused& e) {
        // Local rules throw runtime_error too, so a caller handles a refusal the same way on
        // either kind of machine.
        throw std::runtime_error(e.what());
    }
}

Devis devisSurServeur(IsarDatabaseService& db, const char* operation, const Json& args) {
    return Devis::fromJson(devisOperationSurServeur(db, operation, args).at("devis"));
}

constexpr const char* kDevisDejaSupprime = "Ce devis a été supprimé entre-temps";

}  // namespace

Devis DevisService::changerStatutIci(const std::string& id, StatutDevis vise, const std::string& raison) {
    // Reading, checking and writing share one batch, so the status that was checked is the one
    // being replaced. Done apart, two machines could both act on the same sent quote.
    return db().runBatchedSyncEvents([&] {
        const Devis d = lire(id);
        if (const std::string refus = refusStatutDevis(d, vise); !refus.empty()) throw std::runtime_error(refus);
        Devis::Changes c{.statut = vise};
        // The reason is set only for a refusal; otherwise the change leaves that field out.
        if (vise == StatutDevis::refuse) c.raisonRefus = raison;
        Devis change = d.copyWith(c, MongoSyncService::now());
        updateDevis(change);
        return change;
    });
}

Devis DevisService::envoyerDevis(const std::string& id) {
    // The right is checked before the choice of machine, so a client machine refuses without
    // asking the server. Only the status changes here; no e-mail goes out.
    facturation().exigerDroit("envoyer_devis");
    if (!db().hasDatabase()) return devisSurServeur(db(), kOpEnvoyerDevis, Json{{"devisId", id}});
    return changerStatutIci(id, StatutDevis::envoye, {});
}

Devis DevisService::accepterDevis(const std::string& id) {
    // The usual road demands the quote's own right. The overload lets a caller bring another
    // check, as the server's handler does once the route has accepted either of two rights.
    return accepterDevis(id, [this] { facturation().exigerDroit("accepter_refuser_devis"); });
}

Devis DevisService::accepterDevis(const std::string& id, const std::function<void()>& exigerDroit) {
    // The check runs first, before the quote is read or a request leaves this machine.
    exigerDroit();
    if (!db().hasDatabase()) return devisSurServeur(db(), kOpAccepterDevis, Json{{"devisId", id}});
    return changerStatutIci(id, StatutDevis::accepte, {});
}

Devis DevisService::refuserDevis(const std::string& id, const std::string& raison) {
    facturation().exigerDroit("accepter_refuser_devis");
    if (!db().hasDatabase()) return devisSurServeur(db(), kOpRefuserDevis, Json{{"devisId", id}, {"raison", raison}});
    return changerStatutIci(id, StatutDevis::refuse, raison);
}

facturation::Facture DevisService::convertirDevisEnFacture(const std::string& id) {
    facturation().exigerDroit("convertir_devis");
    // A client machine has the server convert it, once for the key of the
    // user's action: a press after a lost answer meets the first invoice.
    if (!db().hasDatabase())
        return facturation::Facture::fromJson(
            facturation::facturationSurServeur(db(), kOpConvertirDevis, Json{{"devisId", id}}).at("facture"));
    // The number, the invoice and the quote's status in one transaction: two
    // machines converting at once give one invoice, the other is refused.
    facturation::Facture f;
    db().runBatchedSyncEvents([&] {
        const Devis d = lire(id);
        // The stored quote decides, not the screen: after a first conversion its status is
        // converti, so a second attempt stops here before an invoice number is drawn.
        if (d.statut != StatutDevis::accepte || d.estExpire())
            throw std::runtime_error("Le devis ne peut pas être converti (doit être accepté et non expiré)");
        // Drawn only after the check and inside the transaction, so a refused conversion uses up
        // no invoice number.
        const std::string numero = facturation().generateNumeroFacture(facturation::TypeFacture::facture);
        const DateTime local = DateTime::now();
        const auto user = facturation().acteur();
        f = factureDepuisDevis(d, facturation::TypeFacture::facture, numero, local);
        f.clientTva = d.clientTva;
        f.dateFacture = local;
        // Thirty days of 24 hours from the conversion: 5 March gives 4 April.
        f.dateEcheance = local + std::chrono::hours(24 * 30);
        f.devise = d.devise;
        f.tauxChange = d.tauxChange;
        f.notesInternes = "Créée depuis le devis " + d.numero;
        f.mentionsLegales = d.mentionsLegales;
        // Unlike the proforma, the invoice is signed by whoever converts it; with no known account
        // both creator fields stay empty.
        f.createdBy = user ? user->id : std::string();
        f.createdByName = user ? user->fullName() : std::string();
        facturation().addFacture(f);
        // The invoice is stored first, then the quote is closed with its id. Both writes belong to
        // the batch, so neither the link nor the invoice is left alone if the other fails.
        updateDevis(d.copyWith({.statut = StatutDevis::converti, .factureId = f.id, .dateConversion = local},
                               MongoSyncService::now()));
    });
    return f;
}

namespace {

// A quote's identifier as a client machine may name it: one this system
// drew, never empty nor unbounded.
std::string devisIdDemande(const Json& a) {
    constexpr std::size_t kIdentifiantMax = 128;
    const auto* v = json::find(a, "devisId");
    // The order of the tests matters: presence, then type, then content, as reading a string from
    // a missing or different value would fail in another way. The length is in bytes: 128 pass,
    // 129 are refused.
    if (!v || !v->is_string() || v->get<std::string>().empty() || v->get<std::string>().size() > kIdentifiantMax)
        throw LanOperationRefused("Identifiant de devis invalide");
    return v->get<std::string>();
}

// The server's services on its database, acting for the asking account; the
// rules' refusals are their texts, shown by the client machine.

LanOperationRegistry::Handler devisRegle(std::function<Json(DevisService&, const Json&)> f) {
    // Wraps a rule into a handler. Each call builds its own services on the given database, in the
    // order in which they point to each other, so nothing about one caller remains for the next.
    return [f = std::move(f)](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        const auto acteur = users::acteurDeLOperation(db, caller);
        comptabilite::ComptabiliteService compta(db);
        // The asking account is what the service's acteur() returns, so the invoice from a
        // conversion is signed by that user and not by the server's.
        facturation::FacturationService fs(facturation::FacturationService::Options{
            .database = &db, .compta = &compta, .acteur = [acteur] { return acteur; }});
        DevisService service(DevisService::Options{.database = &db, .facturation = &fs});
        try {
            return f(service, args);
        } catch (const std::runtime_error& e) {
            // The other half of devisOperationSurServeur: the text leaves as a refusal and becomes
            // a runtime_error again on the client machine.
            throw LanOperationRefused(e.what());
        }
    };
}

}  // namespace

void registerDevisLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpConvertirDevis, LanOperationRight::feature("facturation_devis", "convertir_devis"),
                 devisRegle([](DevisService& s, const Json& a) {
                     // The answer's key must match what the client side reads: "facture" for a
                     // conversion, "devis" for the status changes.
                     return Json{{"facture", s.convertirDevisEnFacture(json::requireString(a, "devisId")).toJson()}};
                 }));
    registry.add(kOpEnvoyerDevis, LanOperationRight::feature("facturation_devis", "envoyer_devis"),
                 devisRegle([](DevisService& s, const Json& a) {
                     return Json{{"devis", s.envoyerDevis(json::requireString(a, "devisId")).toJson()}};
                 }));
    // A lead's quote is accepted from the lead too, under the lead's right.
    registry.add(kOpAccepterDevis,
                 LanOperationRight::anyOf({LanOperationRight::feature("facturation_devis", "accepter_refuser_devis"),
                                           LanOperationRight::feature("crm_leads", "convertir_devis")}),
                 devisRegle([](DevisService& s, const Json& a) {
                     // The right was checked by the route, on either road.
                     return Json{{"devis", s.accepterDevis(json::requireString(a, "devisId"), [] {}).toJson()}};
                 }));
    registry.add(kOpRefuserDevis, LanOperationRight::feature("facturation_devis", "accepter_refuser_devis"),
                 devisRegle([](DevisService& s, const Json& a) {
                     // A missing reason is taken as empty text, so a refusal without one still
                     // goes through.
                     return Json{{"devis", s.refuserDevis(json::requireString(a, "devisId"),
                                                          json::stringOr(a, "raison", ""))
                                               .toJson()}};
                 }));
    registry.add(kOpSupprimerDevis, LanOperationRight::feature("facturation_devis", "supprimer_devis"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
                     // Journalled here, by the account that asked, in the removal:
                     // a press again after a lost answer is answered from its key
                     // and writes no second entry.
                     const auto acteur = users::acteurDeLOperation(db, caller);
                     // The handler is built and called at once, so capturing the account and the
                     // caller by reference is enough; stored for later, those references would
                     // dangle.
                     return devisRegle([&](DevisService& s, const Json& a) {
                         s.deleteDevis(devisIdDemande(a), [&](const Devis& d) {
                             // When no user matches the caller, the account's identifier stands
                             // for both the id and the name, so the journal entry still says who
                             // asked.
                             JournalOperationService::instance().logDelete(
                                 "devis", d.id, acteur ? acteur->id : caller.account,
                                 acteur ? acteur->fullName() : caller.account, d.numero);
                         });
                         return Json{{"supprime", true}};
                     })(db, caller, args);
                 });
    // These four operations name their quote the same way, and the text for a missing one is the
    // same as in lire.
    const LanOperationRecord devisNomme{.collection = "devis", .idArgument = "devisId", .missing = "Devis non trouvé"};
    for (const char* op : {kOpConvertirDevis, kOpEnvoyerDevis, kOpAccepterDevis, kOpRefuserDevis})
        registry.actsOn(op, devisNomme);
    // Any status may be deleted, as on the list and the sheet.
    registry.actsOn(kOpSupprimerDevis, {.collection = "devis", .idArgument = "devisId", .missing = kDevisDejaSupprime});
}

void DevisService::deleteDevis(const std::string& id, const std::function<void(const Devis&)>& journaliser) {
    facturation().exigerDroit("supprimer_devis");
    if (!db().hasDatabase()) {
        // The callback isn't used on this road: the server's handler journals the removal itself,
        // and calling it here would write the entry twice.
        devisOperationSurServeur(db(), kOpSupprimerDevis, Json{{"devisId", id}});
        return;
    }
    db().runBatchedSyncEvents([&] {
        // Read before the removal, as the callback needs the quote's content. A quote already gone
        // is refused, so no entry is written for a removal that didn't happen.
        const auto stocke = db().getDevisById(id);
        if (!stocke) throw std::runtime_error(kDevisDejaSupprime);
        db().deleteDevis(id);
        // The callback is optional and runs inside the batch, which ties its entry to the removal.
        if (journaliser) journaliser(*stocke);
    });
}

std::map<std::string, double> DevisService::getDevisStats() { return devisStats(getDevis()); }

std::map<std::string, double> DevisService::devisStats(const std::vector<Devis>& devis) {
    double brouillons = 0, envoyes = 0, acceptes = 0, refuses = 0, expires = 0, convertis = 0;
    double montantTotal = 0, montantConvertis = 0;
    for (const auto& d : devis) {
        const double ttc = d.totalTTC();
        // Sums every quote whatever its status, drafts and refusals included; only
        // montantConvertis is limited to converted ones.
        montantTotal += ttc;
        switch (d.statut) {
            case StatutDevis::brouillon: ++brouillons; break;
            case StatutDevis::envoye:
                ++envoyes;
                // A sent quote past its validity counts in both envoyes and expires, so the
                // counters can add up to more than the number of quotes.
                if (d.estExpire()) ++expires;
                break;
            case StatutDevis::accepte: ++acceptes; break;
            case StatutDevis::refuse: ++refuses; break;
            case StatutDevis::expire: break;
            case StatutDevis::converti:
                ++convertis;
                montantConvertis += ttc;
                break;
        }
    }
    // An accepted or converted quote is no longer "sent": the rate is taken
    // over every quote that left the draft stage, so it never exceeds 100 %.
    const double sortis = static_cast<double>(devis.size()) - brouillons;
    // With 10 quotes of which 2 are drafts, 3 accepted and 1 converted, 4 out of 8 give 50. With
    // no quote, or drafts alone, the rate is 0 and nothing is divided by zero.
    const double taux = sortis > 0 ? (acceptes + convertis) / sortis * 100 : 0;
    return {{"totalDevis", static_cast<double>(devis.size())},
            {"brouillons", brouillons},
            {"envoyes", envoyes},
            {"acceptes", acceptes},
            {"refuses", refuses},
            {"expires", expires},
            {"convertis", convertis},
            {"tauxConversion", taux},
            {"montantTotal", montantTotal},
            {"montantConvertis", montantConvertis}};
}

}  // namespace tavrin::devis
