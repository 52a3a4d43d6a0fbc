#pragma once

#include <QDate>
#include <QDialog>
#include <QTime>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/expression_besoin/models/expression_besoin.h"
#include "features/fournisseurs/models/fournisseur.h"
#include "platform/date_time.h"
#include "core/widgets/number_field.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace tavrin {
class PdfPreview;
}

namespace tavrin::achats {

// Opens the supplier form for a new supplier above from and tells the
// supplier it saved (never told when left without saving).
using NouveauFournisseur =
    std::function<void(QWidget* from, std::function<void(const fournisseurs::Fournisseur&)> saved)>;

// The supplier search of the pricing dialogs: a field and its options, the
// whole list while the field is empty, else the suppliers whose name (or
// failing that whose code) holds the typed text, in any case.
class FournisseurRecherche : public QWidget {
    Q_OBJECT
public:
    explicit FournisseurRecherche(std::vector<fournisseurs::Fournisseur> fournisseurs, QWidget* parent = nullptr);
    void setTexte(const QString& texte);
    // The options shown, in list order.
    const std::vector<fournisseurs::Fournisseur>& options() const { return options_; }
    void choisir(const fournisseurs::Fournisseur& f);
    void ajouter(const fournisseurs::Fournisseur& f);
    const std::optional<fournisseurs::Fournisseur>& choisi() const { return choisi_; }
    std::function<void()> onChoisi;

private:
    void filtrer();
    std::vector<fournisseurs::Fournisseur> tous_;
    std::vector<fournisseurs::Fournisseur> options_;
    std::optional<fournisseurs::Fournisseur> choisi_;
    QLineEdit* champ_;
    QListWidget* liste_;
};

// Prices some or all of the lines without order of an article requisition,
// names their supplier and the expected delivery, and answers one order.
class AssocierPrixDialog : public QDialog {
    Q_OBJECT
public:
    struct Resultat {
        fournisseurs::Fournisseur fournisseur;
        DateTime dateReceptionPrevue;
        std::vector<expression_besoin::LigneExpressionBesoin> lignes;  // with their new prices
    };

    AssocierPrixDialog(const expression_besoin::ExpressionBesoin& e, std::vector<fournisseurs::Fournisseur> fournisseurs,
                       NouveauFournisseur nouveauFournisseur, QWidget* parent = nullptr);

    void setArticleChoisi(const std::string& articleId, bool choisi);
    bool articleChoisi(const std::string& articleId) const { return choisis_.count(articleId) > 0; }
    FournisseurRecherche* recherche() const { return recherche_; }
    void setDate(const QDate& jour);
    void setHeure(const QTime& heure);
    NumberField* champPrix(const std::string& articleId) const;
    bool prixVisibles() const;
    // "Créer BC": the checks in order; the first failure is shown and
    // keeps the dialog open, else it closes with a yes.
    bool creer();
    QString erreur() const;
    Resultat resultat() const;
    void ouvrirNouveauFournisseur();

    // "12.5" with blanks around; a comma or any other character: none.
    static std::optional<double> lirePrix(const QString& texte);
    // The stored price written without decimals, rounded; none: empty.
    static QString texteInitial(const std::optional<double>& prix);

private:
    void rafraichir();
    void montrerErreur(const QString& texte);

    std::vector<expression_besoin::LigneExpressionBesoin> offertes_;
    std::set<std::string> choisis_;
    std::map<std::string, NumberField*> prix_;
    std::map<std::string, QCheckBox*> cases_;
    std::vector<QWidget*> lignesPrix_;  // one per offered line
    NouveauFournisseur nouveauFournisseur_;
    FournisseurRecherche* recherche_;
    QLabel* choisiBox_;
    QPushButton* date_;
    QPushButton* heure_;
    QWidget* sectionPrix_;
    QLabel* erreur_;
    std::optional<QDate> jour_;
    std::optional<QTime> temps_;
};

// Prices every charge line of a charge requisition and names its supplier if any.
class AssocierPrixChargesDialog : public QDialog {
    Q_OBJECT
public:
    AssocierPrixChargesDialog(const expression_besoin::ExpressionBesoin& e,
                              std::vector<fournisseurs::Fournisseur> fournisseurs, QWidget* parent = nullptr);
    NumberField* champPrix(const std::string& ligneId) const;
    FournisseurRecherche* recherche() const { return recherche_; }
    bool valider();
    QString erreur() const;
    // Every charge line with the price read from its field ("," as "."), 0 when unreadable.
    std::vector<expression_besoin::LigneCharge> lignes() const;

private:
    std::vector<expression_besoin::LigneCharge> lignes_;
    std::map<std::string, NumberField*> prix_;
    FournisseurRecherche* recherche_;
    QLabel* erreur_;
};

// The supplier's invoice number and date of a delivered requisition.
class EnregistrerFactureDialog : public QDialog {
    Q_OBJECT
public:
    explicit EnregistrerFactureDialog(const expression_besoin::ExpressionBesoin& e, QWidget* parent = nullptr);
    QLineEdit* champNumero() const { return numero_; }
    // A picked day: that day at midnight.
    void setJour(const QDate& jour);
    bool valider();
    QString erreur() const;
    std::string numeroFacture() const;
    const DateTime& dateFacture() const { return dateFacture_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* numero_;
    QPushButton* date_;
    QLabel* erreur_;
    DateTime dateFacture_;
};

// The pages of a purchase order, with "Envoyer à" (when offered),
// "Imprimer" (the dialog stays open) and a close button.
class BonCommandePreviewDialog : public QDialog {
    Q_OBJECT
public:
    struct Options {
        QString titre;
        QString sousTitre;  // beside the title, in grey (may be empty)
        std::string pdf;
        QString envoyer;  // the e-mail button's text; empty: no button
        std::function<void()> onEnvoyer;
        std::function<void()> onImprimer;
    };
    BonCommandePreviewDialog(Options options, QWidget* parent = nullptr);
    PdfPreview* preview() const { return preview_; }

private:
    Options options_;
    PdfPreview* preview_;
};

// The day picker of the dialogs: none when cancelled.
std::optional<QDate> achatChoisirJour(QWidget* parent, const QDate& premier, const QDate& affiche, const QDate& dernier);

}  // namespace tavrin::achats
