#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/fournisseurs/models/fournisseur.h"
#include "features/stocks/models/article_selectionne.h"
#include "features/stocks/models/mouvement_stock.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/date_time.h"
#include "platform/subscription.h"
#include "core/widgets/number_field.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavrin {
class IsarDatabaseService;
template <class T>
class PostedValueNotifier;
namespace fournisseurs {
class FournisseurService;
}
}  // namespace tavrin

namespace tavrin::stocks {

class StockService;
class ArticleRowWidget;

struct ValidationMouvementServices {
    IsarDatabaseService* database = nullptr;                 // null: the process-wide one
    StockService* stock = nullptr;                           // null: the process-wide one
    fournisseurs::FournisseurService* fournisseurs = nullptr;  // null: the process-wide one
    PostedValueNotifier<int>* refreshCounter = nullptr;      // null: the change feed's
};

// Step 2 of a stock movement: the picked lines with their quantities, more
// lines from the catalogue, the movement's information, the totals, and the
// validation. An exit is recorded at once; an entry becomes a draft supply
// request. The lines given are shared with the opener (a quantity changed
// here is changed there); the list sent is a copy. onDone(true) runs once a
// movement was recorded, just before the page closes.
class ValidationMouvementScreen : public QWidget {
    Q_OBJECT
public:
    using Lines = std::vector<std::shared_ptr<ArticleSelectionne>>;
    ValidationMouvementScreen(TypeMouvement type, Lines articles, ValidationMouvementServices services = {},
                              std::function<void(bool)> onDone = {}, QWidget* parent = nullptr);
    ~ValidationMouvementScreen() override;

    void validerMouvement();
    void ajouterArticles();
    // Appends lines returned by the addition dialog.
    void appendArticles(const std::vector<ArticleSelectionne>& added);

    double totalHT() const;
    double montantTVA() const { return totalHT() * tauxTVA_ / 100; }
    double totalTTC() const { return totalHT() + totalHT() * tauxTVA_ / 100; }
    const Lines& articles() const { return articles_; }
    bool isLoading() const { return isLoading_; }
    const std::string& mouvementId() const { return mouvementId_; }
    const std::vector<fournisseurs::Fournisseur>& fournisseursActifs() const { return fournisseurs_; }
    const std::optional<fournisseurs::CanalCommunication>& canalSelectionne() const { return canalSelectionne_; }
    // The narrow window's information sheet: the panel's very fields, over the
    // lower three quarters of the page, dragged by its handle between 40 % and
    // 95 % of the height; a tap above it closes it.
    void openInformationsSheet();
    void closeInformationsSheet();
    bool informationsSheetOpen() const;
    // Drags the sheet's top edge to the given height share (kept in 0.4..0.95).
    void setSheetHeightShare(double share);
    double sheetHeightShare() const { return sheetShare_; }
    void setDateMouvement(const DateTime& d);
    // The date picker: from 1 January 2020 to a year ahead; shown only, the
    // service dates the movement itself.
    void selectDate();

    // Tests: the addition dialog is answered by this instead of a person.
    static void setAjoutDialogForTests(
        std::function<std::optional<std::vector<ArticleSelectionne>>(const std::vector<catalogue::Article>&,
                                                                     const std::vector<std::string>& excluded, bool entree)>
            answer);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    IsarDatabaseService& db() const;
    StockService& stock() const;
    void buildRows();
    void refreshTotals();
    void refreshLayout();
    void loadFournisseurs();
    void showError(const QString& text);
    bool entree() const { return type_ == TypeMouvement::entree; }
    void selectFournisseur(int index);
    void placeSheet();
    bool eventFilter(QObject* watched, QEvent* event) override;

    TypeMouvement type_;
    Lines articles_;
    ValidationMouvementServices services_;
    std::function<void(bool)> onDone_;
    std::vector<catalogue::Article> articlesDisponibles_;
    std::vector<fournisseurs::Fournisseur> fournisseurs_;
    std::optional<std::string> fournisseurSelectionne_;
    std::optional<fournisseurs::CanalCommunication> canalSelectionne_;
    std::vector<fournisseurs::CanalCommunication> canauxOfferts_;
    double tauxTVA_ = 0;
    DateTime dateMouvement_;
    bool isLoading_ = false;
    // Drawn once: every press of the same validation records one exit.
    std::string mouvementId_;

    QVBoxLayout* rowsLayout_ = nullptr;
    QWidget* infoPanel_ = nullptr;
    QLabel* counter_ = nullptr;
    QLabel* totalHTLabel_ = nullptr;
    QLabel* tvaLabel_ = nullptr;
    QLabel* totalTTCLabel_ = nullptr;
    QLabel* headerTotal_ = nullptr;
    QLabel* dateLabel_ = nullptr;
    NumberField* tvaField_ = nullptr;
    QLineEdit* motif_ = nullptr;
    QLineEdit* beneficiaire_ = nullptr;
    QLineEdit* reference_ = nullptr;
    QLineEdit* magasin_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QComboBox* fournisseur_ = nullptr;
    QLabel* fournisseurError_ = nullptr;
    QLabel* canalLabel_ = nullptr;
    QComboBox* canal_ = nullptr;
    QHBoxLayout* body_ = nullptr;
    QWidget* sheetBackdrop_ = nullptr;
    QFrame* sheet_ = nullptr;
    QWidget* sheetHandle_ = nullptr;
    QScrollArea* sheetScroll_ = nullptr;
    double sheetShare_ = 0.75;
    int dragStartY_ = -1;
    double dragStartShare_ = 0.75;
    QPushButton* valider_ = nullptr;
    QPushButton* validerMobile_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    QLabel* bottomTotal_ = nullptr;
    bool mobile_ = false;
    Subscription refreshWatch_;
    ventes::LatestLoad fournisseursLoad_{this};
    ventes::LatestLoad validation_{this};
    ventes::LatestLoad catalogue_{this};
};

}  // namespace tavrin::stocks
