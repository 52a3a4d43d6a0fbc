/*
 * Keeps the history of cash sessions in two lists, the sessions loaded and the subset that passes
 * the search text, the status and the period. The cards and the figures follow the subset, so a
 * filter changes both together. A reload replaces the sessions and leaves the filters as they
 * were. Activating a card opens the dialog on that session.
 */
#pragma once

#include <QDate>
#include <QDialog>
#include <QWidget>

#include <optional>
#include <vector>

#include "features/ventes/models/session_caisse.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::ventes {
class CardList;
}

namespace tavrin::journaux_caisse {

// The history of the cash sessions: four figures over the sessions shown,
// search, status and period filters, one card per session and its sheet.
class JournauxCaisseScreen : public QWidget {
    Q_OBJECT
public:
    explicit JournauxCaisseScreen(ventes::CashScreenServices services = {}, QWidget* parent = nullptr);
    ~JournauxCaisseScreen() override;

    // Both accessors give references to the screen's own vectors, so a caller that reloads or
    // changes a filter must read them again or keep a copy.
    const std::vector<ventes::SessionCaisse>& sessions() const { return sessions_; }
    const std::vector<ventes::SessionCaisse>& filteredSessions() const { return filteredSessions_; }
    bool isLoading() const { return isLoading_; }

    void loadSessions(bool silent = false);
    void setSearchQuery(const QString& text);
    void setFiltreStatut(std::optional<ventes::StatutCaisse> statut);
    // Both ends are whole days and included: 16/12 to 16/12 keeps a session opened at 23:59 on the
    // 16th.
    void setPeriode(std::optional<QDate> debut, std::optional<QDate> fin);
    void selectDateRange();
    void clearFilters();
    void showSessionDetails(const ventes::SessionCaisse& session);

private:
    void applyFilters();
    void refreshTerms();
    void refreshView();

    ventes::CashScreenServices services_;
    ventes::LatestLoad load_{this};
    Subscription refreshWatch_;
    Subscription termsWatch_;
    std::vector<ventes::SessionCaisse> sessions_;
    std::vector<ventes::SessionCaisse> filteredSessions_;
    // True before the first load, so an empty list is not yet read as an empty history.
    bool isLoading_ = true;
    QString searchQuery_;
    // With no status, no dates and an empty search text, every loaded session is shown.
    std::optional<ventes::StatutCaisse> filtreStatut_;
    std::optional<QDate> dateDebut_;
    std::optional<QDate> dateFin_;

    // These pointers have no initial value: the constructor must set each one before a method uses
    // it.
    QLabel* title_;
    QStackedWidget* body_;
    QLabel* statSessions_;
    QLabel* statOuvertes_;
    QLabel* statVentes_;
    QLabel* statCa_;
    QLabel* statEcarts_;
    QLineEdit* search_;
    QComboBox* statut_;
    QPushButton* periode_;
    QPushButton* clear_;
    QStackedWidget* listStack_;
    QLabel* empty_;
    ventes::CardList* list_;
};

// The read-only sheet of one session.
class SessionDetailDialog : public QDialog {
    Q_OBJECT
public:
    explicit SessionDetailDialog(const ventes::SessionCaisse& session, QWidget* parent = nullptr);
};

// "JournauxCaisseScreen", the "caisse" module's screen in the shells.
void registerJournauxCaisseScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::journaux_caisse
