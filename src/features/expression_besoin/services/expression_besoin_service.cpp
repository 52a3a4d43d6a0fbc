/*
 * Carries a requisition from draft through validation, pricing, ordering and delivery to
 * confirmation, and exposes the steps to client machines as LAN operations. Most steps check the
 * user's right, then either send an operation to the server, when there is no local database, or
 * run a guarded change through modifier on the stored record. The handlers registered at the end
 * call the same methods on the server with the asking account as user, so one set of guards serves
 * both paths. Refusals travel as ExpressionBesoinRefusee, turned into LanOperationRefused for the
 * trip and back again on the client.
 */
#include "features/expression_besoin/services/expression_besoin_service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string_view>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/users/services/lan_operation_acteur.h"
#include "features/users/services/user_service.h"
#include "platform/timed_id.h"

namespace tavrin::expression_besoin {

namespace {

using Statut = StatutExpressionBesoin;

// Newest first. The sort is stable, so requisitions with the same dateCreation keep the order in
// which they were read.
void ebTrierRecentsDabord(std::vector<ExpressionBesoin>& v) {
    std::stable_sort(v.begin(), v.end(),
                     [](const ExpressionBesoin& a, const ExpressionBesoin& b) { return a.dateCreation > b.dateCreation; });
}

// The form's own value of a conflicting field, read from the patch it sent
// ("observation", "lignesCharges[lc1].libelle"), so that the user sees what
// was stored meanwhile beside what they typed.
std::optional<Json> ebSaisie(const RecordPatch& patch, const std::string& chemin) {
    // No bracket means a field of the record itself. Otherwise the path splits around the item id:
    // in "lignesCharges[lc1].libelle" the bracket is at 13 and "]." at 17, which gives the list
    // "lignesCharges", the item "lc1" and the field "libelle".
    const auto crochet = chemin.find('[');
    if (crochet == std::string::npos) {
        const auto it = patch.champs.find(chemin);
        // A field the form did not send, or sent without an "apres" value, has no typed value to
        // show.
        if (it == patch.champs.end() || !it->is_object() || !it->contains("apres")) return std::nullopt;
        return it->at("apres");
    }
    const auto fin = chemin.find("].", crochet);
    const auto liste = patch.listes.find(chemin.substr(0, crochet));
    // A path without a closing "]." or a list the patch does not touch also yields nothing, and
    // the conflict is then shown without a typed value.
    if (fin == std::string::npos || liste == patch.listes.end()) return std::nullopt;
    const std::string itemId = chemin.substr(crochet + 1, fin - crochet - 1), champ = chemin.substr(fin + 2);
    for (const auto& e : liste->second)
        if (e.id == itemId && e.champs.contains(champ) && e.champs.at(champ).contains("apres"))
            return e.champs.at(champ).at("apres");
    return std::nullopt;
}

std::string ebMessageConflit(const RecordPatchConflict& conflit, const RecordPatch& patch) {
    std::string out;
    // Taken by copy, since the conflicts are read-only and the typed value may have to be filled
    // in. A value already present is kept. Several conflicts give one text with a line for each.
    for (RecordPatchConflit c : conflit.conflits()) {
        if (!c.valeurSaisie) c.valeurSaisie = ebSaisie(patch, c.chemin);
        if (!out.empty()) out += "\n";
        out += c.message();
    }
    return out;
}

// Limits for drafts arriving as a request. The first two count bytes, so an accented letter in
// UTF-8 weighs two; the third applies to each of the two line lists separately.
constexpr std::size_t kEbIdMax = 200;
constexpr std::size_t kEbTexteMax = 5000;
constexpr std::size_t kEbLignesMax = 1000;
// Beyond any order: a larger figure is a typing accident or a forged request.
constexpr double kEbQuantiteMax = 1e9;

// What a client machine's form sends for a new draft: its type, observation
// and lines, nothing the server decides (status, number, requester, dates).
Json ebDemandeDeCreation(const ExpressionBesoin& e) {
    Json lignes = Json::array();
    for (const auto& l : e.lignes) lignes.push_back(l.toJson());
    Json charges = Json::array();
    for (const auto& l : e.lignesCharges) charges.push_back(l.toJson());
    // The requester's id and name go along, but ebDraftDepuisDemande leaves them out of the draft:
    // the creation handler sets the requester itself once the draft is built.
    return Json{{"id", e.id},
                {"type", json::value(e.type)},
                {"observation", json::value(e.observation)},
                {"lignes", std::move(lignes)},
                {"lignesCharges", std::move(charges)},
                {"userId", e.demandeurId},
                {"userName", e.demandeurNom}};
}

// A quantity must be above zero: 0.5 and 1e9 pass, while 0, NaN and infinity fail.
bool ebQuantiteValide(double q) { return std::isfinite(q) && q > 0 && q <= kEbQuantiteMax; }
// A price may be absent, because lines are priced later by the purchasing desk, and it may be
// zero.
bool ebPrixValide(const std::optional<double>& p) { return !p || (std::isfinite(*p) && *p >= 0 && *p <= kEbQuantiteMax); }

// The draft the server stores for such a request; ExpressionBesoinRefusee
// for one no form could make.
ExpressionBesoin ebDraftDepuisDemande(const Json& a) {
    constexpr const char* kInvalide = "Expression de besoin invalide";
    const auto id = json::optString(a, "id");
    const Json* lignes = json::find(a, "lignes");
    const Json* charges = json::find(a, "lignesCharges");
    // The id is mandatory because create uses it to recognise a draft that is already stored.
    if (!id || id->empty() || id->size() > kEbIdMax) throw ExpressionBesoinRefusee(kInvalide);
    // Tested before anything is parsed, so an oversized list is turned away without building its
    // lines. A missing list is accepted and becomes an empty one.
    if ((lignes && (!lignes->is_array() || lignes->size() > kEbLignesMax)) ||
        (charges && (!charges->is_array() || charges->size() > kEbLignesMax)))
        throw ExpressionBesoinRefusee(kInvalide);
    // Read once, so the three dates of the new draft are identical.
    const DateTime now = MongoSyncService::now();
    ExpressionBesoin e;
    try {
        // Built field by field instead of copying the request: a "statut" or "bonCommandes" key
        // sent along never reaches the record. The empty numero is what makes create draw one.
        Json d{{"id", *id},
               {"numero", ""},
               {"dateCreation", now.toIso8601String()},
               {"createdAt", now.toIso8601String()},
               {"updatedAt", now.toIso8601String()},
               {"demandeurId", ""},
               {"demandeurNom", ""},
               {"type", a.value("type", Json())},
               {"observation", a.value("observation", Json())},
               {"lignes", lignes ? *lignes : Json::array()},
               {"lignesCharges", charges ? *charges : Json::array()}};
        // fromJson throws on malformed lines or types; the catch turns that into the same refusal
        // as the checks above, so the caller meets a single exception type.
        e = ExpressionBesoin::fromJson(d);
    } catch (const std::exception&) {
        throw ExpressionBesoinRefusee(kInvalide);
    }
    if (e.observation && e.observation->size() > kEbTexteMax) throw ExpressionBesoinRefusee(kInvalide);
    // A line that already names a purchase order is refused along with bad figures, since
    // ajouterBonCommande is what links lines to orders.
    for (const auto& l : e.lignes)
        if (!ebQuantiteValide(l.quantite) || !ebPrixValide(l.prixUnitaire) || l.bonCommandeNumero)
            throw ExpressionBesoinRefusee("Quantité invalide pour " + l.articleNom);
    for (const auto& l : e.lignesCharges)
        if (!ebQuantiteValide(l.quantite) || !ebPrixValide(l.prixUnitaire))
            throw ExpressionBesoinRefusee("Quantité invalide pour " + l.libelle);
    // Set after parsing, so the result is a draft whatever fromJson chose for the absent status.
    e.statut = Statut::brouillon;
    return e;
}

}  // namespace

ExpressionBesoinService::ExpressionBesoinService(IsarDatabaseService& db, UtilisateurExpression utilisateur)
    : db_(db), utilisateur_(std::move(utilisateur)) {
    // With no provider given, the signed-in user is looked up at each check and not once here, so
    // a change of user takes effect at the next call. The LAN handlers pass a provider that
    // returns one fixed account.
    if (!utilisateur_) utilisateur_ = [] { return users::UserService::instance().signedInUser(); };
}

ExpressionBesoinService& ExpressionBesoinService::instance() {
    // Built on the first call; the language guarantees a single construction even when several
    // threads arrive together.
    static ExpressionBesoinService service(IsarDatabaseService::instance());
    return service;
}

// Having nobody signed in is refused just like lacking the right, with the same text.
void ExpressionBesoinService::exigerDroit(const char* module, const char* feature) const {
    const auto u = utilisateur_();
    if (!u || !u->hasFeaturePermission(module, feature)) throw ExpressionBesoinRefusee(kPermissionRefusee);
}

// The one path by which this service changes a stored requisition's status, orders or receptions.
// The change function receives the record as stored, not the caller's copy, and throws to give up
// the write. On a client machine the write may be retried and the function run again, so it must
// compute its result from its argument and have no lasting effect outside.
ExpressionBesoin ExpressionBesoinService::modifier(const std::string& id,
                                                   const std::function<ExpressionBesoin(const ExpressionBesoin&)>& change) {
    return db_.modifyExpressionBesoin(id, [&](const std::optional<ExpressionBesoin>& stockee) {
        // An id that no longer exists becomes a refusal here, so the change functions can count on
        // a record.
        if (!stockee) throw ExpressionBesoinRefusee(kExpressionIntrouvable);
        return change(*stockee);
    });
}

// Runs a step on the server and returns the requisition as written there. A caller that must be
// recognised across attempts passes its own key, as create does; the others use lanOperationKey. A
// server refusal is rethrown as ExpressionBesoinRefusee, so screens handle the same exception on
// either kind of machine.
ExpressionBesoin ExpressionBesoinService::surServeur(const char* operation, const Json& args,
                                                    const std::optional<std::string>& cle) {
    try {
        return ExpressionBesoin::fromJson(
            db_.repository().runOperation(operation, cle ? *cle : lanOperationKey(operation), args).at("expression"));
    } catch (const LanOperationAppliedOtherwise&) {
        throw;  // the action is over: its caller drops the key and says so
    } catch (const LanOperationRefused& e) {
        throw ExpressionBesoinRefusee(e.what());
    }
}

std::vector<ExpressionBesoin> ExpressionBesoinService::getAll() { return db_.getExpressionsBesoins(); }

std::optional<ExpressionBesoin> ExpressionBesoinService::getById(const std::string& id) {
    return db_.getExpressionBesoinById(id);
}

// Creating is repeatable by id: a second call with an id already stored returns the stored record
// unchanged and draws no new number.
ExpressionBesoin ExpressionBesoinService::create(const ExpressionBesoin& expression) {
    if (expression.statut == Statut::brouillon) exigerDroit("expression_besoin", "creer");
    // The key is made of the operation name and the draft's id, so sending the same draft again
    // after a lost answer repeats the same key and does not count as another request.
    if (!db_.hasDatabase())
        return surServeur(kOpEbCreer, ebDemandeDeCreation(expression),
                          std::string(kOpEbCreer) + ":" + expression.id);
    // Lookup, number and insertion form one unit; apart, two calls with the same id could both
    // find nothing and both insert.
    return db_.runBatchedSyncEvents([&] {
        if (auto stockee = db_.getExpressionBesoinById(expression.id)) return *stockee;
        ExpressionBesoin e = expression;
        // A number the caller already set is kept; only an empty one is drawn, from the sequence
        // matching the type.
        if (e.numero.empty()) e.numero = generateNumeroAuto(e.type);
        db_.addExpressionBesoin(e);
        return e;
    });
}

// Sends the difference between the record as the form opened it and as it was edited, not the
// whole record. ouverte must therefore be the state the form loaded: passing a fresher one would
// make other people's changes look like this user's edits.
void ExpressionBesoinService::update(const ExpressionBesoin& ouverte, const ExpressionBesoin& editee,
                                     RecordPatchSession& session) {
    exigerDroit("expression_besoin", "modifier");
    // Declared outside the try block because the conflict message below reads the typed values
    // back from it.
    const RecordPatch patch =
        session.vers(patch_collections::kExpressionsBesoin, ouverte.id, ouverte.toJson(), editee.toJson());
    try {
        const auto ecrits = session.appliquer(db_, {patch});
        // No written record, or one that is not an object, means the requisition could not be
        // found.
        if (ecrits.empty() || !ecrits.front().is_object()) throw ExpressionBesoinRefusee(kExpressionIntrouvable);
    } catch (const RecordPatchRefused& e) {
        // The text for a deleted record is replaced by this module's own; other refusals pass
        // through as they are. The string_view makes this a comparison of the characters and not
        // of two pointers.
        throw ExpressionBesoinRefusee(std::string_view(e.what()) == kRecordPatchSupprime
                                          ? kExpressionIntrouvable
                                          : e.what());
    } catch (const RecordPatchConflict& e) {
        throw ExpressionBesoinRefusee(ebMessageConflit(e, patch));
    }
}

// On a client the request goes to the server, whose handler calls this same method there, so the
// draft check below is made on the server's record.
void ExpressionBesoinService::remove(const std::string& id) {
    exigerDroit("expression_besoin", "supprimer");
    if (!db_.hasDatabase()) {
        try {
            db_.repository().runOperation(kOpEbSupprimer, lanOperationKey(kOpEbSupprimer), Json{{"id", id}});
        } catch (const LanOperationRefused& e) {
            throw ExpressionBesoinRefusee(e.what());
        }
        return;
    }
    auto supprimer = [&] {
        const auto stockee = db_.getExpressionBesoinById(id);
        // A requisition that is already gone counts as removed, so deleting twice is no error.
        if (!stockee) return;
        // Only a draft can go: from validation on, the requisition may have orders and receptions
        // attached.
        if (stockee->statut != Statut::brouillon) throw ExpressionBesoinRefusee(kSeulBrouillonSupprimable);
        db_.deleteExpressionBesoin(id);
    };
    // On the server machine the check and the removal share one transaction.
    if (db_.hasDatabase()) return db_.runBatchedSyncEvents(supprimer);
    supprimer();
}

// The right is checked here before any request is sent, and again on the server, where the handler
// calls this method for the asking account.
ExpressionBesoin ExpressionBesoinService::valider(const std::string& id) {
    exigerDroit("expression_besoin", "valider");
    if (!db_.hasDatabase()) return surServeur(kOpEbValider, Json{{"id", id}});
    return modifier(id, [](const ExpressionBesoin& e) {
        // Judged on the stored record: a requisition that another machine has validated or changed
        // meanwhile is tested in its present state.
        if (!e.peutEtreValide()) throw ExpressionBesoinRefusee(kExpressionNonValidable);
        return e.copyWith(MongoSyncService::now(), {.statut = Statut::valide, .dateValidation = DateTime::now()});
    });
}

// Takes a validated requisition in hand for pricing, and only one desk can win. The first call
// finds valide and writes enAttentePrix; the second then reads enAttentePrix and is refused.
ExpressionBesoin ExpressionBesoinService::passerEnAttentePrix(const std::string& id) {
    exigerDroit("achat", "prendre_en_charge");
    if (!db_.hasDatabase()) return surServeur(kOpEbPasserEnAttentePrix, Json{{"id", id}});
    return modifier(id, [](const ExpressionBesoin& e) {
        if (e.statut != Statut::valide) throw ExpressionBesoinRefusee(kExpressionDoitEtreValidee);
        return e.copyWith(MongoSyncService::now(), {.statut = Statut::enAttentePrix});
    });
}

// Adds one supplier's order to the requisition and links its lines to it. There is no server
// operation for this step: on a client machine too it goes through modifier, so the function below
// may run more than once.
ExpressionBesoin ExpressionBesoinService::ajouterBonCommande(const std::string& id, const std::string& fournisseurId,
                                                             const std::string& fournisseurNom,
                                                             const std::optional<std::string>& fournisseurEmail,
                                                             const DateTime& dateReceptionPrevue,
                                                             const std::vector<LigneExpressionBesoin>& lignes) {
    exigerDroit("achat", "associer_prix");
    // Drawn once, after the guards passed: a retry of the write on a client
    // machine keeps the number (on the server the draw joins the write).
    std::optional<std::string> numeroBc;
    return modifier(id, [&](const ExpressionBesoin& e) {
        // commandee is accepted as well because one requisition can be split among suppliers:
        // ordering article A moves it to commandee, and article B must still be orderable after
        // that.
        if (e.statut != Statut::enAttentePrix && e.statut != Statut::commandee)
            throw ExpressionBesoinRefusee(kExpressionNonCommandable);
        // An article may stand in one order only. The check reads the stored orders, so an order
        // sent twice, or the same article ordered from two machines, is refused at the second
        // write.
        std::set<std::string> articles;
        for (const auto& l : lignes) articles.insert(l.articleId);
        for (const auto& bc : e.bonCommandes)
            for (const auto& l : bc.lignes)
                if (articles.count(l.articleId))
                    throw ExpressionBesoinRefusee("L'article \"" + l.articleNom + "\" est déjà dans le bon de commande " +
                                                  bc.numero);
        if (!numeroBc) numeroBc = generateNumeroBonCommande();
        const DateTime now = DateTime::now();
        BonCommandeInfo bc{.numero = *numeroBc,
                           .fournisseurId = fournisseurId,
                           .fournisseurNom = fournisseurNom,
                           .fournisseurEmail = fournisseurEmail,
                           .dateCommande = now,
                           .dateReceptionPrevue = dateReceptionPrevue,
                           .lignes = lignes};
        auto lignesMaj = e.lignes;
        for (auto& l : lignesMaj) {
            // Lines are matched by article, and the first given line for an article supplies the
            // price.
            const auto donnee = std::find_if(lignes.begin(), lignes.end(),
                                             [&](const LigneExpressionBesoin& g) { return g.articleId == l.articleId; });
            if (donnee == lignes.end()) continue;
            // An order line without a price leaves the earlier price in place, but the line is
            // still linked to the order.
            if (donnee->prixUnitaire) l.prixUnitaire = donnee->prixUnitaire;
            l.bonCommandeNumero = *numeroBc;
        }
        ExpressionBesoin maj = e;
        maj.updatedAt = now;
        maj.lignes = std::move(lignesMaj);
        maj.statut = Statut::commandee;
        // The requisition's own supplier and order fields mirror the first order. A second order
        // leaves them alone and appears only in bonCommandes.
        if (e.bonCommandes.empty()) {
            maj.fournisseurId = bc.fournisseurId;
            maj.fournisseurNom = bc.fournisseurNom;
            maj.fournisseurEmail = bc.fournisseurEmail;
            maj.dateReceptionPrevue = bc.dateReceptionPrevue;
            maj.numeroBonCommande = bc.numero;
            maj.dateCommande = bc.dateCommande;
        }
        // Comes last because it moves bc away, after the fields above were copied from it.
        maj.bonCommandes.push_back(std::move(bc));
        return maj;
    });
}

ExpressionBesoin ExpressionBesoinService::supprimerBonCommande(const std::string& numeroBonCommande,
                                                               const std::string& id) {
    // Taking an order back undoes the pricing that made it: the same right,
    // on the server machine as on the server for a client machine.
    exigerDroit("achat", "associer_prix");
    if (!db_.hasDatabase())
        return surServeur(kOpEbSupprimerBonCommande, Json{{"id", id}, {"numeroBonCommande", numeroBonCommande}});
    return modifier(id, [&](const ExpressionBesoin& e) {
        // Edits a copy and compares against e, which keeps the state before the removal. The test
        // on statut below relies on the declaration order of the enum: enAttenteLivraison and the
        // later stages must stay after commandee.
        ExpressionBesoin maj = e;
        std::erase_if(maj.bonCommandes, [&](const BonCommandeInfo& bc) { return bc.numero == numeroBonCommande; });
        // Once sent to delivery, an order goes only while another remains and
        // nothing was received: the requisition never falls back to pricing
        // with its receipts and invoice behind it.
        if (e.statut > Statut::commandee && (maj.bonCommandes.empty() || !e.receptions.empty()))
            throw ExpressionBesoinRefusee(kBonCommandeNonSupprimable);
        // Lines of the removed order lose both link and price, so they can be ordered again from
        // another supplier. Lines of other orders keep theirs.
        for (auto& l : maj.lignes) {
            if (l.bonCommandeNumero == numeroBonCommande) {
                l.bonCommandeNumero.reset();
                l.prixUnitaire.reset();
            }
        }
        // Applies only when the removed order is the one mirrored in the requisition's own fields,
        // normally the first one placed.
        if (e.numeroBonCommande == numeroBonCommande) {
            maj.fournisseurId.reset();
            maj.fournisseurNom.reset();
            maj.numeroBonCommande.reset();
        }
        // Removing the sole order of a commandee requisition brings it back to enAttentePrix,
        // where ajouterBonCommande accepts a new one. With two orders, removing one leaves the
        // status as it was.
        if (maj.bonCommandes.empty()) maj.statut = Statut::enAttentePrix;
        maj.updatedAt = MongoSyncService::now();
        return maj;
    });
}

// The counterpart of ajouterBonCommande for charges: it prices them and moves to commandee in one
// step, without drawing an order number. The given lines take the place of the stored list, so the
// caller must pass all of them.
ExpressionBesoin ExpressionBesoinService::associerPrixCharges(const std::string& id,
                                                              const std::optional<std::string>& fournisseurId,
                                                              const std::optional<std::string>& fournisseurNom,
                                                              const std::optional<std::string>& fournisseurEmail,
                                                              const std::vector<LigneCharge>& lignesCharges) {
    exigerDroit("achat", "associer_prix");
    // A blank form field counts as not given, so an empty string is never stored as a supplier.
    auto renseigne = [](const std::optional<std::string>& v) {
        return v && !v->empty() ? v : std::optional<std::string>{};
    };
    return modifier(id, [&](const ExpressionBesoin& e) {
        if (e.statut != Statut::enAttentePrix) throw ExpressionBesoinRefusee(kExpressionDoitEtreEnAttentePrix);
        return e.copyWith(DateTime::now(), {.statut = Statut::commandee,
                                            .lignesCharges = lignesCharges,
                                            .fournisseurId = renseigne(fournisseurId),
                                            .fournisseurNom = renseigne(fournisseurNom),
                                            .fournisseurEmail = renseigne(fournisseurEmail)});
    });
}

// Sends an ordered requisition to delivery. From then on supprimerBonCommande applies its stricter
// rule, and receptions can be recorded.
ExpressionBesoin ExpressionBesoinService::passerEnAttenteLivraison(const std::string& id) {
    exigerDroit("achat", "passer_commande");
    if (!db_.hasDatabase()) return surServeur(kOpEbPasserEnAttenteLivraison, Json{{"id", id}});
    return modifier(id, [](const ExpressionBesoin& e) {
        if (e.statut != Statut::commandee) throw ExpressionBesoinRefusee(kExpressionDoitEtreCommandee);
        return e.copyWith(MongoSyncService::now(), {.statut = Statut::enAttenteLivraison});
    });
}

// The short path for a charge: from valide straight to commandee, without pricing. It asks for the
// validation right and not a purchasing one, and refuses other types, which must pass through
// enAttentePrix.
ExpressionBesoin ExpressionBesoinService::prendreEnChargeCharge(const std::string& id) {
    exigerDroit("expression_besoin", "valider");
    if (!db_.hasDatabase()) return surServeur(kOpEbPrendreEnChargeCharge, Json{{"id", id}});
    return modifier(id, [](const ExpressionBesoin& e) {
        if (e.type != TypeExpressionBesoin::charges || e.statut != Statut::valide)
            throw ExpressionBesoinRefusee(kChargeDoitEtreValidee);
        return e.copyWith(MongoSyncService::now(), {.statut = Statut::commandee});
    });
}

// No feature right is checked up front, because the answer depends on who requested the stored
// record, known only inside modifier.
ExpressionBesoin ExpressionBesoinService::confirmerCharge(const std::string& id) {
    if (!db_.hasDatabase()) return surServeur(kOpEbConfirmerCharge, Json{{"id", id}});
    const auto u = utilisateur_();
    return modifier(id, [&](const ExpressionBesoin& e) {
        // Passes for an administrator or for the requester: with demandeurId "u7", user "u7" may
        // confirm, while a non-administrator "u8" may not. This comes before the status check, so
        // others get the permission refusal whatever the status.
        if (!u || (!u->isAdmin && u->id != e.demandeurId)) throw ExpressionBesoinRefusee(kPermissionRefusee);
        // A charge sent to delivery has no goods to receive: its requester
        // confirms it there too.
        if (e.type != TypeExpressionBesoin::charges ||
            (e.statut != Statut::commandee && e.statut != Statut::enAttenteLivraison))
            throw ExpressionBesoinRefusee(kChargeNonConfirmable);
        // One reading serves both stamps, so the confirmation date and the time of the change
        // agree.
        const DateTime now = DateTime::now();
        return e.copyWith(now, {.statut = Statut::confirme, .dateConfirmation = now});
    });
}

std::vector<ExpressionBesoin> ExpressionBesoinService::getPourAchats() {
    auto all = getAll();
    // Names the statuses to leave out, so a status added later would show up here by default. A
    // validated requisition is included, as it waits to be taken in hand.
    std::erase_if(all, [](const ExpressionBesoin& e) {
        return e.statut == Statut::brouillon || e.statut == Statut::livree || e.statut == Statut::confirme;
    });
    ebTrierRecentsDabord(all);
    return all;
}

std::vector<ExpressionBesoin> ExpressionBesoinService::getEnAttenteLivraisonEtPartielles() {
    auto all = getAll();
    // Names the statuses to keep, the same two that enregistrerReception accepts, so every
    // requisition listed here can take a reception.
    std::erase_if(all, [](const ExpressionBesoin& e) {
        return e.statut != Statut::enAttenteLivraison && e.statut != Statut::partiellementLivree;
    });
    ebTrierRecentsDabord(all);
    return all;
}

std::map<std::string, std::int64_t> ExpressionBesoinService::getStats() {
    // Indexed by the numeric value of the status, so the keys must follow the enum's declaration
    // order, and a status added to the enum needs its key at the same position.
    static const char* const cles[] = {"brouillons",         "valides",           "enAttentePrix",
                                       "commandees",         "enAttenteLivraison", "partiellementLivrees",
                                       "livrees",            "confirmes"};
    std::map<std::string, std::int64_t> stats{{"total", 0}};
    // Each key starts at zero, so the result has the same keys even with no requisition stored.
    // Two drafts and one commandee then give total 3, brouillons 2, commandees 1 and 0 elsewhere.
    for (const char* c : cles) stats[c] = 0;
    for (const auto& e : getAll()) {
        ++stats["total"];
        ++stats[cles[static_cast<int>(e.statut)]];
    }
    return stats;
}

// Draws the next value of the sequence and formats it with the day's date. Each call uses up a
// value, even if the caller then drops the number, so gaps can occur.
std::string ExpressionBesoinService::numero(const char* prefixe, const char* cle, int largeur) {
    const std::int64_t n = db_.nextSequenceFacturation(cle);
    const DateTime t = DateTime::now();
    char buf[64];
    // The star takes the minimum width from largeur: value 7 with width 3 on 5 March 2024 gives
    // "EB-20240305-007". A longer value is not cut, so 1234 prints in full. The cast matches %lld
    // on platforms where int64_t is another type.
    std::snprintf(buf, sizeof buf, "%s-%04d%02d%02d-%0*lld", prefixe, t.year(), t.month(), t.day(), largeur,
                  static_cast<long long>(n));
    return buf;
}

// Charges have a sequence and prefix of their own, so their numbers neither use up nor collide
// with those of other requisitions.
std::string ExpressionBesoinService::generateNumeroAuto(TypeExpressionBesoin type) {
    return type == TypeExpressionBesoin::charges ? generateNumeroCharge() : generateNumero();
}
std::string ExpressionBesoinService::generateNumero() { return numero("EB", "EB", 3); }
std::string ExpressionBesoinService::generateNumeroCharge() { return numero("EC", "EC", 3); }
// Purchase orders and reception slips are padded to four digits, requisitions to three.
std::string ExpressionBesoinService::generateNumeroBonCommande() { return numero("BC", "BC", 4); }
std::string ExpressionBesoinService::generateNumeroBonReception() { return numero("BR", "BR", 4); }

ExpressionBesoin ExpressionBesoinService::enregistrerReceptionTotale(const std::map<std::string, double>& articlesRecus,
                                                                     const std::string& expressionId,
                                                                     const std::string& mouvementStockId,
                                                                     const std::optional<std::string>& notes,
                                                                     const std::string& numeroBonReception) {
    // The absence of a next delivery date is what marks the reception as total.
    return enregistrerReception(articlesRecus, expressionId, mouvementStockId, notes, numeroBonReception, std::nullopt);
}

ExpressionBesoin ExpressionBesoinService::enregistrerReceptionPartielle(
    const std::map<std::string, double>& articlesRecus, const std::string& expressionId,
    const std::string& mouvementStockId, const std::optional<std::string>& notes,
    const std::string& numeroBonReception, const DateTime& prochaineLivraison) {
    // The date of the next delivery is mandatory here, and passing it on is what leaves the
    // requisition open for further receptions.
    return enregistrerReception(articlesRecus, expressionId, mouvementStockId, notes, numeroBonReception,
                                prochaineLivraison);
}

// Shared by both kinds of reception. The method called, and not a sum of the quantities, decides
// whether the requisition is finished.
ExpressionBesoin ExpressionBesoinService::enregistrerReception(const std::map<std::string, double>& articlesRecus,
                                                               const std::string& expressionId,
                                                               const std::string& mouvementStockId,
                                                               const std::optional<std::string>& notes,
                                                               const std::string& numeroBonReception,
                                                               const std::optional<DateTime>& prochaineLivraison) {
    return modifier(expressionId, [&](const ExpressionBesoin& stockee) {
        // Once livree, a requisition takes no more receptions; after a partial one it takes as
        // many as needed until a total one closes it.
        if (stockee.statut != Statut::enAttenteLivraison && stockee.statut != Statut::partiellementLivree)
            throw ExpressionBesoinRefusee(kExpressionNonReceptionnable);
        const DateTime recue = DateTime::now();
        // Starts from the stored list, so receptions recorded earlier stay and the new one is
        // added at the end.
        auto receptions = stockee.receptions;
        receptions.push_back(ReceptionLivraison{
            .id = timedId("REC", recue),
            .numeroBonReception = numeroBonReception,
            .dateReception = recue,
            .articlesRecus = articlesRecus,
            .receptionnePar = "Utilisateur",
            .notes = notes,
            .mouvementStockId = mouvementStockId,
            .prochaineLivraisonPrevue = prochaineLivraison,
        });
        // The requisition's own numeroBonReception holds the latest slip, while each entry of
        // receptions keeps its own number.
        ExpressionBesoin::Changes c{
            .statut = prochaineLivraison ? Statut::partiellementLivree : Statut::livree,
            .receptions = std::move(receptions),
            .prochaineLivraisonPrevue = prochaineLivraison,
            .numeroBonReception = numeroBonReception,
        };
        return stockee.copyWith(MongoSyncService::now(), c);
    });
}

namespace {

// One status operation on the server's database, for the asking account; the
// requisition as written is the answer a retry under the key gets again.
LanOperationRegistry::Handler ebOperation(
    std::function<ExpressionBesoin(ExpressionBesoinService&, const std::string& id, const Json& args)> f) {
    // A service is built for each call with the asking account as its user, so the rights checked
    // inside are the caller's and not those of whoever is signed in on the server. f is moved into
    // the handler because the registry keeps it after ebOperation has returned.
    return [f = std::move(f)](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        const auto acteur = users::acteurDeLOperation(db, caller);
        ExpressionBesoinService service(db, [acteur] { return acteur; });
        try {
            return Json{{"expression", f(service, json::requireString(args, "id"), args).toJson()}};
        } catch (const ExpressionBesoinRefusee& e) {
            // Only business refusals are translated, with their text intact; surServeur turns them
            // back into ExpressionBesoinRefusee on the client.
            throw LanOperationRefused(e.what());
        }
    };
}

}  // namespace

// Binds each operation name to the right it needs and to its handler, then declares which record
// it acts on and which fields a client may not write directly. The rights given here repeat those
// the methods check, so a change to one must be made to the other.
void registerExpressionBesoinLanOperations(LanOperationRegistry& registry) {
    using R = LanOperationRight;
    registry.add(kOpEbValider, R::feature("expression_besoin", "valider"),
                 ebOperation([](ExpressionBesoinService& s, const std::string& id, const Json&) { return s.valider(id); }));
    registry.add(kOpEbPasserEnAttentePrix, R::feature("achat", "prendre_en_charge"),
                 ebOperation([](ExpressionBesoinService& s, const std::string& id, const Json&) {
                     return s.passerEnAttentePrix(id);
                 }));
    registry.add(kOpEbPasserEnAttenteLivraison, R::feature("achat", "passer_commande"),
                 ebOperation([](ExpressionBesoinService& s, const std::string& id, const Json&) {
                     return s.passerEnAttenteLivraison(id);
                 }));
    registry.add(kOpEbPrendreEnChargeCharge, R::feature("expression_besoin", "valider"),
                 ebOperation([](ExpressionBesoinService& s, const std::string& id, const Json&) {
                     return s.prendreEnChargeCharge(id);
                 }));
    // The requester or an administrator: the service tells them apart on the stored record.
    registry.add(kOpEbConfirmerCharge, R::anySignedInAccount(),
                 ebOperation([](ExpressionBesoinService& s, const std::string& id, const Json&) {
                     // Any signed-in account gets this far; the comparison with demandeurId is
                     // made in confirmerCharge.
                     return s.confirmerCharge(id);
                 }));
    // The pricing right, then the desk's own guard (nothing received, another order left).
    registry.add(kOpEbSupprimerBonCommande, R::feature("achat", "associer_prix"),
                 ebOperation([](ExpressionBesoinService& s, const std::string& id, const Json& args) {
                     // The method takes the order number before the id, both strings, so swapping
                     // them would still compile.
                     return s.supprimerBonCommande(json::requireString(args, "numeroBonCommande"), id);
                 }));
    // Does not go through ebOperation, because there is no stored requisition to name yet: the
    // draft is first built from the request.
    registry.add(kOpEbCreer, R::feature("expression_besoin", "creer"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
                     const auto acteur = users::acteurDeLOperation(db, caller);
                     ExpressionBesoinService service(db, [acteur] { return acteur; });
                     // Copied because the arguments are read-only and the requester's fields are
                     // rewritten in it before they are read below.
                     Json a = args;
                     // The requester is who asked: an account itself, a machine the user signed in at its till.
                     users::enregistrerAuNomDeLAppelant(a, caller, acteur, "userId", "userName");
                     try {
                         ExpressionBesoin e = ebDraftDepuisDemande(a);
                         // Set after the draft is built, since ebDraftDepuisDemande leaves the
                         // requester empty. The values come from the rewritten copy.
                         e.demandeurId = json::stringOr(a, "userId", "");
                         e.demandeurNom = json::stringOr(a, "userName", "");
                         return Json{{"expression", service.create(e).toJson()}};
                     } catch (const ExpressionBesoinRefusee& e) {
                         throw LanOperationRefused(e.what());
                     }
                 });
    registry.add(kOpEbSupprimer, R::feature("expression_besoin", "supprimer"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
                     const auto acteur = users::acteurDeLOperation(db, caller);
                     ExpressionBesoinService service(db, [acteur] { return acteur; });
                     try {
                         // remove checks the right and the draft status again, for the asking
                         // account.
                         service.remove(json::requireString(args, "id"));
                     } catch (const ExpressionBesoinRefusee& e) {
                         throw LanOperationRefused(e.what());
                     }
                     // Nothing is left to send back, and the client's remove ignores the answer.
                     return Json::object();
                 });
    // Each names its requisition as stored. A purchase order of another's
    // requisition goes only with the purchasing desk's right to place one; a
    // charge is confirmed by its requester or an administrator.
    const LanOperationRecord expression{.collection = "expressions_besoin", .idArgument = "id",
                                        .missing = kExpressionIntrouvable};
    // These operations need the requisition to exist but set no condition on whose it is; the
    // feature right given above decides.
    for (const char* op : {kOpEbValider, kOpEbPasserEnAttentePrix, kOpEbPasserEnAttenteLivraison,
                           kOpEbPrendreEnChargeCharge, kOpEbSupprimer})
        registry.actsOn(op, expression);
    // Same record, with an owner: demandeurId names the requester, and othersRight is what anybody
    // else must hold.
    LanOperationRecord duDemandeur = expression;
    duDemandeur.ownerField = "demandeurId";
    duDemandeur.notYours = kPermissionRefusee;
    duDemandeur.othersRight = R::administrator();
    registry.actsOn(kOpEbConfirmerCharge, duDemandeur);
    // Widened only after the confirmation was declared: confirming another person's charge takes
    // an administrator, while removing an order from their requisition is also open to holders of
    // the ordering right.
    duDemandeur.othersRight = R::anyOf({R::feature("achat", "passer_commande"), R::administrator()});
    registry.actsOn(kOpEbSupprimerBonCommande, duDemandeur);
    // Its purchase orders and its receptions are the purchasing and the
    // receiving operations' records, numbered, dated and counted by them; a
    // line is ordered only by an order: a draft's line names none.
    lanRecordServerFields({.collection = "expressions_besoin",
                           .laterSteps = {"lignes[].bonCommandeNumero"},
                           .byOperation = {"numero", "statut", "createdAt", "dateCreation", "dateValidation",
                                           "dateConfirmation", "dateCommande", "dateReception", "updatedAt",
                                           "numeroBonCommande", "numeroBonReception", "bonCommandes", "receptions"},
                           .userFields = {"dateReceptionPrevue"}});
    lanOperationCreates(registry, kOpEbCreer, {.collection = "expressions_besoin", .idArgument = "id",
                                               .exists = "Cette expression de besoin existe déjà", .whenGiven = true});
}

}  // namespace tavrin::expression_besoin
