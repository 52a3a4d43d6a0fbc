/*
 * Sums signed account movements, then takes the unpaid invoices off that sum; the last function
 * only chains the other two.
 */
#include "features/clients/services/solde_client.h"

namespace tavrin::clients {

double soldeDesMouvements(const std::vector<MouvementCompteClient>& mouvements) {
    double solde = 0;
    // Each type other than credit is subtracted: a credit of 100 and a debit of 30 give 70, and an
    // empty list gives 0.
    for (const auto& m : mouvements) solde += m.type == TypeMouvementCompte::credit ? m.montant : -m.montant;
    return solde;
}

double soldeClient(double soldeDuCompte, double resteFactures) { return soldeDuCompte - resteFactures; }

double soldeCompteClient(const std::vector<MouvementCompteClient>& mouvements, double resteFactures) {
    return soldeClient(soldeDesMouvements(mouvements), resteFactures);
}

}  // namespace tavrin::clients
