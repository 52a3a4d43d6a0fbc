#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/ventes/models/paiement.h"
#include "features/ventes/models/vente.h"

namespace tavrin::ventes {

// The counter's validation of its cart as one user action: the key of the
// action and the sale as sent (its payments numbered and dated once), kept
// until the validation is known to have gone through or the cart or the
// payments entered change, so that a retry after a lost answer asks the
// server for the very same operation and gets its first result.
class ValidationEnAttente {
public:
    struct Essai {
        std::string cle;
        Vente vente;
    };
    // The attempt for this cart and these payments: the kept one when both
    // are as before, else a new key and newly numbered payments.
    Essai preparer(const Vente& panier, const std::vector<Paiement>& saisis);
    // The validation went through: the next one is a new action.
    void reussie() { enCours_.reset(); }

private:
    struct EnCours {
        std::string empreinte;
        Essai essai;
    };
    std::optional<EnCours> enCours_;
};

}  // namespace tavrin::ventes
