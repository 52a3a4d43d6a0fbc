#include "features/personnel/services/paie_service.h"

#include <algorithm>
#include <unordered_map>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "features/pointage/services/pointage_service.h"

namespace tavrin::personnel {

namespace {

constexpr double kPaieHeuresMois = 151.0;
constexpr double kPaieJoursMois = 22.0;
constexpr double kPaieMajorationSupp = 1.25;
constexpr double kPaieTauxSalarial = 0.22;
constexpr double kPaieTauxPatronal = 0.42;

bool paieDuMois(const FichePaie& f, int mois, int annee) { return f.mois == mois && f.annee == annee; }

}  // namespace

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
        r.totalCotisations += (f.cotisationsSalariales + f.deductions) + f.cotisationsPatronales;
        r.totalCoutEmployeur += f.coutEmployeur();
    }
    return r;
}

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

std::vector<FichePaie> PaieService::fiches() const {
    std::lock_guard lock(mutex_);
    return fiches_;
}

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

std::optional<FichePaie> PaieService::getFicheForPersonnelMonth(std::int64_t personnelId, int mois, int annee) const {
    std::lock_guard lock(mutex_);
    for (const auto& f : fiches_)
        if (f.personnelId == personnelId && paieDuMois(f, mois, annee)) return f;
    return std::nullopt;
}

FichePaie PaieService::genererFichePaie(const Personnel& p, int mois, int annee, const pointage::PointageResume& resume,
                                        const std::vector<Conge>& conges) {
    const double base = p.salaireBase.value_or(0.0);
    const double taux = p.tauxHoraire ? *p.tauxHoraire : base / kPaieHeuresMois;
    const double heures = resume.heuresTravailleesDecimal();
    const double supp = resume.heuresSuppDecimal();
    double joursConge = 0.0;
    for (const auto& c : conges)
        if (c.dateDebut.month() == mois && c.dateDebut.year() == annee) joursConge += c.nombreJours();
    const double absents = static_cast<double>(resume.joursAbsents);
    const double couverts = std::clamp(joursConge, 0.0, std::max(absents, 0.0));
    const double deduction = (absents - couverts) * (base / kPaieJoursMois);
    // The contribution base takes the deduction before it is floored: the
    // two differ only for a negative base salary.
    const double assiette = supp * taux * kPaieMajorationSupp + base + 0.0 + 0.0 - deduction;

    FichePaie f;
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

FichePaie PaieService::addFichePaie(const FichePaie& f) { return addFichePaie(f, db_.nextIntegerId("fiches_paie")); }

std::vector<std::int64_t> PaieService::reserverIds(std::size_t n) { return db_.reserveIntegerIds("fiches_paie", n); }

FichePaie PaieService::addFichePaie(const FichePaie& f, std::int64_t reservedId) {
    const FichePaie stored = f.copyWith({.id = reservedId, .dateGeneration = MongoSyncService::now()});
    db_.addFichePaie(stored);
    std::lock_guard lock(mutex_);
    fiches_.push_back(stored);
    return stored;
}

void PaieService::remplacer(const FichePaie& f) {
    std::lock_guard lock(mutex_);
    for (auto& entry : fiches_)
        if (entry.id == f.id) {
            entry = f;
            return;
        }
}

bool PaieService::avancer(std::int64_t id, StatutPaie attendu) {
    const auto listed = getFichePaieById(id);
    if (!listed || listed->statut != attendu) return false;
    if (const auto stored = db_.avancerFichePaie(id, attendu, MongoSyncService::now())) {
        remplacer(*stored);
        return true;
    }
    // Stored already where this press asks (a press again once the first
    // went through unheard): it stands.
    const StatutPaie vise = attendu == StatutPaie::brouillon ? StatutPaie::valide : StatutPaie::paye;
    for (const auto& f : db_.getFichesPaie())
        if (f.id == id && f.statut == vise) {
            remplacer(f);
            return true;
        }
    return false;
}

bool PaieService::validerFichePaie(std::int64_t id) { return avancer(id, StatutPaie::brouillon); }

bool PaieService::marquerPayee(std::int64_t id) { return avancer(id, StatutPaie::valide); }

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
    std::unordered_map<std::int64_t, std::vector<Conge>> parMembre;
    for (const auto& c : conges)
        if (c.statut != StatutConge::annule && c.dateDebut.month() == mois && c.dateDebut.year() == annee)
            parMembre[c.personnelId].push_back(c);
    GenerationPaie fait;
    std::vector<const Personnel*> aFaire;
    for (const auto& p : actifs) {
        if (paie.getFicheForPersonnelMonth(p.id, mois, annee))
            ++fait.ignorees;
        else
            aFaire.push_back(&p);
    }
    // One draw for the whole month; a member refused below leaves a gap.
    const std::vector<std::int64_t> ids = paie.reserverIds(aFaire.size());
    for (std::size_t i = 0; i < aFaire.size(); ++i) {
        const Personnel& p = *aFaire[i];
        const auto resume = pointages.getResumeMensuel(p.id, mois, annee);
        const auto found = parMembre.find(p.id);
        const FichePaie draft = PaieService::genererFichePaie(
            p, mois, annee, resume, found == parMembre.end() ? std::vector<Conge>{} : found->second);
        try {
            paie.addFichePaie(draft, ids[i]);
            ++fait.creees;
        } catch (const FichePaieExistanteError&) {
            ++fait.ignorees;
        }
    }
    return fait;
}

std::vector<Personnel> personnelPayable(const std::vector<Personnel>& all) {
    std::vector<Personnel> out;
    for (const auto& p : all)
        if (p.statut == "Actif") out.push_back(p);
    return out;
}

}  // namespace tavrin::personnel
