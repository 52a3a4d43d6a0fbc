#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/ventes/models/paiement.h"
#include "features/ventes/models/vente.h"

namespace tavrin::ventes {

// The counter's validation of its cart as one user action: the key of the
// action and the sale as sent (its payments numbered and dated once), kept
// until the till has heard the server's answer or the cart or the payments
// entered change, so that a retry after a lost answer asks the server for
// the very same operation and gets its first result. A reference or the cash
// handed over that the dialog shows empty again is no change: the attempt
// goes as first sent.
class ValidationEnAttente {
public:
    struct Essai {
        std::string cle;
        Vente vente;
    };
    // The attempt for this cart and these payments: the kept one when both
    // are as before, else a new key and newly numbered payments.
    Essai preparer(const Vente& panier, const std::vector<Paiement>& saisis);
    // The server answered, either way: the next press is a new action.
    void reussie() { enCours_.reset(); }
    // The attempt went out and no answer came back: the server may have
    // stored it, so it is sent again as it was until one comes.
    void reponsePerdue() {
        if (enCours_) enCours_->perdue = true;
    }
    bool attendReponse() const { return enCours_ && enCours_->perdue; }
    // The attempt kept, if any.
    const Essai* essai() const { return enCours_ ? &enCours_->essai : nullptr; }

private:
    struct EnCours {
        std::string empreinte;
        Essai essai;
        bool perdue = false;
    };
    std::optional<EnCours> enCours_;
};

}  // namespace tavrin::ventes
