#pragma once

#include <QDialog>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/database/record_patch.h"
#include "core/repository/lan_operation_key.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/screens/article_check_list.h"
#include "features/catalogue/screens/promotions_screen.h"
#include "features/clients/models/groupe.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "core/widgets/number_field.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin::catalogue {

class GroupeChipsModel;

// Whether the signed-in user may create, edit and delete price grids.
bool peutGererGroupesPrix(const PromotionScreenServices& services);
// The shortest text reading back as the number, with at least one decimal.
QString groupeNumberText(double v);
// A typed percentage: a point as decimal separator; anything else reads 0.
double groupeReadNumber(const QString& text);

// Creates or edits one price grid (a client group seen from its pricing
// side). Accepted once the group is stored.
class GroupePrixDialog : public QDialog {
    Q_OBJECT
public:
    GroupePrixDialog(std::optional<clients::Groupe> groupe, std::shared_ptr<const ArticleCheckSource> articles,
                     std::int64_t ordre, PromotionScreenServices services, QWidget* parent = nullptr);
    ~GroupePrixDialog() override;
    const std::vector<std::string>& selection() const { return selection_; }
    ArticleCheckList* articleList() const { return list_; }
    // The chip labels, in selection order.
    QStringList chipLabels() const;
    void removeChip(const std::string& id);
    void save();

private:
    void onToggled(const std::string& id, bool checked);
    void refreshSelection();

    std::optional<clients::Groupe> groupe_;
    std::unordered_map<std::string, std::string> noms_;  // article names by id
    std::int64_t ordre_;
    PromotionScreenServices services_;
    std::vector<std::string> selection_;
    QLineEdit* nom_;
    QPlainTextEdit* description_;
    NumberField* reduction_;
    NumberField* remise_;
    QCheckBox* actif_;
    QLineEdit* search_;
    ArticleCheckList* list_;
    QWidget* chipsBox_;
    QListView* chips_;
    GroupeChipsModel* chipsModel_;
    ventes::LatestLoad save_{this};
    // The saves of the opened group, as patches of what it opened with.
    std::shared_ptr<RecordPatchSession> patchSession_ = std::make_shared<RecordPatchSession>();
    // A new group's id, drawn once: every press of this dialog creates that one group.
    std::string nouvelId_;
};

// The price grids of the catalogue ("Tarifs"): the client groups with their
// reduction, default discount and articles.
class GroupesPrixScreen : public QWidget {
    Q_OBJECT
public:
    explicit GroupesPrixScreen(PromotionScreenServices services = {}, QWidget* parent = nullptr);
    ~GroupesPrixScreen() override;

    bool isLoading() const { return loading_; }
    bool mayManage() const { return mayManage_; }
    const std::vector<clients::Groupe>& groupes() const { return groupes_; }
    const std::vector<Article>& articles() const { return articles_->articles; }
    const std::shared_ptr<const ArticleCheckSource>& articleSource() const { return articles_; }

    void loadData();
    void showGroupeDialog(const clients::Groupe* groupe);
    void deleteGroupe(const clients::Groupe& groupe);

private:
    void loadPermissions();
    void rebuildCards();

    PromotionScreenServices services_;
    std::vector<clients::Groupe> groupes_;
    std::shared_ptr<const ArticleCheckSource> articles_ = ArticleCheckSource::prepare({});
    bool loading_ = true;
    bool mayManage_ = false;
    ventes::LatestLoad load_{this};
    ventes::LatestLoad action_{this};
    // Each grid's deletion keeps its key until a press goes through.
    std::shared_ptr<LanActionsParDocument> suppressions_ = std::make_shared<LanActionsParDocument>();

    QPushButton* add_ = nullptr;
    QLabel* title_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QPushButton* create_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
};

}  // namespace tavrin::catalogue
