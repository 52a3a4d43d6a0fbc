// The server machine's side of the accounting operations asked by client
// machines, on the server's database for the asking account, and the
// reports' read routes with the form the reports travel in.
#include "features/comptabilite/services/comptabilite_lan_operations.h"

#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "features/comptabilite/models/ecriture.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/comptabilite/services/rapport_lan.h"
#include "features/users/services/lan_operation_acteur.h"

namespace tavrin::comptabilite {

// Sets up both halves of the module: the report reads, then the one operation that writes an
// entry. The handler works in a fixed order: it resolves the asking account, refuses if the right
// is missing, decodes the entry, replaces the fields the server owns, then hands the entry to the
// service. The declarations after it describe the same operation to the LAN layer, so a field
// renamed in the entry's JSON has to be renamed in those lists too.
void registerComptabiliteLanOperations(LanOperationRegistry& registry) {
    registerRapportLanReads(registry);
    registry.add(kOpEnregistrerEcriture, LanOperationRight::module("comptabilite"), [](IsarDatabaseService& db, const LanOperationCaller& caller,
                                            const Json& args) {
        // The account is looked up from the caller in the server's database, never from args, so
        // the body of a request cannot choose who is acting.
        const auto acteur = users::acteurDeLOperation(db, caller);
        // A machine caller passes without an account. Past this line a caller that is not a
        // machine has a resolved account holding the module.
        if (!caller.machine && (!acteur || !acteur->hasAccessToModule("comptabilite")))
            throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
        ComptabiliteService compta(db);
        try {
            // Decoding sits inside the try so that a std::runtime_error it raises goes back as a
            // refusal with its text, just like one raised by the service.
            Ecriture e = Ecriture::fromJson(args.at("ecriture"));
            // An entry sent by a machine caller skips this block and keeps its author, dates and
            // state as received.
            if (!caller.machine && acteur) {
                // Who made and validated it, and when, are the server's. An
                // entry naming the document it comes from (a sale, an invoice)
                // is not that document's own posting, which the server makes:
                // it starts as a draft, for its journal to validate.
                const DateTime now = DateTime::now();
                // An id that is present but empty counts as naming nothing, so a blank venteId
                // does not turn the entry into a draft.
                const auto nomme = [](const std::optional<std::string>& id) { return id && !id->empty(); };
                const bool liee = nomme(e.venteId) || nomme(e.factureId) || nomme(e.reglementId) ||
                                  nomme(e.operationTresorerieId);
                // These four assignments overwrite whatever the client sent. The single `now` is
                // reused, so createdAt, updatedAt and, for a validated entry, validatedAt are
                // exactly equal.
                e.createdBy = acteur->id;
                e.createdByName = acteur->fullName();
                e.createdAt = now;
                e.updatedAt = now;
                // Only an entry asked as validee with no linked document stays validated. For
                // example, validee with a venteId of "v1" becomes brouillon, and so does any state
                // other than validee.
                if (liee || e.statut != StatutEcriture::validee) {
                    e.statut = StatutEcriture::brouillon;
                    // The validation fields are cleared along with the state, otherwise a draft
                    // could carry a validator name and date supplied by the client.
                    e.validatedBy.reset();
                    e.validatedByName.reset();
                    e.validatedAt.reset();
                } else {
                    e.validatedBy = acteur->id;
                    e.validatedByName = acteur->fullName();
                    e.validatedAt = now;
                }
            }
            // The reply carries the entry as the service returns it, not as it was sent, so the
            // client should replace its copy with this one. `e` is moved from here and must not be
            // read afterwards.
            return Json{{"ecriture", compta.enregistrerEcriture(std::move(e)).toJson()}};
        } catch (const std::runtime_error& e) {
            throw LanOperationRefused(e.what());
        }
    });
    // A new entry never lands on a stored one (a posted entry is corrected by another).
    // An entry's making is the server's; its state, number and validation are
    // the entry operation's own (a draft when it names a document).
    lanRecordServerFields({.collection = "ecritures", .madeAt = {"createdAt"},
                           .madeBy = {{"createdBy", "createdByName"}},
                           .laterSteps = {"dateLettrage", "lignes[].dateLettrage"},
                           .changedAt = {"updatedAt"},
                           .byOperation = {"statut", "numero", "validatedBy", "validatedByName", "validatedAt"},
                           .userFields = {"date", "lignes[].dateEcheance"}});
    // The path "ecriture.id" starts from the same "ecriture" argument the handler decodes; the two
    // must change together.
    lanOperationCreates(registry, kOpEnregistrerEcriture, {.collection = "ecritures", .idArgument = "ecriture.id",
                                                           .exists = "Cette écriture existe déjà", .whenGiven = true,
                                                           .askedFields = {"statut"}});
}

// --- the reports a client machine reads (rapport_lan.h) -------------------------------------


namespace {

// Exclusive upper bound for an account class sent as a number: 0 to 7 are accepted. Both the
// balance decoder and the balance read rely on it, so it must follow any change to the values of
// ClasseCompte.
constexpr int kRapportClasses = 8;

// A missing key and a value that is not an array fail alike. The returned reference points into
// `j`, which must outlive its use.
const Json& rapportTableau(const Json& j, const char* cle) {
    const Json* t = json::find(j, cle);
    if (!t || !t->is_array()) throw std::runtime_error("Réponse du serveur illisible");
    return *t;
}

// Each heading travels as a two-element array, such as ["Loyer", 50.0], inside an outer array.
// Unlike an object keyed by name, this keeps the order of the headings and any repeated name.
Json rapportRubriquesToJson(const Rubriques& r) {
    // Starting from an explicit array makes an empty list travel as [] and not null, which
    // rapportTableau would reject on the other side.
    Json out = Json::array();
    for (const auto& [nom, montant] : r) out.push_back(Json::array({nom, montant}));
    return out;
}

// Reads by position, name first and amount second, mirroring rapportRubriquesToJson; swapping them
// on one side breaks the other.
Rubriques rapportRubriquesFromJson(const Json& j, const char* cle) {
    Rubriques out;
    for (const Json& r : rapportTableau(j, cle)) out.emplace_back(r.at(0).get<std::string>(), r.at(1).get<double>());
    return out;
}

}  // namespace

// The UTC flag travels beside the microseconds because the count alone does not say whether the
// date was local or UTC. The epoch in UTC gives {"us": 0, "utc": true}.
Json rapportInstantToJson(const DateTime& d) {
    return Json{{"us", d.microsecondsSinceEpoch()}, {"utc", d.isUtc()}};
}

DateTime rapportInstantFromJson(const Json& j) {
    return DateTime::fromMicrosecondsSinceEpoch(json::requireInt(j, "us"), json::requireBool(j, "utc"));
}

Json rapportBalanceToJson(const std::vector<SoldeCompte>& lignes) {
    Json rows = Json::array();
    for (const auto& s : lignes)
        rows.push_back(Json{{"compteId", s.compteId},
                            {"numero", s.numero},
                            {"libelle", s.libelle},
                            {"classe", static_cast<int>(s.classe)},
                            {"totalDebit", s.totalDebit},
                            {"totalCredit", s.totalCredit}});
    return Json{{"lignes", std::move(rows)}};
}

std::vector<SoldeCompte> rapportBalanceFromJson(const Json& j) {
    std::vector<SoldeCompte> out;
    for (const Json& r : rapportTableau(j, "lignes")) {
        // Read as 64 bits and checked before the cast, so a number outside the enum never becomes
        // a ClasseCompte: 7 passes, 8 throws.
        const std::int64_t classe = json::requireInt(r, "classe");
        if (classe < 0 || classe >= kRapportClasses) throw std::runtime_error("Réponse du serveur illisible");
        out.push_back({.compteId = json::requireString(r, "compteId"),
                       .numero = json::requireString(r, "numero"),
                       .libelle = json::requireString(r, "libelle"),
                       .classe = static_cast<ClasseCompte>(classe),
                       .totalDebit = json::requireDouble(r, "totalDebit"),
                       .totalCredit = json::requireDouble(r, "totalCredit")});
    }
    return out;
}

Json rapportCompteResultatToJson(const CompteResultatData& r) {
    return Json{{"charges", rapportRubriquesToJson(r.charges)},
                {"produits", rapportRubriquesToJson(r.produits)},
                {"totalCharges", r.totalCharges},
                {"totalProduits", r.totalProduits},
                {"resultat", r.resultat}};
}

// Totals and result are taken as sent, not summed again from the headings, so the client shows the
// server's own figures.
CompteResultatData rapportCompteResultatFromJson(const Json& j) {
    return {.charges = rapportRubriquesFromJson(j, "charges"),
            .produits = rapportRubriquesFromJson(j, "produits"),
            .totalCharges = json::requireDouble(j, "totalCharges"),
            .totalProduits = json::requireDouble(j, "totalProduits"),
            .resultat = json::requireDouble(j, "resultat")};
}

Json rapportBilanToJson(const BilanData& b) {
    return Json{{"actif", rapportRubriquesToJson(b.actif)}, {"passif", rapportRubriquesToJson(b.passif)}};
}

BilanData rapportBilanFromJson(const Json& j) {
    return {.actif = rapportRubriquesFromJson(j, "actif"), .passif = rapportRubriquesFromJson(j, "passif")};
}

Json rapportGrandLivreToJson(const PageGrandLivre& p) {
    Json rows = Json::array();
    for (const auto& l : p.lignes) {
        Json row{{"date", rapportInstantToJson(l.date)},
                 {"journalCode", l.journalCode},
                 {"numeroEcriture", l.numeroEcriture},
                 {"libelle", l.libelle},
                 {"debit", l.debit},
                 {"credit", l.credit},
                 {"soldeCumule", l.soldeCumule}};
        // The key is left out when the line has no lettrage, and the decoder reads it as optional,
        // so absence survives the round trip.
        if (l.lettrage) row["lettrage"] = *l.lettrage;
        rows.push_back(std::move(row));
    }
    return Json{{"lignes", std::move(rows)},
                {"premier", p.premier},
                {"totalLignes", p.totalLignes},
                {"totalDebit", p.totalDebit},
                {"totalCredit", p.totalCredit},
                {"soldeFinal", p.soldeFinal}};
}

PageGrandLivre rapportGrandLivreFromJson(const Json& j) {
    PageGrandLivre p;
    for (const Json& r : rapportTableau(j, "lignes"))
        p.lignes.push_back({.date = rapportInstantFromJson(r.at("date")),
                            .journalCode = json::requireString(r, "journalCode"),
                            .numeroEcriture = json::requireString(r, "numeroEcriture"),
                            .libelle = json::requireString(r, "libelle"),
                            .debit = json::requireDouble(r, "debit"),
                            .credit = json::requireDouble(r, "credit"),
                            .soldeCumule = json::requireDouble(r, "soldeCumule"),
                            .lettrage = json::optString(r, "lettrage")});
    p.premier = static_cast<std::size_t>(json::requireInt(j, "premier"));
    p.totalLignes = static_cast<std::size_t>(json::requireInt(j, "totalLignes"));
    p.totalDebit = json::requireDouble(j, "totalDebit");
    p.totalCredit = json::requireDouble(j, "totalCredit");
    p.soldeFinal = json::requireDouble(j, "soldeFinal");
    return p;
}

namespace {

// The right is the asking account's own, read by the server: a client
// machine cannot lend a report to an account that lacks it.
void rapportExigerLeDroit(IsarDatabaseService& db, const LanOperationCaller& caller) {
    // Same rule as the entry operation: a machine caller is not checked against an account.
    if (caller.machine) return;
    const auto acteur = users::acteurDeLOperation(db, caller);
    // An account that cannot be resolved gets the same refusal as one without the module.
    if (!acteur || !acteur->hasAccessToModule("comptabilite"))
        throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
}

DateTime rapportArgInstant(const Json& a, const char* cle) {
    const Json* v = json::find(a, cle);
    if (!v || !v->is_object()) throw LanOperationRefused("Période invalide");
    // A period object with a missing or mistyped part ends in the same refusal as an absent one,
    // so the client gets one message for every malformed date.
    try {
        return rapportInstantFromJson(*v);
    } catch (const std::exception&) {
        throw LanOperationRefused("Période invalide");
    }
}

// The report's own refusals ("Compte non trouvé", unreadable entries) reach
// the client machine with their text.
template <class F>
Json rapportCalculer(F&& calcul) {
    try {
        return calcul();
    } catch (const LanOperationRefused&) {
        // Placed before the wider handler so a refusal goes through untouched. Exceptions that are
        // neither refusals nor std::runtime_error also leave this function unchanged.
        throw;
    } catch (const std::runtime_error& e) {
        throw LanOperationRefused(e.what());
    }
}

}  // namespace

// The four reads share one shape: check the right, validate the arguments, then compute and encode
// inside rapportCalculer. Arguments are checked outside it because those checks already throw
// refusals.
void registerRapportLanReads(LanOperationRegistry& registry) {
    registry.addRead(kReadRapportBalance, LanOperationRight::module("comptabilite"), [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& a) {
        rapportExigerLeDroit(db, caller);
        const DateTime debut = rapportArgInstant(a, "debut"), fin = rapportArgInstant(a, "fin");
        // Stays empty when the client names no class, and is passed on that way to getBalance.
        std::optional<ClasseCompte> classe;
        if (const Json* c = json::find(a, "classe")) {
            // The type test comes first because the reads after it need an integer. The range is
            // compared in 64 bits before narrowing to int; otherwise 4294967296 could wrap to 0
            // and pass as a valid class.
            if (!c->is_number_integer() || c->get<std::int64_t>() < 0 || c->get<std::int64_t>() >= kRapportClasses)
                throw LanOperationRefused("Classe de compte invalide");
            classe = static_cast<ClasseCompte>(c->get<int>());
        }
        return rapportCalculer([&] { return rapportBalanceToJson(RapportService(db).getBalance(debut, fin, classe)); });
    });
    registry.addRead(kReadRapportCompteResultat, LanOperationRight::module("comptabilite"),
                     [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& a) {
                         rapportExigerLeDroit(db, caller);
                         const DateTime debut = rapportArgInstant(a, "debut"), fin = rapportArgInstant(a, "fin");
                         return rapportCalculer([&] {
                             return rapportCompteResultatToJson(RapportService(db).getCompteResultat(debut, fin));
                         });
                     });
    registry.addRead(kReadRapportBilan, LanOperationRight::module("comptabilite"), [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& a) {
        rapportExigerLeDroit(db, caller);
        const DateTime date = rapportArgInstant(a, "date");
        return rapportCalculer([&] { return rapportBilanToJson(RapportService(db).getBilan(date)); });
    });
    registry.addRead(kReadRapportGrandLivre, LanOperationRight::module("comptabilite"),
                     [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& a) {
                         rapportExigerLeDroit(db, caller);
                         const DateTime debut = rapportArgInstant(a, "debut"), fin = rapportArgInstant(a, "fin");
                         const auto compteId = json::optString(a, "compteId");
                         if (!compteId) throw LanOperationRefused("Compte non trouvé");
                         const auto premier = json::optInt(a, "premier");
                         const auto nombre = json::optInt(a, "nombre");
                         // Negatives are refused before the casts to std::size_t below, where -1
                         // would become a huge position or count. Zero is let through.
                         if ((premier && *premier < 0) || (nombre && *nombre < 0))
                             throw LanOperationRefused("Page invalide");
                         return rapportCalculer([&] {
                             RapportService rapports(db);
                             // Paging needs both values. With only one of them, the client
                             // receives the whole ledger, as if it had sent neither.
                             if (premier && nombre)
                                 return rapportGrandLivreToJson(
                                     rapports.getGrandLivrePage(*compteId, debut, fin, static_cast<std::size_t>(*premier),
                                                                static_cast<std::size_t>(*nombre)));
                             // The full ledger reuses the page form so that one decoder serves
                             // both cases. Only the lines and their count are filled here; the
                             // first position, totals and final balance keep what PageGrandLivre
                             // starts with, so they are not computed figures in this reply.
                             PageGrandLivre tout;
                             tout.lignes = rapports.getGrandLivre(*compteId, debut, fin);
                             tout.totalLignes = tout.lignes.size();
                             return rapportGrandLivreToJson(tout);
                         });
                     });
    // A new report read has to be added to this list as well as registered above.
    for (const char* read : {kReadRapportBalance, kReadRapportCompteResultat, kReadRapportBilan, kReadRapportGrandLivre})
        lanOperationActsOnNoRecord(registry, read, "lecture d'un état calculé sur les écritures");
}

}  // namespace tavrin::comptabilite
