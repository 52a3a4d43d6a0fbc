/*
 * Builds, reads, writes and queries the settings document of the application's modules.
 * ParametresModules::defaut assembles the document of a new installation from local helpers: one
 * fills a module record, one turns name/value pairs into a JSON object, and two more make the
 * custom client fields nested in the "clients" entry. For stored documents, the outer fromJson
 * hands each list element to ParametreModule::fromJson, and the outer toJson mirrors it through
 * the module's toJson. Nothing is shared between calls, but key names must agree in each writer
 * and reader, because a missing key is read as a fallback.
 */
#include "features/parametres/models/parametres_modules.h"

#include <algorithm>
#include <optional>

#include "platform/date_time.h"

namespace tavrin::parametres {

namespace {

// Sets both flags to true, whereas a bare ParametreModule starts with active false; entries of the
// default document therefore go through here rather than being built by hand. The arguments are
// taken by value and moved, so a caller may pass a temporary or keep using its own string. Leaving
// out the last argument gives an empty object, not null, as for "crm" or "projets".
ParametreModule parametresModuleDefault(std::string id, std::string nom, std::string description, std::string icone,
                                        Json parametres = Json::object()) {
    // Designated initialisers have to follow the declaration order of the struct, so reordering
    // its members means reordering this list too.
    return ParametreModule{
        .id = std::move(id),
        .nom = std::move(nom),
        .description = std::move(description),
        .icone = std::move(icone),
        .active = true,
        .hasPermission = true,
        .parametresSpecifiques = std::move(parametres),
    };
}

// One custom client field of a new installation; the dates are fixed texts.
Json parametresModulesChamp(const char* id, const char* label, const char* type, Json valeurDefaut,
                            bool obligatoire, Json options, std::int64_t ordre, const char* largeur,
                            const char* createdAt, const char* updatedAt) {
    // The object keeps its keys in the order they are first assigned, and the tests compare the
    // dumped text, so moving one of these assignments changes the output.
    Json f = Json::object();
    f["id"] = id;
    f["label"] = label;
    f["type"] = type;
    // A nullptr argument is stored as JSON null: the key is still written, and a reader sees "no
    // default" rather than a missing key. The same holds for "options".
    f["valeurDefaut"] = std::move(valeurDefaut);
    f["obligatoire"] = obligatoire;
    f["options"] = std::move(options);
    f["ordre"] = ordre;
    // Not a parameter: each field of a new installation starts out active.
    f["actif"] = true;
    f["largeur"] = largeur;
    f["createdAt"] = createdAt;
    f["updatedAt"] = updatedAt;
    return f;
}

// Returns the array stored under "champsPersonnalises" of the "clients" module. The "ordre" values
// are 2, 4, 5, 6, 7, 8 and 9, so they are neither the array index nor a gapless sequence:
// champ_000002 sits at index 1 and has "ordre" 4. Code that adds a field must pick its rank from
// these values and not from the size of the list.
Json parametresModulesChampsClients() {
    // Serves as both createdAt and updatedAt of the last five fields, which therefore read as
    // never modified.
    constexpr const char* kMars = "2026-03-12T13:00:00.000000";
    Json list = Json::array();
    // This field and "Type de client" are the two mandatory ones. Its two dates differ, so they
    // have to stay separate arguments.
    list.push_back(parametresModulesChamp("champ_000001", "Téléphone", "telephone", nullptr, true, nullptr, 2, "half",
                                          "2026-01-29T12:33:52.641123", "2026-01-29T12:34:23.808793"));
    list.push_back(parametresModulesChamp("champ_000002", "Observation", "texte", nullptr, false, nullptr, 4, "full",
                                          "2026-01-29T12:35:01.090432", "2026-01-29T12:35:01.090432"));
    // The two "liste" fields carry an array of choices; the others pass null for "options". No
    // default is given here, so neither choice is preselected by the data.
    list.push_back(parametresModulesChamp("champ_000003", "Civilité", "liste", nullptr, false, Json::array({"M.", "Mme"}),
                                          5, "half", kMars, kMars));
    list.push_back(
        parametresModulesChamp("champ_000004", "N° carte", "texte", nullptr, false, nullptr, 6, "half", kMars, kMars));
    list.push_back(
        parametresModulesChamp("champ_000005", "Email", "email", nullptr, false, nullptr, 7, "half", kMars, kMars));
    list.push_back(parametresModulesChamp("champ_000006", "Adresse postale", "adresse", nullptr, false, nullptr, 8,
                                          "full", kMars, kMars));
    // The one field with a default value. "Personne" has to stay spelled exactly like one of the
    // entries in its options, since the two are separate texts that nothing here compares.
    list.push_back(parametresModulesChamp("champ_000007", "Type de client", "liste", "Personne", true,
                                          Json::array({"Personne", "Société"}), 9, "half", kMars, kMars));
    return list;
}

// Builds an object keeping the order of the pairs.
Json parametresModulesObject(std::initializer_list<std::pair<const char*, Json>> entries) {
    // Starting from an explicit object means an empty list of pairs gives {} rather than null.
    Json o = Json::object();
    // Values are copied, because the elements of an initializer_list are const and cannot be moved
    // from. If a name came twice, the later value would replace the earlier one while the key
    // stayed in its first position.
    for (const auto& [k, v] : entries) o[k] = v;
    return o;
}

}  // namespace

// Assembles the whole document in memory without reading any stored data. The only input from
// outside is the clock, so two calls within the same year give equal documents. Callers get their
// own copy and may change it freely.
ParametresModules ParametresModules::defaut() {
    // Shared by the "pos" and "parametres" entries, which also share the icon and the settings
    // below. Changing this text changes both modules; to give them different descriptions, pass
    // separate strings.
    const std::string posDescription =
        "Module de caisse et encaissement. Interface tactile optimisée, gestion des paiements et impression de "
        "tickets.";
    // Used by "stocks" and "entrepot_emplacement". The second takes only the text and the icon;
    // its settings stay empty.
    const std::string stocksDescription =
        "Gestion complète des stocks et inventaires. Alertes, mouvements, valorisation et réapprovisionnement.";
    // Each of the two modules using this object receives its own copy, as the helper takes it by
    // value, so editing the settings of "pos" later leaves those of "parametres" alone.
    const Json posParametres = parametresModulesObject(
        {{"modeTactile", true}, {"impressionAutomatique", true}, {"affichageClient", false}});
    // Goes into "exerciceComptable" of the "comptabilite" module as an integer. It is fixed when
    // the document is built: a document stored in 2027 still says 2027 when read back in 2028.
    const std::int64_t annee = DateTime::now().year();

    // Both hidden lists are left empty, so a new installation hides nothing.
    ParametresModules d;
    // The position in this list is the display order, and the tests address entries by index, so
    // inserting a module in the middle shifts the ones after it. The id is not a unique key:
    // "depenses" stands at indexes 11 and 16 with different descriptions and icons. A map keyed by
    // id would hold 26 entries instead of 27, and a search from the front stops at index 11.
    d.modules = {
        parametresModuleDefault(
            "planning", "Planning RDV",
            "Gérez vos rendez-vous et plannings avec un calendrier intégré. Envoi de rappels automatiques, gestion "
            "des disponibilités et synchronisation multi-utilisateurs.",
            "\U0001F4C5",
            parametresModulesObject({{"rappelsAutomatiques", true},
                                     {"delaiRappel", 24},
                                     {"dureeRdvDefaut", 60},
                                     {"couleurCalendrier", "#4CAF50"}})),
        parametresModuleDefault(
            "messagerie", "Messagerie",
            "Communication interne entre collaborateurs. Messages instantanés, partage de fichiers et notifications "
            "en temps réel pour une collaboration efficace.",
            "\U0001F4AC",
            parametresModulesObject(
                {{"notificationsSonores", true}, {"conservationMessages", 90}, {"tailleFichierMax", 10}})),
        parametresModuleDefault(
            "tableau_bord", "Tableau de bord",
            "Visualisez vos indicateurs clés de performance en temps réel. Graphiques personnalisables, rapports "
            "automatisés et export des données.",
            "\U0001F4CA",
            parametresModulesObject({{"rafraichissementAuto", true},
                                     {"intervalle", 300},
                                     {"graphiquesAffiches", Json::array({"ventes", "stocks", "clients"})}})),
        parametresModuleDefault(
            "personnel", "Personnel",
            "Gestion complète des ressources humaines. Fiches employés, planning, congés, badgeage et suivi des "
            "performances.",
            "\U0001F465",
            parametresModulesObject(
                {{"gestionConges", true}, {"pointageBadgeuse", false}, {"evaluationPerformance", true}})),
        parametresModuleDefault(
            "pointage", "Pointage",
            "Gestion des présences et pointages du personnel. Import badgeuse, suivi des heures et statistiques.",
            "\u23F1\uFE0F", parametresModulesObject({{"importBadgeuse", true}})),
        parametresModuleDefault(
            "support", "Support",
            "Assistance technique et tickets de support. Suivi des demandes, base de connaissances et chat avec le "
            "support.",
            "\U0001F6DF",
            parametresModulesObject({{"ticketsEmail", true}, {"chatEnLigne", false}, {"baseConnaissances", true}})),
        parametresModuleDefault(
            "utilisateurs", "Utilisateurs",
            "Gestion des utilisateurs, rôles et permissions. Contrôle d'accès granulaire et audit des actions.",
            "\U0001F464",
            parametresModulesObject(
                {{"authentification2FA", false}, {"sessionExpiration", 480}, {"auditActions", true}})),
        parametresModuleDefault("pos", "Point de Vente", posDescription, "\U0001F9FE", posParametres),
        parametresModuleDefault("parametres", "Paramètres", posDescription, "\U0001F9FE", posParametres),
        parametresModuleDefault(
            "clients", "Clients",
            "Base de données clients complète. Historique des achats, programme de fidélité et segmentation "
            "marketing.",
            "\U0001F9D1\u200D\U0001F91D\u200D\U0001F9D1",
            parametresModulesObject({{"programmeFidelite", true},
                                     {"pointsFidelite", true},
                                     {"marketingEmail", false},
                                     {"champsPersonnalises", parametresModulesChampsClients()}})),
        parametresModuleDefault("tiers_payants", "Tiers payants",
                                "Gestion des organismes payeurs, conventions et règles de couverture.",
                                "\U0001F6E1\uFE0F"),
        parametresModuleDefault(
            "depenses", "Dépenses",
            "Suivi et gestion des dépenses de l'entreprise. Catégorisation, validation et rapports de charges.",
            "\U0001F4B8",
            parametresModulesObject(
                {{"validationHierarchique", true}, {"scanFactures", false}, {"budgetAlerte", true}})),
        parametresModuleDefault("crm", "CRM", "Gestion des relations clients et suivi des opportunités.",
                                "\U0001F465"),
        parametresModuleDefault(
            "caisse", "Journaux de caisse",
            "Historique complet des opérations de caisse. Clôtures journalières, rapports Z et traçabilité totale.",
            "\U0001F4D3",
            parametresModulesObject(
                {{"clotureForcee", false}, {"rapportZAutomatique", true}, {"archivageDuree", 365}})),
        parametresModuleDefault(
            "comptabilite", "Comptes financiers",
            "Comptabilité et gestion financière. Grand livre, balance, TVA et exports comptables.", "\U0001F9EE",
            parametresModulesObject(
                {{"planComptable", "SYSCOHADA"}, {"exerciceComptable", annee}, {"declarationTVA", "mensuelle"}})),
        parametresModuleDefault("facturation_devis", "Facturation & Devis", "Facturation & Devis", "\U0001F9EE"),
        parametresModuleDefault("depenses", "Dépenses", "Suivre les dépenses", "\U0001F9EE"),
        parametresModuleDefault("achat", "Achats", "Gestion des achats", "\U0001F9EE"),
        parametresModuleDefault(
            "catalogue", "Catalogue",
            "Gestion du catalogue produits et services. Tarification, images, catégories et promotions.",
            "\U0001F5C2\uFE0F",
            parametresModulesObject(
                {{"gestionImages", true}, {"variantes", true}, {"promotionsAutomatiques", true}})),
        parametresModuleDefault(
            "stocks", "Stocks", stocksDescription, "\U0001F4E6",
            parametresModulesObject(
                {{"alerteStockMin", true}, {"inventairePeriodique", true}, {"valuation", "FIFO"}})),
        parametresModuleDefault("entrepot_emplacement", "Entrepôts & emplacements", stocksDescription, "\U0001F4E6"),
        parametresModuleDefault(
            "fournisseurs", "Fournisseurs",
            "Gestion des fournisseurs et achats. Bons de commande, réceptions et suivi des paiements.", "\U0001F69A",
            parametresModulesObject(
                {{"validationCommandes", true}, {"compareursPrix", false}, {"evaluationFournisseurs", true}})),
        // These two carry icon names of the icon set rather than emoji.
        parametresModuleDefault("tresorerie", "Trésorerie", "Comptes, flux et soldes", "account_balance_wallet"),
        parametresModuleDefault("expression_besoin", "Expression de besoin", " Demandes d'achat", "assignment"),
        parametresModuleDefault("tpe", "TavrinTPE", "Gestion des transactions sécurisées via terminal de paiement.",
                                "\U0001F4B3"),
        parametresModuleDefault("chat_interne", "Chat interne",
                                "Messagerie instantanée entre utilisateurs de l'application.", "\U0001F4AC"),
        parametresModuleDefault("projets", "Projets", "Gestion de projets, tâches et équipes.", "\U0001F4C1"),
    };
    return d;
}

// A linear search that compares without allocating a string for the code. The comparison is
// case-sensitive, so "CRM" does not match "crm", and an empty list gives false. The modules list
// is not consulted: a code can be hidden without any module carrying it, and both "depenses"
// entries are hidden together.
bool ParametresModules::isModuleCodeHidden(std::string_view code) const {
    return std::find(hiddenModuleCodes.begin(), hiddenModuleCodes.end(), code) != hiddenModuleCodes.end();
}

// Writes each key whatever its value, so empty texts and an empty settings object appear in the
// output and reading it back needs no fallback.
Json ParametreModule::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["nom"] = nom;
    j["description"] = description;
    j["icone"] = icone;
    j["active"] = active;
    j["hasPermission"] = hasPermission;
    j["parametresSpecifiques"] = parametresSpecifiques;
    return j;
}

// Builds one module from its stored object and also serves as the element reader for the "modules"
// list. A value of the wrong type is an error and not a reason to fall back: {"active": 1} throws
// JsonReadError.
ParametreModule ParametreModule::fromJson(const Json& j) {
    json::requireObject(j);
    // Points into j, or is null when the key is absent. The object is copied below, so the
    // returned module does not depend on the lifetime of j.
    const Json* specifiques = json::detail::objectAt(j, "parametresSpecifiques");
    // A missing "active" reads as false although defaut() switches its modules on: {"id": "pos"}
    // gives an inactive module that still has permission. Changing either fallback changes the
    // meaning of stored documents that lack the key.
    return {
        .id = json::stringOr(j, "id", ""),
        .nom = json::stringOr(j, "nom", ""),
        .description = json::stringOr(j, "description", ""),
        .icone = json::stringOr(j, "icone", ""),
        .active = json::boolOr(j, "active", false),
        .hasPermission = json::boolOr(j, "hasPermission", true),
        .parametresSpecifiques = specifiques != nullptr ? *specifiques : Json::object(),
    };
}

// Modules are written in vector order, which preserves the display order and both entries of a
// repeated id.
Json ParametresModules::toJson() const {
    Json j = Json::object();
    j["modules"] = json::listValue(modules, [](const ParametreModule& m) { return m.toJson(); });
    j["hiddenCategories"] = json::value(hiddenCategories);
    j["hiddenModuleCodes"] = json::value(hiddenModuleCodes);
    return j;
}

// Reads only what is stored and never merges with defaut(): an empty object gives a document with
// no modules, not the 27 of a new installation. One malformed element makes the whole read throw,
// so the caller never receives a partly read document.
ParametresModules ParametresModules::fromJson(const Json& j) {
    json::requireObject(j);
    return {
        .modules = json::listOf(j, "modules", &ParametreModule::fromJson),
        .hiddenCategories = json::stringList(j, "hiddenCategories"),
        .hiddenModuleCodes = json::stringList(j, "hiddenModuleCodes"),
    };
}

}  // namespace tavrin::parametres
