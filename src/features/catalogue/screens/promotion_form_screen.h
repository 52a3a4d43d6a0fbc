#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/database/record_patch.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/models/categorie.h"
#include "features/catalogue/models/famille.h"
#include "features/catalogue/models/promotion.h"
#include "features/catalogue/screens/promotions_screen.h"
#include "features/ventes/screens/cash_screen_support.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QCheckBox;
class QStackedWidget;

namespace tavrin::catalogue {

class ArticleCheckList;

// Creates or edits one promotion: name, discount, period and the articles it
// lowers. Ends with finished(true) once the promotion is stored; leaving
// without storing ends with finished(false).
class PromotionFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit PromotionFormScreen(std::optional<Promotion> promotion, PromotionScreenServices services = {},
                                 QWidget* parent = nullptr);
    ~PromotionFormScreen() override;

    bool isEdit() const { return edited_.has_value(); }
    bool isLoading() const { return loading_; }
    bool isSaving() const { return saving_; }
    const DateTime& dateDebut() const { return dateDebut_; }
    const DateTime& dateFin() const { return dateFin_; }
    const std::vector<std::string>& selection() const { return selection_; }
    ArticleCheckList* articleList() const { return list_; }
    // The ids of the articles the list shows.
    std::vector<std::string> filteredArticleIds() const;

    void loadData();
    // A day picked for the start (00:00) or the end (its last instant).
    void pickDate(bool debut, int year, int month, int day);
    // Opens the day picker for one of the two dates.
    void selectDate(bool debut);
    void save();
    // Leaves without storing.
    void cancel();

signals:
    void finished(bool saved);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildCard(const char* icon, const QString& title, QWidget* content, QLabel** titleLabel = nullptr);
    void applyLists();
    void applyFilter();
    void refreshSelectionTitle();
    void refreshDates();
    void refreshTypeRemise();
    bool validate();
    void onToggled(const std::string& id, bool checked);
    void addToSelection(const std::string& id);

    PromotionScreenServices services_;
    std::optional<Promotion> edited_;
    DateTime dateDebut_, dateFin_;
    TypeRemise typeRemise_ = TypeRemise::pourcentage;
    std::vector<std::string> selection_;
    std::unordered_set<std::string> selected_;
    std::vector<Famille> familles_;
    std::vector<Categorie> categories_;
    std::optional<std::string> familleId_, categorieId_;
    QString search_;
    bool loading_ = true;
    bool saving_ = false;
    bool finished_ = false;
    ventes::LatestLoad load_{this};
    ventes::LatestLoad save_{this};
    // This form's saves (the values a conflict showed, the key of the save not yet through).
    std::shared_ptr<RecordPatchSession> session_ = std::make_shared<RecordPatchSession>();

    QLabel* title_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QWidget* savingIndicator_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLineEdit* nom_ = nullptr;
    QLabel* nomError_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QCheckBox* actif_ = nullptr;
    QRadioButton* pourcentage_ = nullptr;
    QRadioButton* montantFixe_ = nullptr;
    QLabel* valeurLabel_ = nullptr;
    QLineEdit* valeur_ = nullptr;
    QLabel* valeurSuffix_ = nullptr;
    QLabel* valeurError_ = nullptr;
    QPushButton* debutButton_ = nullptr;
    QPushButton* finButton_ = nullptr;
    QLabel* articlesTitle_ = nullptr;
    QComboBox* famille_ = nullptr;
    QComboBox* categorie_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    ArticleCheckList* list_ = nullptr;
    QLabel* aucunArticle_ = nullptr;
};

}  // namespace tavrin::catalogue
