#pragma once

#include <vector>

#include "features/fournisseurs/models/fournisseur.h"

namespace tavrin {
class DataRepository;
}

namespace tavrin::fournisseurs {

// The suppliers as the other modules read them. The list reads never fail: an
// unreachable server looks like an empty directory, with a console line.
class FournisseurService {
public:
    explicit FournisseurService(DataRepository& repository) : repository_(repository) {}
    static FournisseurService& instance();

    std::vector<Fournisseur> getFournisseurs();
    // The same list kept to the suppliers whose actif is true, order kept.
    std::vector<Fournisseur> getFournisseursActifs();

private:
    DataRepository& repository_;
};

}  // namespace tavrin::fournisseurs
