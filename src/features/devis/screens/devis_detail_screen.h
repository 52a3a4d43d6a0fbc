#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "features/devis/models/devis.h"
#include "features/devis/screens/devis_screen_support.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tavrin::devis {

// The sheet of one quote: header, lines, totals, status and the actions that
// move it through its life. Every change goes through the quote service;
// the sheet asks, shows the outcome and reads the quote again.
class DevisDetailScreen : public QWidget {
    Q_OBJECT
public:
    struct Droits {
        bool modifier = false, envoyer = false, accepterRefuser = false, convertir = false;
        bool dupliquer = false, supprimer = false, pdf = false, email = false;
    };

    DevisDetailScreen(std::string devisId, DevisScreenServices services = {}, QWidget* parent = nullptr);
    ~DevisDetailScreen() override;

    bool isLoading() const { return isLoading_; }
    const std::optional<Devis>& devis() const { return devis_; }
    const Droits& droits() const { return droits_; }

    void loadDevis();
    // The menu's entries for the quote as it stands, by key.
    std::vector<std::string> menuKeys() const;
    void handleMenuAction(const std::string& key);
    void envoyerDevis();
    void accepterDevis();
    void refuserDevis();
    void convertirEnFacture();
    void navigateToFacture();
    void navigateToEdit();
    void confirmDelete();

signals:
    // The quote was deleted: whoever opened the sheet takes it away.
    void closed();

private:
    void loadPermissions();
    void rebuild();
    QWidget* buildContent();
    QWidget* buildHeaderCard(const Devis& d);
    QWidget* buildLignesCard(const Devis& d);
    QWidget* buildNotesCard(const Devis& d);
    QWidget* buildStatusCard(const Devis& d);
    QWidget* buildTotalsCard(const Devis& d);
    QWidget* buildActionsCard(const Devis& d);
    // Runs one checked action on a worker (what it returns then runs here);
    // its refusal becomes "Erreur: …" on context (the sheet when none).
    void run(std::function<std::function<void()>()> work, QWidget* context = nullptr);

    std::string devisId_;
    DevisScreenServices services_;
    ventes::LatestLoad load_{this};
    BusyPress press_{this};
    Subscription refreshWatch_;
    bool isLoading_ = true;
    std::optional<Devis> devis_;
    Droits droits_;

    QLabel* title_;
    std::vector<QToolButton*> barButtons_;
    QToolButton* menuButton_;
    QStackedWidget* body_;
    QWidget* content_ = nullptr;
};

}  // namespace tavrin::devis
