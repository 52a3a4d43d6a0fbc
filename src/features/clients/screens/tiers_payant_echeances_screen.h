#pragma once

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/repository/lan_operation_key.h"
#include "features/clients/models/regle_couverture.h"
#include "features/clients/models/tiers_payant.h"
#include "features/clients/screens/client_form_screen.h"
#include "features/clients/services/tiers_payant_echeances.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tavrin {
class CommentaireThread;
}
namespace tavrin::facturation {
class FacturationService;
}

namespace tavrin::clients {

class TiersPayantEcheancesPdfService;
class EcheancesVenteModel;

// What one sale card shows.
struct CarteVente {
    QString client;
    QString date;
    QString statut;  // the badge
    QString reference;
    QStringList articles;      // "nom x q" of the first three lines, or "Aucun article"
    QStringList montantsLignes;
    QString autres;            // "+ 2 autres articles", or empty
    QString partClient;
    QString partTiers;
    QString totalVente;
    QString dejaRegle;         // empty when the payer settled nothing
    QString resteAPayer;
    bool resteDu = false;
};
CarteVente carteVente(const EcheancesTiersPayant& etat, const ventes::Vente& v);
QString libelleEcheanceStat(EcheanceStat s);

// The sheet that invoices the sales still to invoice in one global invoice:
// all preselected, due in 30 days.
class FactureGlobaleSheet : public QDialog {
    Q_OBJECT
public:
    using Confirm = std::function<void(std::vector<ventes::Vente> selection, DateTime dateEcheance)>;
    FactureGlobaleSheet(const TiersPayant& tp, std::vector<ventes::Vente> offertes, std::map<std::string, double> restes,
                        Confirm confirm, QWidget* parent = nullptr);

    void toggle(const std::string& venteId, bool on);
    void toggleAll();
    // A day within today and today plus 730 days; others are refused.
    bool pickDate(const QDate& d);
    void confirm();

    const std::set<std::string>& selected() const { return selected_; }
    std::vector<ventes::Vente> selectedVentes() const;
    double totalSelectionne() const;
    const DateTime& dateEcheance() const { return dateEcheance_; }

private:
    void redraw();

    std::vector<ventes::Vente> offertes_;
    std::map<std::string, double> restes_;
    Confirm confirm_;
    std::set<std::string> selected_;
    DateTime dateEcheance_;
    bool submitting_ = false;
    std::map<std::string, QCheckBox*> boxes_;
    QPushButton* dateBtn_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* toggleAll_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* totalAmount_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* create_ = nullptr;
};

// The statement of one payer organisation: its covered sales with the
// payer's share and status, its totals and global invoices, its comments,
// the PDF export and the global invoice.
class TiersPayantEcheancesScreen : public QWidget {
    Q_OBJECT
public:
    TiersPayantEcheancesScreen(TiersPayant tiersPayant, ClientScreensServices services = {},
                               facturation::FacturationService* facturation = nullptr, QWidget* parent = nullptr);
    ~TiersPayantEcheancesScreen() override;

    void loadData();
    void setFiltre(FiltreStat f);
    void openForm();
    void showPdfOptions();
    void generatePdf(bool share);
    void showFactureGlobaleSheet();
    void creerFactureGlobale(const std::vector<ventes::Vente>& ventes, const DateTime& dateEcheance);

    bool isLoading() const { return loading_; }
    bool invoiceInProgress() const { return invoiceInProgress_; }
    bool pdfInProgress() const { return pdfInProgress_; }
    FiltreStat filtre() const { return filtre_; }
    const EcheancesTiersPayant& etat() const { return *etat_; }
    std::vector<const ventes::Vente*> ventesFiltered() const { return etat_->ventesFiltered(filtre_); }
    CommentaireThread* commentaires() const { return thread_; }
    QListView* venteList() const { return list_; }
    // Tests: the PDF service, to read the document back.
    TiersPayantEcheancesPdfService& pdfService() const { return *pdf_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildFrame();
    void redraw();
    void rebuildFactures();
    void placeFab();
    void failure(const QString& text);

    TiersPayant tp_;
    ClientScreensServices services_;
    facturation::FacturationService* facturation_ = nullptr;
    std::unique_ptr<TiersPayantEcheancesPdfService> pdf_;
    std::shared_ptr<const EcheancesTiersPayant> etat_ = std::make_shared<EcheancesTiersPayant>();
    std::vector<RegleCouverture> regles_;  // the payer's coverage rules, read with the sales
    bool loading_ = true;
    bool pdfInProgress_ = false;
    bool invoiceInProgress_ = false;
    FiltreStat filtre_ = FiltreStat::toutes;

    QToolButton* pdfBtn_ = nullptr;
    QWidget* pdfBusy_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* couverture_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* totalAFacturer_ = nullptr;
    QLabel* totalFacture_ = nullptr;
    QLabel* totalEncaisse_ = nullptr;
    QLabel* totalRestantDu_ = nullptr;
    QWidget* factures_ = nullptr;
    QVBoxLayout* facturesLayout_ = nullptr;
    std::vector<QPushButton*> filtres_;
    QListView* list_ = nullptr;
    EcheancesVenteModel* model_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* fab_ = nullptr;
    CommentaireThread* thread_ = nullptr;

    Subscription facturationWatch_;
    ventes::LatestLoad load_{this};
    ventes::LatestLoad pdfJob_{this};
    ventes::LatestLoad invoice_{this};
    // The payer's global invoice is one action until it goes through: a press
    // again after a lost answer meets the invoice the server made first.
    std::shared_ptr<LanActionsParDocument> invoiceAction_ = std::make_shared<LanActionsParDocument>();
};

}  // namespace tavrin::clients
