#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/personnel/models/personnel.h"
#include "platform/date_time.h"

namespace tavrin {

// The stored columns of a staff member, once, in name order:
//   COPY(type, name, index): the record field of the same name, carried as it is;
//   OWN(type, name, index): converted by hand (identifier, JSON-text lists, row bookkeeping).
// The row's members, its schema and both conversions are generated from this list.
// joursTravallesJson is the stored name of joursTravailles: kept as existing files spell it.
#define TAVRIN_PERSONNEL_ISAR_COLUMNS(COPY, OWN)                            \
    COPY(std::optional<std::string>, adresse, none)                        \
    COPY(std::optional<std::string>, avatar, none)                         \
    COPY(std::optional<std::string>, banque, none)                         \
    COPY(std::optional<std::string>, bic, none)                            \
    OWN(std::int64_t, businessId, uniqueReplace)                           \
    COPY(std::optional<std::string>, carteIdentitePath, none)              \
    OWN(std::optional<std::string>, certificationsJson, none)              \
    COPY(std::optional<std::string>, codeBarre, hash)                      \
    COPY(std::optional<std::string>, codePostal, none)                     \
    COPY(std::optional<std::string>, contactUrgenceLien, none)             \
    COPY(std::optional<std::string>, contactUrgenceNom, none)              \
    COPY(std::optional<std::string>, contactUrgenceTelephone, none)        \
    OWN(DateTime, createdAt, value)                                        \
    COPY(std::optional<std::string>, cvPath, none)                         \
    COPY(std::optional<DateTime>, dateDebutContrat, none)                  \
    COPY(std::optional<DateTime>, dateEmbauche, none)                      \
    COPY(std::optional<DateTime>, dateFinContrat, none)                    \
    COPY(std::optional<DateTime>, dateFinPeriodeEssai, none)               \
    COPY(std::optional<DateTime>, dateNaissance, none)                     \
    COPY(std::optional<DateTime>, dateSortie, none)                        \
    COPY(std::optional<DateTime>, dateValiditeCarteIdentite, none)         \
    OWN(bool, deletePending, none)                                         \
    COPY(std::optional<std::int64_t>, departementId, none)                 \
    OWN(std::optional<std::string>, diplomesJson, none)                    \
    OWN(std::optional<std::string>, documentsPathsJson, none)              \
    COPY(double, dureeHebdomadaire, none)                                  \
    COPY(std::string, email, hash)                                         \
    COPY(std::optional<std::string>, emailPersonnel, none)                 \
    COPY(std::optional<std::string>, horairesDebut, none)                  \
    COPY(std::optional<std::string>, horairesFin, none)                    \
    COPY(std::optional<std::string>, iban, none)                           \
    OWN(std::optional<std::string>, joursTravallesJson, none)              \
    COPY(std::optional<std::string>, lieuNaissance, none)                  \
    COPY(std::optional<std::string>, motifInactivite, none)                \
    COPY(std::optional<std::string>, mutuelle, none)                       \
    COPY(std::optional<std::string>, nationalite, none)                    \
    COPY(std::optional<std::string>, niveauEtudes, none)                   \
    COPY(std::string, nom, value)                                          \
    COPY(std::optional<std::string>, nomNaissance, none)                   \
    COPY(std::int64_t, nombreEnfants, none)                                \
    COPY(std::int64_t, nombreEnfantsACharge, none)                         \
    COPY(std::optional<std::string>, notes, none)                          \
    COPY(std::optional<std::string>, numeroAdhesionMutuelle, none)         \
    COPY(std::optional<std::string>, numeroCarteIdentite, none)            \
    COPY(std::optional<std::string>, numeroSecuriteSociale, none)          \
    COPY(bool, offrePrestations, none)                                     \
    COPY(std::optional<std::string>, pays, none)                           \
    COPY(std::string, poste, none)                                         \
    COPY(std::optional<std::int64_t>, posteId, none)                       \
    COPY(std::optional<double>, pourcentageTempsPartiel, none)             \
    COPY(std::string, prenom, value)                                       \
    COPY(std::optional<std::string>, prevoyance, none)                     \
    OWN(std::optional<std::string>, primesJson, none)                      \
    COPY(std::optional<double>, salaireBase, none)                         \
    COPY(std::string, sexe, none)                                          \
    COPY(std::optional<std::string>, situationFamiliale, none)             \
    COPY(double, soldeConges, none)                                        \
    COPY(double, soldeRTT, none)                                           \
    COPY(double, soldeRecuperations, none)                                 \
    COPY(std::string, statut, hash)                                        \
    OWN(bool, syncPending, value)                                          \
    COPY(std::optional<double>, tauxHoraire, none)                         \
    COPY(std::string, telephone, none)                                     \
    COPY(std::optional<std::string>, telephonePersonnel, none)             \
    COPY(bool, tempsPartiel, none)                                         \
    COPY(std::optional<std::string>, titulaireCompte, none)                \
    COPY(std::string, typeContrat, none)                                   \
    OWN(DateTime, updatedAt, value)                                        \
    COPY(std::optional<std::string>, ville, none)

// One staff member in the local database: every field of the record as a flat
// property, the bonuses and the four lists of texts as compact JSON text (null for a
// null list, "[]" for an empty one), and the row's own bookkeeping: createdAt,
// updatedAt and the two synchronisation flags.
struct PersonnelIsar {
    static constexpr std::string_view collectionName = "personnels";

    std::int64_t id = store::kAutoIncrement;
#define TAVRIN_PERSONNEL_ISAR_MEMBER(Type, name, index) Type name{};
    TAVRIN_PERSONNEL_ISAR_COLUMNS(TAVRIN_PERSONNEL_ISAR_MEMBER, TAVRIN_PERSONNEL_ISAR_MEMBER)
#undef TAVRIN_PERSONNEL_ISAR_MEMBER

    static const store::CollectionSchema<PersonnelIsar>& schema();

    // A new row (unassigned key, both flags false) with createdAt and updatedAt read
    // from the device clock. Throws std::domain_error for a bonus whose amount is not
    // a finite number, which JSON cannot hold.
    static PersonnelIsar fromDomain(const personnel::Personnel& p);
    // Every one of the record's fields from the row, so a stored null stays null.
    // Throws JsonReadError when a JSON-text list does not decode to its shape.
    personnel::Personnel toDomain() const;

    static store::Filter businessIdEqualTo(std::int64_t id) { return store::Filter::equalTo("businessId", id); }
    static store::Filter syncPendingEqualTo(bool v) { return store::Filter::equalTo("syncPending", v); }
    static store::Filter deletePendingEqualTo(bool v) { return store::Filter::equalTo("deletePending", v); }
};

}  // namespace tavrin
