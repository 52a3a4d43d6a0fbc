#pragma once

// A client's balance, one definition for every reader: the client file and
// its deposit dialog show it, the books' check follows what the client owes
// (its opposite) by the documents each transaction writes.

#include <vector>

#include "features/clients/models/mouvement_compte_client.h"

namespace tavrin::clients {

// What the account holds by its movements: its credits less its debits from
// zero, whatever balance the client record holds.
double soldeDesMouvements(const std::vector<MouvementCompteClient>& mouvements);

// The client's balance: what the account holds less what remains due on the
// invoices billed to the client on their own. Below zero the client owes.
double soldeClient(double soldeDuCompte, double resteFactures);

// The balance the client file shows: the account read from its movements.
double soldeCompteClient(const std::vector<MouvementCompteClient>& mouvements, double resteFactures);

}  // namespace tavrin::clients
