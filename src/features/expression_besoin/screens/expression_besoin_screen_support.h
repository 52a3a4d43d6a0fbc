#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

#include "features/expression_besoin/models/expression_besoin.h"
#include "features/users/models/user.h"

class QPushButton;
class QStackedWidget;
class QWidget;

namespace tavrin {
class IsarDatabaseService;
class JournalOperationService;
template <class T>
class PostedValueNotifier;
class EmplacementSessionService;
}  // namespace tavrin

namespace tavrin::expression_besoin {

class ExpressionBesoinService;

// The label, colour and icon of a status, one table for the list and the
// detail screens (and the follow-up card).
struct StatutPresentation {
    QString label;
    QColor couleur;
    const char* icone;  // Material icon name
};
StatutPresentation statutPresentation(StatutExpressionBesoin s);

// What the requisition screens work with; a null or empty member is the
// process-wide one. confirmer asks before a status change or a deletion
// (title, text, confirm button, its colour) and answers true only for the
// confirm button.
struct ExpressionBesoinScreenServices {
    ExpressionBesoinService* service = nullptr;
    IsarDatabaseService* db = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;
    JournalOperationService* journal = nullptr;
    EmplacementSessionService* session = nullptr;
    std::function<std::optional<users::User>()> utilisateur;
    std::function<bool(QWidget* parent, const QString& titre, const QString& texte, const QString& bouton,
                       const QColor& couleur)>
        confirmer;

    ExpressionBesoinScreenServices resolved() const;
};

// Runs a status action or a deletion of one requisition (on the worker that
// owns it) under that action's key, kept across presses until it goes
// through: a press again after a lost answer meets the server's first result.
void ebActionCle(const char* action, const std::string& expressionId, const std::function<void()>& operation);

// "dd/MM/yyyy" and "dd/MM/yyyy HH:mm" in local time.
QString ebJour(const DateTime& t);
QString ebJourHeure(const DateTime& t);
// A whole number without decimals (3), else its shortest decimal form (2.5).
QString ebFormatQuantite(double q);
// "Erreur : " and the error's text, on the failure colour.
void ebErreur(QWidget* context, const QString& texte);
// Pushes page on the page stack holding from, else opens it as a window.
void ebPousser(QWidget* from, QWidget* page);
// Takes page off its stack (or closes its window).
void ebFermer(QWidget* page);
// Whether there is a page under page to go back to.
bool ebPeutRevenir(QWidget* page);

// A requisition page named objectName on its light background, its root
// holding the stack of its pages; the first one, already added, shows an
// endless bar while the page loads.
QStackedWidget* ebPages(QWidget* page, const char* objectName);
// The flat back arrow of a page's bar, named objectName; it closes the page.
QPushButton* ebRetour(QWidget* page, const char* objectName = "");

}  // namespace tavrin::expression_besoin
