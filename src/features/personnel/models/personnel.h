#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::personnel {

// One bonus of a staff member.
struct Prime {
    std::string nom{};
    double montant = 0.0;
    std::string type{};  // periodicity: "mensuelle", "annuelle", "ponctuelle"
    std::optional<std::string> description{};

    bool operator==(const Prime&) const = default;

    // {"nom", "montant" (a real), "type", "description"}.
    Json toJson() const;
    // "nom" and "type" required texts; "montant" any number, 0 when absent.
    static Prime fromJson(const Json& j);
};

using PrimeList = std::vector<Prime>;
using TexteList = std::vector<std::string>;

// The staff member's fields, once, in the order of the JSON form:
//   F(type, name, constructor default, what the JSON reader takes when the key is absent or null)
// where personnelRequired makes the read fail instead. The record, its writer and its
// reader are all generated from this list, so a field cannot be forgotten by one of them.
#define TAVRIN_PERSONNEL_FIELDS(F)                                                            \
    F(std::int64_t, id, 0, personnelRequired)                                                 \
    F(std::string, sexe, "Homme", "Homme")                                                    \
    F(std::string, nom, "", personnelRequired)                                                \
    F(std::optional<std::string>, nomNaissance, std::nullopt, std::nullopt)                   \
    F(std::string, prenom, "", personnelRequired)                                             \
    F(std::optional<DateTime>, dateNaissance, std::nullopt, std::nullopt)                     \
    F(std::optional<std::string>, lieuNaissance, std::nullopt, std::nullopt)                  \
    F(std::optional<std::string>, nationalite, std::nullopt, std::nullopt)                    \
    F(std::optional<std::string>, numeroSecuriteSociale, std::nullopt, std::nullopt)          \
    F(std::optional<std::string>, numeroCarteIdentite, std::nullopt, std::nullopt)            \
    F(std::optional<DateTime>, dateValiditeCarteIdentite, std::nullopt, std::nullopt)         \
    F(std::optional<std::string>, codeBarre, std::nullopt, std::nullopt)                      \
    F(std::string, email, "", personnelRequired)                                              \
    F(std::optional<std::string>, emailPersonnel, std::nullopt, std::nullopt)                 \
    F(std::string, telephone, "", "")                                                         \
    F(std::optional<std::string>, telephonePersonnel, std::nullopt, std::nullopt)             \
    F(std::optional<std::string>, adresse, std::nullopt, std::nullopt)                        \
    F(std::optional<std::string>, codePostal, std::nullopt, std::nullopt)                     \
    F(std::optional<std::string>, ville, std::nullopt, std::nullopt)                          \
    F(std::optional<std::string>, pays, std::nullopt, "France")                               \
    F(std::optional<std::string>, contactUrgenceNom, std::nullopt, std::nullopt)              \
    F(std::optional<std::string>, contactUrgenceTelephone, std::nullopt, std::nullopt)        \
    F(std::optional<std::string>, contactUrgenceLien, std::nullopt, std::nullopt)             \
    F(std::optional<std::string>, situationFamiliale, std::nullopt, std::nullopt)             \
    F(std::int64_t, nombreEnfants, 0, 0)                                                      \
    F(std::int64_t, nombreEnfantsACharge, 0, 0)                                               \
    F(std::string, poste, "", personnelRequired)                                              \
    F(std::optional<std::int64_t>, posteId, std::nullopt, std::nullopt)                       \
    F(std::optional<std::int64_t>, departementId, std::nullopt, std::nullopt)                 \
    F(std::optional<DateTime>, dateEmbauche, std::nullopt, std::nullopt)                      \
    F(std::optional<DateTime>, dateFinPeriodeEssai, std::nullopt, std::nullopt)               \
    F(std::string, typeContrat, "CDI", "CDI")                                                 \
    F(std::optional<DateTime>, dateDebutContrat, std::nullopt, std::nullopt)                  \
    F(std::optional<DateTime>, dateFinContrat, std::nullopt, std::nullopt)                    \
    F(bool, offrePrestations, false, false)                                                   \
    F(double, dureeHebdomadaire, 35.0, 35.0)                                                  \
    F(bool, tempsPartiel, false, false)                                                       \
    F(std::optional<double>, pourcentageTempsPartiel, std::nullopt, std::nullopt)             \
    F(std::optional<double>, salaireBase, std::nullopt, std::nullopt)                         \
    F(std::optional<double>, tauxHoraire, std::nullopt, std::nullopt)                         \
    F(std::optional<PrimeList>, primes, std::nullopt, std::nullopt)                           \
    F(std::optional<std::string>, iban, std::nullopt, std::nullopt)                           \
    F(std::optional<std::string>, bic, std::nullopt, std::nullopt)                            \
    F(std::optional<std::string>, banque, std::nullopt, std::nullopt)                         \
    F(std::optional<std::string>, titulaireCompte, std::nullopt, std::nullopt)                \
    F(std::optional<std::string>, niveauEtudes, std::nullopt, std::nullopt)                   \
    F(std::optional<TexteList>, diplomes, std::nullopt, std::nullopt)                         \
    F(std::optional<TexteList>, certifications, std::nullopt, std::nullopt)                   \
    F(std::optional<std::string>, avatar, std::nullopt, std::nullopt)                         \
    F(std::optional<std::string>, carteIdentitePath, std::nullopt, std::nullopt)              \
    F(std::optional<std::string>, cvPath, std::nullopt, std::nullopt)                         \
    F(std::optional<TexteList>, documentsPaths, std::nullopt, std::nullopt)                   \
    F(double, soldeConges, 25.0, 25.0)                                                        \
    F(double, soldeRTT, 0.0, 0.0)                                                             \
    F(double, soldeRecuperations, 0.0, 0.0)                                                   \
    F(std::string, statut, "", personnelRequired)                                             \
    F(std::optional<std::string>, motifInactivite, std::nullopt, std::nullopt)                \
    F(std::optional<DateTime>, dateSortie, std::nullopt, std::nullopt)                        \
    F(std::optional<std::string>, horairesDebut, std::nullopt, std::nullopt)                  \
    F(std::optional<std::string>, horairesFin, std::nullopt, std::nullopt)                    \
    F(std::optional<TexteList>, joursTravailles, std::nullopt, std::nullopt)                  \
    F(std::optional<std::string>, mutuelle, std::nullopt, std::nullopt)                       \
    F(std::optional<std::string>, numeroAdhesionMutuelle, std::nullopt, std::nullopt)         \
    F(std::optional<std::string>, prevoyance, std::nullopt, std::nullopt)                     \
    F(std::optional<std::string>, notes, std::nullopt, std::nullopt)

// A staff member. The sixteen fields every caller gives (id, sexe, nom, prenom, email,
// telephone, the two child counts, poste, posteId, departementId, typeContrat,
// dureeHebdomadaire, tempsPartiel, salaireBase, statut) default to the values the JSON
// reader falls back to; "pays" is null here but "France" when read from a document.
// statut is capitalised ("Actif"), unlike departments and positions ("actif").
struct Personnel {
#define TAVRIN_PERSONNEL_MEMBER(Type, name, init, absent) Type name = init;
    TAVRIN_PERSONNEL_FIELDS(TAVRIN_PERSONNEL_MEMBER)
#undef TAVRIN_PERSONNEL_MEMBER

    bool operator==(const Personnel&) const = default;

#define TAVRIN_PERSONNEL_COUNT(Type, name, init, absent) +1
    static constexpr std::size_t fieldCount = 0 TAVRIN_PERSONNEL_FIELDS(TAVRIN_PERSONNEL_COUNT);
#undef TAVRIN_PERSONNEL_COUNT

    // Every key, in field order, null for an absent value.
    Json toJson() const;
    // Throws JsonReadError on a missing required key, a value of the wrong kind
    // (2.0 where an integer is due) or a date text that does not parse.
    static Personnel fromJson(const Json& j);

    // The same staff member under a new identifier (the staff module numbers new members).
    Personnel copyWith(std::int64_t newId) const;

    // prenom, a blank, nom; nothing trimmed.
    std::string fullName() const;
    // Whole years from dateNaissance / dateEmbauche to today on the device clock; a
    // date later in the current year gives -1. Null when the date is null.
    std::optional<std::int64_t> age() const;
    std::optional<std::int64_t> ancienneteAnnees() const;
    // True while now is strictly before dateFinPeriodeEssai.
    bool isEnPeriodeEssai() const;

    static std::string getTypeContratLabel(const std::string& typeContrat);
    static std::string getSituationFamilialeLabel(const std::optional<std::string>& situation);

    static std::vector<std::string> getSexesOptions();
    static std::vector<std::string> getSituationsFamilialesOptions();
    static std::vector<std::string> getTypeContratsOptions();
    static std::vector<std::string> getStatutsOptions();
    static std::vector<std::string> getMotifsInactiviteOptions();
    static std::vector<std::string> getNiveauxEtudesOptions();
};

}  // namespace tavrin::personnel
