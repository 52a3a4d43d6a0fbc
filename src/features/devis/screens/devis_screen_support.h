#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <string>

#include "features/devis/models/devis.h"

class QWidget;

namespace tavrin {
class IsarDatabaseService;
class JournalOperationService;
template <class T>
class PostedValueNotifier;
namespace users {
class UserService;
}
namespace facturation {
class FacturationService;
}
}  // namespace tavrin

namespace tavrin::devis {

class DevisService;

// The services the quote screens use; a null one is the process-wide one.
struct DevisScreenServices {
    IsarDatabaseService* database = nullptr;
    DevisService* devis = nullptr;
    facturation::FacturationService* facturation = nullptr;
    users::UserService* users = nullptr;
    JournalOperationService* journal = nullptr;
    // The data repository's refresh counter.
    PostedValueNotifier<int>* refreshCounter = nullptr;

    IsarDatabaseService& db() const;
    DevisService& devisService() const;
    facturation::FacturationService& facturationService() const;
    users::UserService& userService() const;
    JournalOperationService& journalService() const;
    PostedValueNotifier<int>& refresh() const;
};

// What the quote sheet hands to the document side: the PDF print, the share
// sheet and the e-mail dialog are wired by the application once the quote
// PDF builder exists; until then each of these actions shows nothing.
struct DevisDocumentActions {
    std::function<void(QWidget* parent, const Devis& d)> imprimer;
    std::function<void(QWidget* parent, const Devis& d)> partager;
    std::function<void(QWidget* parent, const Devis& d)> envoyerParEmail;
};
void setDevisDocumentActions(DevisDocumentActions actions);
const DevisDocumentActions& devisDocumentActions();

// How the sheet opens an invoice (the invoice sheet lives with the invoices).
using FactureOpener = std::function<void(QWidget* parent, const std::string& factureId)>;
void setFactureOpener(FactureOpener opener);
const FactureOpener& factureOpener();

struct StatutDevisLook {
    QColor couleur;
    const char* icone;
    const char* label;
    const char* description;
};
const StatutDevisLook& statutDevisLook(StatutDevis s);

// A yes/no dialog of the quote screens, named for tests and keyboards:
// "annulerButton" says no, "ouiButton" (the default, red when asked) yes.
bool confirmerDevis(QWidget* parent, const char* name, const QString& titre, const QString& texte, const QString& oui,
                    bool rouge);

// A quote's deletion as the quote screens press it, on their worker: the
// deletion under the quote's key, kept across presses until it goes through
// (so a press after a lost answer meets the first deletion), with its
// journal line written where the quote is removed (journal here on the
// server machine; on a client machine the server's own). Throws the
// deletion's refusal; answers the journal's failure text, empty when written.
QString supprimerDevisJournalise(DevisService& service, JournalOperationService& journal, const Devis& d,
                                 const std::string& userId, const std::string& userName);

// A decimal the way the quote screens' fields hold it: 2 as "2.0", 19.25 as "19.25".
QString decimalText(double v);
// The same decimal as the quote screens show it, with a decimal comma: "2,0", "19,25".
QString decimalAffiche(double v);
// The currency format of the quote screens (fr_FR grouping, current symbol).
QString devisMoney(double amount);
// "dd/MM/yyyy" and "dd/MM/yyyy à HH:mm", local time.
QString devisDay(const DateTime& t);
QString devisDayAtTime(const DateTime& t);
// Quote date plus whole periods of 24 hours.
DateTime dateValiditeDe(const DateTime& dateDevis, std::int64_t dureeJours);

}  // namespace tavrin::devis
