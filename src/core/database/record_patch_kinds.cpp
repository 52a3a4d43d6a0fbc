// The records edit forms save as patches: for each, what operations keep
// (never written by a form), the lists patched item by item, the labels of
// the conflict message and the typed read and write on the database.

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/crm/lead_isar.h"
#include "core/database/record_patch.h"
#include "core/database/record_patch_collections.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/mongo_sync_service.h"
#include "features/clients/services/champs_numeriques_client.h"
#include "features/crm/tickets/models/ticket.h"
#include "features/expression_besoin/models/expression_besoin.h"
#include "features/fournisseurs/services/categorie_fournisseur_service.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/personnel/models/conge.h"
#include "features/personnel/models/department.h"
#include "features/personnel/models/personnel.h"
#include "features/personnel/models/poste.h"
#include "features/users/models/user.h"

namespace tavrin {

namespace {

using Droits = std::initializer_list<std::pair<const char*, const char*>>;

// Builds the check stored in a kind's .autorise: an administrator passes, and so does a user
// holding one of the listed permissions, so the pairs are alternatives and not requirements that
// add up. With {"clients", "gerer_groupes"} and {"catalogue", "gerer_groupes_prix"}, a user who
// holds just the second may still save a group. A kind that asks for module access writes its own
// lambda instead, since this helper tests feature permissions alone.
std::function<bool(const users::User&)> rpkDroits(Droits droits) {
    // The pairs are copied into strings the lambda will own. An initializer_list does not own its
    // elements: the array behind it ends with the full expression that calls this function, while
    // the returned check lives on in the kinds table. Capturing droits itself would leave the
    // check reading a dead array.
    std::vector<std::pair<std::string, std::string>> liste;
    for (const auto& [m, f] : droits) liste.emplace_back(m, f);
    // The list is captured by value, so each check carries its own copy and stays valid after this
    // function returns.
    return [liste](const users::User& u) {
        // The administrator test comes before the list, so an empty list would mean administrators
        // only.
        if (u.isAdmin) return true;
        for (const auto& [m, f] : liste)
            if (u.hasFeaturePermission(m, f)) return true;
        return false;
    };
}

// The agent's name a lead or a ticket shows is the name of the account its
// agent field names, derived when the agent changes (or the record is new),
// kept as stored otherwise: what a form sent in it is never read.
void rpkNomDeLAgent(IsarDatabaseService& db, Json& record, const Json* stocke) {
    // Reading a key with value() needs an object, so a record of another shape is left untouched
    // here rather than raising a type error.
    if (!record.is_object()) return;
    // A record without agentId reads as null, which lets the comparison and the string test below
    // treat a missing agent and a null one alike.
    const Json agent = record.value("agentId", Json());
    // Same agent as stored: the stored name is put back over whatever the record carries. With
    // "u1" stored under the name "Awa" and an edit sending "u1" with the name "Ali", the record
    // keeps "Awa". The name is therefore not refreshed when the account is renamed later, until
    // the agent changes. For a new record stocke is null and this branch is skipped.
    if (stocke && stocke->is_object() && memeValeurJson(stocke->value("agentId", Json()), agent)) {
        record["agentNom"] = stocke->value("agentNom", Json());
        return;
    }
    // The name is cleared before the lookup, so that the early return below and a search that
    // finds no account both leave null, and never the name the form sent.
    record["agentNom"] = Json();
    // The type is tested before get_ref, which raises an error on a value that is not a string. A
    // null, non-string or empty agent means nobody is assigned, and the name stays null.
    if (!agent.is_string() || agent.get_ref<const std::string&>().empty()) return;
    // Accounts are compared by id, and the name written is the account's full name at the time of
    // this save. An agent id that matches no account is kept in agentId with a null agentNom.
    for (const auto& u : db.getUsers())
        if (u.id == agent.get_ref<const std::string&>()) record["agentNom"] = u.fullName();
}

// Turns the result of a typed read into what .lire returns: the record's JSON, or nullopt when the
// database has no such record. It works for a model type that has a toJson() method, which spares
// the kinds with a lookup by id from repeating the test.
template <class R>
std::optional<Json> rpkJson(const std::optional<R>& r) {
    if (!r) return std::nullopt;
    return r->toJson();
}

// The article's name, for the label of an entry its goods' cost posts.
std::string rpkNomArticle(IsarDatabaseService& db, const std::string& articleId) {
    // The label falls back on the identifier when the article is not found, so the entry still
    // names what it concerns instead of carrying a blank.
    const auto a = db.getArticleById(articleId);
    return a ? a->nom : articleId;
}

}  // namespace

// Fills kinds_, one entry per collection. In each, .lire gives the stored record as JSON or
// nullopt, and .ecrire takes a whole record as JSON, not the changed fields, and turns it back
// into its model. Throwing RecordPatchRefused is how a hook turns a save down, with a message for
// the user. The designated initialisers must follow the declaration order of the struct's members,
// and a hook that is left out keeps its default value, as .supprimer does for the kinds whose
// patches remove nothing.
RecordPatchKinds::RecordPatchKinds() {
    namespace pc = patch_collections;

    // Clients have no .supprimer and are absent from recordPatchCollectionsMadeByForms(), so this
    // entry covers edits of clients that exist. The guarded figures come from sales and orders
    // activity and would go back in time if a form opened earlier could write them.
    kinds_[pc::kClients] = RecordPatchKind{
        .spec = {.gardes = {"solde", "totalAchats", "nombreCommandes", "pointsFidelite"},
                 // The custom fields change label by label, addresses, e-mails and
                 // phones one by one: an address here and a phone there both land.
                 .dictionnaires = {"champsPersonnalises"},
                 .sousDictionnaires = {{"champsPersonnalises", {"adresses", "emails", "telephones"}}},
                 .dictionnairesNommes = {"champsPersonnalises"},
                 .libelles = {{"nom", "Nom"},
                              {"numeroCarteFidelite", "Carte de fidélité"},
                              {"photo", "Photo"},
                              {"accepteSMS", "Accepte les SMS"},
                              {"accepteWhatsApp", "Accepte WhatsApp"},
                              {"accepteMail", "Accepte les e-mails"},
                              {"actif", "Actif"},
                              {"groupeId", "Groupe"},
                              {"remiseIndividuelleType", "Type de remise"},
                              {"remiseIndividuelleValeur", "Remise individuelle"},
                              {"champsPersonnalises", "Champs personnalisés"},
                              {"tiersPayantId", "Tiers payant"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getClientModelById(id)); },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updateClientModel(clients::Client::fromJson(j)); },
        // A custom field of a number kind holds the number its form reads.
        .deriver =
            [](IsarDatabaseService& db, Json& j, const Json* stocke, const RecordPatch&) {
                // A std::runtime_error raised while the number fields are read becomes a refusal,
                // so that it reaches the user the same way as the other refusals of this table.
                // Other exception types pass through unchanged.
                try {
                    // It works on j in place and is given the stored client as well, which is null
                    // when there is none. The corrected values are thus in the record before
                    // .ecrire turns it into a client.
                    clients::lireChampsNumeriquesDuClient(db, j, stocke);
                } catch (const std::runtime_error& e) {
                    // The reader's own message comes first and is completed with the outcome:
                    // "Champ X" would become "Champ X : rien n'a été enregistré".
                    throw RecordPatchRefused(std::string(e.what()) + " : rien n'a été enregistré");
                }
            },
        .autorise = rpkDroits({{"crm_clients", "modifier"}, {"clients", "modifier"}, {"pos", "pos_client_modifier"}}),
    };

    // The variant rows follow the article's list when it is written: the
    // stored list is read from them, their stock as the stock operations left it.
    kinds_[pc::kArticles] = RecordPatchKind{
        .spec = {.gardes = {"stockActuel"},
                 .listes = {{"variantes",
                             {.gardes = {"stockActuel"}, .libelle = "Variante", .champNom = "varianteNom"}}},
                 .libelles = {{"nom", "Nom"},
                              {"description", "Description"},
                              {"codeBarre", "Code-barres"},
                              {"codeProduit", "Code produit"},
                              {"categorieId", "Catégorie"},
                              {"prixAchat", "Prix d'achat"},
                              {"prixVente", "Prix de vente"},
                              {"tva", "TVA"},
                              {"pointsFidelite", "Points de fidélité"},
                              {"unite", "Unité"},
                              {"stockMinimum", "Stock minimum"},
                              {"image", "Image"},
                              {"actif", "Actif"},
                              {"typeArticle", "Type d'article"},
                              {"attribuablePrestataire", "Attribuable à un prestataire"},
                              {"prix", "Prix"},
                              {"compteVenteId", "Compte de vente"},
                              {"compteAchatId", "Compte d'achat"},
                              {"compteStockId", "Compte de stock"},
                              {"estDansZoneImpression", "Zone d'impression"},
                              {"zoneImpressionId", "Zone d'impression"},
                              {"generePass", "Génère un pass"},
                              {"periodeActiviteDebut", "Début de la période d'activité"},
                              {"periodeActiviteFin", "Fin de la période d'activité"},
                              {"variantes.prixVente", "prix de vente"},
                              {"variantes.prixAchat", "prix d'achat"},
                              {"variantes.stockMinimum", "stock minimum"},
                              {"variantes.codeBarre", "code-barres"}}},
        .lire =
            [](IsarDatabaseService& db, const std::string& id) -> std::optional<Json> {
                // The article and its variant rows are two reads. An unknown id stops at the first
                // one and answers nullopt, before the rows are looked at.
                auto a = db.getArticleById(id);
                if (!a) return std::nullopt;
                auto rows = db.getArticleVariantesByArticle(id);
                // Rows replace the list held inside the article when there are some. With no row,
                // the article's own list is kept, so an article whose variants exist only in that
                // list does not read as having none. This is the list a patch's additions and
                // removals are compared with.
                if (!rows.empty()) a->variantes = std::move(rows);
                return a->toJson();
            },
        .ecrire =
            [](IsarDatabaseService& db, const Json& j) {
                // The article is parsed once, then checked, adjusted and written inside the
                // callback given to ecrireAuCoutDuStock. The callback captures it by reference, so
                // the stock figures set in the first loop are those updateArticle receives. The
                // order matters: both refusals come before the first write of the callback, so a
                // refused save has changed neither the article nor its variant rows at that point.
                auto a = catalogue::Article::fromJson(j);
                // A new purchase price (the article's or a variant's) revalues
                // the goods held, in the books too, in this write.
                stocks::ecrireAuCoutDuStock(db, a.id, a.nom, [&] {
                // A variant the patch adds to the list is a new one, holding no
                // stock; one stored under another article stays that article's.
                for (auto& v : a.variantes) {
                    // The row is looked up by variant id alone, not within this article, which is
                    // what makes a variant belonging to another article detectable.
                    const auto stockee = db.getArticleVarianteById(v.id);
                    // Without this test, writing the list could carry another article's variant
                    // over to this one, together with its stock.
                    if (stockee && stockee->articleId != a.id)
                        throw RecordPatchRefused("Cette variante appartient à un autre article");
                    // The quantity in the incoming list is ignored. If the stored row holds 5 and
                    // the list says 12, the article is written with 5; a variant with no stored
                    // row starts at 0 even if the list says 12. Goods then enter through a stock
                    // operation, which accounts for them.
                    v.stockActuel = stockee ? stockee->stockActuel : 0;
                }
                // A variant the form no longer lists goes, unless it still holds
                // goods: they would vanish from the stock while the books keep
                // their value. They leave by a stock exit first.
                for (const auto& v : db.getArticleVariantesByArticle(a.id))
                    if (!a.conserveVariante(v.id) && stocks::detientDuStock(db, a.id, v.id))
                        throw RecordPatchRefused("La variante " + v.varianteNom.value_or(v.id) +
                                                 " a encore du stock : sortez-la du stock avant de la retirer");
                // Written after the two loops of checks above and before the removals below. The
                // rows are then read again rather than reused, so the deletion works on what the
                // database holds once the article has been saved.
                db.updateArticle(a);
                // An article written without variants leaves its rows alone: those the
                // merged list no longer holds go here.
                for (const auto& v : db.getArticleVariantesByArticle(a.id))
                    if (!a.conserveVariante(v.id)) db.deleteArticleVariante(v.id);
                });
            },
        .autorise = rpkDroits({{"catalogue", "gerer_articles"}}),
    };

    // A price of one article for one price group. Since it can be made, edited and removed by
    // patch, it has a .supprimer and appears in the list of collections made by forms. Unlike the
    // article's own price, its purchase price is written directly, without going through
    // ecrireAuCoutDuStock.
    kinds_[pc::kArticleGroupesPrix] = RecordPatchKind{
        .spec = {.libelles = {{"prixVente", "Prix du groupe"},
                              {"prixAchat", "Prix d'achat du groupe"},
                              {"groupePrixNom", "Groupe"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getArticleGroupePrixById(id)); },
        .ecrire = [](IsarDatabaseService& db,
                     const Json& j) { db.upsertArticleGroupePrix(catalogue::ArticleGroupePrix::fromJson(j)); },
        .supprimer = [](IsarDatabaseService& db, const std::string& id) { db.deleteArticleGroupePrix(id); },
        .autorise = rpkDroits({{"catalogue", "gerer_articles"}}),
    };

    // The settings one article has in one warehouse. Both the write and the removal can change the
    // cost at which goods are valued, which is why the two go through ecrireAuCoutDuStock and not
    // the write alone.
    kinds_[pc::kArticleEntrepots] = RecordPatchKind{
        .spec = {.libelles = {{"prixAchat", "Prix d'achat de l'entrepôt"},
                              {"prixVente", "Prix de vente de l'entrepôt"},
                              {"tva", "TVA de l'entrepôt"},
                              {"unite", "Unité de l'entrepôt"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getArticleEntrepotById(id)); },
        // A warehouse's new purchase price revalues the goods it values (an
        // article without a price of its own), in the books too, in this write.
        .ecrire =
            [](IsarDatabaseService& db, const Json& j) {
                // The row is parsed first because the revaluation is asked for by article, and the
                // article's id is a field of the row, not the id of the patched record.
                const auto row = stocks::ArticleEntrepot::fromJson(j);
                // The save is handed over as a callback instead of being done beforehand, so that
                // ecrireAuCoutDuStock is in control both before and after the price changes.
                // Saving first and calling it afterwards would hide the former cost from it. The
                // lambda's references to db and row are good for the length of this call.
                stocks::ecrireAuCoutDuStock(db, row.articleId, rpkNomArticle(db, row.articleId),
                                            [&] { db.saveArticleEntrepot(row); });
            },
        .supprimer =
            [](IsarDatabaseService& db, const std::string& id) {
                // The row is read before it goes, because its articleId is needed to revalue the
                // goods and could no longer be found after the deletion.
                const auto row = db.getArticleEntrepotById(id);
                // With no stored row there is no article to revalue, so the deletion is passed on
                // as it is and its own behaviour decides what an unknown id gives.
                if (!row) return db.deleteArticleEntrepot(id);
                // Removing the row takes its purchase price away, which can change the cost of the
                // goods just as typing a new price does, so the deletion runs inside the same
                // wrapper as the save.
                stocks::ecrireAuCoutDuStock(db, row->articleId, rpkNomArticle(db, row->articleId),
                                            [&] { db.deleteArticleEntrepot(id); });
            },
        .autorise = rpkDroits({{"catalogue", "gerer_articles"}}),
    };

    // Only the lines are patched item by item. Within a line, the amounts are guarded while
    // quantity, unit price, description and discount are editable. A label key with a dot, such as
    // "lignes.quantite", names a field inside an item of the list, and the plain keys name fields
    // of the invoice itself. The labels shared with quotes are added near the end of this
    // constructor, so those of the currency or the attachments are not found here.
    kinds_[pc::kFactures] = RecordPatchKind{
        // Totals are read from the lines: what they say follows the merged lines.
        .spec = {.gardes = {"numero", "statut", "montantRegle", "reglementIds", "soldeAutoriseEnTresorerie",
                            "dateAutorisationSolde", "journalId", "numeroEcriture", "validatedBy", "validatedByName",
                            "validatedAt", "sousTotalHT", "montantRemiseGlobale", "totalHT", "detailTva", "totalTVA",
                            "totalTTC", "montantRestant", "statutPaiement"},
                 .listes = {{"lignes",
                             {.gardes = {"montantHT", "montantRemise", "montantTVA", "montantTTC"},
                              .libelle = "Ligne",
                              .champNom = "description"}}},
                 .libelles = {{"type", "Type"},
                              {"clientId", "Client"},
                              {"clientNom", "Client"},
                              {"clientEmail", "E-mail du client"},
                              {"clientTelephone", "Téléphone du client"},
                              {"referenceExterne", "Référence externe"},
                              {"dateFacture", "Date de facture"},
                              {"dateEcheance", "Date d'échéance"},
                              {"conditionPaiementId", "Condition de paiement"},
                              {"conditionPaiementNom", "Condition de paiement"},
                              {"remiseGlobale", "Remise globale"},
                              {"remiseGlobaleType", "Type de remise"},
                              {"notes", "Notes"},
                              {"lignes.quantite", "quantité"},
                              {"lignes.prixUnitaireHT", "prix unitaire HT"},
                              {"lignes.description", "désignation"},
                              {"lignes.remise", "remise"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getFactureById(id)); },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updateFacture(facturation::Facture::fromJson(j)); },
        .verifier =
            [](const Json& j) {
                // The status is compared after parsing, so it is read by the same conversion as
                // elsewhere. Just one status lets an edit through, the draft: a status added to
                // the enumeration later is refused without a change here. As "statut" is guarded,
                // the patch itself cannot turn a validated invoice back into a draft to pass this
                // test.
                if (facturation::Facture::fromJson(j).statut != facturation::StatutFacture::brouillon)
                    throw RecordPatchRefused(
                        "Cette facture n'est plus un brouillon (validée ou réglée entre-temps) : elle ne peut plus "
                        "être modifiée");
            },
        // Its dates stay within what its creation takes, on the server's calendar.
        .borner =
            [](const Json& fusionne, const RecordPatch& p) {
                // Dates are checked only when the patch carries one of them. An old draft whose
                // date is no longer one the form would take can still have its notes or its lines
                // corrected, since a patch holding just "notes" returns here.
                if (!p.champs.contains("dateFacture") && !p.champs.contains("dateEcheance")) return;
                // The test reads the merged invoice, not the patch, because the two dates go
                // together: when a patch moves only the due date, the invoice date it is judged
                // against is the stored one. The function answers with the message to show when a
                // date is out of range, and with nothing when both are accepted.
                if (const auto hors = facturation::factureDatesHorsDuFormulaire(facturation::Facture::fromJson(fusionne),
                                                                               DateTime::now()))
                    throw RecordPatchRefused(*hors);
            },
        .autorise = rpkDroits({{"facturation_devis", "modifier_facture"}}),
    };

    // Quotes follow the shape of invoices, with their line amounts and totals guarded. The guards
    // also hold what conversion and refusal write (factureId, dateConversion, raisonRefus) and the
    // two values tied to the passing of time, estExpire and joursRestants, which a form opened
    // yesterday would send back out of date.
    kinds_[pc::kDevis] = RecordPatchKind{
        .spec = {.gardes = {"numero", "statut", "factureId", "dateConversion", "raisonRefus", "sousTotalHT",
                            "montantRemiseGlobale", "totalHT", "detailTva", "totalTVA", "totalTTC", "estExpire",
                            "joursRestants"},
                 .listes = {{"lignes",
                             {.gardes = {"montantHT", "montantRemise", "montantTVA", "montantTTC"},
                              .libelle = "Ligne",
                              .champNom = "description"}}},
                 .libelles = {{"type", "Type"},
                              {"clientId", "Client"},
                              {"clientNom", "Client"},
                              {"clientEmail", "E-mail du client"},
                              {"clientTelephone", "Téléphone du client"},
                              {"dateDevis", "Date du devis"},
                              {"dureeValidite", "Durée de validité"},
                              {"dateValidite", "Date de validité"},
                              {"remiseGlobale", "Remise globale"},
                              {"remiseGlobaleType", "Type de remise"},
                              {"notes", "Notes"},
                              {"lignes.quantite", "quantité"},
                              {"lignes.prixUnitaireHT", "prix unitaire HT"},
                              {"lignes.description", "désignation"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getDevisById(id)); },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updateDevis(devis::Devis::fromJson(j)); },
        .verifier =
            [](const Json& j) {
                // Here one status blocks and the others pass, the reverse of the invoice's test: a
                // quote remains editable until it is converted. After conversion an invoice exists
                // that was made from it, and changing the quote would make the two disagree.
                if (devis::Devis::fromJson(j).statut == devis::StatutDevis::converti)
                    throw RecordPatchRefused("Ce devis a été converti en facture entre-temps : il ne peut plus être "
                                             "modifié");
            },
        .autorise = rpkDroits({{"facturation_devis", "modifier_devis"}}),
    };

    // The lines merge one by one, and in each the quantity and the allotted stock come from the
    // form while stockVendu is kept as stored. Two users changing two different lines of the same
    // menu thus do not meet on one field.
    kinds_[pc::kFormules] = RecordPatchKind{
        .spec = {.listes = {{"lignes", {.gardes = {"stockVendu"}, .libelle = "Ligne", .champNom = "articleNom"}}},
                 .libelles = {{"nom", "Nom"},
                              {"code", "Code"},
                              {"description", "Description"},
                              {"prixVente", "Prix de vente"},
                              {"tva", "TVA"},
                              {"actif", "Actif"},
                              {"image", "Image"},
                              {"formuleFamilleId", "Famille"},
                              {"formuleCategorieId", "Catégorie"},
                              {"periodeActiviteDebut", "Début de la période d'activité"},
                              {"periodeActiviteFin", "Fin de la période d'activité"},
                              {"useStockVirtuel", "Stock virtuel"},
                              {"lignes.quantite", "quantité"},
                              {"lignes.stockAlloue", "stock alloué"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getFormuleById(id)); },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updateFormule(catalogue::Formule::fromJson(j)); },
        .autorise = rpkDroits({{"catalogue", "gerer_formules"}}),
    };

    // The purchase total, the number of orders and the date of the last order are guarded because
    // they move with orders, possibly while the form is open. The other fields are plain values,
    // each patched whole, the accepted communication channels included.
    kinds_[pc::kFournisseurs] = RecordPatchKind{
        .spec = {.gardes = {"totalAchats", "nombreCommandes", "derniereCommande"},
                 .libelles = {{"nom", "Raison sociale"},
                              {"code", "Code"},
                              {"contact", "Contact"},
                              {"categorieId", "Catégorie"},
                              {"actif", "Actif"},
                              {"email", "E-mail"},
                              {"telephone1", "Téléphone"},
                              {"telephone2", "Téléphone secondaire"},
                              {"siteWeb", "Site web"},
                              {"adresse", "Adresse"},
                              {"ville", "Ville"},
                              {"pays", "Pays"},
                              {"codePostal", "Code postal"},
                              {"conditionPaiement", "Condition de paiement"},
                              {"delaiLivraisonJours", "Délai de livraison"},
                              {"remiseDefaut", "Remise par défaut"},
                              {"numeroCompte", "Numéro de compte"},
                              {"banque", "Banque"},
                              {"rib", "RIB"},
                              {"numeroFiscal", "Numéro fiscal"},
                              {"registreCommerce", "Registre du commerce"},
                              {"logo", "Logo"},
                              {"canauxCommunicationAcceptes", "Canaux de communication"},
                              {"notes", "Notes"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getFournisseurById(id)); },
        .ecrire = [](IsarDatabaseService& db,
                     const Json& j) { db.updateFournisseur(fournisseurs::Fournisseur::fromJson(j)); },
        .autorise = rpkDroits({{"fournisseurs", "modifier"}}),
    };

    // A variant of the general list, not tied to an article: it has no stock and no price among
    // its labels. The row that ties a variant to one article is the separate kind below, with its
    // own collection.
    kinds_[pc::kVariantes] = RecordPatchKind{
        .spec = {.libelles = {{"nom", "Nom"},
                              {"description", "Description"},
                              {"codeBarre", "Code-barres"},
                              {"image", "Image"},
                              {"actif", "Actif"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getVarianteById(id)); },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updateVariante(catalogue::Variante::fromJson(j)); },
        .autorise = rpkDroits({{"catalogue", "gerer_articles"}}),
    };

    // One article's variant row, as the variant form edits it: its stock moves
    // only by stock operations.
    kinds_[pc::kArticleVariantes] = RecordPatchKind{
        .spec = {.gardes = {"stockActuel"},
                 .dictionnaires = {"prixParGroupe"},
                 .libelles = {{"varianteNom", "Nom"},
                              {"code", "Code"},
                              {"codeBarre", "Code-barres"},
                              {"image", "Image"},
                              {"prixAchat", "Prix d'achat"},
                              {"prixVente", "Prix de vente"},
                              {"tva", "TVA"},
                              {"stockMinimum", "Stock minimum"},
                              {"stockLieAuProduit", "Stock lié au produit"},
                              {"pourcentageStock", "Part du stock"},
                              {"actif", "Actif"},
                              {"prixParGroupe", "Prix du groupe"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getArticleVarianteById(id)); },
        .ecrire =
            [](IsarDatabaseService& db, const Json& j) {
                // The parsed variant supplies the article to revalue and the label to post under:
                // its name, or its id when it has none.
                const auto v = catalogue::ArticleVariante::fromJson(j);
                // A variant may have a purchase price of its own, so the save is wrapped in the
                // same way as the article's. The revaluation is asked for the article, identified
                // by articleId, while the label names the variant.
                stocks::ecrireAuCoutDuStock(db, v.articleId, v.varianteNom.value_or(v.id),
                                            [&] { db.updateArticleVariante(v); });
            },
        .autorise = rpkDroits({{"catalogue", "gerer_articles"}}),
    };

    // No field is guarded and no list is merged here: each labelled field is patched as one value.
    // The permission is the same as for the coverage rules below, so whoever may edit a payer may
    // edit its rules too.
    kinds_[pc::kTiersPayants] = RecordPatchKind{
        .spec = {.libelles = {{"code", "Code"},
                              {"nom", "Nom"},
                              {"description", "Description"},
                              {"telephone", "Téléphone"},
                              {"email", "E-mail"},
                              {"adresse", "Adresse"},
                              {"couvertureDefaut", "Couverture par défaut"},
                              {"groupeId", "Groupe"},
                              {"numeroConvention", "Numéro de convention"},
                              {"typeOrganisme", "Type d'organisme"},
                              {"actif", "Actif"},
                              {"niveauCouverture", "Niveau de couverture"},
                              {"couvertureParClient", "Couverture par client"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getTiersPayantById(id)); },
        .ecrire = [](IsarDatabaseService& db,
                     const Json& j) { db.updateTiersPayant(clients::TiersPayant::fromJson(j)); },
        .autorise = rpkDroits({{"tiers_payants", "modifier"}}),
    };

    // A coverage rule's per-client rates merge client by client.
    kinds_[pc::kReglesCouverture] = RecordPatchKind{
        .spec = {.dictionnaires = {"clientOverrides"},
                 .libelles = {{"niveau", "Niveau"},
                              {"refId", "Élément couvert"},
                              {"refNom", "Élément couvert"},
                              {"tauxDefaut", "Taux par défaut"},
                              {"actif", "Actif"},
                              {"clientOverrides", "Taux du client"}}},
        .lire =
            [](IsarDatabaseService& db, const std::string& id) -> std::optional<Json> {
                // The rule is found by scanning the whole list, so the cost grows with the number
                // of rules. The return type is spelled out on the lambda because its two returns,
                // a Json and std::nullopt, differ in type and could not be deduced. The other
                // kinds that search a list follow the same pattern.
                for (const auto& r : db.getAllReglesCouverture())
                    if (r.id == id) return r.toJson();
                // An id that is not found gives nullopt, the same answer as rpkJson, so the caller
                // sees one meaning for "no such record" however the kind reads it.
                return std::nullopt;
            },
        .ecrire = [](IsarDatabaseService& db,
                     const Json& j) { db.updateRegleCouverture(clients::RegleCouverture::fromJson(j)); },
        .autorise = rpkDroits({{"tiers_payants", "modifier"}}),
    };

    // Client groups and price groups are one record; its articles merge one by one.
    kinds_[pc::kGroupes] = RecordPatchKind{
        .spec = {.listes = {{"articleIds", {.libelle = "Article"}}},
                 .libelles = {{"nom", "Nom"},
                              {"description", "Description"},
                              {"couleur", "Couleur"},
                              {"iconeNom", "Icône"},
                              {"actif", "Actif"},
                              {"pourcentageReduction", "Réduction"},
                              {"remiseDefaut", "Remise par défaut"},
                              {"ordre", "Ordre"}}},
        .lire =
            [](IsarDatabaseService& db, const std::string& id) -> std::optional<Json> {
                // The groups are searched together, without telling client groups from price
                // groups, which is why the permission of either screen is enough in .autorise.
                for (const auto& g : db.getGroupes())
                    if (g.id == id) return g.toJson();
                return std::nullopt;
            },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updateGroupe(clients::Groupe::fromJson(j)); },
        // The price grid removes one; its clients keep their reference, as on
        // the server machine's own screen.
        .supprimer = [](IsarDatabaseService& db, const std::string& id) { db.deleteGroupe(id); },
        .autorise = rpkDroits({{"clients", "gerer_groupes"}, {"catalogue", "gerer_groupes_prix"}}),
    };

    // Both balances are guarded: a form that was opened before a payment and saved after it would
    // otherwise write the older balance back. The opening balance is held as well, since the
    // current one builds on it.
    kinds_[pc::kComptesTresorerie] = RecordPatchKind{
        .spec = {.gardes = {"soldeInitial", "soldeCourant"},
                 .libelles = {{"nom", "Nom"},
                              {"estActif", "Actif"},
                              {"peutEncaisser", "Peut encaisser"},
                              {"peutDecaisser", "Peut décaisser"},
                              {"description", "Description"},
                              {"estParDefaut", "Compte par défaut"},
                              {"banque", "Banque"},
                              {"numeroCompte", "Numéro de compte"},
                              {"operateurMobile", "Opérateur"},
                              {"numeroTelephone", "Numéro de téléphone"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getCompteTresorerieById(id)); },
        .ecrire = [](IsarDatabaseService& db,
                     const Json& j) { db.updateCompteTresorerie(tresorerie::CompteTresorerie::fromJson(j)); },
        .autorise = rpkDroits({{"tresorerie", "modifier_compte"}}),
    };

    // A warehouse's active flag is switched from its list, its code given once.
    kinds_[pc::kEntrepots] = RecordPatchKind{
        .spec = {.libelles = {{"nom", "Nom"},
                              {"type", "Type"},
                              {"adresse", "Adresse"},
                              {"description", "Description"},
                              {"capacite", "Capacité"},
                              {"actif", "Actif"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) -> std::optional<Json> {
            // The warehouse is returned whether it is active or not, so an inactive one can be
            // edited and switched on again.
            for (const auto& e : db.getEntrepots())
                if (e.id == id) return e.toJson();
            return std::nullopt;
        },
        .ecrire =
            [](IsarDatabaseService& db, const Json& j) {
                // The stock test concerns one transition, from active to inactive, and compares
                // the record to write with the stored one. Renaming a warehouse that is already
                // inactive passes without the test, as does switching one on. The refusal shows
                // the stored name, the one the user knows, even if the same patch changes it.
                const auto e = stocks::Entrepot::fromJson(j);
                // The goods of an inactive warehouse count on no stock
                // screen while the stock account keeps their value: they
                // leave it by a transfer first.
                if (!e.actif)
                    for (const auto& stocke : db.getEntrepots())
                        if (stocke.id == e.id && stocke.actif && stocks::entrepotDetientDuStock(db, e.id))
                            throw RecordPatchRefused("L'entrepôt " + stocke.nom +
                                                     " a encore du stock : transférez-le avant de le désactiver");
                // Reached only when no refusal was thrown, so a warehouse that may not be switched
                // off keeps its former name and address too: the patch lands whole or not at all.
                db.updateEntrepot(e);
            },
        .autorise = [](const users::User& u) { return u.isAdmin || u.hasAccessToModule("entrepot_emplacement"); },
    };

    // A location within a warehouse. It shares the warehouse's module access, but its active flag
    // is written without the stock test that warehouses have.
    kinds_[pc::kEmplacements] = RecordPatchKind{
        .spec = {.libelles = {{"nom", "Nom"}, {"type", "Type"}, {"actif", "Actif"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) -> std::optional<Json> {
            for (const auto& e : db.getEmplacements())
                if (e.id == id) return e.toJson();
            return std::nullopt;
        },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updateEmplacement(stocks::Emplacement::fromJson(j)); },
        .autorise = [](const users::User& u) { return u.isAdmin || u.hasAccessToModule("entrepot_emplacement"); },
    };

    // A dining-room table: the floor plan moves it, the tables list renames it;
    // a table removed meanwhile is not brought back by a drag.
    kinds_[pc::kTablesSalle] = RecordPatchKind{
        .spec = {.libelles = {{"nom", "Nom"},
                              {"forme", "Forme"},
                              {"salleNom", "Salle"},
                              {"posX", "Position"},
                              {"posY", "Position"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) -> std::optional<Json> {
            // A table that was removed is not in the list and reads as nullopt, which is how a
            // late drag can be told from a move of an existing table.
            for (const auto& t : db.getTablesSalle())
                if (t.id == id) return t.toJson();
            return std::nullopt;
        },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updateTableSalle(clients::TableSalle::fromJson(j)); },
        .supprimer = [](IsarDatabaseService& db, const std::string& id) { db.deleteTableSalle(id); },
        .autorise =
            [](const users::User& u) {
                // Three alternatives: an administrator, a user with the floor plan module, or one
                // who may edit clients. The mix of a module and a feature permission is why
                // rpkDroits is not used.
                return u.isAdmin || u.hasAccessToModule("plan_salle") || u.hasFeaturePermission("clients", "modifier");
            },
    };

    // A calendar activity: its edit stamp is written by every save, never a conflict.
    kinds_[pc::kActivites] = RecordPatchKind{
        .spec = {.horodatage = {"dateModification"},
                 .libelles = {{"titre", "Titre"},
                              {"description", "Description"},
                              {"type", "Type"},
                              {"statut", "Statut"},
                              {"priorite", "Priorité"},
                              {"dateDebut", "Début"},
                              {"dateFin", "Fin"},
                              {"journeeEntiere", "Journée entière"},
                              {"contactNom", "Contact"},
                              {"clientId", "Client"},
                              {"clientNom", "Client"},
                              {"prospectNom", "Prospect"},
                              {"lieu", "Lieu"},
                              {"adresse", "Adresse"},
                              {"rappelActive", "Rappel"},
                              {"rappelMinutesAvant", "Rappel avant"},
                              {"notes", "Notes"},
                              {"resultat", "Résultat"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getActiviteById(id)); },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updateActivite(crm::Activite::fromJson(j)); },
        .autorise = rpkDroits({{"crm_calendrier", "modifier_rdv"}}),
    };

    // A CRM lead: the activities logged on it and its history are lists whose
    // entries other saves add meanwhile, so each is patched by its entries.
    // Its stage moves only by the status operation, which reads it as stored.
    kinds_[pc::kLeads] = RecordPatchKind{
        .spec = {.gardes = {"status"},
                 .listes = {{"activites", {.libelle = "Activité", .champNom = "titre"}},
                            {"history", {.libelle = "Historique", .champNom = "description"}}},
                 .libelles = {{"titre", "Titre"},
                              {"description", "Description"},
                              {"status", "Statut"},
                              {"priorite", "Priorité"},
                              {"montantEstime", "Montant estimé"},
                              {"agentId", "Agent"},
                              {"agentNom", "Agent"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) -> std::optional<Json> {
            // The id of a patch is the lead's business id, a string, so the row is queried by that
            // field rather than by the key Isar gives its rows.
            const auto row = db.isar().collection<LeadIsar>().query().where(LeadIsar::businessIdEqualTo(id)).findFirst();
            // The row must be tested before it is converted: no row means the lead does not exist,
            // which is reported as nullopt.
            if (!row) return std::nullopt;
            // The stored row has a layout of its own. It goes through the domain lead first, so
            // the JSON has the same form as the one crm::Lead::fromJson reads back in .ecrire.
            return row->toDomain().toJson();
        },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updateLead(crm::Lead::fromJson(j)); },
        .deriver = [](IsarDatabaseService& db, Json& j, const Json* stocke,
                      const RecordPatch&) { rpkNomDeLAgent(db, j, stocke); },
        // The agent is patched by whoever may assign, the quote's link by a stage move.
        .autorise = rpkDroits({{"crm_leads", "modifier"}, {"crm_leads", "assigner"}, {"crm_leads", "changer_statut"}}),
    };

    // A support ticket: its edit form patches its fields; its status, its
    // thread and its dates move only by the ticket's operations, which read
    // the stored ticket.
    kinds_[pc::kTickets] = RecordPatchKind{
        .spec = {.gardes = {"numero", "statut", "messages", "dateCreation", "dateResolution", "dateFermeture"},
                 .horodatage = {"dateModification"},
                 .libelles = {{"sujet", "Sujet"},
                              {"description", "Description"},
                              {"typeId", "Type"},
                              {"priorite", "Priorité"},
                              {"agentId", "Agent"},
                              {"agentNom", "Agent"},
                              {"tags", "Tags"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) -> std::optional<Json> {
            // The stored ticket is returned with its messages and dates. They are guarded, so
            // .ecrire can write a whole ticket without a form's older copy of the thread replacing
            // messages that arrived meanwhile.
            for (const auto& t : db.getTickets())
                if (t.id == id) return t.toJson();
            return std::nullopt;
        },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updateTicket(crm::Ticket::fromJson(j)); },
        .deriver = [](IsarDatabaseService& db, Json& j, const Json* stocke,
                      const RecordPatch&) { rpkNomDeLAgent(db, j, stocke); },
        .autorise = rpkDroits({{"crm_tickets", "modifier"}}),
    };

    // A staff member's leave: its status moves only by the cancellation and
    // the ending operations; the edit form and the notice patch the rest.
    kinds_[pc::kConges] = RecordPatchKind{
        .spec = {.gardes = {"statut"},
                 .horodatage = {},
                 .libelles = {{"type", "Type"},
                              {"dateDebut", "Début"},
                              {"dateFin", "Fin"},
                              {"motif", "Motif"},
                              {"personnelId", "Membre"},
                              {"notificationEnvoyee", "Notification"},
                              {"notificationChannel", "Canal de notification"},
                              {"notificationDate", "Date de notification"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) -> std::optional<Json> {
            // Leaves have a numeric id while patches name records by a string, so the number is
            // turned into decimal text for the comparison. The match is exact: leave 7 is found by
            // "7" and not by "07". Departments, positions and staff members are compared in the
            // same way.
            for (const auto& c : db.getConges())
                if (std::to_string(c.id) == id) return c.toJson();
            return std::nullopt;
        },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updateConge(personnel::Conge::fromJson(j)); },
        // The notice went out when the server stored its sending: the
        // server's clock, whatever date the form wrote; kept as stored by any
        // other change.
        .deriver =
            [](IsarDatabaseService&, Json& j, const Json* stocke, const RecordPatch& patch) {
                // What counts is whether the patch touches the notice, not what the merged leave
                // says. A leave whose notice went out last week still has notificationEnvoyee set
                // when its reason is edited, and testing the merged record alone would give the
                // notice today's date.
                const bool envoi = patch.champs.contains("notificationEnvoyee") ||
                                   patch.champs.contains("notificationChannel");
                // Three cases follow. A patch that touches the notice and leaves it marked as sent
                // stamps the server's time, also when it changes just the channel of a notice
                // already sent. A patch that sets the mark to false, or that touches other fields,
                // puts the stored date back. With no stored leave the date is null. In each case
                // the date the form sent is overwritten.
                if (envoi && j.value("notificationEnvoyee", false))
                    j["notificationDate"] = json::value(MongoSyncService::now());
                else
                    j["notificationDate"] = stocke && stocke->is_object() ? stocke->value("notificationDate", Json())
                                                                          : Json();
            },
        .autorise = rpkDroits({{"personnel", "modifier_conge"}, {"personnel", "notifier_conge"}}),
    };

    // The organisation's departments and positions, and the staff members:
    // edit forms patch the fields they changed.
    kinds_[pc::kDepartments] = RecordPatchKind{
        .spec = {.horodatage = {},
                 .libelles = {{"nom", "Nom"},
                              {"description", "Description"},
                              {"departementParentId", "Département parent"},
                              {"responsableId", "Responsable"},
                              {"couleur", "Couleur"},
                              {"statut", "Statut"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) -> std::optional<Json> {
            // Departments are compared by the text of their numeric id, and an unknown one falls
            // through to nullopt below.
            for (const auto& d : db.getDepartments())
                if (std::to_string(d.id) == id) return d.toJson();
            return std::nullopt;
        },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updateDepartment(personnel::Department::fromJson(j)); },
        .autorise = rpkDroits({{"personnel", "modifier_departement"}}),
    };
    // A position refers to its department and to the position above it by id. These links are
    // patched like the plain fields, and nothing here checks that the record they point to exists.
    kinds_[pc::kPostes] = RecordPatchKind{
        .spec = {.horodatage = {},
                 .libelles = {{"titre", "Titre"},
                              {"description", "Description"},
                              {"departementId", "Département"},
                              {"superieurPosteId", "Poste supérieur"},
                              {"statut", "Statut"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) -> std::optional<Json> {
            for (const auto& p : db.getPostes())
                if (std::to_string(p.id) == id) return p.toJson();
            return std::nullopt;
        },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updatePoste(personnel::Poste::fromJson(j)); },
        .autorise = rpkDroits({{"personnel", "modifier_poste"}}),
    };
    // The staff member's form edits each of its fields but its identifier;
    // the unlabelled ones are named by their key in a conflict.
    RecordPatchSpec fiche{.horodatage = {},
                          .libelles = {{"nom", "Nom"},
                                       {"prenom", "Prénom"},
                                       {"email", "E-mail"},
                                       {"telephone", "Téléphone"},
                                       {"poste", "Poste"},
                                       {"posteId", "Poste"},
                                       {"departementId", "Département"},
                                       {"statut", "Statut"},
                                       {"salaireBase", "Salaire de base"}}};
// The field list of the staff model is expanded with this macro, which uses the field's name
// alone, both as key and as label, and ignores the type and the two other arguments. A field added
// to that list is thus labelled without a change here. emplace leaves a key that is already
// present alone, so "salaireBase" keeps "Salaire de base" while a field without a French label is
// shown under its own name.
#define RPK_CHAMP_FICHE(Type, name, init, absent) fiche.libelles.emplace(#name, #name);
    // This has to run after the hand-written labels are in place, since the first label given for
    // a key is the one that stays. The list includes the identifier, which is taken out again just
    // below because the form does not edit it.
    TAVRIN_PERSONNEL_FIELDS(RPK_CHAMP_FICHE)
#undef RPK_CHAMP_FICHE
    fiche.libelles.erase("id");
    // The specification is moved in once it is complete: fiche is not to be used after this
    // statement, and a label added to it later would not reach the table.
    kinds_[pc::kPersonnels] = RecordPatchKind{
        .spec = std::move(fiche),
        .lire = [](IsarDatabaseService& db, const std::string& id) -> std::optional<Json> {
            for (const auto& p : db.getPersonnels())
                if (std::to_string(p.id) == id) return p.toJson();
            return std::nullopt;
        },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updatePersonnel(personnel::Personnel::fromJson(j)); },
        .autorise = rpkDroits({{"personnel", "modifier_personnel"}}),
    };

    // A supplier category: made, edited and removed from the directory by
    // who may change the directory; a system category stays.
    kinds_[pc::kCategoriesFournisseurs] = RecordPatchKind{
        .spec = {.horodatage = {},
                 .libelles = {{"nom", "Nom"}, {"description", "Description"}, {"colorValue", "Couleur"}}},
        .lire = [](IsarDatabaseService& db,
                   const std::string& id) { return rpkJson(db.getCategorieFournisseurById(id)); },
        .ecrire =
            [](IsarDatabaseService& db, const Json& j) {
                // The category is parsed first because the test that follows needs its id.
                const auto c = fournisseurs::CategorieFournisseurModel::fromJson(j);
                // This collection is made by its form, so the same write serves both cases: a
                // known id updates the category and an unknown one adds it. Calling the update
                // alone would depend on what it does with a record that is not there yet.
                if (db.getCategorieFournisseurById(c.id)) db.updateCategorieFournisseur(c);
                else db.addCategorieFournisseur(c);
            },
        .supprimer =
            [](IsarDatabaseService& db, const std::string& id) {
                // The stored category decides, not anything sent with the request, so a till
                // cannot present a system category as an ordinary one in order to remove it.
                const auto c = db.getCategorieFournisseurById(id);
                // The refusal comes before the deletion. An unknown id is not refused here: c is
                // empty, the test is false and the deletion is passed on.
                if (c && c->estSysteme) throw RecordPatchRefused(fournisseurs::kCategorieSysteme);
                db.deleteCategorieFournisseur(id);
            },
        .autorise = rpkDroits({{"fournisseurs", "modifier"}}),
    };

    // An account of the chart, made and edited from its form or an import.
    kinds_[pc::kComptes] = RecordPatchKind{
        .spec = {.libelles = {{"numero", "Numéro"},
                              {"libelle", "Libellé"},
                              {"classe", "Classe"},
                              {"type", "Type"},
                              {"compteParentId", "Compte parent"},
                              {"actif", "Actif"},
                              {"lettrable", "Lettrable"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getCompteById(id)); },
        .ecrire =
            [](IsarDatabaseService& db, const Json& j) {
                // Accounts come from a form or an import through this same path, one account per
                // write.
                const auto c = comptabilite::Compte::fromJson(j);
                // Whether the account is new is decided on its id and not on its number. An
                // account whose number was corrected from "411" to "4110" is still found and
                // updated, where a search by number would add a second one.
                if (db.getCompteById(c.id)) db.updateCompte(c);
                else db.addCompte(c);
            },
        .autorise = [](const users::User& u) { return u.isAdmin || u.hasAccessToModule("comptabilite"); },
    };

    // The catalogue's families and categories, the set-menu tree and the
    // promotions: forms and lists send what the user changed, made or removed.
    kinds_[pc::kCategories] = RecordPatchKind{
        .spec = {.libelles = {{"nom", "Nom"},
                              {"code", "Code"},
                              {"familleId", "Famille"},
                              {"description", "Description"},
                              {"image", "Image"},
                              {"actif", "Actif"},
                              {"ordre", "Ordre"},
                              {"couleur", "Couleur"},
                              {"icone", "Icône"},
                              {"visibleAuPos", "Visible au point de vente"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getCategorieById(id)); },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updateCategorie(catalogue::Categorie::fromJson(j)); },
        .supprimer = [](IsarDatabaseService& db, const std::string& id) { db.deleteCategorie(id); },
        .autorise = rpkDroits({{"catalogue", "gerer_categories"}}),
    };
    // A family is the level above categories, which point to it through their familleId. It has a
    // permission of its own, so a user may be allowed to manage categories without being allowed
    // to manage families.
    kinds_[pc::kFamilles] = RecordPatchKind{
        .spec = {.libelles = {{"nom", "Nom"},
                              {"code", "Code"},
                              {"description", "Description"},
                              {"image", "Image"},
                              {"actif", "Actif"},
                              {"ordre", "Ordre"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) -> std::optional<Json> {
            for (const auto& f : db.getFamilles())
                if (f.id == id) return f.toJson();
            return std::nullopt;
        },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.updateFamille(catalogue::Famille::fromJson(j)); },
        .supprimer = [](IsarDatabaseService& db, const std::string& id) { db.deleteFamille(id); },
        .autorise = rpkDroits({{"catalogue", "gerer_familles"}}),
    };
    // The articles and the price groups of a promotion are declared as plain fields, not as lists,
    // so each travels as one value: the whole selection is patched together, unlike the articles
    // of a group. Making and editing both go through savePromotion.
    kinds_[pc::kPromotions] = RecordPatchKind{
        .spec = {.libelles = {{"nom", "Nom"},
                              {"description", "Description"},
                              {"dateDebut", "Début"},
                              {"dateFin", "Fin"},
                              {"actif", "Active"},
                              {"typeRemise", "Type de remise"},
                              {"valeurRemise", "Valeur de la remise"},
                              {"articleIds", "Articles"},
                              {"groupePrixIds", "Groupes"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getPromotionById(id)); },
        .ecrire = [](IsarDatabaseService& db, const Json& j) { db.savePromotion(catalogue::Promotion::fromJson(j)); },
        .supprimer = [](IsarDatabaseService& db, const std::string& id) { db.deletePromotion(id); },
        .autorise = rpkDroits({{"catalogue", "gerer_promotions"}}),
    };
    // The labels shared by the two levels of the set-menu tree. Each kind takes its own copy, so a
    // label changed here changes for both, while one changed later on a single kind would not
    // affect the other.
    const RecordPatchSpec arbre = {
        .libelles = {{"nom", "Nom"}, {"code", "Code"}, {"description", "Description"}, {"actif", "Actif"}, {"ordre", "Ordre"}}};
    // The upper level of the set-menu tree. Making, editing and removing it ask for the same
    // permission as the set menus themselves.
    kinds_[pc::kFormuleFamilles] = RecordPatchKind{
        .spec = arbre,
        .lire = [](IsarDatabaseService& db, const std::string& id) -> std::optional<Json> {
            for (const auto& f : db.getFormuleFamilles())
                if (f.id == id) return f.toJson();
            return std::nullopt;
        },
        .ecrire = [](IsarDatabaseService& db,
                     const Json& j) { db.updateFormuleFamille(catalogue::FormuleFamille::fromJson(j)); },
        .supprimer = [](IsarDatabaseService& db, const std::string& id) { db.deleteFormuleFamille(id); },
        .autorise = rpkDroits({{"catalogue", "gerer_formules"}}),
    };
    // The lower level of the tree, with the same labels and the same permission as the families
    // above it but its own collection and its own typed calls.
    kinds_[pc::kFormuleCategories] = RecordPatchKind{
        .spec = arbre,
        .lire = [](IsarDatabaseService& db, const std::string& id) -> std::optional<Json> {
            for (const auto& c : db.getFormuleCategories())
                if (c.id == id) return c.toJson();
            return std::nullopt;
        },
        .ecrire = [](IsarDatabaseService& db,
                     const Json& j) { db.updateFormuleCategorie(catalogue::FormuleCategorie::fromJson(j)); },
        .supprimer = [](IsarDatabaseService& db, const std::string& id) { db.deleteFormuleCategorie(id); },
        .autorise = rpkDroits({{"catalogue", "gerer_formules"}}),
    };
    // A requisition's draft from its form: the observation, each charge line by
    // its id; the article lines have no id of their own (one article may come
    // in several variants), so they travel as one field. Status, orders and
    // receipts move only by the status operations.
    kinds_[pc::kExpressionsBesoin] = RecordPatchKind{
        .spec = {.gardes = {"statut", "type", "numero", "bonCommandes", "receptions", "dateValidation",
                            "dateConfirmation", "numeroBonCommande", "numeroBonReception", "demandeurId",
                            "demandeurNom", "createdAt", "dateCreation"},
                 .listes = {{"lignesCharges", {.cle = "id", .libelle = "Charge", .champNom = "libelle"}}},
                 .libelles = {{"observation", "Observation"},
                              {"lignes", "Articles"},
                              {"libelle", "Libellé"},
                              {"quantite", "Quantité"},
                              {"unite", "Unité"},
                              {"prixUnitaire", "Prix unitaire"}}},
        .lire = [](IsarDatabaseService& db, const std::string& id) { return rpkJson(db.getExpressionBesoinById(id)); },
        .ecrire =
            [](IsarDatabaseService& db, const Json& j) {
                // The whole requisition is rebuilt from the merged JSON, so the guarded orders and
                // receipts have to be present in it as stored; they are written back along with
                // the observation and the lines.
                db.updateExpressionBesoin(expression_besoin::ExpressionBesoin::fromJson(j));
            },
        .verifier =
            [](const Json& stocke) {
                using expression_besoin::StatutExpressionBesoin;
                using expression_besoin::StatutExpressionBesoinExtension;
                // The status is read straight from the JSON, without building the requisition, and
                // an absent one is passed on as an empty string. It is guarded, so a patch cannot
                // declare a validated requisition to be a draft again. Anything but a draft is
                // refused, as for invoices.
                if (StatutExpressionBesoinExtension::fromString(json::stringOr(stocke, "statut", "")) !=
                    StatutExpressionBesoin::brouillon)
                    throw RecordPatchRefused("Seule une expression de besoin en brouillon peut être modifiée");
            },
        .autorise =
            [](const users::User& u) { return u.isAdmin || u.hasFeaturePermission("expression_besoin", "modifier"); },
    };

    // What the invoice and the quote forms both edit beside their own fields:
    // the client's details, the currency, the notes and the attachments.
    for (const char* piece : {pc::kFactures, pc::kDevis})
        kinds_[piece].spec.libelles.insert({{"clientAdresse", "Adresse du client"},
                                            {"clientTva", "TVA du client"},
                                            {"devise", "Devise"},
                                            {"tauxChange", "Taux de change"},
                                            {"notesInternes", "Notes internes"},
                                            {"mentionsLegales", "Mentions légales"},
                                            {"piecesJointes", "Pièces jointes"}});

    // This runs after the entries above are filled. Each of them is assigned as a whole
    // RecordPatchKind, so a flag set earlier would be overwritten. The names must be among those
    // assigned above too, because operator[] would quietly add an empty kind, without .lire or
    // .ecrire, for a name that has none.
    for (const auto& c : recordPatchCollectionsMadeByForms()) kinds_[c].creation = true;
    // What the server stamps on the records forms make by patch, and at each
    // edit: their dates and their maker, whatever a till's copy says. A
    // category's or family's place in the list is its user's to order.
    constexpr const char* kToutDuFormulaire = "chacun de ses champs est de la saisie de son formulaire";
    // The form's own stamps of who saved it last are the asking account's;
    // the codes, rates and thresholds are typed in the form, as is a linked
    // variant's share of its article's stock. A set menu line's units sold
    // are counted by the sales, its allotment typed.
    struct Saisie {
        // Two lists of field names that the table below fills by position: first what the server
        // writes, then what the user types. Swapping them would still compile, since they have the
        // same type. For accounts, {{}, {"numero"}} means that the server writes nothing special
        // and the number is the user's.
        std::vector<std::string> parLeServeur, duFormulaire;
    };
    // Categories and families declare all four names as written by the server. Groups, variants
    // and set menus name only the two "updated" ones in the table below, because their maker is
    // declared separately, through .madeBy, in the loop that handles them.
    const std::vector<std::string> quiEnregistre{"createdBy", "createdByName", "updatedBy", "updatedByName"};
    // Holds just the collections that have something to say beyond their dates. Coverage rules and
    // group prices are missing on purpose of the lookup below, which gives them two empty lists. A
    // name such as "lignes[].stockVendu" stands for that field in the items of the list: for set
    // menus the units sold are the server's, and the allotment next to them is the user's.
    const std::map<std::string, Saisie> saisies{
        {pc::kComptes, {{}, {"numero"}}},
        {pc::kArticleEntrepots, {{}, {"tva"}}},
        {pc::kArticleVariantes, {{"stockActuel"}, {"code", "tva", "stockMinimum", "pourcentageStock"}}},
        {pc::kCategories, {quiEnregistre, {"code"}}},
        {pc::kFamilles, {quiEnregistre, {"code"}}},
        {pc::kGroupes, {{"updatedBy", "updatedByName"}, {}}},
        {pc::kVariantes, {{"updatedBy", "updatedByName"}, {}}},
        {pc::kFormules,
         {{"updatedBy", "updatedByName", "lignes[].stockVendu"}, {"code", "tva", "lignes[].stockAlloue"}}}};
    // Looks a collection up without changing the table, and returns a copy. It captures by
    // reference, so it is meant for use inside this constructor, where saisies is alive.
    const auto saisie = [&](const char* c) {
        const auto it = saisies.find(c);
        // A collection without an entry gets an empty Saisie, so the declarations below need no
        // special case for it.
        return it == saisies.end() ? Saisie{} : it->second;
    };
    // These calls and those that follow cover between them the same fifteen collections as
    // recordPatchCollectionsMadeByForms(), each one once. A collection added to that list needs
    // its declaration here as well to keep the two in step. This first group has the date it was
    // made and the date it was changed, and no separate maker.
    for (const char* c : {pc::kComptes, pc::kReglesCouverture, pc::kArticleGroupesPrix, pc::kArticleEntrepots,
                          pc::kArticleVariantes, pc::kCategories, pc::kFamilles})
        lanRecordServerFields({.collection = c, .madeAt = {"createdAt"}, .changedAt = {"updatedAt"},
                               .byOperation = saisie(c).parLeServeur, .userFields = saisie(c).duFormulaire});
    // Supplier categories are declared with the date they were made and no date of change.
    lanRecordServerFields({.collection = pc::kCategoriesFournisseurs, .madeAt = {"createdAt"}});
    // Dining tables are the opposite case: a date of change and no date of making.
    lanRecordServerFields({.collection = pc::kTablesSalle, .changedAt = {"updatedAt"}});
    // These three also record who made them, as a pair: the field for the account's id, then the
    // field for its name. That is why createdBy and createdByName are left out of their lists in
    // the table above.
    for (const char* c : {pc::kGroupes, pc::kVariantes, pc::kFormules})
        lanRecordServerFields({.collection = c, .madeAt = {"createdAt"}, .madeBy = {{"createdBy", "createdByName"}},
                               .changedAt = {"updatedAt"}, .byOperation = saisie(c).parLeServeur,
                               .userFields = saisie(c).duFormulaire});
    // For promotions and the two levels of the set-menu tree, the declaration says that the server
    // stamps nothing and gives the reason. Stating it keeps a collection with no stamps distinct
    // from one that was forgotten.
    for (const char* c : {pc::kPromotions, pc::kFormuleFamilles, pc::kFormuleCategories})
        lanRecordServerFields({.collection = c, .noneBecause = kToutDuFormulaire});
}

// Names the collections whose records a patch may create as well as edit. The constructor above
// reads it to set the creation flag, and the server's stamps are declared for the same
// collections.
const std::vector<std::string>& recordPatchCollectionsMadeByForms() {
    // The records their forms make by patch; the others (clients, articles,
    // invoices, treasury accounts...) are made by an operation of their own.
    namespace pc = patch_collections;
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid and the constructor can call this function whatever the order in which globals are
    // initialised. The initialisation of such a local is safe across threads.
    static const std::vector<std::string> collections{
        pc::kComptes,         pc::kCategoriesFournisseurs, pc::kReglesCouverture, pc::kTablesSalle,
        pc::kArticleGroupesPrix, pc::kArticleEntrepots,   pc::kPromotions,        pc::kFormuleFamilles,
        pc::kFormuleCategories, pc::kGroupes,             pc::kVariantes,         pc::kArticleVariantes,
        pc::kCategories,      pc::kFamilles,               pc::kFormules};
    // Callers get a reference to the shared list, constant so that none can alter it for the
    // others.
    return collections;
}

// Gives the record type that goes with a collection. The two are the same name except for the few
// listed, so a new collection needs an entry here only when its type is spelled differently.
std::string recordPatchRecordType(const std::string& collection) {
    namespace pc = patch_collections;
    // Holds the exceptions alone, built once on the first call. The keys are the patch_collections
    // constants, so a collection renamed there is followed here, whereas the types on the right
    // are literal text and stay as written.
    static const std::map<std::string, std::string, std::less<>> types{
        {pc::kComptesTresorerie, "comptes_tresorerie"},
        {pc::kTiersPayants, "tiers_payants"},
        {pc::kExpressionsBesoin, "expressions_besoin"},
    };
    const auto it = types.find(collection);
    // A collection that is not listed, such as clients, comes back as its own name, and so does an
    // unknown or empty one: this function does not check that the collection exists.
    return it == types.end() ? collection : it->second;
}

}  // namespace tavrin
