// The end of a sale at the counter: the checks before cashing, the payment or
// deposit dialog, the validation and what follows it, and the printing.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_http.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/mongo_sync_service.h"
#include "core/services/print_preferences_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/ventes/models/lignes_totaux.h"
#include "features/ventes/screens/pos_state.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/commandes_service.h"
#include "features/ventes/services/pass_entree_pdf_service.h"
#include "features/ventes/services/ticket_pdf_service.h"
#include "features/ventes/services/ventes_service.h"
#include "platform/dispatcher.h"

namespace tavrin::ventes::pos {

namespace {

constexpr const char* kTiersPayant = "Tiers payant";
constexpr std::size_t kMaxPasses = 50;
constexpr const char* kVenteRenvoyee = " — la vente sera renvoyée telle quelle dès que le serveur répondra.";

PdfPageFormat formatTicket() { return PdfPageFormat::ticket(1400); }
PdfPageFormat formatPass() { return {200, 700, 6, 8, 6, 8}; }

struct Caissier {
    std::string id, nom;
};

Caissier caissier(const std::optional<users::User>& u) {
    if (!u) return {"unknown", "Utilisateur"};
    return {u->id, u->fullName()};
}

}  // namespace

std::vector<Paiement> PosState::buildPaiementsTiersAutomatiques(const Vente& vente) const {
    if (!vente.tiersPayantId) return {};
    // A payer row taken at an earlier step already stands for the payer's share.
    for (const auto& p : vente.paiements)
        if (p.nomMode && *p.nomMode == kTiersPayant) return {};
    const double part = arrondiMontant(montantTiersCalcule());
    if (part <= 0.01) return {};
    Paiement p;
    p.id = VentesService::generatePaiementId();
    p.type = TypePaiement::avoir;
    p.nomMode = kTiersPayant;
    p.montant = part;
    p.reference = vente.tiersPayantId;
    p.date = DateTime::now();
    return {p};
}

bool PosState::choisirClientPuis(std::function<void()> suite) {
    apresSelectionClient_ = std::move(suite);
    selectClient();
    if (selectionClientEnCours_) return false;  // goes on once the client is applied
    apresSelectionClient_ = nullptr;
    return true;
}

void PosState::rechargerSession(std::function<void()> puis) {
    const auto user = s_.currentUser ? s_.currentUser() : std::nullopt;
    const std::string caissierId = caissier(user).id;
    struct Lu {
        std::optional<SessionCaisse> session;
        std::optional<std::string> erreur;
    };
    auto lu = std::make_shared<Lu>();
    runWorker([this, caissierId, lu, puis = std::move(puis)]() mutable {
        // A server that does not answer closed nothing: the read raises
        // rather than finding no session, and the session shown stays.
        try {
            const StrictLanReads strict;
            lu->session = s_.caisse.getSessionActuelle(caissierId);
        } catch (const std::exception& e) {
            lu->erreur = e.what();
        }
        post([this, lu, puis = std::move(puis)] {
            if (lu->erreur) {
                message("Erreur: " + *lu->erreur, PosMessage::error);
                return;
            }
            sessionCaisse_ = lu->session;
            changed(cSession);
            if (puis) puis();
        });
    });
}

bool PosState::commandeObligatoire() const {
    const auto g = s_.parametres.parametresGeneraux();
    return g && g->commandesRdv.commandeObligatoireAvantFacture;
}

std::optional<std::string> PosState::getDernierStepId() const {
    const auto g = s_.parametres.parametresGeneraux();
    const auto steps = g ? g->commandesRdv.stepsCommande : parametres::StepCommande::builtins();
    const parametres::StepCommande* dernier = nullptr;
    for (const auto& s : steps)
        if (s.actif && (!dernier || s.ordre > dernier->ordre)) dernier = &s;
    if (!dernier) return std::nullopt;
    return dernier->id;
}

void PosState::payer() {
    if (busy_) {
        retenuParVenteEnAttente("l'encaisser de nouveau");
        return;
    }
    if (!venteEnCours_ || venteEnCours_->lignes.empty()) return;
    if (!permissions_.encaisser) {
        message("Vous n'avez pas le droit d'encaisser.", PosMessage::warning);
        return;
    }
    // Pressed again while the server's answer to the last press is missing:
    // the same attempt, not a second sale.
    if (relancerSiPerdu()) return;
    if (!serveurJoignable()) return;
    if (!sessionCaisse_ || sessionCaisse_->statut != StatutCaisse::ouverte) {
        message("Veuillez ouvrir la caisse", PosMessage::warning);
        return;
    }
    const auto g = s_.parametres.parametresGeneraux();
    // A validated sale kept in the cart has its client already.
    const bool brouillon = venteEnCours_->statut == StatutVente::brouillon;
    if (g && g->ventes.clientObligatoire && !clientSelectionne_ && brouillon) {
        if (!choisirClientPuis([this] { payer(); })) return;
        if (!clientSelectionne_) return;
    }
    if (g && g->commandesRdv.commandeObligatoireAvantFacture && !commandeChargee_) {
        message("Une commande est requise avant de facturer. Créez ou chargez une commande.", PosMessage::warning);
        return;
    }
    std::optional<std::string> msgCommande;
    if (commandeChargee_) msgCommande = "Commande " + commandeChargee_->reference + " encaissée !";
    ouvrirEncaissement(false, msgCommande, std::nullopt);
}

void PosState::ouvrirEncaissement(bool acompte, const std::optional<std::string>& messageCommande,
                                  const std::optional<std::string>& messageSuccesVente) {
    const auto g = s_.parametres.parametresGeneraux();
    const auto modes = g ? g->ventes.modesPaiement : parametres::ModePaiementConfig::defaults();
    // From the press to the end of the finalisation the cart is the one paid
    // for: a client applied or an article added meanwhile is refused.
    auto ouvrir = [this, acompte, modes, messageCommande, messageSuccesVente](double regleAilleurs) {
        if (!venteEnCours_) return;
        Vente montree = *venteEnCours_;
        // What was settled outside the sale (in the treasury) counts as paid
        // in the dialog; it is shown, never recorded again.
        if (regleAilleurs > 0.01)
            montree.paiements.push_back(Paiement{.id = "reglement_hors_caisse", .type = TypePaiement::virement,
                                                 .nomMode = "Réglé en trésorerie", .montant = regleAilleurs,
                                                 .date = DateTime::now()});
        busy_ = true;
        changed(cPanier);
        const auto automatiques = buildPaiementsTiersAutomatiques(*venteEnCours_);
        // The client's credit as read when the client was applied: the
        // dialog says an "Avoir" beyond it is short; the server checks again.
        std::optional<double> avoirClient;
        if (clientSelectionne_ && montree.clientId && clientSelectionne_->id == *montree.clientId)
            avoirClient = clientSelectionne_->solde;
        const auto resultat = dialogs_.encaisser(acompte, modes, automatiques, montree, avoirClient);
        busy_ = false;
        if (!resultat) {
            changed(cPanier);
            return;
        }
        encaissementAcompte_ = acompte;
        finaliserVenteAvecPaiements(*resultat, messageCommande, messageSuccesVente);
    };
    if (venteEnCours_->statut == StatutVente::brouillon) {
        ouvrir(0);
        return;
    }
    // A validated sale kept in the cart: only what its stored invoice still
    // owes is asked, read away from the counter's thread.
    busy_ = true;
    changed(cPanier);
    const Vente vente = *venteEnCours_;
    auto& ventes = s_.ventes;
    auto poster = posteur();
    runWorker([vente, &ventes, poster, ouvrir, this] {
        std::optional<double> du;
        std::string erreur;
        try {
            du = ventes.resteDuFacture(vente);
        } catch (const std::exception& e) {
            erreur = e.what();
        }
        poster([this, du, erreur, vente, ouvrir] {
            busy_ = false;
            changed(cPanier);
            if (!du) {
                message("Erreur: " + erreur, PosMessage::error);
                return;
            }
            if (!venteEnCours_ || venteEnCours_->id != vente.id) return;
            if (*du <= 0.01) {
                message("Cette vente est déjà entièrement réglée.", PosMessage::warning);
                return;
            }
            ouvrir(std::max(0.0, vente.resteAPayer() - *du));
        });
    });
}

void PosState::enregistrerAcompte() {
    if (busy_) {
        retenuParVenteEnAttente("l'encaisser de nouveau");
        return;
    }
    if (!venteEnCours_ || venteEnCours_->lignes.empty()) return;
    if (!permissions_.encaisser) {
        message("Vous n'avez pas le droit d'encaisser.", PosMessage::warning);
        return;
    }
    if (relancerSiPerdu()) return;
    if (!serveurJoignable()) return;
    if (!sessionCaisse_ || sessionCaisse_->statut != StatutCaisse::ouverte) {
        message("Veuillez ouvrir la caisse", PosMessage::warning);
        return;
    }
    if (!clientSelectionne_ && (venteEnCours_->statut == StatutVente::brouillon || !venteEnCours_->clientId)) {
        if (!choisirClientPuis([this] { enregistrerAcompte(); })) return;
        if (!clientSelectionne_) {
            message("Un client est obligatoire pour enregistrer un acompte.", PosMessage::warning);
            return;
        }
    }
    const auto g = s_.parametres.parametresGeneraux();
    if (g && g->commandesRdv.commandeObligatoireAvantFacture && !commandeChargee_) {
        message("Une commande est requise avant de facturer. Créez ou chargez une commande.", PosMessage::warning);
        return;
    }
    std::optional<std::string> msgCommande, msgVente;
    if (commandeChargee_)
        msgCommande = "Commande " + commandeChargee_->reference + " enregistrée avec acompte.";
    else
        msgVente = "Acompte enregistré avec succès.";
    ouvrirEncaissement(true, msgCommande, msgVente);
}

// What the worker of a finalisation hands back to the counter.
struct PosState::Finalisation {
    std::optional<std::string> erreur;  // before the sale was stored: nothing recorded
    std::optional<PrixVenteChange> prixChanges;  // refused: the server's prices differ from the cart's
    bool serveurAbsent = false;         // that error: the server did not answer
    bool sansSession = false;
    std::optional<Vente> validee;
    bool enCaisse = false;
    std::optional<SessionCaisse> session;
    std::optional<Vente> nouvelle;
    bool soldee = false;  // nothing left to pay, at the counter or in the treasury
    bool commandeSauvee = true;
    std::optional<Commande> commande;
    std::vector<std::string> avertissements;
};

void PosState::finaliserVenteAvecPaiements(const std::vector<Paiement>& paiements,
                                           const std::optional<std::string>& messageCommande,
                                           const std::optional<std::string>& messageSuccesVente) {
    if (busy_ || !venteEnCours_) return;
    // A retry of an attempt whose outcome is unknown sends it again as it was.
    const auto essai = validationEnAttente_.preparer(*venteEnCours_, paiements);
    messagesEssai_ = {messageCommande, messageSuccesVente};
    envoyerEssai(essai);
}

bool PosState::essaiPerduDuPanier() const {
    const auto* e = validationEnAttente_.essai();
    return validationEnAttente_.attendReponse() && e && venteEnCours_ && e->vente.id == venteEnCours_->id;
}

std::optional<std::string> PosState::venteEnAttente() const {
    if (envoiEnCours_) return envoiEnCours_;
    if (essaiPerduDuPanier()) return validationEnAttente_.essai()->vente.reference;
    return std::nullopt;
}

bool PosState::retenuParVenteEnAttente(const std::string& quoi) {
    const auto reference = venteEnAttente();
    if (!reference) return false;
    message("La vente " + *reference + " attend la réponse du serveur, qui l'a peut-être enregistrée : impossible de " +
                quoi + " avant qu'il ait répondu (elle lui est renvoyée telle quelle dès qu'il répond).",
            PosMessage::warning);
    return true;
}

bool PosState::relancerSiPerdu() {
    if (!essaiPerduDuPanier()) return false;
    // Still away: the sale is not refused, it waits and goes by itself.
    if (serveurAbsent_)
        message(kVenteEnAttenteDeReponse, PosMessage::warning);
    else
        envoyerEssai(*validationEnAttente_.essai());
    return true;
}

void PosState::relancerEssaiPerdu() {
    if (busy_ || !shown_ || serveurAbsent_ || !essaiPerduDuPanier()) return;
    envoyerEssai(*validationEnAttente_.essai());
}

void PosState::envoyerEssai(ValidationEnAttente::Essai essai) {
    // Busy from here to the end of the finalisation: pay, deposit and the
    // cart commands wait, so a second press validates nothing twice.
    busy_ = true;
    envoiEnCours_ = essai.vente.reference;
    changed(cPanier);
    const std::optional<std::string> messageCommande = messagesEssai_.first;
    const std::optional<std::string> messageSuccesVente = messagesEssai_.second;
    const Vente copie = std::move(essai.vente);
    const std::string cle = std::move(essai.cle);
    const auto user = s_.currentUser ? s_.currentUser() : std::nullopt;
    const Caissier c = caissier(user);
    const std::optional<Commande> commande = commandeChargee_;
    const std::optional<SessionCaisse> sessionAvant = sessionCaisse_;

    // The worker holds the services, never the counter, which may be gone
    // when it ends.
    auto& db = s_.db;
    auto& ventes = s_.ventes;
    auto& caisse = s_.caisse;
    auto r = std::make_shared<Finalisation>();
    auto alive = alive_;
    auto retour = s_.main;
    runWorker([=, &db, &ventes, &caisse, this] {
        // A client machine's operations of this validation carry its key.
        const LanOperationKeyScope action(cle);
        try {
            // The session as stored now: a closing made at another machine
            // must stop the sale before anything is numbered, stocked or
            // invoiced. A server that does not answer closed nothing: that
            // read raises rather than finding no session.
            std::optional<SessionCaisse> stockee;
            {
                const StrictLanReads strict;
                stockee = db.getSessionCaisseOuverteParCaissier(c.id);
            }
            if (!stockee) {
                r->sansSession = true;
            } else {
                r->validee = ventes.validerVente(copie, commande ? std::optional(commande->id) : std::nullopt, c.id,
                                                 c.nom);
                const Vente& validee = *r->validee;
                // The validation counted the sale in the cashier's session in
                // its own transaction; from here on the sale is recorded: a
                // later failure is a warning, and the cart keeps the validated sale.
                r->enCaisse = validee.sessionCaisseId ||
                              std::any_of(validee.paiements.begin(), validee.paiements.end(),
                                          [](const Paiement& p) { return p.sessionCaisseId.has_value(); });
                if (!r->enCaisse) r->avertissements.push_back("Aucune caisse ouverte");
                r->session = sessionAvant;
                try {
                    r->session = caisse.getSessionActuelle(c.id);
                } catch (const std::exception& e) {
                    r->avertissements.push_back(e.what());
                }
                try {
                    r->soldee = validee.estPayee() || ventes.resteDuFacture(validee) <= 0.01;
                } catch (const std::exception& e) {
                    r->avertissements.push_back(e.what());
                }
                try {
                    r->nouvelle = ventes.creerNouvelleVente(c.id, c.nom);
                } catch (const std::exception& e) {
                    r->avertissements.push_back(e.what());
                }
                // The validation marked the order cashed in its own
                // transaction: the cart shows it as now stored.
                if (commande) {
                    try {
                        r->commande = db.getCommandeById(commande->id);
                    } catch (const std::exception& e) {
                        r->avertissements.push_back(e.what());
                    }
                }
            }
        } catch (const PrixVenteChange& e) {
            r->prixChanges = e;
        } catch (const std::exception& e) {
            r->erreur = e.what();
            r->serveurAbsent = dynamic_cast<const LanReadError*>(&e) || dynamic_cast<const LanConnectionError*>(&e);
        }
        auto appliquer = [this, alive, r, commande, messageCommande, messageSuccesVente] {
            if (*alive) appliquerFinalisation(*r, commande, messageCommande, messageSuccesVente);
        };
        if (retour)
            retour->post(std::move(appliquer));
        else
            Dispatcher::main().post(std::move(appliquer));
    });
}

void PosState::appliquerFinalisation(const Finalisation& r, const std::optional<Commande>& commande,
                                     const std::optional<std::string>& messageCommande,
                                     const std::optional<std::string>& messageSuccesVente) {
    envoiEnCours_.reset();
    if (r.prixChanges) {
        validationEnAttente_.reussie();
        // Nothing was stored. The cashier sees the new prices and decides;
        // agreed, the cart at those prices is a new sale to pay for (a new
        // action, its own key), never the old price stored.
        busy_ = false;
        changed(cPanier);
        if (!venteEnCours_ ||
            !dialogs_.confirmer("Prix modifié", std::string(r.prixChanges->what()) + "\n\nEncaisser au nouveau prix ?",
                                "Encaisser au nouveau prix")) {
            message(r.prixChanges->what(), PosMessage::warning);
            return;
        }
        venteEnCours_ = r.prixChanges->appliquer(*venteEnCours_);
        changed(cPanier);
        ouvrirEncaissement(encaissementAcompte_, messageCommande, messageSuccesVente);
        return;
    }
    if (r.erreur || r.sansSession) {
        busy_ = false;
        if (r.sansSession) {
            validationEnAttente_.reussie();
            sessionCaisse_ = std::nullopt;
            message("Veuillez ouvrir la caisse", PosMessage::warning);
        } else if (r.serveurAbsent) {
            // No answer came back: the server may have stored the sale. The
            // cart stays locked to this attempt, which goes again as it was
            // as soon as the server answers (the counter asks it every few
            // seconds) and then shows what the server kept.
            validationEnAttente_.reponsePerdue();
            serveurPerdu(*r.erreur);
            // A wait, not a failure: the server may hold the sale.
            const auto* essai = validationEnAttente_.essai();
            message("Vente " + (essai ? essai->vente.reference : std::string()) + " en attente de la réponse du serveur (" +
                        *r.erreur + ")" + kVenteRenvoyee,
                    PosMessage::warning);
        } else {
            // The server answered: nothing was stored, the next press is a new attempt.
            validationEnAttente_.reussie();
            message("Erreur: " + *r.erreur, PosMessage::error);
        }
        changed(cPanier | cSession | (r.serveurAbsent ? cChargement : 0u));
        return;
    }
    const Vente& validee = *r.validee;
    // The answer to an attempt sent again after a lost one: the error the
    // cashier saw then is replaced by what the server kept.
    const bool reponseRetrouvee = validationEnAttente_.attendReponse();
    validationEnAttente_.reussie();
    if (commande && r.commande) commandeChargee_ = r.commande;

    const auto dernier = getDernierStepId();
    // The order's step as stored now: a step moved at another till since the load counts.
    const std::optional<Commande>& etape = r.commande ? r.commande : commande;
    // A sale paid in full is done with whatever step its order is at: the
    // next client gets an empty cart and no table.
    const bool reset = r.commandeSauvee && r.nouvelle &&
                       (!etape || etape->statut == StatutCommande::annulee || (dernier && etape->stepId == *dernier) ||
                        r.soldee);
    const bool commandeEncaissee = commande.has_value();
    if (s_.donneesChangees) s_.donneesChangees();
    // The ticket names the payer of the cart that was paid, reset or not.
    const auto tiersNom = tiersPayantNom_;

    sessionCaisse_ = r.session;
    if (reset) {
        venteEnCours_ = r.nouvelle;
        commandeChargee_ = std::nullopt;
        clientSelectionne_ = std::nullopt;
        nbVentesClient_ = std::nullopt;
        tiersPayantNom_ = std::nullopt;
        tiersPayant_ = std::nullopt;
        reglesCouverture_.clear();
        tableId_.reset();
        tableNom_.reset();
        salleNom_.reset();
    } else {
        venteEnCours_ = validee;
    }
    ++ordersRefreshKey_;
    changed(cPanier | cClient | cSession);

    for (const auto& a : r.avertissements) message("Vente enregistrée, mais: " + a, PosMessage::warning);
    if (r.avertissements.empty()) {
        // An order that is done leaves with its sale: the cart is already the
        // next client's, and the ticket says what was paid.
        if (commandeEncaissee && messageCommande) {
            if (!reset) message(*messageCommande, PosMessage::success);
        }
        else if (messageSuccesVente)
            message(*messageSuccesVente, PosMessage::success);
        else if (reponseRetrouvee)
            message("Vente " + validee.reference + " enregistrée par le serveur", PosMessage::success);
    }

    // The documents are made here, on the main thread (the amounts are
    // written from the application's currency state); the articles reload
    // once they are printed.
    imprimerTicket(validee, tiersNom);
    busy_ = false;
    changed(cPanier);
    refreshArticles();
    chargerStocksVirtuels();
}

std::vector<PassEntree> PosState::passesPour(const Vente& vente, const std::vector<catalogue::Article>& articles,
                                             bool parQuantite) {
    std::set<std::string> ids;
    for (const auto& a : articles)
        if (a.generePass) ids.insert(a.id);
    std::vector<PassEntree> out;
    for (const auto& l : vente.lignes) {
        if (!ids.count(l.articleId)) continue;
        const auto n = static_cast<std::int64_t>(std::trunc(l.quantite));
        if (parQuantite) {
            for (std::int64_t i = 0; i < n && out.size() < kMaxPasses; ++i)
                out.push_back({l.articleNom, 1, arrondiMontant(l.prixUnitaireHT)});
        } else {
            // The line's amount as the ticket counts it.
            out.push_back({l.articleNom, n, l.montantHT()});
        }
        if (out.size() >= kMaxPasses) break;
    }
    if (out.size() > kMaxPasses) out.resize(kMaxPasses);
    return out;
}

void PosState::imprimerTicket(const Vente& vente) { imprimerTicket(vente, tiersPayantNom_); }

void PosState::imprimerTicket(const Vente& vente, const std::optional<std::string>& tiersNomDonne) {
    if (!permissions_.imprimerTicket || !s_.impression || !s_.tickets) return;
    const auto g = s_.parametres.parametresGeneraux();
    const parametres::ParametresImpression* reglages = g ? &g->impression : nullptr;
    if (reglages && !reglages->impressionConditionnelle) return;
    QWidget* ctx = s_.printContext ? s_.printContext() : nullptr;
    const std::string ref = vente.reference;
    const auto tiersNom = tiersNomDonne;
    try {
        const PdfPageFormat ticket = formatTicket();
        const auto prefere = PrintPreferencesService::resolvePreferredFormat(reglages, ticket);
        const auto choisi = s_.impression->chooseFormatBeforeGeneration(ctx, reglages, prefere, "Ticket " + ref);
        if (!choisi) return;
        const bool a4 = choisi->width > 400;
        auto& tickets = *s_.tickets;
        PrintJobOptions opts;
        opts.fallbackPdfFormat = *choisi;
        opts.supportsTicket = !a4;
        opts.supportsA4 = a4;
        opts.onGeneratePdfData = [&tickets, vente, tiersNom](const PdfPageFormat& f) {
            return tickets.genererTicketPourFormat(vente, f, tiersNom);
        };
        s_.impression->printPdf(ctx, "Ticket " + ref, reglages, "Ticket_" + ref,
                                tickets.genererTicketPourFormat(vente, *choisi, tiersNom), ticket, opts);

        const bool tiers = std::any_of(vente.paiements.begin(), vente.paiements.end(),
                                       [](const Paiement& p) { return p.nomMode && *p.nomMode == kTiersPayant; });
        if (tiers) {
            PrintJobOptions o = opts;
            o.onGeneratePdfData = [&tickets, vente, tiersNom](const PdfPageFormat& f) {
                return tickets.genererTicketTiersPayantPourFormat(vente, f, tiersNom);
            };
            s_.impression->printPdf(ctx, "Bon tiers payant " + ref, reglages, "Tiers_" + ref,
                                    tickets.genererTicketTiersPayantPourFormat(vente, *choisi, tiersNom), ticket, o);
        }

        if (reglages && reglages->impressionPass && s_.passes) {
            std::set<std::string> ids;
            for (const auto& l : vente.lignes) ids.insert(l.articleId);
            std::vector<catalogue::Article> lus;
            for (const auto& id : ids)
                if (auto a = s_.db.getArticleById(id)) lus.push_back(std::move(*a));
            const auto passes = passesPour(vente, lus, reglages->passParQuantite);
            if (!passes.empty()) {
                PrintJobOptions o;
                s_.impression->printPdf(ctx, "Pass " + ref, reglages, "Pass_" + ref,
                                        s_.passes->genererPass(vente, passes), formatPass(), o);
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "Impression du ticket " << ref << " impossible: " << e.what() << '\n';
        if (shown_) message(std::string("Impossible d'imprimer le ticket: ") + e.what(), PosMessage::warning);
    }
}

}  // namespace tavrin::ventes::pos
