#pragma once

#include <QWidget>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/expression_besoin/screens/expression_besoin_screen_support.h"
#include "platform/subscription.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QVBoxLayout;

namespace tavrin {
class RecordPatchSession;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::expression_besoin {

class ExpressionBesoinArticlePicker;

// The full-page form that creates a requisition of either kind or edits a
// draft: article lines chosen in the picker, or charge lines typed here, and
// an observation. In edit mode a refresh reloads only the articles, so what
// is being typed stays.
class ExpressionBesoinFormScreen : public QWidget {
    Q_OBJECT
public:
    ExpressionBesoinFormScreen(std::optional<std::string> expressionId, TypeExpressionBesoin kind,
                               ExpressionBesoinScreenServices services = {}, QWidget* parent = nullptr);
    ~ExpressionBesoinFormScreen() override;

    void loadData(bool silent = false);
    void save();
    void addLigneCharge();
    void removeLigne(int index);
    void removeLigneCharge(int index);
    // Opens the picker (modal); its "Appliquer" replaces the listed articles' lines.
    void showSelectArticlesDialog();
    // The picker while it is open (tests drive it), else null.
    ExpressionBesoinArticlePicker* picker() const { return picker_; }

    bool allowed() const { return allowed_; }
    bool loading() const { return loading_; }
    TypeExpressionBesoin kind() const { return kind_; }
    const std::vector<LigneExpressionBesoin>& lignes() const { return lignes_; }
    const std::vector<LigneCharge>& lignesCharges() const { return lignesCharges_; }
    const std::vector<catalogue::Article>& articles() const { return articles_; }

    // The stock rows of every location of the active location's warehouse,
    // summed by article when the picker last opened (none without an active
    // location).
    double stockForActiveEmplacement(const std::string& articleId) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ouvrirPicker();

    // The requisition this form makes, named once for all its presses.
    struct Nouvelle {
        std::string id;
    };
    std::shared_ptr<Nouvelle> nouvelle_ = std::make_shared<Nouvelle>();
    // An edit's saves: the values a conflict showed, and the key kept until one goes through.
    std::shared_ptr<RecordPatchSession> patchSession_;

    struct ChargeFields {
        QLineEdit* libelle;
        QLineEdit* quantite;
        QLineEdit* unite;
        QWidget* supprimer;
        QWidget* rang;
    };
    void placerChamps(ChargeFields& f, bool mobile);
    void loadPermissions();
    void rebuild();
    void rebuildLignes();
    void rebuildResume();
    void rebuildTitle();
    ChargeFields& fieldsFor(const LigneCharge& l);
    // A charge line as its fields read now (label and unit trimmed when asked).
    LigneCharge lue(const LigneCharge& l, bool trim, bool sansSigne) const;

    std::optional<std::string> expressionId_;
    ExpressionBesoinScreenServices services_;
    std::map<std::string, ChargeFields> chargeFields_;
    std::optional<users::User> user_;
    bool allowed_ = false;
    TypeExpressionBesoin kind_;
    std::vector<catalogue::Article> articles_;
    std::optional<ExpressionBesoin> edited_;
    std::vector<LigneExpressionBesoin> lignes_;
    std::vector<LigneCharge> lignesCharges_;
    std::map<std::string, double> stockParArticle_;
    bool loading_ = true;
    bool saving_ = false;
    bool lignesChargees_ = false;  // edit mode: the stored lines were taken once
    Subscription refresh_;
    Subscription terms_;
    ventes::LatestLoad* load_;
    ventes::LatestLoad* stocksLoad_;  // the picker's stock figures, read before it opens
    ExpressionBesoinArticlePicker* picker_ = nullptr;

    QStackedWidget* pages_;
    QLabel* title_;
    QPushButton* back_;
    QWidget* lignesBox_;
    QVBoxLayout* lignesLayout_;
    QTextEdit* observation_;
    QWidget* sidePanel_;
    QWidget* resumeBox_;
    QVBoxLayout* resumeLayout_;
    QStackedWidget* saveSide_;
    QStackedWidget* saveBottom_;
    QWidget* bottomBar_;
};

}  // namespace tavrin::expression_besoin
