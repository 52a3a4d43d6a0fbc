/*
 * Turns staff members and their bonuses into JSON and back, and derives ages, seniority, trial
 * state and display texts. The reader and writer of Personnel are expanded from the field list in
 * the header; for each field the helpers below choose the conversion by its type and the behaviour
 * on absence by its last argument. Values that depend on today read the clock at each call. The
 * option lists are fixed texts that the reader does not check against.
 */
#include "features/personnel/models/personnel.h"

#include <type_traits>

namespace tavrin::personnel {

namespace {

// Marks, in the field list, a key whose absence fails the read.
struct PersonnelRequiredTag {};
// Passed as the last argument of personnelRead, this value selects the overload that throws, as
// the more specialised of the two.
constexpr PersonnelRequiredTag personnelRequired{};

// How one field type is read from the JSON form: the value, or none when the key is
// absent or null; a value of another kind throws. Optional fields read like their
// inner type.
template <class T>
struct PersonnelJsonField;

template <>
struct PersonnelJsonField<std::string> {
    static std::optional<std::string> read(const Json& j, std::string_view k) { return json::optString(j, k); }
};
template <>
struct PersonnelJsonField<std::int64_t> {
    static std::optional<std::int64_t> read(const Json& j, std::string_view k) { return json::optInt(j, k); }
};
template <>
struct PersonnelJsonField<double> {
    static std::optional<double> read(const Json& j, std::string_view k) { return json::optDouble(j, k); }
};
template <>
struct PersonnelJsonField<bool> {
    static std::optional<bool> read(const Json& j, std::string_view k) { return json::optBool(j, k); }
};
template <>
struct PersonnelJsonField<DateTime> {
    static std::optional<DateTime> read(const Json& j, std::string_view k) { return json::optDate(j, k); }
};
template <>
struct PersonnelJsonField<TexteList> {
    static std::optional<TexteList> read(const Json& j, std::string_view k) {
        // Keeps an absent list apart from an empty one: the first gives none, the second goes on
        // to stringList.
        if (json::find(j, k) == nullptr) return std::nullopt;
        return json::stringList(j, k);
    }
};
template <>
struct PersonnelJsonField<PrimeList> {
    static std::optional<PrimeList> read(const Json& j, std::string_view k) {
        if (json::find(j, k) == nullptr) return std::nullopt;
        return json::listOf(j, k, &Prime::fromJson);
    }
};
// The base's read already returns an optional, so an optional field needs no second layer around
// it.
template <class T>
struct PersonnelJsonField<std::optional<T>> : PersonnelJsonField<T> {};

template <class T>
T personnelRead(const Json& j, std::string_view key, PersonnelRequiredTag) {
    auto v = PersonnelJsonField<T>::read(j, key);
    if (!v) throw JsonReadError::missing(std::string(key));
    return T(std::move(*v));
}

// The fallback applies to none alone; an empty text or a zero in the document is kept. Converting
// through T lets one call form serve "France" for an optional text and 0 for an integer.
template <class T, class Absent>
T personnelRead(const Json& j, std::string_view key, const Absent& absent) {
    auto v = PersonnelJsonField<T>::read(j, key);
    return v ? T(std::move(*v)) : T(absent);
}

template <class T>
Json personnelJsonValue(const T& v) {
    return json::value(v);
}
// Bonuses need their own toJson, so this overload exists beside the template; being a
// non-template, it wins for the same argument type.
Json personnelJsonValue(const std::optional<PrimeList>& primes) {
    return json::optValue(primes, [](const PrimeList& list) {
        return json::listValue(list, [](const Prime& p) { return p.toJson(); });
    });
}

// Calendar years from d (its own calendar) to today (local); the time of day plays no part.
std::optional<std::int64_t> personnelWholeYearsSince(const std::optional<DateTime>& d) {
    if (!d) return std::nullopt;
    // Taken once, so that year, month and day belong to the same instant.
    const DateTime now = DateTime::now();
    std::int64_t years = now.year() - d->year();
    // The year is taken back when this year's anniversary is still to come: from 20 June 1990, 19
    // June 2024 gives 33 and 20 June gives 34. For 29 February, a common year counts from 1 March.
    if (now.month() < d->month()) {
        --years;
    } else if (now.month() == d->month() && now.day() < d->day()) {
        --years;
    }
    return years;
}

}  // namespace

Json Prime::toJson() const {
    Json j = Json::object();
    j["nom"] = json::value(nom);
    j["montant"] = json::value(montant);
    j["type"] = json::value(type);
    j["description"] = json::value(description);
    return j;
}

Prime Prime::fromJson(const Json& j) {
    json::requireObject(j);
    return Prime{
        .nom = json::requireString(j, "nom"),
        .montant = json::doubleOr(j, "montant", 0.0),
        .type = json::requireString(j, "type"),
        .description = json::optString(j, "description"),
    };
}

Json Personnel::toJson() const {
    Json j = Json::object();
// The key is the member's name as text, so renaming a member in the list also renames its key in
// stored documents.
#define TAVRIN_PERSONNEL_WRITE(Type, name, init, absent) j[#name] = personnelJsonValue(name);
    TAVRIN_PERSONNEL_FIELDS(TAVRIN_PERSONNEL_WRITE)
#undef TAVRIN_PERSONNEL_WRITE
    return j;
}

Personnel Personnel::fromJson(const Json& j) {
    json::requireObject(j);
    // The constructor defaults do not survive the read: each field is assigned from the document
    // or from its fallback, which is how pays goes from null to "France". The first failing field
    // in list order throws, and the partly filled record is dropped.
    Personnel p;
#define TAVRIN_PERSONNEL_READ(Type, name, init, absent) p.name = personnelRead<Type>(j, #name, absent);
    TAVRIN_PERSONNEL_FIELDS(TAVRIN_PERSONNEL_READ)
#undef TAVRIN_PERSONNEL_READ
    return p;
}

// Every other field is carried over, including those that may identify a person, such as email and
// codeBarre.
Personnel Personnel::copyWith(std::int64_t newId) const {
    Personnel copy = *this;
    copy.id = newId;
    return copy;
}

std::string Personnel::fullName() const { return prenom + " " + nom; }

std::optional<std::int64_t> Personnel::age() const { return personnelWholeYearsSince(dateNaissance); }

std::optional<std::int64_t> Personnel::ancienneteAnnees() const { return personnelWholeYearsSince(dateEmbauche); }

bool Personnel::isEnPeriodeEssai() const {
    // Without an end date the test stops at the first operand and gives false, so the empty
    // optional is not read.
    return dateFinPeriodeEssai && DateTime::now().isBefore(*dateFinPeriodeEssai);
}

// Codes match exactly, and one with no longer label, such as "Stage", is returned as it is.
std::string Personnel::getTypeContratLabel(const std::string& typeContrat) {
    if (typeContrat == "CDI") return "CDI - Contrat à Durée Indéterminée";
    if (typeContrat == "CDD") return "CDD - Contrat à Durée Déterminée";
    if (typeContrat == "Interim") return "Intérim";
    return typeContrat;
}

std::string Personnel::getSituationFamilialeLabel(const std::optional<std::string>& situation) {
    // Null alone gives the placeholder; an empty text is returned empty.
    return situation ? *situation : "Non défini";
}

std::vector<std::string> Personnel::getSexesOptions() { return {"Homme", "Femme", "Autre"}; }

std::vector<std::string> Personnel::getSituationsFamilialesOptions() {
    return {"Célibataire", "Marié(e)", "Pacsé(e)", "Divorcé(e)", "Veuf/Veuve"};
}

std::vector<std::string> Personnel::getTypeContratsOptions() {
    // "Interim" has no accent because getTypeContratLabel compares against this spelling; changing
    // one without the other would lose the accented label.
    return {"CDI", "CDD", "Stage", "Alternance", "Freelance", "Interim", "Prestataire"};
}

std::vector<std::string> Personnel::getStatutsOptions() {
    // These states start with a capital, so the lower-case "actif" of departments does not equal
    // the first entry.
    return {"Actif", "Inactif", "Suspension", "Congé parental", "Congé maladie", "Congé sans solde"};
}

std::vector<std::string> Personnel::getMotifsInactiviteOptions() {
    return {"Démission",         "Licenciement", "Fin de contrat", "Retraite", "Rupture conventionnelle",
            "Abandon de poste", "Décès",        "Autre"};
}

std::vector<std::string> Personnel::getNiveauxEtudesOptions() {
    return {"Sans diplôme", "CAP/BEP", "Bac", "Bac+2", "Bac+3", "Bac+5", "Doctorat"};
}

}  // namespace tavrin::personnel
