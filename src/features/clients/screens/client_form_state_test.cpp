/*
 * Runs the client form model through its public methods with gtest, with no widget involved. Most
 * cases follow the life of a form: settings definitions are built as Json, ouvrir fills the state
 * from a client or from none, the case writes into controllers, dates or plain members as typing
 * would, and buildClient or collectAllChampsPersonnalises gives the result to check. The others
 * call the field loading, the row layout or the static text check directly. Inputs are keyed by
 * definition id, while stored values are keyed by label, so many cases check the passage from one
 * key to the other.
 */
#include "features/clients/screens/client_form_state.h"

#include <gtest/gtest.h>

#include "features/parametres/models/parametres_modules.h"
#include "features/users/models/user.h"

namespace tavrin::clients {
namespace {

using CfstT = TypeChampFormulaire;

// Builds one definition in the shape the settings store. It is active unless the caller changes
// "actif" afterwards, and type and largeur are written exactly as given, so a case can pass an
// unknown type or an odd letter case.
Json cfstDef(const std::string& id, const std::string& label, const std::string& type, bool obligatoire = false,
             std::int64_t ordre = 0, const std::string& largeur = "full") {
    return Json{{"id", id},     {"label", label}, {"type", type},       {"obligatoire", obligatoire},
                {"ordre", ordre}, {"actif", true},  {"largeur", largeur}};
}

// The defaults of a new installation, as the settings hold them.
Json cfstDefauts() {
    // The loop refers to a member of what defaut() returns, which keeps that whole value alive
    // until the loop ends. The definitions are returned as a copy, so a case can add to them
    // freely.
    for (const auto& m : parametres::ParametresModules::defaut().modules)
        if (m.id == "clients") return m.parametresSpecifiques.at("champsPersonnalises");
    // With no "clients" module the result is an empty list, and the cases that look up ids such as
    // champ_000001 would then fail on empty texts.
    return Json::array();
}

// Seven definitions go in and three come out as fields: c1 is mandatory, c2 and c7 are optional.
// c3 is inactive, c5 and the one before it lack a label or an id, and c6 has an unreadable order.
TEST(ClientFormFieldModel, DefinitionsBecomeBaseFields) {
    Json defs = Json::array();
    defs.push_back(cfstDef("c1", "Portable", "TELEPHONE", true, 3, "half"));
    defs.push_back(cfstDef("c2", "Inconnu", "couleur", false, 1, "Half"));
    Json inactif = cfstDef("c3", "Ancien", "texte", false, 7);
    inactif["actif"] = false;
    defs.push_back(inactif);
    defs.push_back(cfstDef("", "Sans id", "texte"));
    defs.push_back(cfstDef("c5", "", "texte"));
    Json casse = cfstDef("c6", "Casse", "texte");
    casse["ordre"] = "deux";  // not an integer: skipped, the rest still read
    defs.push_back(casse);
    Json liste = cfstDef("c7", "Civilité", "liste");
    liste["options"] = Json::array({"M.", "Mme"});
    defs.push_back(liste);

    ClientFormState s;
    s.loadChampsFromParametres(defs);
    // The size is asserted, not just expected, because the next lines index the list; a wrong
    // count must stop the case before it reads past the end.
    ASSERT_EQ(s.champsObligatoires.size(), 1u);
    EXPECT_EQ(s.champsObligatoires[0].type, CfstT::telephone) << "type names are read in any case";
    EXPECT_EQ(s.champsObligatoires[0].largeur, LargeurChamp::half);
    ASSERT_EQ(s.champsDeBaseDisponibles.size(), 2u) << "inactive, id-less, label-less and malformed ones are left out";
    // Index 0 is c2 although its order is 1 and that of c7 is 0: the list keeps the sequence of
    // the definitions and is not sorted by ordre.
    EXPECT_EQ(s.champsDeBaseDisponibles[0].type, CfstT::texte) << "an unknown type reads as text";
    EXPECT_EQ(s.champsDeBaseDisponibles[0].largeur, LargeurChamp::full) << "\"Half\" is not \"half\"";
    EXPECT_EQ(s.options.at("c7"), (std::vector<std::string>{"M.", "Mme"}));
    // The order is looked up by label over the definitions, not over the built fields. "Ancien"
    // has no field but still gives 7, and an unknown label gives 0.
    EXPECT_EQ(s.getFieldOrdre("Ancien"), 7) << "an inactive definition still gives its order";
    EXPECT_EQ(s.getFieldOrdre("Nulle part"), 0);
    // The two type lists hold the same names in another order.
    EXPECT_EQ(ClientFormState::convertTypeChamp("booleen"), CfstT::booleen);
    EXPECT_EQ(ClientFormState::convertTypeChamp("adresse"), CfstT::adresse);
}

// On opening, a mandatory text field with no stored value may start from the client's name or card
// number, depending on its label. The match is narrow: the two card labels differ in wording and
// accents, and just the first one gets "777".
TEST(ClientFormFieldModel, FirstValuesOfMandatoryTextsFollowTheirLabels) {
    const Client c{.id = "k", .nom = "dupont", .numeroCarteFidelite = "777"};
    struct Cas {
        const char* label;
        const char* attendu;
    } cas[] = {{"Nom de jeune fille", "dupont"},
               {"Nom de la connaissance", ""},
               {"Numéro carte fidelite", "777"},
               {"N° carte fidélité", ""}};
    Json defs = Json::array();
    int i = 0;
    // The ids m0 to m3 follow the table's order, so the second loop must restart the counter at 0
    // to pair each field with its own row.
    for (const auto& x : cas) defs.push_back(cfstDef("m" + std::to_string(i++), x.label, "texte", true));
    ClientFormState s;
    s.ouvrir(c, defs);
    i = 0;
    for (const auto& x : cas) EXPECT_EQ(s.texte("m" + std::to_string(i++)), x.attendu) << x.label;
    // The form's name is put in capitals when it opens, while the field filled from the same
    // client keeps "dupont" as stored.
    EXPECT_EQ(s.nom, "DUPONT");
}

// A stored value goes to the base field with the same label, and to a custom field keyed by the
// label when there is none. Phones and addresses are nested one level down, under "telephones" and
// "adresses", and are matched there by their inner label.
TEST(ClientFormFieldModel, StoredValuesFillBaseFieldsOrBecomeCustomOnes) {
    Json defs = cfstDefauts();
    Json inactif = cfstDef("c9", "Ancien", "texte", false, 11);
    inactif["actif"] = false;
    defs.push_back(inactif);
    Client c{.id = "k", .nom = "Awa", .remiseIndividuelleType = "montant", .remiseIndividuelleValeur = 10};
    c.champsPersonnalises.set("Observation", "Fidèle");
    c.champsPersonnalises.set("Ancien", "vieux");
    c.champsPersonnalises.set("Parrain", "Moussa");
    c.champsPersonnalises.set("Anniversaire", "1990-05-04T00:00:00.000");
    c.champsPersonnalises.set("VIP", true);
    c.champsPersonnalises.set("telephones", MapChamps{{"Téléphone", "+242 06 123"}, {"Bureau", "0222"}});
    c.champsPersonnalises.set("adresses", MapChamps{{"Adresse postale", MapChamps{{"ville", "Brazzaville"}}}});
    ClientFormState s;
    s.ouvrir(c, defs);

    EXPECT_EQ(s.texte("champ_000001"), "+242 06 123");
    EXPECT_EQ(s.texte("champ_000002"), "Fidèle");
    // An address field has one input per part, keyed by the field's id, an underscore and the
    // part. A part that the stored map lacks, such as pays, reads as an empty text.
    EXPECT_EQ(s.texte("champ_000006_ville"), "Brazzaville");
    EXPECT_EQ(s.texte("champ_000006_pays"), "");
    // The stored number 10 is shown as "10.0", the text form that clientFormDecimalText gives to
    // whole numbers.
    EXPECT_EQ(s.remise, "10.0");
    EXPECT_EQ(s.typeRemise, "montant");
    std::map<std::string, std::pair<CfstT, std::int64_t>> perso;
    for (const auto& p : s.champsPerso) perso[p.label] = {p.type, p.ordre};
    // Five labels have no active base field: Ancien, Parrain, Anniversaire, VIP and Bureau. The
    // count comes before the lookups below, because operator[] on the map would add an entry for a
    // missing label.
    EXPECT_EQ(perso.size(), 5u);
    // An inactive definition makes no base field, so its stored value becomes a custom one, yet it
    // still takes its order, 11, from that definition.
    EXPECT_EQ(perso["Ancien"], std::make_pair(CfstT::texte, std::int64_t{11}));
    EXPECT_EQ(perso["Parrain"].first, CfstT::texte);
    EXPECT_EQ(perso["Anniversaire"].first, CfstT::date) << "an ISO date-time is a custom date";
    EXPECT_TRUE(s.dates.at("Anniversaire"));
    // A stored true turns into a text field holding "true", not a yes/no field.
    EXPECT_EQ(perso["VIP"].first, CfstT::texte);
    EXPECT_EQ(s.texte("VIP"), "true");
    // The type comes from the group that held the value: an unmatched label inside "telephones"
    // becomes a phone field even though "0222" is plain text.
    EXPECT_EQ(perso["Bureau"].first, CfstT::telephone);
    EXPECT_EQ(s.texte("Parrain"), "Moussa");
}

TEST(ClientFormFieldModel, ANewClientStartsWithEveryOptionalFieldShown) {
    ClientFormState s;
    s.ouvrir(std::nullopt, cfstDefauts());
    EXPECT_TRUE(s.accepteSMS && s.accepteWhatsApp && s.accepteMail);
    EXPECT_EQ(s.typeRemise, "pourcentage");
    EXPECT_TRUE(s.champsPerso.empty());
    // Comparing sizes is enough here because champsVisibles holds no repeats, so equal counts mean
    // that no optional field is hidden.
    EXPECT_EQ(s.champsVisibles.size(), s.champsDeBaseDisponibles.size());
}

// Values that became custom fields while the settings were missing must not
// stay beside the base field of the same label: the save would write the
// stale custom value over what the user typed in the base field.
TEST(ClientFormFieldModel, LateSettingsLeaveNoCustomTwin) {
    Client c{.id = "k", .nom = "Awa"};
    c.champsPersonnalises.set("Observation", "ancienne");
    c.champsPersonnalises.set("Parrain", "Moussa");
    ClientFormState s;
    // A null definition list stands for settings that have not arrived. No base field exists yet,
    // so both stored values become custom fields.
    s.ouvrir(c, nullptr);
    ASSERT_EQ(s.champsPerso.size(), 2u);
    s.parametresArrives(c, cfstDefauts());
    ASSERT_EQ(s.champsPerso.size(), 1u);
    EXPECT_EQ(s.champsPerso[0].label, "Parrain");
    // The value moves from the label key to the id key: the base field is filled again from the
    // client, not left empty when its custom twin goes.
    EXPECT_EQ(s.texte("champ_000002"), "ancienne");
    s.controllers["champ_000002"] = "nouvelle";
    // The save writes under the label, so a twin left behind would compete for the same
    // "Observation" entry as the text typed here.
    EXPECT_EQ(*s.collectAllChampsPersonnalises().find("Observation")->asString(), "nouvelle");
}

// Traced by order: L0 and L1 are halves and share a row, L2 is a half followed by the full L3 and
// so stands alone, L3 takes its row, and L4 is a half with nothing after it.
TEST(ClientFormFieldModel, HalfFieldsShareRowsTwoByTwo) {
    Json defs = Json::array();
    const char* largeurs[] = {"half", "half", "half", "full", "half"};
    for (int i = 0; i < 5; ++i) defs.push_back(cfstDef("c" + std::to_string(i), "L" + std::to_string(i), "texte", false, i, largeurs[i]));
    defs.push_back(cfstDef("cn", "NOM", "texte", true, 0));
    ClientFormState s;
    s.loadChampsFromParametres(defs);
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : s.paramFieldRows()) {
        rows.emplace_back();
        for (const auto& c : r) rows.back().push_back(c.label);
    }
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"L0", "L1"}, {"L2"}, {"L3"}, {"L4"}}))
        << "the name's own label is never a base field";
}

// Covers the limits of the text check. For phones "12345" is too short, separators count towards
// the length, and 20 characters pass where 21 fail. An empty input gives the mandatory message or
// passes; its format is not judged.
TEST(ClientFormChecks, PhoneAndEmail) {
    struct Cas {
        CfstT type;
        std::string texte;
        bool obligatoire;
        std::optional<std::string> erreur;
    } cas[] = {
        {CfstT::telephone, "12345", false, "Numéro de téléphone invalide"},
        {CfstT::telephone, "+242 (06)-1", false, std::nullopt},
        {CfstT::telephone, "+242 06 123 45 67 89", false, std::nullopt},  // 20 characters
        {CfstT::telephone, "+242 06 123 45 67 890", false, "Numéro de téléphone invalide"},  // 21
        {CfstT::telephone, "", true, "Tel est obligatoire"},
        {CfstT::email, "awa@exemple", false, "Adresse email invalide"},
        {CfstT::email, "awa@exemple.cg", false, std::nullopt},
        {CfstT::email, "", false, std::nullopt},
        {CfstT::texte, "", true, "Tel est obligatoire"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(ClientFormState::verifierTexte(c.type, "Tel", c.texte, c.obligatoire), c.erreur) << c.texte;
}

// A custom field of the number kinds is read by the number kit, by its
// kind's rule: refused with the kit's French sentence, kept as the number.
TEST(ClientFormChecks, NumbersAmountsAndPercentagesAreReadByTheNumberKit) {
    // A space may group thousands, so "1 250,50" passes while "12 50" does not. A negative is
    // refused for an amount but accepted for a plain number, and an empty optional input passes.
    struct Cas {
        CfstT type;
        std::string texte;
        bool refuse;
    } cas[] = {
        {CfstT::montant, "1 250,50", false}, {CfstT::montant, "12 50", true},  {CfstT::montant, "-5", true},
        {CfstT::montant, "abc", true},       {CfstT::pourcentage, "12,5", false}, {CfstT::pourcentage, "150", true},
        {CfstT::nombre, "-3,25", false},     {CfstT::nombre, "1.250", true},   {CfstT::nombre, "", false},
    };
    for (const auto& c : cas) {
        const auto erreur = ClientFormState::verifierTexte(c.type, "Champ", c.texte, false);
        EXPECT_EQ(erreur.has_value(), c.refuse) << c.texte;
        // The prefix "Champ : " is 8 characters long, so a size above 8 proves that a sentence
        // follows the label.
        if (erreur) EXPECT_TRUE(erreur->starts_with("Champ : ") && erreur->size() > 8) << *erreur;
    }
    // Typed in the form, mandatory or not, each is stored as the number read.
    struct Saisie {
        const char *id, *label, *type;
        bool obligatoire;
        const char* texte;
        double valeur;
    } saisies[] = {{"m1", "Plafond", "montant", true, "1 250,50", 1250.5},
                   {"p1", "Remise fidèle", "pourcentage", false, "12,5", 12.5},
                   {"n1", "Enfants", "nombre", true, "3", 3.0}};
    Json defs = Json::array();
    for (const auto& x : saisies) defs.push_back(cfstDef(x.id, x.label, x.type, x.obligatoire));
    ClientFormState s;
    s.ouvrir(std::nullopt, defs);
    s.nom = "Awa";
    for (const auto& x : saisies) s.controllers[x.id] = x.texte;
    s.initChampsVisibles(std::nullopt);
    const MapChamps m =
        s.buildClient(std::nullopt, users::User{.id = "u1"}, {.id = "cli-2", .now = DateTime::utc(2026, 1, 1)})
            .champsPersonnalises;
    for (const auto& x : saisies) {
        // The value must exist before the next lines dereference it, hence an assertion that ends
        // the case.
        ASSERT_NE(m.find(x.label), nullptr) << x.label;
        // 1250.5, 12.5 and 3 are exact in binary, so plain equality holds without a tolerance.
        EXPECT_EQ(m.find(x.label)->asNumber(), x.valeur) << x.label;
        EXPECT_EQ(m.find(x.label)->asString(), nullptr) << x.label << " is kept as a number";
    }
}

// The stored form depends on the type and on whether the field is mandatory: the same input "1" is
// saved as a text for b1 and as a boolean for b2. buildClient does not refuse blank mandatory
// input; here it stores it as an empty text.
TEST(ClientFormSave, CollectedValuesInTheirStorageForms) {
    Json defs = Json::array();
    defs.push_back(cfstDef("b1", "Abonné", "booleen", true));
    defs.push_back(cfstDef("b2", "Newsletter", "booleen"));
    defs.push_back(cfstDef("t1", "Profession", "texte", true));
    defs.push_back(cfstDef("t2", "Surnom", "texte"));
    defs.push_back(cfstDef("d1", "Naissance", "date", true));
    defs.push_back(cfstDef("n1", "numeroCarteFidelite", "nombre", true));
    defs.push_back(cfstDef("e1", "Email", "email"));
    ClientFormState s;
    s.ouvrir(std::nullopt, defs);
    s.nom = "  dupont ";
    s.controllers["b1"] = "1";
    s.controllers["b2"] = "1";
    s.controllers["t1"] = "   ";
    s.controllers["n1"] = " 4242 ";
    s.controllers["e1"] = "a@b.cg";
    // A date is set in dates under the field's id, not in controllers, and is saved as ISO text.
    s.dates["d1"] = DateTime::utc(1990, 5, 4);
    const Client c = s.buildClient(std::nullopt, users::User{.id = "u1", .firstName = "Awa", .lastName = "Diop"},
                                   {.id = "cli-1", .code = "CLI000001", .now = DateTime::utc(2026, 1, 1)});
    const MapChamps& m = c.champsPersonnalises;
    EXPECT_EQ(c.nom, "DUPONT");
    EXPECT_EQ(*m.find("Abonné")->asString(), "1") << "a mandatory yes/no is the text 1";
    EXPECT_EQ(m.find("Newsletter")->asBool(), true) << "an optional one is true";
    EXPECT_EQ(*m.find("Profession")->asString(), "") << "mandatory spaces store an empty text";
    EXPECT_EQ(m.find("Surnom"), nullptr) << "an empty optional text stores nothing";
    EXPECT_EQ(*m.find("Naissance")->asString(), DateTime::utc(1990, 5, 4).toIso8601String());
    // carteFidelite is left untouched, so the card number comes from the mandatory field labelled
    // numeroCarteFidelite, with its outer spaces removed.
    EXPECT_EQ(c.numeroCarteFidelite, "4242");
    // An email is stored inside the "emails" map under its label, the same nesting that is read
    // back on opening for phones.
    EXPECT_EQ(*m.find("emails")->asMap()->find("Email")->asString(), "a@b.cg");
    EXPECT_EQ(c.createdByName, "Awa Diop");
    EXPECT_TRUE(c.actif);
}

// A comma is read as the decimal mark, and text that is not one whole number counts as no discount
// instead of an error.
TEST(ClientFormSave, Discounts) {
    struct Cas {
        const char* texte;
        std::optional<double> valeur;
    } cas[] = {{"12,5", 12.5}, {"  ", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt}, {"15", 15.0}};
    for (const auto& x : cas) {
        ClientFormState s;
        s.ouvrir(std::nullopt, Json::array());
        s.nom = "A";
        s.remise = x.texte;
        s.typeRemise = "montant";
        const Client c = s.buildClient(std::nullopt, users::User{.id = "u"}, {.id = "i", .code = "c"});
        EXPECT_EQ(c.remiseIndividuelleValeur, x.valeur) << x.texte;
        // Type and value are stored together or not at all: typeRemise is "montant" in each row,
        // but it is dropped when the text gives no number.
        EXPECT_EQ(c.remiseIndividuelleType, x.valeur ? std::optional<std::string>("montant") : std::nullopt) << x.texte;
    }
}

// An edit keeps what the form has no input for, and clears what the user
// cleared even though the stored record had it.
TEST(ClientFormSave, AnEditKeepsBalanceCoverageAndIdentity) {
    Client e{.id = "cli-9", .code = "CLI000009", .nom = "AWA", .photo = "img_cli-9.jpg", .totalAchats = 300,
             .actif = false, .groupeId = "grp-1", .remiseIndividuelleType = "pourcentage", .remiseIndividuelleValeur = 5,
             .createdBy = "u0", .createdByName = "Ancien", .createdAt = DateTime::utc(2020, 1, 1),
             .estTiersPayant = true, .tiersPayantId = "tp-1", .couvertureTiers = 0.8, .groupeTiersId = "gt", .solde = 15000};
    ClientFormState s;
    // The choices are cleared after opening because ouvrir fills the form from the client;
    // clearing them earlier would be undone.
    s.ouvrir(e, Json::array());
    s.selectedGroupeId.reset();
    s.selectedTiersPayantId.reset();
    s.remise = "";
    // The edited client is passed again as the source of what the form has no input for. The photo
    // is given as none, which clears the stored one instead of keeping it.
    const Client c = s.buildClient(e, users::User{.id = "u1", .firstName = "B", .lastName = "C"},
                                   {.id = e.id, .code = e.code, .now = DateTime::utc(2026, 2, 2), .photo = std::nullopt});
    EXPECT_EQ(c.id, "cli-9");
    EXPECT_EQ(c.code, "CLI000009");
    EXPECT_EQ(c.solde, 15000);
    // Exact equality is right for 0.8 because the value is carried over, not computed again.
    EXPECT_EQ(c.couvertureTiers, 0.8);
    EXPECT_TRUE(c.estTiersPayant);
    EXPECT_EQ(c.groupeTiersId, "gt");
    EXPECT_FALSE(c.actif);
    EXPECT_EQ(c.totalAchats, 300);
    EXPECT_EQ(c.createdByName, "Ancien");
    EXPECT_EQ(c.updatedByName, "B C");
    EXPECT_EQ(c.createdAt, DateTime::utc(2020, 1, 1));
    EXPECT_FALSE(c.groupeId);
    // The payer is cleared on its own: estTiersPayant, couvertureTiers and groupeTiersId stay as
    // they were in the stored record.
    EXPECT_FALSE(c.tiersPayantId);
    EXPECT_FALSE(c.remiseIndividuelleValeur);
    EXPECT_FALSE(c.remiseIndividuelleType);
    EXPECT_FALSE(c.photo);
}

}  // namespace
}  // namespace tavrin::clients
