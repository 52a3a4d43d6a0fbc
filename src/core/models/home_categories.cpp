/*
 * Holds the table of home categories and finds in it the name a category is hidden under.
 */
#include "core/models/home_categories.h"

namespace tavrin {

std::span<const HomeCategory> homeCategories() {
    // Static, so the span handed out stays valid after the call; the table is built once, on first
    // use.
    static const std::vector<HomeCategory> table{
        {"Ventes", "Ventes", {"pos", "plan_salle", "facturation_devis"}},
        {"Comptabilité & Finance",
         "Comptabilité & Finance",
         {"caisse", "comptabilite", "achat", "expression_besoin", "tresorerie"}},
        {"Inventaire", "Inventaire", {"catalogue", "stocks", "entrepot_emplacement", "fournisseurs"}},
        {"Productivité", "Productivité", {"planning", "messagerie", "chat_interne", "projets"}},
        {"Ressources Humaines", "RH", {"personnel", "pointage"}},
        {"CRM",
         "CRM",
         {"crm_clients", "tiers_payants", "crm_prospects", "crm_calendrier", "crm_leads", "crm_campagnes",
          "crm_tickets", "crm_dashboard"}},
        {"Paiements", "Paiements", {"tpe"}},
    };
    return table;
}

std::string_view hiddenCategoryName(std::string_view category) {
    for (const HomeCategory& c : homeCategories())
        if (c.name == category) return c.hiddenName;
    // A name outside the table comes back as given, a view of the caller's own text, which must
    // outlive the result.
    return category;
}

}  // namespace tavrin
