/*
 * Declares the page for a single invoice, whose id is fixed at construction. The invoice held and
 * the loading flag together select what is displayed: loading, not found or the cards. loadData
 * renews both, and the public actions use the same state as the buttons.
 */
#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "features/facturation/models/facture.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin {
class CommentaireThread;
}

namespace tavrin::facturation {

// The invoice sheet: header, lines, totals, notes, status, actions and the
// comment thread of one invoice.
class FactureDetailScreen : public QWidget {
    Q_OBJECT
public:
    FactureDetailScreen(FacturationScreenServices services, std::string factureId, QWidget* parent = nullptr);

    void loadData();
    void handleMenuAction(const QString& value);
    void validerFacture();
    void showAnnulationDialog();
    void generatePdf();
    void envoyerParEmail();
    void navigateToEdit();

    // Empty until a load succeeds, and also when the id matches no invoice. The reference follows
    // the member, so its content changes at the next load.
    const std::optional<Facture>& facture() const { return facture_; }
    bool isLoading() const { return loading_; }
    // The menu's entries on display, by value.
    QStringList menuValues() const;
    CommentaireThread* commentaires() const { return thread_; }

private:
    void loadPermissions();
    void refreshView();
    QWidget* headerCard(const Facture& f);
    QWidget* lignesCard(const Facture& f);
    QWidget* totalsCard(const Facture& f);
    QWidget* statusCard(const Facture& f);
    QWidget* notesCard(const Facture& f);
    QWidget* actionsCard(const Facture& f);

    FacturationScreenServices services_;
    std::string factureId_;
    std::optional<Facture> facture_;
    // Starts true so that a missing invoice is not taken for "not found" before the first read
    // ends.
    bool loading_ = true;
    bool canModify_ = false, canValidate_ = false, canCancel_ = false, canDuplicate_ = false, canPrint_ = false,
         canEmail_ = false;
    QLabel* title_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* pdfButton_ = nullptr;
    QPushButton* emailButton_ = nullptr;
    QPushButton* menuButton_ = nullptr;
    QStackedWidget* body_ = nullptr;
    // refreshView deletes everything in these two columns; lasting widgets belong elsewhere.
    QVBoxLayout* left_ = nullptr;
    QVBoxLayout* right_ = nullptr;
    CommentaireThread* thread_ = nullptr;
    ventes::LatestLoad load_{this};
    // Declared last, so it is destroyed first, before load_ and the state its callback uses.
    Subscription refreshWatch_;
};

}  // namespace tavrin::facturation
