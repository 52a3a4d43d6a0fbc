#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/fournisseurs/models/canal_communication.h"
#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::stocks {

enum class TypeMouvement { entree, sortie, transfert };

constexpr auto enumTable(TypeMouvement) {
    return EnumTable<TypeMouvement, 3>{"TypeMouvement", {"entree", "sortie", "transfert"}};
}

// Workflow state of the request behind a movement.
enum class StatutDemande {
    brouillon,
    soumise,
    demandeDestockageEnAttente,
    demandeDestockageValidee,
    demandeDestockageRejetee,
    enAttenteTransfert,
    enAnalyse,
    validee,
    refusee,
    enCours,
    bcEnvoye,
    enLivraison,
    partiellementLivree,
    livree,
    annulee,
};

constexpr auto enumTable(StatutDemande) {
    return EnumTable<StatutDemande, 15>{"StatutDemande",
                                        {"brouillon", "soumise", "demandeDestockageEnAttente",
                                         "demandeDestockageValidee", "demandeDestockageRejetee",
                                         "enAttenteTransfert", "enAnalyse", "validee", "refusee", "enCours",
                                         "bcEnvoye", "enLivraison", "partiellementLivree", "livree", "annulee"}};
}

// One article moved (or ordered).
struct LigneMouvement {
    std::string articleId;
    std::string articleNom;
    std::string articleCode;
    double quantite = 0;
    double prixUnitaire = 0;
    double stockAvant = 0;
    double stockApres = 0;
    std::optional<double> quantiteRecue;
    std::optional<double> prixUnitaireReel;
    std::optional<std::string> varianteId;
    std::optional<std::string> varianteNom;

    // Received quantity (else ordered) times the price paid (else the unit
    // price); each factor falls back on its own.
    double montantReel() const;

    Json toJson() const;
    static LigneMouvement fromJson(const Json& j);
};

// One article received in a delivery.
struct LigneReception {
    std::string articleId;
    double quantiteRecue = 0;
    std::optional<double> prixUnitaireReel;

    Json toJson() const;
    static LigneReception fromJson(const Json& j);
};

// One delivery received against a movement.
struct Livraison {
    std::string id;
    DateTime dateReception;
    std::vector<LigneReception> lignesRecues;
    std::optional<DateTime> prochaineLivraisonPrevue;
    std::optional<std::string> utilisateur;
    std::optional<std::string> notes;

    Json toJson() const;
    static Livraison fromJson(const Json& j);
};

// The reason an opening stock's movement carries, and what its reason starts
// with: the books take such goods as the owner's contribution, not as a
// change in stocks.
inline constexpr const char* kMotifStockInitial = "Stock initial";
// The nature under which a destocking decision's sale step is kept when it
// fails, and under which the books redo it.
inline constexpr const char* kNatureDestockage = "destockage";

// One stock operation: an entry, an exit or a transfer, with the workflow
// state of the request behind it. Immutable: a change builds a new record.
struct MouvementStock {
    std::string id;
    TypeMouvement type = TypeMouvement::entree;
    std::string reference;
    DateTime date;
    std::optional<std::string> fournisseurCode;
    std::optional<std::string> fournisseurNom;
    std::optional<std::string> fournisseurEmail;
    std::optional<fournisseurs::CanalCommunication> canalCommunication;
    std::optional<std::string> motif;
    std::optional<std::string> beneficiaire;
    std::optional<std::string> magasin;
    std::optional<std::string> emplacementSourceId;
    std::optional<std::string> emplacementSourceNom;
    std::optional<std::string> emplacementDestinationId;
    std::optional<std::string> emplacementDestinationNom;
    std::optional<std::string> venteId;
    std::optional<std::string> commandeId;
    std::optional<std::string> userId;
    std::vector<LigneMouvement> lignes;
    double montantTotal = 0;  // before VAT
    double tva = 0;           // the VAT rate in percent: montantTTC = montantTotal × (1 + tva / 100)
    double montantTTC = 0;
    StatutDemande statut = StatutDemande::brouillon;
    std::optional<std::string> notes;
    DateTime createdAt;
    std::optional<DateTime> updatedAt;
    std::optional<std::string> numeroBonCommande;
    std::optional<DateTime> dateCommande;
    std::optional<DateTime> dateLivraisonPrevue;
    std::optional<DateTime> dateLivraisonReelle;
    // Per operation name ("creation", "validation"...): when, and by whom.
    // JSON objects carried as they come.
    std::optional<Json> timestampsOperations;
    std::optional<Json> utilisateursOperations;
    std::optional<std::string> validePar;
    std::optional<DateTime> dateValidation;
    std::optional<std::string> refuseePar;
    std::optional<std::string> motifRefus;
    std::vector<Livraison> livraisons;
    std::optional<DateTime> prochaineLivraisonPrevue;
    bool soumissionDemandee = false;
    std::optional<DateTime> dateSoumissionDemandee;
    bool soumissionConfirmee = false;
    std::optional<DateTime> dateSoumissionConfirmee;
    std::optional<std::string> motifAnnulation;

    // Whether the movement has changed stock: a delivered exit, or an entry
    // delivered at least partly. A transfer never counts.
    bool impacteStock() const;
    // ARGB colour of the state; a draft awaiting confirmation of its
    // submission is amber.
    std::uint32_t statutColor() const;

    // 42 keys, plus "canalCommunication" for an entry that has a channel.
    Json toJson() const;
    // Never fails on a missing key or an unknown name; a value of the wrong
    // kind fails. The channel is read for entries only.
    static MouvementStock fromJson(const Json& j);
};

}  // namespace tavrin::stocks
