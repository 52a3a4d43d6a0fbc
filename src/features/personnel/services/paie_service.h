#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "features/personnel/models/conge.h"
#include "features/personnel/models/fiche_paie.h"
#include "features/personnel/models/personnel.h"
#include "features/pointage/models/pointage_resume.h"

namespace tavrin {
class IsarDatabaseService;
namespace pointage {
class PointageService;
}
}  // namespace tavrin

namespace tavrin::personnel {

// The figures of one month's payslips, every status included; sums of the
// unrounded amounts.
struct PaieResume {
    std::int64_t nombreBrouillons = 0;
    std::int64_t nombreValidees = 0;
    std::int64_t nombrePayees = 0;
    double totalBrut = 0.0;
    double totalNet = 0.0;
    // Employee and employer contributions and the absence deductions.
    double totalCotisations = 0.0;
    double totalCoutEmployeur = 0.0;

    bool operator==(const PaieResume&) const = default;

    static PaieResume fromFiches(int mois, int annee, const std::vector<FichePaie>& fiches);
};

// A payslip's step that no longer applies to the payslip as stored: the
// French reason the screens show after "Erreur: ".
class PaieRefusee : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a month's generation did.
struct GenerationPaie {
    int creees = 0;
    int ignorees = 0;  // already holding a payslip of the month, here or stored elsewhere
    std::vector<FichePaie> fiches;  // the payslips made, as stored
};

// The payslips of every month as one screen holds them, loaded from the
// local database, with their generation, storage and two status steps.
// Each owner builds its own; instances share only the database. Thread-safe
// for its own list.
class PaieService {
public:
    PaieService(std::vector<FichePaie> initial, IsarDatabaseService& db) : db_(db), fiches_(std::move(initial)) {}

    // Replaces the list by the stored payslips; any failure leaves it empty.
    void loadFichesPaie();
    std::vector<FichePaie> fiches() const;

    std::vector<FichePaie> getFichesByStatut(StatutPaie statut, int annee, int mois) const;
    std::optional<FichePaie> getFichePaieById(std::int64_t id) const;
    // Whatever its status.
    std::optional<FichePaie> getFicheForPersonnelMonth(std::int64_t personnelId, int mois, int annee) const;

    // The draft of one member for a month, unstored: the base salary (0
    // without one), the hourly rate (the member's, 0 included, else base ÷
    // 151), the summary's hours and overtime, and the absence deduction
    // (absent days less the working days of the given leaves starting in
    // the month, kept within 0 and the absent days, at base ÷ 22 a day).
    // Contributions are 22 % and 42 % of overtime pay + base − deduction.
    // Nothing is rounded.
    static FichePaie genererFichePaie(const Personnel& p, int mois, int annee, const pointage::PointageResume& resume,
                                      const std::vector<Conge>& conges);

    // Stores a copy under an identifier the database draws, dated by the
    // application clock, then appends it and returns it. A second payslip
    // of the member and month is refused by the database
    // (FichePaieExistanteError); the list changes only after the write.
    // On a client machine the server makes the member's payslip of the
    // month from its own records (genererParLeServeur), whatever figures f
    // holds; a member it does not hold as active is refused (PaieRefusee).
    FichePaie addFichePaie(const FichePaie& f);
    // The same under an identifier reserved beforehand (reserverIds), so
    // that a batch of payslips pays one draw instead of one per payslip.
    FichePaie addFichePaie(const FichePaie& f, std::int64_t reservedId);
    std::vector<std::int64_t> reserverIds(std::size_t n);
    // Drafts become validated, validated become paid, each dated by the
    // storing machine's clock, applied to the payslip as stored in one
    // transaction (the server's keyed operation on a client machine, one key
    // per payslip and step within the caller's action, so that a press again
    // after a lost answer meets the first result). A payslip whose stored
    // status is not the step's start (moved on elsewhere, or deleted) is
    // refused with the reason (PaieRefusee); the listed copy is replaced by
    // the one written.
    FichePaie validerFiche(std::int64_t id);
    FichePaie payerFiche(std::int64_t id);
    // The same, a refusal answered false.
    bool validerFichePaie(std::int64_t id);
    bool marquerPayee(std::int64_t id);
    // The month's listed drafts, validated one after the other; how many
    // there were.
    int validerToutesFiches(int mois, int annee);

    PaieResume getResumeMensuel(int mois, int annee) const;

    // On a client machine, the month's generation for the members named,
    // run by the server from the records it stores (genererFichesIci) under
    // the caller's action key, so that a press again after a lost answer
    // meets the first run's payslips; those made join the list. None on a
    // machine holding its database.
    std::optional<GenerationPaie> genererParLeServeur(const std::vector<std::int64_t>& personnelIds, int mois,
                                                             int annee);
    // The month's generation on this machine's database for the members
    // named that it stores as active ("Actif"), from their stored pay, time
    // clock and leaves, in the caller's transaction.
    static GenerationPaie genererFichesIci(IsarDatabaseService& db, const std::vector<std::int64_t>& personnelIds,
                                                  int mois, int annee);

    // The step from attendu on this machine's database, dated quand, in the
    // caller's transaction; PaieRefusee when it no longer applies.
    static FichePaie avancerFicheIci(IsarDatabaseService& db, std::int64_t id, StatutPaie attendu, const DateTime& quand);

private:
    FichePaie avancer(std::int64_t id, StatutPaie attendu);
    bool avanceOuRefusee(std::int64_t id, StatutPaie attendu);
    void remplacer(const FichePaie& f);

    IsarDatabaseService& db_;
    mutable std::mutex mutex_;
    std::vector<FichePaie> fiches_;
};

// The payslips of the month for the given members (the caller picks them):
// a member already listed with a payslip of the month, or refused by the
// database for holding one, is skipped; the others get a draft from their
// time-clock summary (default planned times) and their leaves starting in
// the month that are not cancelled, stored one after the other. Any other
// refused write stops the run and reaches the caller; what was stored stays.
// On a client machine the server runs it (PaieService::genererParLeServeur)
// from its own records: pointages and conges are not read.
GenerationPaie genererFichesDuMois(PaieService& paie, const std::vector<Personnel>& actifs, int mois, int annee,
                                   const pointage::PointageService& pointages, const std::vector<Conge>& conges);

// The members whose status reads exactly "Actif", in list order.
std::vector<Personnel> personnelPayable(const std::vector<Personnel>& all);

}  // namespace tavrin::personnel
