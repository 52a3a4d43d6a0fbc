/*
 * Turns a fixed table of categories and modules into the side bar one user sees, and resolves the
 * quick-access shortcuts against that result. filteredSideCategories takes a fresh table from
 * sideCategories, drops what the settings, the user's rights or the screen registry rule out, and
 * relabels the rest through applyLabel. quickAccessItems then searches that filtered list, so a
 * shortcut cannot show a module the side bar withholds. The module code ties together table,
 * labels, rights and stored shortcuts, so renaming one in the table cuts it off from saved data.
 */
#include "features/home/widgets/erp_navigation.h"

#include <algorithm>

#include "core/screens/module_screen_registry.h"
#include "features/home/screens/home_registry.h"
#include "platform/preferences.h"

namespace tavrin::home {
namespace {

// Sets the alpha byte, so a row can give its colours as six hex digits: 0x4F46E5 becomes
// 0xFF4F46E5. The category colours in the table below do not pass through here and must spell out
// their 0xFF.
ModuleItem sideModule(const char* title, const char* description, const char* icon, std::uint32_t color,
                      std::uint32_t bg, const char* screen, const char* code) {
    return ModuleItem{.title = title,
                      .description = description,
                      .icon = icon,
                      .color = 0xFF000000u | color,
                      .bgColor = 0xFF000000u | bg,
                      .screenId = screen,
                      .moduleCode = code};
}

}  // namespace

// Row order is display order. Codes are distinct but screen ids are not: CalendrierScreen serves
// crm_calendrier and planning, MessagerieScreen serves crm_campagnes and messagerie, so a module
// has to be identified by its code. A category title is also compared with hiddenCategories,
// accents included.
std::vector<SideCategory> sideCategories() {
    return {
        {"CRM",
         "handshake",
         0xFF4F46E5,
         {sideModule("Clients", "Base de données clients", "contacts_outlined", 0x4F46E5, 0xEEF2FF, "ClientScreen",
                     "crm_clients"),
          sideModule("Tiers payants", "Organismes payeurs et couvertures", "health_and_safety_outlined", 0x0D9488,
                     0xF0FDFA, "TiersPayantListScreen", "tiers_payants"),
          sideModule("Prospects", "Gestion des prospects", "person_search_outlined", 0x2563EB, 0xEFF6FF,
                     "ProspectScreen", "crm_prospects"),
          sideModule("Calendrier", "Agenda et rendez-vous", "calendar_today", 0x0891B2, 0xECFEFF, "CalendrierScreen",
                     "crm_calendrier"),
          sideModule("Opportunités", "Opportunités et affaires", "lightbulb_outline", 0x475569, 0xF8FAFC, "LeadScreen",
                     "crm_leads"),
          sideModule("Campagnes", "Campagnes & marketing", "campaign", 0xDB2777, 0xFDF2F8, "MessagerieScreen",
                     "crm_campagnes"),
          sideModule("Tickets", "Support client", "support_agent", 0xD97706, 0xFFFBEB, "TicketsScreen", "crm_tickets"),
          sideModule("Tableau de bord", "Indicateurs clés", "dashboard_outlined", 0x2563EB, 0xEFF6FF, "DashboardScreen",
                     "crm_dashboard")}},
        {"Ventes",
         "storefront",
         0xFF2563EB,
         {sideModule("Point de Vente", "Caisse et encaissement", "point_of_sale", 0x059669, 0xF0FDF4, "PosScreen", "pos"),
          sideModule("Plan de salle", "Gestion des tables", "table_restaurant", 0x0EA5E9, 0xF0F9FF, "VueSalleScreen",
                     "plan_salle"),
          sideModule("Facturation & Devis", "Factures et devis", "receipt_long_outlined", 0x7C3AED, 0xF5F3FF,
                     "FacturationScreen", "facturation_devis")}},
        {"Comptabilité & Finance",
         "account_balance",
         0xFF7C3AED,
         {sideModule("Journaux de caisse", "Historique des sessions", "menu_book", 0xE11D48, 0xFFF1F2,
                     "JournauxCaisseScreen", "caisse"),
          sideModule("Comptabilité", "Comptabilité générale", "account_balance", 0x7C3AED, 0xF5F3FF,
                     "ComptabiliteHomeScreen", "comptabilite"),
          sideModule("Achats", "Gestion des achats", "shopping_cart_outlined", 0xEA580C, 0xFFF7ED, "AchatScreen",
                     "achat"),
          sideModule("Expression de besoin", "Demandes d'achat", "assignment_outlined", 0x0891B2, 0xECFEFF,
                     "ExpressionBesoinListScreen", "expression_besoin"),
          sideModule("Trésorerie", "Comptes, flux et soldes", "account_balance_wallet", 0x0D9488, 0xF0FDFA,
                     "TresorerieScreen", "tresorerie")}},
        {"Inventaire",
         "inventory_2",
         0xFFD97706,
         {sideModule("Catalogue", "Produits et services", "inventory_2_outlined", 0xD97706, 0xFFFBEB, "CatalogueScreen",
                     "catalogue"),
          sideModule("Stocks", "Gestion des inventaires", "warehouse_outlined", 0x65A30D, 0xF7FEE7, "StockScreen",
                     "stocks"),
          sideModule("Fournisseurs", "Gestion des fournisseurs", "local_shipping_outlined", 0xEA580C, 0xFFF7ED,
                     "FournisseursScreen", "fournisseurs"),
          sideModule("Entrepôt & Emplacement", "Gestion des entrepôts et emplacements", "store_outlined", 0xEA580C,
                     0xFFF7ED, "EntrepotsScreen", "entrepot_emplacement")}},
        {"Productivité",
         "bolt",
         0xFF0D9488,
         {sideModule("Planning RDV", "Calendrier et rendez-vous", "calendar_month_outlined", 0x0D9488, 0xF0FDFA,
                     "CalendrierScreen", "planning"),
          sideModule("Messagerie", "Communication interne", "email_outlined", 0x2563EB, 0xEFF6FF, "MessagerieScreen",
                     "messagerie"),
          sideModule("Chat interne", "Messages entre utilisateurs", "chat_bubble_outline", 0x0D9488, 0xF0FDFA,
                     "ConversationScreen", "chat_interne"),
          sideModule("Projets", "Gestion de projets et tâches", "folder_special", 0x7C3AED, 0xF5F3FF, "ProjetsScreen",
                     "projets")}},
        {"RH",
         "groups",
         0xFFDB2777,
         {sideModule("Personnel", "Ressources humaines", "badge_outlined", 0xDB2777, 0xFDF2F8, "PersonnelHubScreen",
                     "personnel"),
          sideModule("Pointage", "Gestion de présence", "fingerprint", 0x059669, 0xF0FDF4, "PointageScreen",
                     "pointage")}},
        {"Paiements",
         "credit_card",
         0xFF058EC0,
         {sideModule("TavrinTPE", "Transactions sécurisées", "credit_card", 0x0495BD, 0xFDF2F8, "TpeScreen", "tpe")}},
    };
}

bool userCanAccessModule(const std::optional<users::User>& user, std::string_view moduleCode) {
    // The optional is tested first because dereferencing an empty one is undefined. The rule
    // itself sits in the overload that takes a pointer.
    return user && userCanAccessModule(&*user, moduleCode);
}

ModuleItem applyLabel(const ModuleItem& item, const ModuleLabelMap& labels) {
    const auto entry = labels.find(item.moduleCode);
    if (entry == labels.end()) return item;
    // A missing key and an empty text both fall back to the built-in wording. With {"title": "",
    // "desc": "Encaissement rapide"} for pos, the title stays "Point de Vente" and only the
    // description changes. Other keys, such as "singular", are not read here.
    auto text = [&](const char* key, const std::string& fallback) {
        const auto it = entry->second.find(key);
        return it == entry->second.end() || it->second.empty() ? fallback : it->second;
    };
    return item.copyWith({.title = text("title", item.title), .description = text("desc", item.description)});
}

// Labels are applied last, after the tests on title, code, rights and screen, so a user's wording
// cannot change what is shown.
std::vector<SideCategory> filteredSideCategories(const std::optional<users::User>& user,
                                                 const std::optional<parametres::ParametresModules>& modules,
                                                 const ModuleLabelMap& labels, const ModuleScreenRegistry& registry) {
    std::vector<SideCategory> out;
    if (!user) return out;
    for (auto& category : sideCategories()) {
        // Absent settings hide nothing. The match is on the exact built-in title, so retitling a
        // category in the table would bring it back for users who had hidden it.
        if (modules && std::ranges::count(modules->hiddenCategories, category.title) > 0) continue;
        SideCategory kept{.title = category.title, .icon = category.icon, .color = category.color};
        for (const auto& item : category.modules) {
            // The settings are consulted apart from the user's rights, so a hidden code stays
            // hidden for an administrator too.
            if (modules && modules->isModuleCodeHidden(item.moduleCode)) continue;
            if (!userCanAccessModule(user, item.moduleCode)) continue;
            // A module whose screen has not landed yet shows nothing.
            if (!registry.contains(item.screenId)) continue;
            kept.modules.push_back(applyLabel(item, labels));
        }
        // Moving is fine here: kept is declared anew for each category and not read again.
        if (!kept.modules.empty()) out.push_back(std::move(kept));
    }
    return out;
}

// The codes drive the outer loop, so the result follows their order and not the side bar's. A code
// given twice would yield its item twice; QuickAccessCodes keeps its list free of repeats.
std::vector<ModuleItem> quickAccessItems(const std::vector<SideCategory>& visible,
                                         const std::vector<std::string>& codes) {
    std::vector<ModuleItem> out;
    for (const auto& code : codes) {
        // The inner break leaves only the loop over modules; this flag carries the stop to the
        // loop over categories.
        bool found = false;
        for (const auto& category : visible) {
            for (const auto& item : category.modules)
                if (item.moduleCode == code) {
                    out.push_back(item);
                    found = true;
                    break;
                }
            if (found) break;
        }
    }
    return out;
}

// Each of these must be a module code of the table above. One the user may not see does no harm,
// since quickAccessItems skips it.
std::vector<std::string> QuickAccessCodes::defaults() {
    return {"crm_clients", "catalogue", "pos", "stocks", "tiers_payants"};
}

// Checks each code against the list built so far, so the first occurrence keeps its place: {"pos",
// "stocks", "pos"} gives {"pos", "stocks"}.
QuickAccessCodes::QuickAccessCodes(const std::vector<std::string>& codes) {
    for (const auto& code : codes)
        if (!contains(code)) codes_.push_back(code);
}

QuickAccessCodes QuickAccessCodes::load(const Preferences& preferences) {
    const auto stored = preferences.getStringList(kPreference);
    // A stored empty list is not the same as an absent one: a user who removed every shortcut gets
    // none back at the next load.
    return QuickAccessCodes(stored ? *stored : defaults());
}

// toggle changes only the list in memory; a caller that wants the change kept must call this
// afterwards.
void QuickAccessCodes::save(Preferences& preferences) const { preferences.setStringList(kPreference, codes_); }

// Erasing one element is enough because the list holds no repeats. Toggling a code off and on
// again moves it to the end: "pos" in {"pos", "stocks"} ends up as {"stocks", "pos"}.
void QuickAccessCodes::toggle(const std::string& code) {
    const auto it = std::ranges::find(codes_, code);
    if (it != codes_.end())
        codes_.erase(it);
    else
        codes_.push_back(code);
}

bool QuickAccessCodes::contains(std::string_view code) const { return std::ranges::find(codes_, code) != codes_.end(); }

}  // namespace tavrin::home
