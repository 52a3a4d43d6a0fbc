#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace tavrin::comptabilite {

// The books checked at every commit of the local database: what the
// transaction wrote must leave them holding together, whatever the road that
// wrote it. For the rows the transaction touched:
// - every entry it wrote balances (debit equals credit);
// - the stock's value, as the stock screens value it, moves by what the stock
//   account (311/370 and its sub-accounts) moves;
// - each kind of treasury account's balances move by what their chart
//   accounts move (bank 521/512, cash 571/530, mobile money 552), for the
//   kinds the shop keeps treasury accounts of, what the open sessions took
//   (which reaches the treasury at their closing) counted with them;
// - no stock row goes below zero unless the settings allow negative stocks;
// - what each client, payer and supplier owes or is owed by the documents
//   written (a client's account balance, invoices that post their total,
//   settlements the account did not count, a sale's payer share, payments
//   entered in the treasury, goods received from a supplier, owed as they
//   arrive) moves by what the entries booking those
//   documents move on the clients' (411/419) and suppliers' (401/409)
//   accounts, party by party: a sale's payer by the line that books its
//   share, the sale's client by the entry's other lines.
// A break undoes the transaction and throws LivresRompus, which names the
// transaction (its named operation and what it wrote).
class LivresRompus : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Installs the check on every store of the process (tests, debug builds);
// signaler, when given, hears each break's text before it is thrown (a test
// run fails the running test with it, even where a caller swallows the
// exception). Never installed in a release unless TAVRIN_CONTROLE_LIVRES=1.
// Gives the signaler it replaces.
std::function<void(const std::string&)> activerControleDesLivres(std::function<void(const std::string&)> signaler = {});
void desactiverControleDesLivres();
// Installed at start-up in debug builds, or when TAVRIN_CONTROLE_LIVRES=1.
void activerControleDesLivresSiDemande();

// While one lives, anywhere in the process, breaks are let through: for a
// test that sets up books broken on purpose (goods typed straight into the
// stock rows, a balance stored without its entry), said where it does.
class LivresRompusAttendus {
public:
    LivresRompusAttendus();
    ~LivresRompusAttendus();
    LivresRompusAttendus(const LivresRompusAttendus&) = delete;
    LivresRompusAttendus& operator=(const LivresRompusAttendus&) = delete;
};

// The same for the parties' balances alone (a client's balance or an
// invoice typed in for the screens that read them): every other rule still
// holds while one lives.
class SoldesDesTiersRompusAttendus {
public:
    SoldesDesTiersRompusAttendus();
    ~SoldesDesTiersRompusAttendus();
    SoldesDesTiersRompusAttendus(const SoldesDesTiersRompusAttendus&) = delete;
    SoldesDesTiersRompusAttendus& operator=(const SoldesDesTiersRompusAttendus&) = delete;
};

}  // namespace tavrin::comptabilite
