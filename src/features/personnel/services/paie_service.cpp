/*
 * Computes monthly payslips, stores them and moves them from draft to validated to paid. Each
 * writing path first asks whether this machine holds the database: if so it works on it directly,
 * otherwise it sends an operation to the server and takes the answer as the result. fiches_ is a
 * local copy of the stored payslips, changed only once a write has succeeded, and mutex_ guards it
 * without being held during a database or network call. That copy can be stale, so status steps
 * are decided on the stored payslip. Load the list before generating on the database machine,
 * because members already paid are recognised from it.
 */
#include "features/personnel/services/paie_service.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/personnel/services/personnel_lan_operations.h"
#include "features/pointage/services/pointage_service.h"

namespace tavrin::personnel {

namespace {

// Gives the hourly rate of a member who has none set: a base of 302 000 makes 2 000 an hour.
constexpr double kPaieHeuresMois = 151.0;
// Gives the price of one uncovered day of absence: a base of 220 000 makes 10 000 a day.
constexpr double kPaieJoursMois = 22.0;
constexpr double kPaieMajorationSupp = 1.25;
// This rate and the next apply to the same contribution base, so a change to that base moves both
// amounts.
constexpr double kPaieTauxSalarial = 0.22;
constexpr double kPaieTauxPatronal = 0.42;

bool paieDuMois(const FichePaie& f, int mois, int annee) { return f.mois == mois && f.annee == annee; }

}  // namespace

// Payslips of other months are skipped, so the whole list can be passed. The totals take in drafts
// as well as validated and paid payslips.
PaieResume PaieResume::fromFiches(int mois, int annee, const std::vector<FichePaie>& fiches) {
    PaieResume r;
    for (const auto& f : fiches) {
        if (!paieDuMois(f, mois, annee)) continue;
        switch (f.statut) {
            case StatutPaie::brouillon: ++r.nombreBrouillons; break;
            case StatutPaie::valide: ++r.nombreValidees; break;
            case StatutPaie::paye: ++r.nombrePayees; break;
        }
        const double brut = f.salaireBrut();
        r.totalBrut += brut;
        r.totalNet += brut - (f.cotisationsSalariales + f.deductions);
        // Deductions are added in with both contributions. With a gross of 220 000, a deduction of
        // 10 000 and contributions of 46 200 and 88 200, the net grows by 163 800 and this total
        // by 144 400.
        r.totalCotisations += (f.cotisationsSalariales + f.deductions) + f.cotisationsPatronales;
        r.totalCoutEmployeur += f.coutEmployeur();
    }
    return r;
}

// Reads before taking the lock, so other threads can use the old list meanwhile. A failed read
// empties the list and is not reported to the caller.
void PaieService::loadFichesPaie() {
    std::vector<FichePaie> fresh;
    try {
        fresh = db_.getFichesPaie();
    } catch (const std::exception&) {
        fresh.clear();
    }
    std::lock_guard lock(mutex_);
    fiches_ = std::move(fresh);
}

// Returns a copy, which the caller can walk through while another thread changes the list.
std::vector<FichePaie> PaieService::fiches() const {
    std::lock_guard lock(mutex_);
    return fiches_;
}

// The year comes before the month here, the reverse of the other methods. Both are int, so swapped
// arguments compile and simply match nothing.
std::vector<FichePaie> PaieService::getFichesByStatut(StatutPaie statut, int annee, int mois) const {
    std::vector<FichePaie> out;
    std::lock_guard lock(mutex_);
    for (const auto& f : fiches_)
        if (f.statut == statut && paieDuMois(f, mois, annee)) out.push_back(f);
    return out;
}

std::optional<FichePaie> PaieService::getFichePaieById(std::int64_t id) const {
    std::lock_guard lock(mutex_);
    for (const auto& f : fiches_)
        if (f.id == id) return f;
    return std::nullopt;
}

// Answers from the loaded list, not the database: a payslip made elsewhere since the last load is
// not found.
std::optional<FichePaie> PaieService::getFicheForPersonnelMonth(std::int64_t personnelId, int mois, int annee) const {
    std::lock_guard lock(mutex_);
    for (const auto& f : fiches_)
        if (f.personnelId == personnelId && paieDuMois(f, mois, annee)) return f;
    return std::nullopt;
}

// Worked example: a base of 220 000, no overtime, 3 days absent and 1 day of leave. Two days stay
// uncovered, so the deduction is 20 000, the contribution base 200 000, and the contributions 44
// 000 and 84 000. Nothing is stored here.
FichePaie PaieService::genererFichePaie(const Personnel& p, int mois, int annee, const pointage::PointageResume& resume,
                                        const std::vector<Conge>& conges) {
    const double base = p.salaireBase.value_or(0.0);
    // A rate set on the member wins even when it is zero; only an unset one is derived from the
    // salary.
    const double taux = p.tauxHoraire ? *p.tauxHoraire : base / kPaieHeuresMois;
    const double heures = resume.heuresTravailleesDecimal();
    const double supp = resume.heuresSuppDecimal();
    // A leave belongs whole to the month it starts in: one from 30 March to 3 April counts all its
    // days in March and none in April.
    double joursConge = 0.0;
    for (const auto& c : conges)
        if (c.dateDebut.month() == mois && c.dateDebut.year() == annee) joursConge += c.nombreJours();
    const double absents = static_cast<double>(resume.joursAbsents);
    // Leave only offsets recorded absences: 5 days of leave against 2 absences cover 2, so pay
    // never rises above the base. The inner max keeps the upper bound from falling below zero,
    // since std::clamp requires ordered bounds.
    const double couverts = std::clamp(joursConge, 0.0, std::max(absents, 0.0));
    const double deduction = (absents - couverts) * (base / kPaieJoursMois);
    // The contribution base takes the deduction before it is floored: the
    // two differ only for a negative base salary.
    const double assiette = supp * taux * kPaieMajorationSupp + base + 0.0 + 0.0 - deduction;

    FichePaie f;
    // A placeholder: the draft gets its real identifier, and a new generation date, when
    // addFichePaie stores it.
    f.id = 0;
    f.personnelId = p.id;
    f.mois = mois;
    f.annee = annee;
    f.salaireBase = base;
    f.heuresNormales = heures;
    f.heuresSupplementaires = supp;
    f.tauxHoraire = taux;
    f.tauxHeuresSupp = kPaieMajorationSupp;
    f.primes = 0.0;
    f.indemnites = 0.0;
    f.deductions = deduction > 0.0 ? deduction : 0.0;
    f.cotisationsSalariales = kPaieTauxSalarial * assiette;
    f.cotisationsPatronales = kPaieTauxPatronal * assiette;
    f.statut = StatutPaie::brouillon;
    f.dateGeneration = DateTime::now();
    return f;
}

// On a client machine only the member, month and year of f are used, and the returned payslip
// carries the server's amounts. An answer with no payslip means either that one already exists,
// when ignorees is above zero, or that the member is not active.
FichePaie PaieService::addFichePaie(const FichePaie& f) {
    if (const auto fait = genererParLeServeur({f.personnelId}, f.mois, f.annee)) {
        if (!fait->fiches.empty()) return fait->fiches.front();
        if (fait->ignorees > 0) throw FichePaieExistanteError();
        throw PaieRefusee("Ce membre du personnel n'est pas actif : aucune fiche de paie ne lui est générée");
    }
    return addFichePaie(f, db_.nextIntegerId("fiches_paie"));
}

// An empty result means that this machine holds the database and the caller must do the work
// itself. A refusal becomes PaieRefusee with the server's reason; other failures, such as a lost
// answer, pass through unchanged.
std::optional<GenerationPaie> PaieService::genererParLeServeur(const std::vector<std::int64_t>& personnelIds, int mois,
                                                               int annee) {
    if (db_.hasDatabase()) return std::nullopt;
    Json answer;
    try {
        answer = db_.repository().runOperation(kOpGenererFichesPaie, lanOperationKey(kOpGenererFichesPaie),
                                               Json{{"mois", mois}, {"annee", annee}, {"personnelIds", personnelIds}});
    } catch (const LanOperationAppliedOtherwise&) {
        throw;  // the caller's pending action hears that it is done
    } catch (const LanOperationRefused& e) {
        throw PaieRefusee(e.what());
    }
    GenerationPaie fait;
    for (const auto& f : answer.at("fiches")) fait.fiches.push_back(FichePaie::fromJson(f));
    fait.creees = static_cast<int>(fait.fiches.size());
    fait.ignorees = answer.at("ignorees").get<int>();
    std::lock_guard lock(mutex_);
    for (const auto& f : fait.fiches) {
        // A press again after a lost answer may find them listed by a reload.
        std::erase_if(fiches_, [&](const FichePaie& listee) { return listee.id == f.id; });
        fiches_.push_back(f);
    }
    return fait;
}

// Works from the stored staff, pay, time clock and leaves; the caller supplies only ids. Repeated
// ids collapse in the set, and unknown or inactive members drop out before counting, so they are
// neither created nor ignored.
GenerationPaie PaieService::genererFichesIci(IsarDatabaseService& db, const std::vector<std::int64_t>& personnelIds,
                                             int mois, int annee) {
    const std::set<std::int64_t> demandes(personnelIds.begin(), personnelIds.end());
    std::vector<Personnel> membres;
    for (auto& p : personnelPayable(db.getPersonnels()))
        if (demandes.contains(p.id)) membres.push_back(std::move(p));
    PaieService paie(db.getFichesPaie(), db);
    pointage::PointageService pointages({}, db);
    // A failed read has to stop the run: with no records, absences and overtime would silently
    // count as zero.
    pointages.loadPointagesOrThrow();
    return genererFichesDuMois(paie, membres, mois, annee, pointages, db.getConges());
}

std::vector<std::int64_t> PaieService::reserverIds(std::size_t n) { return db_.reserveIntegerIds("fiches_paie", n); }

// Stores first and lists afterwards: if the database refuses the payslip, the exception leaves the
// list as it was.
FichePaie PaieService::addFichePaie(const FichePaie& f, std::int64_t reservedId) {
    const FichePaie stored = f.copyWith({.id = reservedId, .dateGeneration = MongoSyncService::now()});
    db_.addFichePaie(stored);
    std::lock_guard lock(mutex_);
    fiches_.push_back(stored);
    return stored;
}

// A payslip that is not in the list is not added, so a step on one that was never loaded shows
// only after the next load.
void PaieService::remplacer(const FichePaie& f) {
    std::lock_guard lock(mutex_);
    for (auto& entry : fiches_)
        if (entry.id == f.id) {
            entry = f;
            return;
        }
}

// attendu is the status the payslip must still have, not the one it moves to: brouillon means
// validate, valide means pay. The database moves it only on a match, so of two machines pressing
// the same step one succeeds and the other gets a reason.
FichePaie PaieService::avancerFicheIci(IsarDatabaseService& db, std::int64_t id, StatutPaie attendu,
                                       const DateTime& quand) {
    if (const auto avancee = db.avancerFichePaie(id, attendu, quand)) return *avancee;
    // Nothing moved: the stored payslip tells the user why.
    std::optional<FichePaie> stocke;
    for (auto& f : db.getFichesPaie())
        if (f.id == id) stocke = std::move(f);
    if (!stocke) throw PaieRefusee("Cette fiche de paie a été supprimée entre-temps");
    const bool valider = attendu == StatutPaie::brouillon;
    if (valider && stocke->statut == StatutPaie::valide)
        throw PaieRefusee("Cette fiche de paie a déjà été validée sur un autre poste");
    if (!valider && stocke->statut == StatutPaie::paye)
        throw PaieRefusee("Cette fiche de paie a déjà été marquée payée sur un autre poste");
    if (!valider && stocke->statut == StatutPaie::brouillon)
        throw PaieRefusee("Cette fiche de paie n'est pas encore validée : elle ne peut pas être marquée payée");
    // Reached when validating a payslip that is already paid, or when its status changed again
    // between the attempt and the read above.
    throw PaieRefusee(std::string("Cette fiche de paie a changé de statut entre-temps sur un autre poste : ") +
                      (valider ? "elle n'a pas été validée" : "elle n'a pas été marquée payée"));
}

FichePaie PaieService::avancer(std::int64_t id, StatutPaie attendu) {
    FichePaie ecrite;
    if (db_.hasDatabase()) {
        ecrite = db_.runBatchedSyncEvents([&] { return avancerFicheIci(db_, id, attendu, MongoSyncService::now()); });
    } else {
        // Anything other than brouillon is sent as a payment, so callers pass only brouillon or
        // valide.
        const char* operation = attendu == StatutPaie::brouillon ? kOpValiderFichePaie : kOpPayerFichePaie;
        // One key per payslip within the action: a "validate all" pressed
        // again meets each payslip's first result, whatever the list's order.
        const std::string cle = lanOperationKey(std::string(operation) + "/" + std::to_string(id));
        try {
            ecrite = FichePaie::fromJson(db_.repository().runOperation(operation, cle, Json{{"ficheId", id}}).at("fiche"));
        } catch (const LanOperationRefused& e) {
            throw PaieRefusee(e.what());
        }
    }
    // Reached only on success: after a refusal the list keeps its old status until the next load.
    remplacer(ecrite);
    return ecrite;
}

FichePaie PaieService::validerFiche(std::int64_t id) { return avancer(id, StatutPaie::brouillon); }

FichePaie PaieService::payerFiche(std::int64_t id) { return avancer(id, StatutPaie::valide); }

// Only a refusal becomes false. A database or network failure still reaches the caller as an
// exception.
bool PaieService::avanceOuRefusee(std::int64_t id, StatutPaie attendu) {
    try {
        avancer(id, attendu);
        return true;
    } catch (const PaieRefusee&) {
        return false;
    }
}

bool PaieService::validerFichePaie(std::int64_t id) { return avanceOuRefusee(id, StatutPaie::brouillon); }

bool PaieService::marquerPayee(std::int64_t id) { return avanceOuRefusee(id, StatutPaie::valide); }

// Walks a copy, because each validation rewrites the list. The result is the number of drafts
// listed at the start, including those then refused.
int PaieService::validerToutesFiches(int mois, int annee) {
    const auto brouillons = getFichesByStatut(StatutPaie::brouillon, annee, mois);
    for (const auto& f : brouillons) validerFichePaie(f.id);
    return static_cast<int>(brouillons.size());
}

PaieResume PaieService::getResumeMensuel(int mois, int annee) const {
    std::lock_guard lock(mutex_);
    return PaieResume::fromFiches(mois, annee, fiches_);
}

GenerationPaie genererFichesDuMois(PaieService& paie, const std::vector<Personnel>& actifs, int mois, int annee,
                                   const pointage::PointageService& pointages, const std::vector<Conge>& conges) {
    // Ended leaves count as well as current ones: payroll runs once the
    // month is over, when loading has already marked them ended.
    std::vector<std::int64_t> ids;
    for (const auto& p : actifs) ids.push_back(p.id);
    // On a client machine the run ends here: the server uses its own records, so pointages and
    // conges are not read.
    if (auto parLeServeur = paie.genererParLeServeur(ids, mois, annee)) return std::move(*parLeServeur);
    // Leaves are grouped once, so the loop below does not scan them all for each member. Cancelled
    // leaves are dropped here because genererFichePaie does not look at the status.
    std::unordered_map<std::int64_t, std::vector<Conge>> parMembre;
    for (const auto& c : conges)
        if (c.statut != StatutConge::annule && c.dateDebut.month() == mois && c.dateDebut.year() == annee)
            parMembre[c.personnelId].push_back(c);
    GenerationPaie fait;
    // Pointers into actifs, which stays unchanged for the whole call. Position i here goes with
    // position i of the reserved identifiers.
    std::vector<const Personnel*> aFaire;
    for (const auto& p : actifs) {
        if (paie.getFicheForPersonnelMonth(p.id, mois, annee))
            ++fait.ignorees;
        else
            aFaire.push_back(&p);
    }
    // One draw for the whole month; a member refused below leaves a gap.
    const std::vector<std::int64_t> reserves = paie.reserverIds(aFaire.size());
    for (std::size_t i = 0; i < aFaire.size(); ++i) {
        const Personnel& p = *aFaire[i];
        const auto resume = pointages.getResumeMensuel(p.id, mois, annee);
        const auto found = parMembre.find(p.id);
        const FichePaie draft = PaieService::genererFichePaie(
            p, mois, annee, resume, found == parMembre.end() ? std::vector<Conge>{} : found->second);
        // The database can still refuse a payslip that the loaded list did not show; that member
        // counts as ignored and the run goes on. Any other error stops the run, but the payslips
        // already stored remain and a new run skips them.
        try {
            fait.fiches.push_back(paie.addFichePaie(draft, reserves[i]));
            ++fait.creees;
        } catch (const FichePaieExistanteError&) {
            ++fait.ignorees;
        }
    }
    return fait;
}

// The match is exact, capital included: "actif" or an empty status leaves the member out of
// payroll.
std::vector<Personnel> personnelPayable(const std::vector<Personnel>& all) {
    std::vector<Personnel> out;
    for (const auto& p : all)
        if (p.statut == "Actif") out.push_back(p);
    return out;
}

}  // namespace tavrin::personnel
