#pragma once

#include <QDialog>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/facturation/models/ligne_facture.h"
#include "features/facturation/models/taxe.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QVBoxLayout;

namespace tavrin::facturation {

class FieldErrorLabel;

// "Ajouter une ligne": an invoice line from an article (and its ticked
// variants) or from free text. Article prices include VAT; the line's
// price excludes it.
class LigneFactureDialog : public QDialog {
    Q_OBJECT
public:
    LigneFactureDialog(std::vector<catalogue::Article> articles, std::vector<Taxe> taxes, double tauxTvaParDefaut,
                       QWidget* parent = nullptr);

    // What a choice among the article suggestions does; none clears it.
    void selectArticle(const std::optional<catalogue::Article>& article);
    void setSansVariante(bool on);
    void setVarianteCochee(const std::string& varianteId, bool on);
    // The suggestions for a typed text, as shown ("code - nom").
    QStringList articleSuggestions(const QString& typed) const;

    // Builds the lines and closes; nothing while a field is refused (each
    // says why beside it): an empty description, a quantity of 0 or less, a
    // price that is not a number of 0 or more, a discount outside 0..100 %.
    void ajouter();
    const std::vector<LigneFacture>& lignes() const { return lignes_; }

    double prix() const { return prix_; }
    double quantite() const { return quantite_; }
    double tauxTva() const { return tauxTva_; }

    // A typed number: "2,5" and "2.5" both read 2.5; none for anything else.
    static std::optional<double> lireNombre(const QString& text);
    // An article's price without its VAT.
    static double prixHorsTaxe(double prixTTC, double tva);

private:
    void setPrix(double prix);
    void rebuildVariants();
    void rebuildTva();
    const catalogue::ArticleVariante* variante(const std::string& id) const;
    std::vector<const catalogue::ArticleVariante*> variantesActives() const;

    std::vector<catalogue::Article> articles_;
    std::vector<Taxe> taxes_;
    double tauxDefaut_;
    std::optional<catalogue::Article> article_;
    std::set<std::string> variantes_;
    bool sansVariante_ = false;
    double quantite_ = 1;
    double prix_ = 0;
    double remise_ = 0;
    double tauxTva_;
    std::vector<LigneFacture> lignes_;

    QLineEdit* articleField_;
    QGroupBox* variantsBox_;
    QVBoxLayout* variantsLayout_;
    QLineEdit* description_;
    QLineEdit* quantiteField_;
    QLineEdit* prixField_;
    QLineEdit* remiseField_;
    QComboBox* tva_;
    FieldErrorLabel* descriptionErreur_;
    FieldErrorLabel* quantiteErreur_;
    FieldErrorLabel* prixErreur_;
    FieldErrorLabel* remiseErreur_;
};

}  // namespace tavrin::facturation
