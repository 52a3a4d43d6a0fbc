/*
 * Decides which module tiles a user sees on the home page, the dashboard and the quick-access row,
 * and in what groups, order and custom wording. Two fixed tables feed the grouping functions,
 * which filter the tiles by user rights, registered screens and, for the home, the site's
 * settings. The results then pass through the saved orders, read from and written to JSON, and
 * through the search predicates. Apart from the constant tables, built on first use, no state is
 * kept here: callers hold the groups, orders and labels and pass them back in.
 */
#include "features/home/screens/home_registry.h"

#include <algorithm>

#include "core/models/home_categories.h"
#include "core/screens/module_screen_registry.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/parametres/models/parametres_modules.h"
#include "features/users/models/user.h"
#include "platform/json.h"
#include "platform/text.h"

namespace tavrin::home {

namespace {

// Adds the opaque alpha byte the tables leave out: 0x0891B2 becomes 0xFF0891B2. Without it the
// colour would have alpha 0.
constexpr std::uint32_t rgb(std::uint32_t v) { return 0xFF000000u | v; }

// The category of a home module comes from the shared table, so that the
// settings editor of hidden categories and the home agree.
std::string homeCategoryOf(std::string_view code) {
    // The first category listing the code wins; the two names below are reached when the shared
    // table does not list it.
    for (const HomeCategory& c : homeCategories())
        for (std::string_view m : c.moduleCodes)
            if (m == code) return std::string(c.name);
    if (code == "analytiques") return "Analytiques";
    return "Configuration";
}

// The category is worked out here, while the table is being built, so it stays fixed for the rest
// of the run. Five neighbouring parameters are plain strings, so swapping two compiles silently;
// dashItem takes them in another order, so rows cannot be copied between the two tables as they
// are.
ModuleItem homeItem(const char* code, const char* title, const char* desc, const char* screen, const char* icon,
                    std::uint32_t color, std::uint32_t bg) {
    return ModuleItem{.title = title,
                      .description = desc,
                      .icon = icon,
                      .color = rgb(color),
                      .bgColor = rgb(bg),
                      .screenId = screen,
                      .moduleCode = code,
                      .category = homeCategoryOf(code)};
}

bool contains(const std::vector<std::string>& v, std::string_view s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// A null screen registry means no filtering: the tile counts as registered.
bool registered(const GroupingInputs& in, const ModuleItem& m) {
    return in.screens == nullptr || in.screens->contains(m.screenId);
}

// The group name goes through hiddenCategoryName before the comparison, because the settings hold
// their own form of the name. Without settings nothing is hidden.
bool hiddenCategory(const GroupingInputs& in, std::string_view k) {
    return in.modules != nullptr && contains(in.modules->hiddenCategories, hiddenCategoryName(k));
}

bool hiddenCode(const GroupingInputs& in, std::string_view c) {
    return in.modules != nullptr && in.modules->isModuleCodeHidden(c);
}

bool access(const GroupingInputs& in, std::string_view c) { return userCanAccessModule(in.user, c); }

// Finds the group by name or appends an empty one, so groups end up in order of first use. The
// reference points into g and a later call that appends a group can invalidate it: use it at once.
// Call this after the filters have passed, since the mere call creates the group.
std::vector<ModuleItem>& groupOf(Grouped& g, const std::string& k) {
    for (auto& [name, list] : g)
        if (name == k) return list;
    g.emplace_back(k, std::vector<ModuleItem>{});
    return g.back().second;
}

bool hasCode(const std::vector<ModuleItem>& list, std::string_view code) {
    return std::any_of(list.begin(), list.end(), [&](const ModuleItem& m) { return m.moduleCode == code; });
}

// Returns nullopt when the module has no custom text, which lets the caller fall back on the
// default wording.
std::optional<std::string> lookup(const std::vector<std::pair<std::string, std::string>>& v, std::string_view k) {
    for (const auto& [code, text] : v)
        if (code == k) return text;
    return std::nullopt;
}

// Keeps at most one entry per code and no blank text. The text is trimmed first, so "  Magasin "
// is stored as "Magasin" and a text of spaces removes the entry, which brings the default wording
// back. An existing entry is changed in place and keeps its position.
void setOrRemove(std::vector<std::pair<std::string, std::string>>& v, const std::string& code,
                 const std::string& text) {
    const std::string t = text::trim(text);
    auto it = std::find_if(v.begin(), v.end(), [&](const auto& e) { return e.first == code; });
    if (t.empty()) {
        if (it != v.end()) v.erase(it);
    } else if (it != v.end()) {
        it->second = t;
    } else {
        v.emplace_back(code, t);
    }
}

}  // namespace

// Unlike groupOf, this never creates a group: null means the category has no tile to show. The
// pointer is valid until g is changed.
const std::vector<ModuleItem>* findGroup(const Grouped& g, std::string_view category) {
    for (const auto& [name, list] : g)
        if (name == category) return &list;
    return nullptr;
}

// Built once on the first call and never changed, so pointers to its items stay valid while the
// program runs. The row order is the default order of tiles inside a group, and the first tile
// kept in a category decides where that group stands. Codes must stay unique because lookups stop
// at the first match; screens need not be, as planning and crm_calendrier both open
// CalendrierScreen.
const std::vector<ModuleItem>& homeRegistry() {
    static const std::vector<ModuleItem> table{
        homeItem("analytiques", "Analytiques", "Tableaux de bord et rapports", "AnalytiquesScreen",
                 "bar_chart_rounded", 0x0891B2, 0xECFEFF),
        homeItem("pos", "Point de Vente", "Caisse et encaissement", "PosScreen", "point_of_sale", 0x059669, 0xF0FDF4),
        homeItem("plan_salle", "Plan de salle", "Gestion des tables", "VueSalleScreen", "table_restaurant_rounded",
                 0x0EA5E9, 0xF0F9FF),
        homeItem("facturation_devis", "Facturation & Devis", "Factures et devis", "FacturationScreen",
                 "receipt_long_outlined", 0x7C3AED, 0xF5F3FF),
        homeItem("caisse", "Journaux de caisse", "Historique des sessions", "JournauxCaisseScreen",
                 "menu_book_rounded", 0xE11D48, 0xFFF1F2),
        homeItem("comptabilite", "Comptabilité", "Comptabilité générale", "ComptabiliteHomeScreen",
                 "account_balance", 0x7C3AED, 0xF5F3FF),
        homeItem("achat", "Achats", "Gestion des achats", "AchatScreen", "shopping_cart_outlined", 0xEA580C, 0xFFF7ED),
        homeItem("expression_besoin", "Expression de besoin", "Demandes d'achat", "ExpressionBesoinListScreen",
                 "assignment_outlined", 0x0891B2, 0xECFEFF),
        homeItem("tresorerie", "Trésorerie", "Comptes, flux et soldes", "TresorerieScreen", "account_balance_wallet",
                 0x0D9488, 0xF0FDFA),
        homeItem("catalogue", "Catalogue", "Produits et services", "CatalogueScreen", "inventory_2_outlined",
                 0xD97706, 0xFFFBEB),
        homeItem("stocks", "Stocks", "Gestion des inventaires", "StockScreen", "warehouse_outlined", 0x65A30D,
                 0xF7FEE7),
        homeItem("entrepot_emplacement", "Entrepôts & emplacements", "Points de vente et stocks", "EntrepotsScreen",
                 "store_outlined", 0x0D9488, 0xF0FDFA),
        homeItem("fournisseurs", "Fournisseurs", "Gestion des fournisseurs", "FournisseursScreen",
                 "local_shipping_outlined", 0xEA580C, 0xFFF7ED),
        homeItem("planning", "Planning RDV", "Calendrier et rendez-vous", "CalendrierScreen",
                 "calendar_month_outlined", 0x0D9488, 0xF0FDFA),
        homeItem("messagerie", "Messagerie", "Communication interne", "MessagerieScreen", "mail_outline", 0x2563EB,
                 0xEFF6FF),
        homeItem("chat_interne", "Chat interne", "Messages entre utilisateurs", "ConversationScreen",
                 "chat_bubble_outline_rounded", 0x0D9488, 0xF0FDFA),
        homeItem("projets", "Projets", "Gestion de projets et tâches", "ProjetsScreen", "folder_special_rounded",
                 0x7C3AED, 0xF5F3FF),
        homeItem("personnel", "Personnel", "Ressources humaines", "PersonnelHubScreen", "badge_outlined", 0xDB2777,
                 0xFDF2F8),
        homeItem("pointage", "Pointage", "Gestion de présence", "PointageScreen", "fingerprint_rounded", 0x059669,
                 0xF0FDF4),
        homeItem("crm_clients", "Clients", "Base de données clients", "ClientScreen", "contacts_outlined", 0x4F46E5,
                 0xEEF2FF),
        homeItem("tiers_payants", "Tiers payants", "Organismes payeurs et couvertures", "TiersPayantListScreen",
                 "health_and_safety_outlined", 0x0D9488, 0xF0FDFA),
        homeItem("crm_prospects", "Prospects", "Gestion des prospects", "ProspectScreen", "person_search_outlined",
                 0x2563EB, 0xEFF6FF),
        homeItem("crm_calendrier", "Calendrier", "Agenda et rendez-vous", "CalendrierScreen", "calendar_today",
                 0x0891B2, 0xECFEFF),
        homeItem("crm_leads", "Opportunités", "Opportunités et affaires", "LeadScreen", "lightbulb_outline", 0x475569,
                 0xF8FAFC),
        homeItem("crm_campagnes", "Campagnes", "Campagnes & marketing", "MessagerieScreen", "campaign", 0xDB2777,
                 0xFDF2F8),
        homeItem("crm_tickets", "Tickets", "Support client", "TicketsScreen", "support_agent", 0xD97706, 0xFFFBEB),
        homeItem("crm_dashboard", "Tableau de bord CRM", "Indicateurs clés", "DashboardScreen", "dashboard_outlined",
                 0x2563EB, 0xEFF6FF),
        homeItem("tpe", "TavrinTPE", "Transactions sécurisées", "TpeScreen", "credit_card_rounded", 0x0891B2,
                 0xECFEFF),
        homeItem("parametres", "Paramètres", "Configuration système", "ParametresScreen", "settings_outlined",
                 0x475569, 0xF8FAFC),
        homeItem("utilisateurs", "Utilisateurs", "Gestion des accès", "UsersManagementScreen",
                 "admin_panel_settings_outlined", 0x7C3AED, 0xF5F3FF),
    };
    return table;
}

// Null for a code that has no home tile, such as "clients", which exists in the dashboard table
// alone.
const ModuleItem* homeRegistryItem(std::string_view code) {
    for (const ModuleItem& m : homeRegistry())
        if (m.moduleCode == code) return &m;
    return nullptr;
}

// Serves both as the look of the categories and as their default order, so moving a row changes
// the order for users who saved none. Names must match the group names exactly, accents included.
// A saved order can hold no category missing from this list, since parseCategoryOrder drops it.
const std::vector<HomeCategoryLook>& homeCategoryLooks() {
    static const std::vector<HomeCategoryLook> looks{
        {"CRM", "handshake_rounded", rgb(0x4F46E5)},
        {"Ventes", "storefront_rounded", rgb(0x2563EB)},
        {"Comptabilité & Finance", "account_balance_rounded", rgb(0x7C3AED)},
        {"Inventaire", "inventory_2_rounded", rgb(0xD97706)},
        {"Productivité", "bolt_rounded", rgb(0x0D9488)},
        {"Ressources Humaines", "groups_rounded", rgb(0xDB2777)},
        {"Paiements", "credit_card_rounded", rgb(0x0891B2)},
    };
    return looks;
}

// Null for group names without a row above, such as "Configuration" or "Autres"; the caller needs
// its own fallback look.
const HomeCategoryLook* homeCategoryLook(std::string_view name) {
    for (const auto& l : homeCategoryLooks())
        if (l.name == name) return &l;
    return nullptr;
}

std::vector<std::string> defaultCategoryOrder() {
    std::vector<std::string> out;
    for (const auto& l : homeCategoryLooks()) out.push_back(l.name);
    return out;
}

// Works in two passes: the registry in table order under each tile's own category, then the
// modules held back, placed under a category named here. A null user gets no groups at all. Saved
// orders are not applied here; applyOrder does that on the resulting lists.
Grouped groupHomeModules(const GroupingInputs& in) {
    Grouped g;
    if (in.user == nullptr) return g;
    // Codes the first pass must skip. Five of them are placed below; "parametres" is not, so it
    // appears in no home group and is reached through quickAccessItems, which has its own rule for
    // it.
    static const std::vector<std::string> placedLater{"parametres", "tiers_payants", "tpe", "projets",
                                                       "chat_interne", "entrepot_emplacement"};
    for (const ModuleItem& m : homeRegistry()) {
        if (contains(placedLater, m.moduleCode)) continue;
        const std::string k = m.category.empty() ? "Autres" : m.category;
        // The category tested for hiding is the one the tile would be shown under, so hiding a
        // category removes its tiles even when their own codes are visible.
        if (!access(in, m.moduleCode) || hiddenCategory(in, k) || hiddenCode(in, m.moduleCode)) continue;
        if (!registered(in, m)) continue;
        groupOf(g, k).push_back(m);
    }
    // The code must exist in homeRegistry, since the item found is dereferenced without a null
    // check. The group is k whatever the item's own category field says, and the copy keeps that
    // field unchanged: rely on the group's name, not on the item, to know where a tile is shown.
    // The refusals come before groupOf so that a refused tile creates no group.
    auto place = [&](std::string_view code, const std::string& k, bool allowed) {
        const ModuleItem* m = homeRegistryItem(code);
        if (!allowed || hiddenCategory(in, k) || hiddenCode(in, code) || !registered(in, *m)) return;
        auto& list = groupOf(g, k);
        if (!hasCode(list, code)) list.push_back(*m);
    };
    // The order of these calls is the order in which the tiles are appended, after those of the
    // first pass: "projets" comes before "chat_interne" at the end of Productivité.
    place("tiers_payants", "CRM", access(in, "tiers_payants"));
    place("tpe", "Paiements", access(in, "tpe"));
    place("projets", "Productivité", access(in, "projets"));
    place("chat_interne", "Productivité", access(in, "chat_interne"));
    // Needs the warehouse setting as well as the right. With no general settings the tile stays
    // out, and the null test must come first because the setting is read through that pointer.
    place("entrepot_emplacement", "Inventaire",
          in.generaux != nullptr && in.generaux->stocks.gestionEntrepots && access(in, "entrepot_emplacement"));
    // A category whose every module was placed nowhere may have been created
    // empty by a refused placement: drop such lists.
    std::erase_if(g, [](const auto& e) { return e.second.empty(); });
    return g;
}

// Whatever was stored, the result holds each default category exactly once. Unknown and repeated
// names are dropped and missing ones are added at the end in default order:
// ["Ventes","X","CRM","Ventes"] gives Ventes, CRM, then Comptabilité & Finance, Inventaire,
// Productivité, Ressources Humaines and Paiements. A category added to the looks later therefore
// shows up for users with an older saved order.
std::vector<std::string> parseCategoryOrder(const std::optional<std::string>& stored) {
    const std::vector<std::string> defaults = defaultCategoryOrder();
    try {
        const Json j = Json::parse(stored.value_or("[]"));
        if (!j.is_array()) return defaults;
        std::vector<std::string> out;
        for (const Json& e : j) {
            // An element that is not a string throws here, and the whole saved order is then given
            // up for the defaults rather than partly used.
            const std::string name = e.get<std::string>();
            if (contains(defaults, name) && !contains(out, name)) out.push_back(name);
        }
        for (const auto& d : defaults)
            if (!contains(out, d)) out.push_back(d);
        return out;
    } catch (const std::exception&) {
        return defaults;
    }
}

// Maps a category name to its saved module codes. All or nothing: one value that is not a list of
// strings throws, and the orders of the other categories are lost with it. Codes are not checked
// here, as applyOrder ignores those it cannot find.
std::map<std::string, std::vector<std::string>> parseModuleOrders(const std::optional<std::string>& stored) {
    try {
        const Json j = Json::parse(stored.value_or("{}"));
        if (!j.is_object()) return {};
        std::map<std::string, std::vector<std::string>> out;
        for (const auto& [k, v] : j.items()) out[k] = v.get<std::vector<std::string>>();
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

std::string categoryOrderJson(const std::vector<std::string>& order) { return Json(order).dump(); }

std::string moduleOrdersJson(const std::map<std::string, std::vector<std::string>>& orders) {
    // Starting from an object makes an empty map write "{}"; a default Json value would write
    // "null".
    Json j = Json::object();
    for (const auto& [k, v] : orders) j[k] = v;
    return j.dump();
}

// Returns the same tiles in another order, never fewer or more. With saved [facturation_devis,
// old, pos] and modules [pos, plan_salle, facturation_devis], the result is facturation_devis,
// pos, plan_salle: "old" matches nothing and plan_salle, not in the saved list, follows at the
// end. So a stale order can neither hide a newly granted module nor bring back one the user has
// lost.
std::vector<ModuleItem> applyOrder(const std::vector<std::string>* saved, const std::vector<ModuleItem>& modules) {
    if (saved == nullptr || saved->empty()) return modules;
    std::vector<ModuleItem> out;
    // Marks tiles already output, so that a code repeated in the saved list does not duplicate its
    // tile and the last loop adds just the remaining ones.
    std::vector<bool> taken(modules.size(), false);
    for (const std::string& code : *saved)
        for (std::size_t i = 0; i < modules.size(); ++i)
            if (!taken[i] && modules[i].moduleCode == code) {
                out.push_back(modules[i]);
                taken[i] = true;
                break;
            }
    for (std::size_t i = 0; i < modules.size(); ++i)
        if (!taken[i]) out.push_back(modules[i]);
    return out;
}

// The indexes count in the visible list, while the move is made in the full list, which also holds
// the categories not shown. "to" is the gap to drop into, counted before the removal. With full
// [CRM, Ventes, Inventaire, Productivité], visible [CRM, Inventaire, Productivité], from 0 and to
// 2, CRM goes before Productivité: [Ventes, Inventaire, CRM, Productivité]. Ventes, not shown,
// keeps its place relative to the others.
std::vector<std::string> reorderCategories(std::vector<std::string> full, const std::vector<std::string>& visible,
                                           int from, int to) {
    if (from < 0 || from >= static_cast<int>(visible.size())) return full;
    // Both gaps touch the moved category, so nothing changes. The first test is also needed for
    // the code below: with to equal to from, the name to insert before would be the one just
    // erased, and the category would jump to the end.
    if (to == from || to == from + 1) return full;
    const std::string moved = visible[static_cast<std::size_t>(from)];
    // Remembered by name, because its index in the full list differs and shifts after the erase. A
    // gap outside the visible list means the very end of the full list, after hidden categories
    // too.
    const std::optional<std::string> following =
        to >= 0 && to < static_cast<int>(visible.size()) ? std::optional(visible[static_cast<std::size_t>(to)])
                                                         : std::nullopt;
    std::erase(full, moved);
    auto at = following ? std::find(full.begin(), full.end(), *following) : full.end();
    full.insert(at, moved);
    return full;
}

// The text must already be in lower case, as only the tile's side is lowered here. A custom title
// replaces the default one: once stocks is renamed "Magasin", "stocks" no longer matches through
// the title. Descriptions are compared in their table wording, custom ones being ignored. An empty
// text matches every tile.
bool sectionMatches(const ModuleItem& m, const std::map<std::string, std::string>& customTitles,
                    const QString& text) {
    auto it = customTitles.find(m.moduleCode);
    const std::string& title = it != customTitles.end() ? it->second : m.title;
    return QString::fromStdString(title).toLower().contains(text) ||
           QString::fromStdString(m.description).toLower().contains(text);
}

// Same contract for the text as sectionMatches, but custom titles play no part: the table's title
// is searched.
bool compactMatches(const ModuleItem& m, const QString& text) {
    return QString::fromStdString(m.title).toLower().contains(text) ||
           QString::fromStdString(m.description).toLower().contains(text);
}

// The access rule shared by the home, the dashboard and quick access. No user means no access, and
// an administrator has access to any code, even an unknown one.
bool userCanAccessModule(const users::User* user, std::string_view code) {
    if (user == nullptr) return false;
    if (user->isAdmin || user->hasAccessToModule(code)) return true;
    // Tiles whose screens another module's rights govern: a group given that
    // module must reach them, as no editor offers the tile's own code (or, for
    // the client list, the screen's actions read either right).
    static constexpr std::pair<std::string_view, std::string_view> kOpenedBy[] = {
        {"plan_salle", "pos"},
        {"tiers_payants", "clients"},
        {"crm_clients", "clients"},
        {"entrepot_emplacement", "stocks"},
    };
    // The link goes one way and one step: a right on "pos" opens plan_salle, a right on plan_salle
    // does not open pos, and the second code is checked against the user's own rights, not through
    // this table again.
    for (const auto& [tile, module] : kOpenedBy)
        if (tile == code && user->hasAccessToModule(module)) return true;
    return false;
}

// Keeps the order of the codes given, not that of the registry. Codes that are unknown, repeated,
// without a registered screen, refused or hidden are skipped silently, so the result can be
// shorter than the request. Hidden categories are not consulted, so a module can remain here while
// its home group is hidden.
std::vector<ModuleItem> quickAccessItems(const std::vector<ModuleItem>& registry,
                                         const std::vector<std::string>& codes, const GroupingInputs& in) {
    std::vector<ModuleItem> out;
    for (const std::string& code : codes) {
        auto it = std::find_if(registry.begin(), registry.end(),
                               [&](const ModuleItem& m) { return m.moduleCode == code; });
        if (it == registry.end() || !registered(in, *it) || hasCode(out, code)) continue;
        // Settings open to everyone: the settings screen filters its own sections.
        const bool allowed = code == "parametres" ? in.user != nullptr : userCanAccessModule(in.user, code);
        // Being open to everyone does not exempt the settings tile from the hidden codes.
        if (!allowed || hiddenCode(in, code)) continue;
        out.push_back(*it);
    }
    return out;
}

// ---- custom labels -----------------------------------------------------------------

std::optional<std::string> CustomLabels::title(std::string_view code) const { return lookup(titles, code); }
std::optional<std::string> CustomLabels::desc(std::string_view code) const { return lookup(descs, code); }
std::optional<std::string> CustomLabels::singular(std::string_view code) const { return lookup(singulars, code); }

// The form sectionMatches expects for its custom titles.
std::map<std::string, std::string> CustomLabels::titleMap() const { return {titles.begin(), titles.end()}; }

// Replaces all three texts together: one passed blank is removed, not left as it was. To change
// the title alone, pass the current description and singular again. Renaming stocks with just the
// title "Entrepôts" drops an earlier singular "Magasin".
void CustomLabels::rename(const std::string& code, const std::string& title, const std::string& desc,
                          const std::string& singular) {
    setOrRemove(titles, code, title);
    setOrRemove(descs, code, desc);
    setOrRemove(singulars, code, singular);
}

// A module gets an entry when at least one of its texts is set, and that entry holds the set texts
// alone, so a module back on its defaults vanishes from the map.
ModuleLabelMap CustomLabels::toLabels() const {
    ModuleLabelMap out;
    for (const auto& [code, t] : titles) out[code]["title"] = t;
    for (const auto& [code, d] : descs) out[code]["desc"] = d;
    for (const auto& [code, s] : singulars) out[code]["singular"] = s;
    return out;
}

// Inverse of toLabels. Blank texts are skipped so that they cannot mask the default wording;
// others are kept as stored, untrimmed, unlike in rename. Keys other than the three read here are
// dropped.
CustomLabels CustomLabels::fromLabels(const ModuleLabelMap& labels) {
    CustomLabels out;
    for (const auto& item : labels) {
        const std::string& code = item.first;
        const auto& entry = item.second;
        auto take = [&](const char* key, std::vector<std::pair<std::string, std::string>>& into) {
            auto it = entry.find(key);
            if (it != entry.end() && !text::trim(it->second).empty()) into.emplace_back(code, it->second);
        };
        take("title", out.titles);
        take("desc", out.descs);
        take("singular", out.singulars);
    }
    return out;
}

// ---- dashboard -----------------------------------------------------------------

namespace {

// The category is given by hand instead of coming from the shared table, so a change to that table
// does not move dashboard tiles.
ModuleItem dashItem(const char* code, const char* title, const char* desc, const char* icon, std::uint32_t color,
                    std::uint32_t bg, const char* screen, const char* category) {
    return ModuleItem{.title = title,
                      .description = desc,
                      .icon = icon,
                      .color = rgb(color),
                      .bgColor = rgb(bg),
                      .screenId = screen,
                      .moduleCode = code,
                      .category = category};
}

}  // namespace

// Separate from homeRegistry: the same code can have another colour, description or screen, as
// personnel does. Row order matters beyond display: "clients" must stay before "crm_clients",
// because groupDashboardModules compares a tile with those already placed, and both open
// ClientScreen.
const std::vector<ModuleItem>& dashboardRegistry() {
    static const std::vector<ModuleItem> table{
        dashItem("pos", "Point de Vente", "Caisse et encaissement", "point_of_sale", 0x10B981, 0xF0FDF4, "PosScreen",
                 "Ventes"),
        dashItem("plan_salle", "Plan de salle", "Gestion des tables", "table_restaurant", 0x0EA5E9, 0xF0F9FF,
                 "VueSalleScreen", "Ventes"),
        dashItem("facturation_devis", "Facturation & Devis", "Factures et devis", "receipt_long_outlined", 0x8B5CF6,
                 0xF5F3FF, "FacturationScreen", "Ventes"),
        dashItem("caisse", "Journaux de caisse", "Historique des sessions", "menu_book", 0xF43F5E, 0xFFF1F2,
                 "JournauxCaisseScreen", "Comptabilité & Finance"),
        dashItem("tresorerie", "Trésorerie", "Flux de trésorerie", "account_balance_wallet_outlined", 0x10B981,
                 0xF0FDF4, "TresorerieScreen", "Comptabilité & Finance"),
        dashItem("comptabilite", "Comptabilité", "Comptabilité générale", "account_balance", 0x8B5CF6, 0xF5F3FF,
                 "ComptabiliteHomeScreen", "Comptabilité & Finance"),
        dashItem("achat", "Achats", "Gestion des achats", "shopping_cart_outlined", 0xF97316, 0xFFF7ED, "AchatScreen",
                 "Productivité"),
        dashItem("expression_besoin", "Expression de besoin", "Demandes d'achat", "assignment_outlined", 0x06B6D4,
                 0xECFEFF, "ExpressionBesoinListScreen", "Productivité"),
        dashItem("stocks", "Stocks", "Gestion des stocks", "inventory", 0xF59E0B, 0xFFFBEB, "StockScreen",
                 "Inventaire"),
        dashItem("catalogue", "Catalogue", "Articles et produits", "grid_view", 0x6366F1, 0xEEF2FF, "CatalogueScreen",
                 "Inventaire"),
        dashItem("clients", "Clients", "Gestion des clients", "people_outline", 0x0EA5E9, 0xEFF6FF, "ClientScreen",
                 "CRM"),
        dashItem("tiers_payants", "Tiers payants", "Organismes payeurs et couvertures", "health_and_safety_outlined",
                 0x14B8A6, 0xF0FDFA, "TiersPayantListScreen", "CRM"),
        dashItem("fournisseurs", "Fournisseurs", "Gestion des fournisseurs", "local_shipping_outlined", 0xF97316,
                 0xFFF7ED, "FournisseursScreen", "Inventaire"),
        dashItem("personnel", "Personnel", "Gestion RH", "badge_outlined", 0xEC4899, 0xFDF2F8, "PersonnelScreen",
                 "Ressources Humaines"),
        dashItem("pointage", "Pointage", "Présences et absences", "fingerprint", 0x64748B, 0xF8FAFC, "PointageScreen",
                 "Ressources Humaines"),
        dashItem("messagerie", "Messagerie", "Communication interne", "chat_bubble_outline", 0x14B8A6, 0xF0FDFA,
                 "MessagerieScreen", "Productivité"),
        dashItem("utilisateurs", "Utilisateurs", "Gestion des accès", "admin_panel_settings_outlined", 0x8B5CF6,
                 0xF5F3FF, "UsersManagementScreen", "Productivité"),
        dashItem("crm_clients", "Clients CRM", "Suivi clientèle", "people", 0x0EA5E9, 0xEFF6FF, "ClientScreen",
                 "CRM"),
        dashItem("crm_prospects", "Prospects", "Gestion des prospects", "person_search", 0x10B981, 0xF0FDF4,
                 "ProspectScreen", "CRM"),
        dashItem("crm_calendrier", "Calendrier", "Rendez-vous et planning", "calendar_month", 0x6366F1, 0xEEF2FF,
                 "CalendrierScreen", "CRM"),
        dashItem("crm_leads", "Opportunités", "Opportunités et affaires", "lightbulb_outline", 0x64748B, 0xF8FAFC,
                 "LeadScreen", "CRM"),
        dashItem("crm_campagnes", "Campagnes", "Campagnes & marketing", "campaign", 0xEC4899, 0xFDF2F8,
                 "MessagerieScreen", "CRM"),
        dashItem("crm_tickets", "Tickets", "Support client", "support_agent", 0xF59E0B, 0xFFFBEB, "TicketsScreen",
                 "CRM"),
        dashItem("crm_dashboard", "Tableau de bord CRM", "Indicateurs clés", "dashboard_outlined", 0x0EA5E9, 0xEFF6FF,
                 "DashboardScreen", "CRM"),
    };
    return table;
}

// Category label and icon, in the order selectTab tries them. Labels must equal the category
// strings of dashboardRegistry, or a tab would never find its group.
const std::vector<std::pair<std::string, std::string>>& dashboardTabs() {
    static const std::vector<std::pair<std::string, std::string>> tabs{
        {"CRM", "handshake"},
        {"Ventes", "storefront"},
        {"Comptabilité & Finance", "account_balance"},
        {"Inventaire", "inventory_2"},
        {"Productivité", "bolt"},
        {"Ressources Humaines", "groups"},
    };
    return tabs;
}

// Of the inputs, the user and the screens count here; the module and general settings are not
// read, so what the home hides for them is not hidden here.
Grouped groupDashboardModules(const GroupingInputs& in) {
    Grouped g;
    if (in.user == nullptr) return g;
    const users::User& u = *in.user;
    for (const ModuleItem& m : dashboardRegistry()) {
        if (!userCanAccessModule(&u, m.moduleCode) || !registered(in, m)) continue;
        // A tile reached through another module's rights is left out where a
        // tile of the user's own rights already opens the same screen.
        const bool ownRight = u.isAdmin || u.hasAccessToModule(m.moduleCode);
        // Looks through all the groups, not just the tile's own. For a user whose one right is
        // "clients", the clients tile is shown by own right, tiers_payants is added since nothing
        // opens its screen yet, and crm_clients is dropped because ClientScreen is already there.
        // A user holding both client rights keeps both tiles.
        const bool screenShown = std::any_of(g.begin(), g.end(), [&](const auto& entry) {
            return std::any_of(entry.second.begin(), entry.second.end(),
                               [&](const ModuleItem& shown) { return shown.screenId == m.screenId; });
        });
        if (!ownRight && screenShown) continue;
        groupOf(g, m.category.empty() ? "Autres" : m.category).push_back(m);
    }
    return g;
}

// Keeps the current tab while it still has tiles, so a reload does not move the user. If CRM has
// lost its last tile, the first tab in dashboardTabs order with a group is taken, for example
// Ventes; failing that, the first group of any name. An empty string means there is nothing to
// show.
std::string selectTab(const Grouped& grouped, const std::string& current) {
    if (!current.empty() && findGroup(grouped, current) != nullptr) return current;
    for (const auto& [label, icon] : dashboardTabs())
        if (findGroup(grouped, label) != nullptr) return label;
    return grouped.empty() ? std::string() : grouped.front().first;
}

}  // namespace tavrin::home
