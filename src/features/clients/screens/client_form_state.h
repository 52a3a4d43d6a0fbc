#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/clients/models/champ_personnalise.h"
#include "features/clients/models/client.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::parametres {
struct ParametresModules;
}
namespace tavrin::users {
struct User;
}

namespace tavrin::clients {

// The kind of a field of the client form. The settings' TypeChamp lists the
// same names in another order: the two meet by name only.
enum class TypeChampFormulaire { texte, email, telephone, nombre, pourcentage, montant, date, adresse, booleen, liste };

// One configured field of the form, built from a settings definition.
struct ChampDeBase {
    std::string id;
    std::string label;
    std::string icone;  // an icon name of the icon font
    TypeChampFormulaire type = TypeChampFormulaire::texte;
    LargeurChamp largeur = LargeurChamp::full;
    std::int64_t ordre = 0;
};

// A stored value whose label no configured field has: shown and kept, keyed
// by its label.
struct ChampPersoFormulaire {
    std::string id;  // the label
    std::string label;
    TypeChampFormulaire type = TypeChampFormulaire::texte;
    std::int64_t ordre = 0;
};

// The client form's values and field model, apart from its widgets: which
// base and custom fields exist, what each input holds, and how the inputs
// become the stored client. The widgets write into it as the user types.
class ClientFormState {
public:
    // The "champsPersonnalises" list of the "clients" module, null when the
    // settings or the module are missing.
    static Json definitionsDe(const std::optional<parametres::ParametresModules>& modules);
    static TypeChampFormulaire convertTypeChamp(std::string_view type);
    static std::string iconeDe(TypeChampFormulaire type);

    // The form opening on a client (none: a new one) with the definitions known now.
    void ouvrir(const std::optional<Client>& client, const Json& definitions);
    // The settings arrived after the form opened: the base fields are built
    // again and filled from the client; custom fields that were only
    // stand-ins for those base fields go, so that no stale twin is saved
    // over what the user types in the base field.
    void parametresArrives(const std::optional<Client>& client, const Json& definitions);

    void loadChampsFromParametres(const Json& definitions);
    std::int64_t getFieldOrdre(const std::string& label) const;
    void initMandatoryFieldsControllers(const std::optional<Client>& client);
    void loadMandatoryFieldsFromChampsPersonnalises(const Client& client);
    void initChampsVisibles(const std::optional<Client>& client);
    void loadOptionalFieldsFromChampsPersonnalises(const Client& client);
    void loadChampsPersoFromClient(const Client& client);

    // The base fields in rows: two halves in a row share it, anything else
    // (a lone half too) takes a whole row. The name's own field is left out.
    std::vector<std::vector<ChampDeBase>> paramFieldRows() const;
    std::vector<ChampPersoFormulaire> customFieldsSorted() const;
    void removeChampPerso(const std::string& id);
    bool estObligatoire(const std::string& id) const;
    const ChampDeBase* champDeBase(const std::string& id) const;

    // The text under a key, "" when none.
    std::string texte(const std::string& key) const;

    // The check messages of the form, by input key ("nom" for the name, the
    // address keys for an address block), empty when every check passes.
    std::map<std::string, std::string> verifier() const;
    // One input's check; none when it passes.
    static std::optional<std::string> verifierTexte(TypeChampFormulaire type, const std::string& label,
                                                    const std::string& text, bool obligatoire);

    MapChamps collectAllChampsPersonnalises() const;
    // Key to value (a text or a date) of the mandatory fields.
    std::vector<std::pair<std::string, ValeurChamp>> collectMandatoryFields() const;
    std::optional<double> parseRemiseIndividuelle() const;

    // Identity and time of one save.
    struct Enregistrement {
        std::string id;
        std::string code;
        DateTime now;
        std::optional<std::string> photo;
    };
    // The record to store, built whole so that cleared choices (group, payer,
    // discount, photo) are cleared in it too.
    Client buildClient(const std::optional<Client>& edite, const users::User& user, const Enregistrement& e) const;

    // --- values -----------------------------------------------------------------------------
    std::vector<ChampDeBase> champsObligatoires;
    std::vector<ChampDeBase> champsDeBaseDisponibles;
    std::map<std::string, std::vector<std::string>> options;
    std::vector<std::string> champsVisibles;  // in the order added, without repeats
    std::vector<ChampPersoFormulaire> champsPerso;
    std::map<std::string, std::string> controllers;
    std::map<std::string, std::optional<DateTime>> dates;

    std::string nom;
    std::string carteFidelite;
    bool accepteSMS = true;
    bool accepteWhatsApp = true;
    bool accepteMail = true;
    std::optional<std::string> photoPath;
    bool photoChanged = false;
    std::optional<std::string> selectedGroupeId;
    std::optional<std::string> selectedTiersPayantId;
    std::string remise;
    std::string typeRemise = "pourcentage";

private:
    Json definitions_ = Json::array();
};

// "10.0" for ten, the shortest text otherwise.
std::string clientFormDecimalText(double v);

}  // namespace tavrin::clients
