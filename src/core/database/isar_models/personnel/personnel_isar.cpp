/*
 * Converts a staff member between the record and its flat row, with most of the code generated
 * from the column list in the header. Plain fields are copied by macro, while the identifier, the
 * bonuses and the lists of texts are converted by hand, the lists going through JSON text. A plain
 * field added to that list therefore reaches the schema and both conversions at once; one
 * converted by hand needs its own line in each conversion.
 */
#include "core/database/isar_models/personnel/personnel_isar.h"

#include <cmath>
#include <stdexcept>

#include "platform/json.h"

namespace tavrin {

namespace {

using personnel::Personnel;
using personnel::Prime;
using personnel::PrimeList;
using personnel::TexteList;

// Each copied column adds 1 to the sum and the others add nothing, so the check below is settled
// at compile time.
#define TAVRIN_PERSONNEL_ISAR_ONE(Type, name, index) +1
#define TAVRIN_PERSONNEL_ISAR_NONE(Type, name, index)
// The record's identifier and its five lists are converted by hand; every other field
// must be a copied column, or toDomain would leave it at its constructor default.
static_assert(0 TAVRIN_PERSONNEL_ISAR_COLUMNS(TAVRIN_PERSONNEL_ISAR_ONE, TAVRIN_PERSONNEL_ISAR_NONE) + 6 ==
                  Personnel::fieldCount,
              "every field of Personnel has its column");
#undef TAVRIN_PERSONNEL_ISAR_ONE
#undef TAVRIN_PERSONNEL_ISAR_NONE

std::optional<std::string> personnelIsarTextList(const std::optional<TexteList>& list) {
    if (!list) return std::nullopt;
    return json::dumpCompact(json::value(*list));
}

std::optional<std::string> personnelIsarPrimes(const std::optional<PrimeList>& primes) {
    if (!primes) return std::nullopt;
    for (const Prime& p : *primes) {
        // Tested before any text is produced, so a NaN or infinite amount stops the conversion
        // with the bonus named in the message.
        if (!std::isfinite(p.montant)) throw std::domain_error("Montant de prime non fini : " + p.nom);
    }
    return json::dumpCompact(json::listValue(*primes, [](const Prime& p) { return p.toJson(); }));
}

std::optional<TexteList> personnelIsarReadTextList(std::string_view column, const std::optional<std::string>& text) {
    // A missing text means the list was null, so it is not parsed; "[]" is parsed and gives an
    // empty list.
    if (!text) return std::nullopt;
    return json::readStoredStrings(column, *text);
}

std::optional<PrimeList> personnelIsarReadPrimes(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return json::readStoredList("primesJson", *text, &Prime::fromJson);
}

}  // namespace

const store::CollectionSchema<PersonnelIsar>& PersonnelIsar::schema() {
    using namespace store;
// Turns the entry for email with hash into prop("email", &PersonnelIsar::email, Index::hash()), so
// the index word in the list must name a function of Index.
#define TAVRIN_PERSONNEL_ISAR_PROP(Type, name, index) prop(#name, &PersonnelIsar::name, Index::index()),
    // The same macro serves both kinds of column, so none is left out. The order is by character
    // code, capitals first: nomNaissance comes before nombreEnfants.
    static const CollectionSchema<PersonnelIsar> s(
        "PersonnelIsar", &PersonnelIsar::id,
        {TAVRIN_PERSONNEL_ISAR_COLUMNS(TAVRIN_PERSONNEL_ISAR_PROP, TAVRIN_PERSONNEL_ISAR_PROP)});
#undef TAVRIN_PERSONNEL_ISAR_PROP
    return s;
}

PersonnelIsar PersonnelIsar::fromDomain(const Personnel& p) {
    PersonnelIsar row;
#define TAVRIN_PERSONNEL_ISAR_COPY_IN(Type, name, index) row.name = p.name;
#define TAVRIN_PERSONNEL_ISAR_SKIP(Type, name, index)
    TAVRIN_PERSONNEL_ISAR_COLUMNS(TAVRIN_PERSONNEL_ISAR_COPY_IN, TAVRIN_PERSONNEL_ISAR_SKIP)
#undef TAVRIN_PERSONNEL_ISAR_COPY_IN
    row.businessId = p.id;
    row.primesJson = personnelIsarPrimes(p.primes);
    row.diplomesJson = personnelIsarTextList(p.diplomes);
    row.certificationsJson = personnelIsarTextList(p.certifications);
    row.documentsPathsJson = personnelIsarTextList(p.documentsPaths);
    row.joursTravallesJson = personnelIsarTextList(p.joursTravailles);
    // The clock is read twice, so the two stamps need not be identical.
    row.createdAt = DateTime::now();
    row.updatedAt = DateTime::now();
    row.syncPending = false;
    row.deletePending = false;
    return row;
}

Personnel PersonnelIsar::toDomain() const {
    Personnel p;
#define TAVRIN_PERSONNEL_ISAR_COPY_OUT(Type, name, index) p.name = name;
    TAVRIN_PERSONNEL_ISAR_COLUMNS(TAVRIN_PERSONNEL_ISAR_COPY_OUT, TAVRIN_PERSONNEL_ISAR_SKIP)
#undef TAVRIN_PERSONNEL_ISAR_COPY_OUT
#undef TAVRIN_PERSONNEL_ISAR_SKIP
    p.id = businessId;
    p.primes = personnelIsarReadPrimes(primesJson);
    p.diplomes = personnelIsarReadTextList("diplomesJson", diplomesJson);
    p.certifications = personnelIsarReadTextList("certificationsJson", certificationsJson);
    p.documentsPaths = personnelIsarReadTextList("documentsPathsJson", documentsPathsJson);
    // The column keeps its stored spelling, joursTravallesJson, while the record's field is
    // joursTravailles.
    p.joursTravailles = personnelIsarReadTextList("joursTravallesJson", joursTravallesJson);
    return p;
}

}  // namespace tavrin
