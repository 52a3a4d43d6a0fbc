#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "features/ventes/models/vente.h"
#include "features/ventes/screens/pos_catalogue.h"
#include "core/widgets/number_field.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QFrame;

namespace tavrin::ventes::pos {

// The cart column: the lines with their quantity and discount controls, the
// totals with VAT by rate, the global discount and the payer's share. It
// changes nothing itself: every edit goes back through its actions.
class PosPanierPanel : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const std::string&, double)> quantite;
        std::function<void(const std::string&, double)> remiseLigne;
        std::function<void(const std::string&)> supprimer;
        std::function<void(double)> remiseGlobale;
        std::function<void()> vider;
        std::function<void()> payer{};
        std::function<void()> acompte{};
        std::function<void()> commande{};
        std::function<void()> sauverCommande{};
    };
    struct Droits {
        bool vider = false, remiseGlobale = false, quantite = false, supprimer = false, remiseLigne = false;
        bool encaisser = false, acompte = false, commande = false, sauverCommande = false;
        // From the dialog's result to the end of the finalisation.
        bool occupe = false;
        // The loaded order's reference and author, for the cart's tag.
        std::optional<std::string> commandeReference{};
        std::string commandePar{};
        // An order must be loaded before cashing: the pay area offers only its creation.
        bool commandeRequise = false;
    };

    PosPanierPanel(Actions actions, QWidget* parent = nullptr);
    void setVente(const std::optional<Vente>& vente, const std::optional<std::string>& tiersNom,
                  std::optional<double> partTiers, const StockMap& stock,
                  const std::map<std::string, std::int64_t>& stocksVirtuels, const Droits& droits);
    // Cuts every control off its action. The owner calls it as it starts to
    // go: a field that still holds the focus finishes its edit while the
    // widgets are torn down, and that edit must not reach a screen half gone.
    void detacher();

    // "," read as the decimal point; outside 0..100 or unreadable counts as 0.
    static double lireRemise(const QString& text);
    // The line discount's tag: "0%", or "-12.3%" for a discount of 12.34.
    static QString remiseLigneTexte(double remise);
    // "3", "2.5".
    static QString formatQty(double q);
    // "TVA 18%", "TVA 19,25%".
    static QString libelleTva(double taux);

private:
    QWidget* ligneTile(const LigneVente& l, double maximum, const Droits& d);

    Actions a_;
    QLabel* badge_;
    QLabel* tagCommande_;
    QPushButton* vider_;
    QWidget* lignesBox_;
    QVBoxLayout* lignesLayout_;
    QLabel* vide_;
    QWidget* remiseRow_;
    NumberField* remisePct_;
    NumberField* remiseMontant_;
    QVBoxLayout* totaux_;
    QWidget* totauxBox_;
    QFrame* tiersBox_;
    QLabel* tiersNom_;
    QLabel* tiersPart_;
    QLabel* netClient_;
    QLabel* total_;
    QPushButton* payer_;
    QPushButton* acompte_;
    QPushButton* commande_;
    QPushButton* sauverCommande_;
    QPushButton* creerCommande_;
    double sousTotal_ = 0;
    bool miroir_ = false;
    bool avaitLignes_ = false;
};

}  // namespace tavrin::ventes::pos
