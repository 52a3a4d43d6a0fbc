/*
 * Carries out the purchasing actions on a requisition: pricing it with a supplier, sending it to
 * delivery, invoicing it, and printing or emailing its purchase order. Each changing action checks
 * the user's permission, then either runs on the local database or, where there is none, is sent
 * to the server as a named operation with JSON arguments. The server's handlers rebuild the same
 * services around the asking account and call the "Ici" methods, so both routes share one set of
 * rules. Refusals travel back as text and are thrown again on the asking side.
 */
#include "features/achats/services/achat_actions_service.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/achats/services/bon_commande_pdf_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/lan_operation_acteur.h"
#include "features/users/services/user_service.h"

namespace tavrin::achats {

using expression_besoin::BonCommandeInfo;
using expression_besoin::ExpressionBesoin;
using expression_besoin::StatutExpressionBesoin;
using expression_besoin::TypeExpressionBesoin;

namespace {

// Runs one named operation on the server and returns its JSON reply. Whatever type a refusal had
// on the server, it leaves here as AchatRefusee with the same text, whereas a local run can also
// let the requisition service's own refusal type through.
Json achatsSurServeur(IsarDatabaseService& db, const char* operation, const Json& args) {
    try {
        return db.repository().runOperation(operation, lanOperationKey(operation), args);
    } catch (const LanOperationAppliedOtherwise&) {
        throw;  // the action is over: its caller drops the key and says so
    } catch (const LanOperationRefused& e) {
        throw AchatRefusee(e.what());
    }
}

// Reads the reply built by the kOpPasserEnAttenteLivraison handler. The expression is required and
// at() throws without it; the invoice is optional, and when it is absent erreurFacture carries the
// reason.
AttenteLivraison achatsAttenteDepuisJson(const Json& j) {
    AttenteLivraison r{.expression = ExpressionBesoin::fromJson(j.at("expression"))};
    if (const Json* f = json::find(j, "facture"); f && f->is_object()) r.facture = facturation::Facture::fromJson(*f);
    r.erreurFacture = json::stringOr(j, "erreurFacture", "");
    return r;
}

}  // namespace

// Absent optionals are left out rather than written as null, while "prix" is written even when
// empty. One price and a supplier give {"prix":{"A":12.5},"fournisseurId":"F1"}.
Json AssociationPrix::toJson() const {
    Json p = Json::object();
    for (const auto& [cle, v] : prix) p[cle] = v;
    Json j{{"prix", std::move(p)}};
    if (fournisseurId) j["fournisseurId"] = *fournisseurId;
    if (dateReceptionPrevue) j["dateReceptionPrevue"] = dateReceptionPrevue->toIso8601String();
    return j;
}

// Reverses toJson and ignores other keys, which lets the requisition's "id" travel in the same
// object. A price that is not a number is skipped, so its line counts as not priced: left out of a
// supplier order, or kept at its stored price for charges.
AssociationPrix AssociationPrix::fromJson(const Json& j) {
    AssociationPrix a;
    a.fournisseurId = json::optString(j, "fournisseurId");
    if (const auto d = json::optString(j, "dateReceptionPrevue")) a.dateReceptionPrevue = DateTime::parse(*d);
    if (const Json* p = json::find(j, "prix"); p && p->is_object())
        for (const auto& [cle, v] : p->items())
            if (v.is_number()) a.prix[cle] = v.get<double>();
    return a;
}

AchatActionsService::AchatActionsService() : AchatActionsService(Options{}) {}

AchatActionsService::AchatActionsService(Options options) : options_(std::move(options)) {
    // peut calls this function without testing it, so it has to be set here. It is asked on every
    // check, so a change of signed-in user takes effect without rebuilding the service.
    if (!options_.utilisateur) options_.utilisateur = [] { return users::UserService::instance().signedInUser(); };
}

// The pointers in Options are borrowed, not owned, and must outlive this service; a null one falls
// back to the shared instance. The next four accessors follow the same rule.
IsarDatabaseService& AchatActionsService::db() const {
    return options_.db ? *options_.db : IsarDatabaseService::instance();
}
expression_besoin::ExpressionBesoinService& AchatActionsService::expressions() const {
    return options_.expressions ? *options_.expressions : expression_besoin::ExpressionBesoinService::instance();
}
facturation::FacturationService& AchatActionsService::facturation() const {
    return options_.facturation ? *options_.facturation : facturation::FacturationService::instance();
}
const EmailService& AchatActionsService::email() const {
    return options_.email ? *options_.email : EmailService::instance();
}
BonCommandePdfService& AchatActionsService::pdf() const {
    return options_.pdf ? *options_.pdf : BonCommandePdfService::instance();
}

// With nobody signed in the answer is no; an administrator passes whatever the feature.
bool AchatActionsService::peut(const char* feature) const {
    const auto u = options_.utilisateur();
    return u && (u->isAdmin || u->hasFeaturePermission("achat", feature));
}

void AchatActionsService::exiger(const char* feature) const {
    if (!peut(feature)) throw AchatRefusee(kAchatPermissionRefusee);
}

// Keeps the requisitions that are past the brouillon and confirme states, newest first.
std::vector<ExpressionBesoin> AchatActionsService::expressionsDuBureau() {
    auto all = expressions().getAll();
    std::erase_if(all, [](const ExpressionBesoin& e) {
        return e.statut == StatutExpressionBesoin::brouillon || e.statut == StatutExpressionBesoin::confirme;
    });
    // A stable sort leaves requisitions with the same creation date in the order getAll gave them.
    std::stable_sort(all.begin(), all.end(),
                     [](const ExpressionBesoin& a, const ExpressionBesoin& b) { return a.dateCreation > b.dateCreation; });
    return all;
}

std::map<std::string, std::int64_t> AchatActionsService::compterFactures(const std::vector<ExpressionBesoin>& liste) {
    std::vector<std::string> ids;
    ids.reserve(liste.size());
    for (const auto& e : liste) ids.push_back(e.id);
    return facturation().compterFacturesAchat(ids);
}

// The permission is checked here before anything is sent, and again in the "Ici" method because
// the server's handlers enter there directly.
AttenteLivraison AchatActionsService::passerEnAttenteLivraison(const std::string& id) {
    exiger("passer_commande");
    if (!db().hasDatabase())
        return achatsAttenteDepuisJson(achatsSurServeur(db(), kOpPasserEnAttenteLivraison, Json{{"id", id}}));
    return passerEnAttenteLivraisonIci(id);
}

// Works in two steps that can end differently: a failure of the status change is thrown to the
// caller, while a failure of the invoice is only reported in erreurFacture. A caller must
// therefore read that field even when the call returns normally.
AttenteLivraison AchatActionsService::passerEnAttenteLivraisonIci(const std::string& id) {
    exiger("passer_commande");
    AttenteLivraison r{.expression = expressions().passerEnAttenteLivraison(id)};
    // The invoice stands apart: a refusal (one already made, say) leaves the
    // requisition sent to delivery and nothing of the invoice behind.
    try {
        // Only the invoice work is inside the savepoint; the status change above has already been
        // made and is not undone with it. The invoice and the posting attempted for a charge share
        // this savepoint.
        r.facture = db().runBatchedSyncEventsAsSavepoint([&] {
            if (r.expression.type != TypeExpressionBesoin::charges)
                return facturation().creerFactureDepuisAchat(r.expression);
            // A charge has no reception to bring it into the books: its
            // invoice posts the charge owed to the supplier with it, or
            // keeps the posting and tells it.
            const facturation::Facture f = facturation().creerFactureDepuisCharge(r.expression);
            // Built on db() so that the posting goes to the same database as the invoice, which on
            // the server is the one handed to the operation.
            comptabilite::ComptabiliteService compta(db());
            compta.posterOuGarder("facture", f.id, "la facture " + f.numero, [&] { compta.genererEcritureFacture(f); });
            return f;
        });
    } catch (const std::exception& e) {
        // r.facture is still empty here, because the assignment happens only once the whole batch
        // has returned.
        r.erreurFacture = e.what();
    }
    return r;
}

facturation::Facture AchatActionsService::enregistrerFactureFournisseur(const std::string& expressionId,
                                                                        const std::string& numeroFacture,
                                                                        const DateTime& dateFacture) {
    exiger("enregistrer_facture");
    if (!db().hasDatabase()) {
        const Json r = achatsSurServeur(db(), kOpEnregistrerFacture,
                                        Json{{"id", expressionId},
                                             {"numeroFacture", numeroFacture},
                                             {"dateFacture", dateFacture.toIso8601String()}});
        // The server answers with the stored invoice, so the caller gets the same kind of result
        // as from a local run.
        return facturation::Facture::fromJson(r.at("facture"));
    }
    return enregistrerFactureIci(expressionId, numeroFacture, dateFacture);
}

// An unknown requisition is refused before the batch is opened.
facturation::Facture AchatActionsService::enregistrerFactureIci(const std::string& expressionId,
                                                                const std::string& numeroFacture,
                                                                const DateTime& dateFacture) {
    exiger("enregistrer_facture");
    const auto e = expressions().getById(expressionId);
    if (!e) throw AchatRefusee(expression_besoin::kExpressionIntrouvable);
    // The existence check, the number and the invoice in one transaction.
    return db().runBatchedSyncEvents(
        [&] { return facturation().creerFactureDepuisAchat(*e, dateFacture, numeroFacture); });
}

// Prices the article lines of a requisition and places them as an order with one supplier. The
// keys of choix.prix are article ids here, but charge line ids in associerPrixCharges.
ExpressionBesoin AchatActionsService::associerPrix(const std::string& id, const AssociationPrix& choix) {
    exiger("associer_prix");
    if (!db().hasDatabase()) {
        Json args = choix.toJson();
        // Added beside the keys of AssociationPrix, since the handler reads the id and the choice
        // from one flat object.
        args["id"] = id;
        return ExpressionBesoin::fromJson(achatsSurServeur(db(), kOpAssocierPrix, args).at("expression"));
    }
    return associerPrixIci(id, choix);
}

ExpressionBesoin AchatActionsService::associerPrixCharges(const std::string& id, const AssociationPrix& choix) {
    exiger("associer_prix");
    if (!db().hasDatabase()) {
        Json args = choix.toJson();
        args["id"] = id;
        return ExpressionBesoin::fromJson(achatsSurServeur(db(), kOpAssocierPrixCharges, args).at("expression"));
    }
    return associerPrixChargesIci(id, choix);
}

// The requisition and the supplier are read inside the batch that adds the order, so the order is
// built from stored lines and not from a copy held by a screen.
ExpressionBesoin AchatActionsService::associerPrixIci(const std::string& id, const AssociationPrix& choix) {
    exiger("associer_prix");
    return db().runBatchedSyncEvents([&] {
        const auto e = expressions().getById(id);
        if (!e) throw AchatRefusee(expression_besoin::kExpressionIntrouvable);
        // A choice without a supplier is refused with the same message as an unknown one, because
        // an order for articles needs somebody to receive it.
        const auto f = choix.fournisseurId ? db().getFournisseurById(*choix.fournisseurId) : std::nullopt;
        if (!f) throw AchatRefusee(kAchatFournisseurIntrouvable);
        // The lines as stored, at the chosen prices; a line ordered meanwhile
        // is refused by the order's own check.
        std::vector<expression_besoin::LigneExpressionBesoin> lignes;
        // Only priced lines enter the order. With stored articles A and B and prix {A: 12.5}, the
        // order holds A at 12.5 and B is left out; an id in prix that matches no stored line has
        // no effect.
        for (const auto& l : e->lignes)
            if (const auto p = choix.prix.find(l.articleId); p != choix.prix.end())
                lignes.push_back(l.copyWith({.prixUnitaire = p->second}));
        // Reached when prix is empty or when none of its ids belongs to this requisition; without
        // it an order with no lines would be passed on.
        if (lignes.empty()) throw AchatRefusee("Sélectionnez au moins un article");
        return expressions().ajouterBonCommande(id, f->id, f->nom, f->email,
                                                choix.dateReceptionPrevue.value_or(DateTime::now()), lignes);
    });
}

// Differs from associerPrixIci in two ways: the supplier is optional, and every charge line is
// handed on, priced or not.
ExpressionBesoin AchatActionsService::associerPrixChargesIci(const std::string& id, const AssociationPrix& choix) {
    exiger("associer_prix");
    return db().runBatchedSyncEvents([&] {
        const auto e = expressions().getById(id);
        if (!e) throw AchatRefusee(expression_besoin::kExpressionIntrouvable);
        std::optional<fournisseurs::Fournisseur> f;
        // No supplier id is accepted and leaves f empty, but an id that finds nothing is refused
        // instead of being treated as no supplier.
        if (choix.fournisseurId) {
            f = db().getFournisseurById(*choix.fournisseurId);
            if (!f) throw AchatRefusee(kAchatFournisseurIntrouvable);
        }
        // Works on a copy of the stored lines. With lines at 10 and 20 and a new price of 15 for
        // the first, the service receives 15 and 20.
        auto lignes = e->lignesCharges;
        for (auto& l : lignes)
            if (const auto p = choix.prix.find(l.id); p != choix.prix.end()) l.prixUnitaire = p->second;
        // The id, name and email come from the stored supplier record, so the three are either
        // taken together from it or all empty when none was chosen.
        return expressions().associerPrixCharges(id, f ? std::optional(f->id) : std::nullopt,
                                                 f ? std::optional(f->nom) : std::nullopt,
                                                 f ? f->email : std::nullopt, lignes);
    });
}

std::string AchatActionsService::bonCommandePdf(const BonCommandeInfo& bc) {
    exiger("imprimer_bc");
    return pdf().genererBonCommandePdfFromInfo(bc);
}

// Prints from the requisition's own fields, which requires an order number; the overload above
// takes an order's details directly and makes no such check.
std::string AchatActionsService::bonCommandePdf(const ExpressionBesoin& e) {
    exiger("imprimer_bc");
    if (!e.numeroBonCommande) throw AchatRefusee(kAchatSansNumeroBc);
    // Without a stored order date the moment of printing is used, so two prints of such a
    // requisition can carry different dates.
    return pdf().genererBonCommandePdf(e.dateCommande.value_or(DateTime::now()), e.dateReceptionPrevue, e,
                                       *e.numeroBonCommande);
}

EmailResult AchatActionsService::envoyerBonCommande(const BonCommandeInfo& bc) {
    exiger("envoyer_bc");
    // Checked before the PDF is produced, so a refused send generates no document. An empty
    // address counts as a missing one.
    if (!bc.fournisseurEmail || bc.fournisseurEmail->empty()) throw AchatRefusee(kAchatSansAdresse);
    // Kept in a named local so that the file object lives until the email call below has returned;
    // a temporary used only for its path would be destroyed too early.
    const facturation::document_email::PdfTemporaire fichier(pdf().genererBonCommandePdfFromInfo(bc),
                                                             BonCommandePdfService::nomFichier(bc.numero));
    return email().envoyerBonCommande(*bc.fournisseurEmail, fichier.chemin(), bc.fournisseurNom, bc.numero);
}

// Same sending from the requisition's own fields, which adds the need for an order number. A
// missing supplier name does not block it and is passed as an empty string.
EmailResult AchatActionsService::envoyerBonCommande(const ExpressionBesoin& e) {
    exiger("envoyer_bc");
    if (!e.fournisseurEmail || e.fournisseurEmail->empty()) throw AchatRefusee(kAchatSansAdresse);
    if (!e.numeroBonCommande) throw AchatRefusee(kAchatSansNumeroBc);
    const auto fichier = pdf().genererEtSauvegarderBonCommande(e.dateCommande.value_or(DateTime::now()),
                                                              e.dateReceptionPrevue, e, *e.numeroBonCommande);
    return email().envoyerBonCommande(*e.fournisseurEmail, fichier.chemin(), e.fournisseurNom.value_or(""),
                                      *e.numeroBonCommande);
}

namespace {

// One operation's services on the server's database, for the asking account.
struct AchatsDuServeur {
    // The account is resolved once, from the caller of the operation, and every service below acts
    // in its name.
    AchatsDuServeur(IsarDatabaseService& base, const LanOperationCaller& caller)
        : db(base), acteur(users::acteurDeLOperation(base, caller)) {}
    // Declaration order matters: members are built from top to bottom, and each service below uses
    // ones declared before it. The lambdas capture this, so an instance must stay where it was
    // built and not be copied or moved.
    IsarDatabaseService& db;
    std::optional<users::User> acteur;
    comptabilite::ComptabiliteService compta{db};
    expression_besoin::ExpressionBesoinService expressions{db, [this] { return acteur; }};
    facturation::FacturationService facturation{facturation::FacturationService::Options{
        .database = &db, .compta = &compta, .acteur = [this] { return acteur; }}};
    // No email or PDF service is given, so those two would fall back to the shared instances; the
    // four operations registered below use neither.
    AchatActionsService actions{AchatActionsService::Options{.db = &db,
                                                             .expressions = &expressions,
                                                             .facturation = &facturation,
                                                             .utilisateur = [this] { return acteur; }}};
};

// Wraps an action as a registry handler. It turns the services' refusals into LanOperationRefused,
// the type achatsSurServeur catches on the asking side, keeping the message unchanged.
LanOperationRegistry::Handler achatsOperation(std::function<Json(AchatActionsService&, const Json&)> f) {
    return [f = std::move(f)](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        // Built anew for each call and gone when it ends, so no account carries over from one
        // operation to the next.
        AchatsDuServeur s(db, caller);
        try {
            return f(s.actions, args);
        } catch (const AchatRefusee& e) {
            throw LanOperationRefused(e.what());
        } catch (const expression_besoin::ExpressionBesoinRefusee& e) {
            throw LanOperationRefused(e.what());
        } catch (const std::runtime_error& e) {
            // The invoicing service's refusals are plain runtime errors with their rule's text.
            throw LanOperationRefused(e.what());
        }
    };
}

}  // namespace

// The handlers call the "Ici" methods, which do not test for a local database and so cannot send
// the operation on again. The feature named for each right is the one the method itself checks,
// and the two must be changed together.
void registerAchatsLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpPasserEnAttenteLivraison, LanOperationRight::feature("achat", "passer_commande"), achatsOperation([](AchatActionsService& a, const Json& args) {
                     const AttenteLivraison r = a.passerEnAttenteLivraisonIci(json::requireString(args, "id"));
                     Json out{{"expression", r.expression.toJson()}, {"erreurFacture", r.erreurFacture}};
                     // The key is left out when no invoice was made, which achatsAttenteDepuisJson
                     // reads as an empty facture.
                     if (r.facture) out["facture"] = r.facture->toJson();
                     return out;
                 }));
    registry.add(kOpEnregistrerFacture, LanOperationRight::feature("achat", "enregistrer_facture"), achatsOperation([](AchatActionsService& a, const Json& args) {
                     const facturation::Facture f = a.enregistrerFactureIci(
                         json::requireString(args, "id"), json::requireString(args, "numeroFacture"),
                         DateTime::parse(json::requireString(args, "dateFacture")));
                     return Json{{"facture", f.toJson()}};
                 }));
    registry.add(kOpAssocierPrix, LanOperationRight::feature("achat", "associer_prix"),
                 achatsOperation([](AchatActionsService& a, const Json& args) {
                     const auto e = a.associerPrixIci(json::requireString(args, "id"), AssociationPrix::fromJson(args));
                     return Json{{"expression", e.toJson()}};
                 }));
    registry.add(kOpAssocierPrixCharges, LanOperationRight::feature("achat", "associer_prix"),
                 achatsOperation([](AchatActionsService& a, const Json& args) {
                     const auto e =
                         a.associerPrixChargesIci(json::requireString(args, "id"), AssociationPrix::fromJson(args));
                     return Json{{"expression", e.toJson()}};
                 }));
    // Each names the requisition it works on, as stored.
    const LanOperationRecord expression{.collection = "expressions_besoin", .idArgument = "id",
                                        .missing = expression_besoin::kExpressionIntrouvable};
    // All four take the requisition under the same "id" argument, so one record description serves
    // them.
    for (const char* op : {kOpPasserEnAttenteLivraison, kOpEnregistrerFacture, kOpAssocierPrix, kOpAssocierPrixCharges})
        registry.actsOn(op, expression);
}

}  // namespace tavrin::achats
