#include "features/fournisseurs/services/fournisseur_service.h"

#include <exception>

#include "core/repository/data_repository.h"
#include "platform/log.h"

namespace tavrin::fournisseurs {

FournisseurService& FournisseurService::instance() {
    static FournisseurService service(DataRepository::instance());
    return service;
}

std::vector<Fournisseur> FournisseurService::getFournisseurs() {
    try {
        return repository_.getFournisseurs();
    } catch (const std::exception& e) {
        log::error(std::string("Erreur lecture fournisseurs: ") + e.what());
        return {};
    }
}

std::vector<Fournisseur> FournisseurService::getFournisseursActifs() {
    std::vector<Fournisseur> actifs;
    try {
        for (auto& f : repository_.getFournisseurs())
            if (f.actif) actifs.push_back(std::move(f));
    } catch (const std::exception& e) {
        log::error(std::string("Erreur lecture fournisseurs actifs: ") + e.what());
        return {};
    }
    return actifs;
}

}  // namespace tavrin::fournisseurs
