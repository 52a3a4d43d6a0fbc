#pragma once

// Another writer's edit in the projects tests: the record as given, saved
// the way the screens save, as what changed from the record as stored.
// Test code only.

#include <stdexcept>

#include "core/database/record_patch.h"
#include "features/projets/services/projets_service.h"

namespace tavrin::projets::testing {

inline Projet ecrireProjet(ProjetsService& store, const Projet& p) {
    const auto base = store.getProjet(p.id);
    if (!base) throw std::logic_error("projet absent: " + p.id);
    RecordPatchSession session;
    return store.modifierProjet(*base, p, session);
}

inline Tache ecrireTache(ProjetsService& store, const Tache& t) {
    for (const Tache& base : store.getTaches(t.projetId)) {
        if (base.id != t.id) continue;
        RecordPatchSession session;
        return store.modifierTache(base, t, session);
    }
    throw std::logic_error("tâche absente: " + t.id);
}

inline ProjetStatut ecrireStatut(ProjetsService& store, const ProjetStatut& s) {
    for (const ProjetStatut& base : store.getStatuts()) {
        if (base.id != s.id) continue;
        RecordPatchSession session;
        return store.modifierStatut(base, s, session);
    }
    throw std::logic_error("colonne absente: " + s.id);
}

}  // namespace tavrin::projets::testing
