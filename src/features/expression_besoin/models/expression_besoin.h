#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::expression_besoin {

enum class TypeExpressionBesoin { articles, charges };

constexpr auto enumTable(TypeExpressionBesoin) {
    return EnumTable<TypeExpressionBesoin, 2>{"TypeExpressionBesoin", {"articles", "charges"}};
}

// In the order of progress: other modules compare positions.
enum class StatutExpressionBesoin {
    brouillon,
    valide,
    enAttentePrix,
    commandee,
    enAttenteLivraison,
    partiellementLivree,
    livree,
    confirme,
};

constexpr auto enumTable(StatutExpressionBesoin) {
    return EnumTable<StatutExpressionBesoin, 8>{
        "StatutExpressionBesoin",
        {"brouillon", "valide", "enAttentePrix", "commandee", "enAttenteLivraison", "partiellementLivree", "livree",
         "confirme"}};
}

struct TypeExpressionBesoinExtension {
    // Exactly "charges" is a charges requisition; anything else (other case
    // included) or none is an articles requisition.
    static TypeExpressionBesoin fromString(const std::optional<std::string>& text);
};

struct StatutExpressionBesoinExtension {
    // Letter case ignored; a text that names no value gives brouillon.
    static StatutExpressionBesoin fromString(std::string_view text);
};

// An article line of a requisition.
struct LigneExpressionBesoin {
    std::string articleId;
    std::string articleCode;
    std::string articleNom;
    std::optional<std::string> varianteId;
    std::optional<std::string> varianteNom;
    std::string unite;
    double quantite = 0;
    std::optional<double> prixUnitaire;
    std::optional<std::string> bonCommandeNumero;  // none while the line is not ordered

    Json toJson() const;
    static LigneExpressionBesoin fromJson(const Json& j);

    // Given values replace; none keeps (neither can be cleared).
    struct Changes {
        std::optional<double> prixUnitaire;
        std::optional<std::string> bonCommandeNumero;
    };
    LigneExpressionBesoin copyWith(const Changes& c) const;
};

// An expense line of a charges requisition.
struct LigneCharge {
    std::string id;
    std::string libelle;
    double quantite = 0;
    std::string unite;
    std::optional<double> prixUnitaire;

    Json toJson() const;
    static LigneCharge fromJson(const Json& j);

    struct Changes {
        std::optional<std::string> libelle;
        std::optional<double> quantite;
        std::optional<std::string> unite;
        std::optional<double> prixUnitaire;
    };
    LigneCharge copyWith(const Changes& c) const;
};

// A purchase order sent to a supplier for (part of) a requisition.
struct BonCommandeInfo {
    std::string numero;
    std::string fournisseurId;
    std::string fournisseurNom;
    std::optional<std::string> fournisseurEmail;
    DateTime dateCommande;
    DateTime dateReceptionPrevue;
    std::vector<LigneExpressionBesoin> lignes;

    // Sum of quantity times unit price; a line without price adds 0.
    double montantTotal() const;

    Json toJson() const;
    static BonCommandeInfo fromJson(const Json& j);
};

// A delivery received against a requisition.
struct ReceptionLivraison {
    std::string id;
    std::string numeroBonReception;
    DateTime dateReception;
    std::map<std::string, double> articlesRecus;  // line key -> quantity received
    std::optional<std::string> receptionnePar;
    std::optional<std::string> notes;
    std::optional<std::string> mouvementStockId;
    std::optional<DateTime> prochaineLivraisonPrevue;
    std::optional<std::string> emplacementId;
    std::optional<std::string> emplacementNom;

    Json toJson() const;
    static ReceptionLivraison fromJson(const Json& j);
};

// A purchase requisition: articles to buy or expenses to pay.
struct ExpressionBesoin {
    std::string id;
    std::string numero;
    DateTime dateCreation;
    StatutExpressionBesoin statut = StatutExpressionBesoin::brouillon;
    TypeExpressionBesoin type = TypeExpressionBesoin::articles;
    std::vector<LigneExpressionBesoin> lignes;
    std::vector<LigneCharge> lignesCharges;
    std::string demandeurId;
    std::string demandeurNom;
    std::optional<std::string> observation;
    std::optional<DateTime> dateValidation;
    std::optional<DateTime> dateConfirmation;
    DateTime createdAt;
    DateTime updatedAt;
    // The first purchase order, copied at requisition level (all that older
    // data holds of an order).
    std::optional<std::string> fournisseurId;
    std::optional<std::string> fournisseurNom;
    std::optional<std::string> fournisseurEmail;
    std::optional<DateTime> dateReceptionPrevue;
    std::optional<std::string> numeroBonCommande;
    std::optional<DateTime> dateCommande;
    std::vector<BonCommandeInfo> bonCommandes;
    std::vector<ReceptionLivraison> receptions;
    std::optional<DateTime> prochaineLivraisonPrevue;
    std::optional<std::string> numeroBonReception;
    std::optional<std::string> emplacementId;  // receiving stock location
    std::optional<std::string> emplacementNom;

    // articleId + "_" + varianteId ("" without variant).
    static std::string ligneKey(const LigneExpressionBesoin& ligne);

    double quantiteTotale() const;
    std::int64_t nombreLignes() const;
    bool peutEtreValide() const;
    std::vector<LigneExpressionBesoin> lignesNonCommandees() const;
    double montantTotal() const;
    double montantTotalCharges() const;
    bool aDesBonCommandes() const { return !bonCommandes.empty(); }
    double getQuantiteRecuePourArticle(const std::string& ligneKey) const;
    // The value of the goods received so far, at their ordered prices: what
    // the supplier may ask for now (a line never counts beyond its quantity).
    double montantRecu() const;
    // Not bounded below: an over-delivery gives a negative remainder.
    double getQuantiteRestantePourLigneKey(const std::string& ligneKey) const;

    Json toJson() const;
    // Fails on a missing required key, a value of the wrong kind or a bad
    // strict date. Without "bonCommandes", the older single order held in
    // the supplier fields becomes one order, and every line is marked with it.
    static ExpressionBesoin fromJson(const Json& j);

    // Given values replace; none keeps (no field can be cleared). id, numero,
    // dateCreation, type, demandeur, createdAt and the location are kept.
    struct Changes {
        std::optional<StatutExpressionBesoin> statut;
        std::optional<std::vector<LigneExpressionBesoin>> lignes;
        std::optional<std::vector<LigneCharge>> lignesCharges;
        std::optional<std::string> observation;
        std::optional<DateTime> dateValidation;
        std::optional<DateTime> dateConfirmation;
        std::optional<std::string> fournisseurId;
        std::optional<std::string> fournisseurNom;
        std::optional<std::string> fournisseurEmail;
        std::optional<DateTime> dateReceptionPrevue;
        std::optional<std::string> numeroBonCommande;
        std::optional<DateTime> dateCommande;
        std::optional<std::vector<BonCommandeInfo>> bonCommandes;
        std::optional<std::vector<ReceptionLivraison>> receptions;
        std::optional<DateTime> prochaineLivraisonPrevue;
        std::optional<std::string> numeroBonReception;
    };
    ExpressionBesoin copyWith(const DateTime& newUpdatedAt, const Changes& c = {}) const;
};

}  // namespace tavrin::expression_besoin
