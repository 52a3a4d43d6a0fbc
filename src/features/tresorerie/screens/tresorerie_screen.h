#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "features/parametres/models/parametres_ventes.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "features/tresorerie/screens/operation_form_dialog.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "platform/subscription.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QBoxLayout;

namespace tavrin {
class AppTerminologyService;
template <class T>
class PostedValueNotifier;
}  // namespace tavrin
namespace tavrin::facturation {
class FacturationService;
}
namespace tavrin::parametres {
class ParametresService;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::tresorerie {

// What one load of the dashboard reads: the five requests run together on
// the worker; the latest operations and the last seven calendar days come
// from indexed reads, not from every operation.
struct TableauDeBordDonnees {
    std::map<std::string, double> stats;
    std::vector<CompteTresorerie> comptes;
    std::map<std::string, double> fluxMois;
    FluxParCategorie categories;
    std::vector<OperationTresorerie> dernieres;
    std::vector<QDate> jours;  // today and the six days before, oldest first
    std::vector<double> entrees, sorties;
};
TableauDeBordDonnees chargerTableauDeBord(TresorerieService& t, const QDate& aujourdhui);

class DonutChart;
class EvolutionChart;
class TresoComptesGrille;
class TresoSpeedDial;

struct TresorerieDashboardServices {
    TresorerieScreenServices screens{};
    parametres::ParametresService* parametres = nullptr;
    facturation::FacturationService* factures = nullptr;  // the operation rows' invoice look-up
    PostedValueNotifier<int>* refreshCounter = nullptr;
    AppTerminologyService* terminology = nullptr;
};

// The treasury module's page: the month's four figures, the active
// accounts, the payment modes, three charts and the five latest operations,
// with a speed dial of the treasury actions. It only reads; every change is
// made in a screen or dialog it opens, and it reloads when that closes.
class TresorerieScreen : public QWidget {
    Q_OBJECT
public:
    // The cash-in, cash-out and reconciliation pages; an unset one hides its action.
    struct Openers {
        std::function<QWidget*()> encaissement;
        std::function<QWidget*()> decaissement;
        std::function<QWidget*()> rapprochement;
    };
    static Openers& openers();

    // The grid's columns and a card's width-to-height ratio at these widths;
    // whether the three charts stand in one row.
    static int colonnesGrille(int largeur);
    static double ratioCarte(double largeurCarte);
    static bool chartsEnLigne(int largeur);

    explicit TresorerieScreen(TresorerieDashboardServices services = {}, QWidget* parent = nullptr);
    ~TresorerieScreen() override;

    void loadData(bool silent = false);
    bool loading() const { return loading_; }
    int loadsStarted() const { return loadsStarted_; }
    const std::map<std::string, double>& stats() const { return stats_; }
    const std::vector<CompteTresorerie>& comptesActifs() const { return comptesActifs_; }
    const std::vector<OperationTresorerie>& dernieres() const { return dernieres_; }
    const std::vector<parametres::ModePaiementConfig>& modes() const { return modes_; }
    const FluxParCategorie& fluxCategories() const { return fluxCategories_; }
    double entreesMois() const { return entreesMois_; }
    double sortiesMois() const { return sortiesMois_; }
    // Entries and exits of the last seven calendar days, oldest first, and their days.
    const std::vector<double>& entreesJours() const { return entreesJours_; }
    const std::vector<double>& sortiesJours() const { return sortiesJours_; }
    const std::vector<QDate>& jours() const { return jours_; }
    QString title() const;

    void setSpeedDialOpen(bool open);
    bool speedDialOpen() const { return dialOpen_; }
    void showOperationForm();
    void showCompteForm(const std::optional<CompteTresorerie>& compte);
    void openOperations(const std::optional<std::string>& compteId);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void loadPermissions();
    void redraw();
    void redrawComptes();
    void redrawModes();
    void redrawCharts();
    void redrawDernieres();
    void placeDial();
    void ouvrirPage(QWidget* page);

    TresorerieDashboardServices services_;
    bool loading_ = true;
    bool dialOpen_ = false;
    int loadsStarted_ = 0;
    std::map<std::string, double> stats_;
    std::vector<CompteTresorerie> comptesActifs_;
    std::vector<OperationTresorerie> dernieres_;
    double entreesMois_ = 0;
    double sortiesMois_ = 0;
    FluxParCategorie fluxCategories_;
    std::vector<parametres::ModePaiementConfig> modes_;
    std::vector<double> entreesJours_;
    std::vector<double> sortiesJours_;
    std::vector<QDate> jours_;
    struct Droits {
        bool creerCompte = false, modifierCompte = false, gererComptes = false, creerOperation = false,
             voirOperations = false, encaissement = false, decaissement = false, rapprocher = false;
    } droits_;

    Subscription refresh_, terms_;
    ventes::LatestLoad* load_;
    QLabel* title_;
    QLabel* statValues_[4];
    QStackedWidget* body_;
    QPushButton* gererComptes_;
    QStackedWidget* comptesStack_;
    TresoComptesGrille* grille_;
    QPushButton* creerCompte_;
    QStackedWidget* modesStack_;
    QWidget* modesChips_;
    QBoxLayout* charts_;
    DonutChart* donutMois_;
    QLabel* moisVide_;
    QLabel* legendeEntrees_;
    QLabel* legendeSorties_;
    DonutChart* donutCategories_;
    QLabel* categoriesVide_;
    QVBoxLayout* legendeCategories_;
    EvolutionChart* evolution_;
    QLabel* evolutionVide_;
    QLabel* badge_;
    QStackedWidget* dernieresStack_;
    QVBoxLayout* dernieresList_;
    TresoSpeedDial* dial_;
};

}  // namespace tavrin::tresorerie
