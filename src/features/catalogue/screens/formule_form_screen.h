#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_variante.h"
#include "features/catalogue/models/formule.h"
#include "features/catalogue/models/formule_famille.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "core/repository/lan_operation_key.h"
#include "features/ventes/screens/cash_screen_support.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

#include <memory>

#include "core/database/record_patch.h"

namespace tavrin {
class ImageSyncService;
class IsarDatabaseService;
namespace users {
struct User;
class UserService;
}  // namespace users
}  // namespace tavrin

namespace tavrin::catalogue {

class ImagePickerBox;

// The services of the set-menu screens; a null one is the process-wide one.
struct FormuleScreenServices {
    IsarDatabaseService* database = nullptr;
    users::UserService* users = nullptr;
    ImageSyncService* images = nullptr;
    // The platform file picker of the picture box; null: the Qt file dialog.
    std::function<std::optional<QString>(QWidget*)> pickFile{};

    IsarDatabaseService& db() const;
    users::UserService& userService() const;
};

// The danger confirmation of the set-menu screens ("confirmDeleteDialog"):
// "Annuler" answers false, the red "Supprimer" true.
bool confirmerSuppressionFormule(QWidget* parent, const QString& titre, const QString& texte);

// "FOR" and up to three of the name's letters A-Z and digits, after a
// leading "FORMULE" or "FOR" of the name, so that the prefix shows once.
std::string genererCodeFormule(const std::string& nomMajuscule);

// Creates or edits one set menu: general information, picture, period,
// category and the lines picked in the article selector. Emits finished(true)
// after a save or a deletion, finished(false) when left otherwise.
class FormuleFormScreen : public QWidget {
    Q_OBJECT
public:
    FormuleFormScreen(std::optional<Formule> formule, bool arborescenceActive, std::vector<FormuleFamille> familles,
                      std::vector<FormuleCategorie> categories, FormuleScreenServices services = {},
                      QWidget* parent = nullptr);
    ~FormuleFormScreen() override;

    // Hands the form another set menu; it reloads only when the id differs.
    void setFormule(std::optional<Formule> formule);

    bool isEditing() const { return formule_.has_value(); }
    bool loadingArticles() const { return loadingArticles_; }
    bool saving() const { return saving_; }
    const std::vector<FormuleLigne>& lignes() const { return lignes_; }
    std::optional<std::string> familleId() const { return familleId_; }
    std::optional<std::string> categorieId() const { return categorieId_; }
    ImagePickerBox* imageBox() const { return imageBox_; }
    void setPeriode(std::optional<QDate> debut, std::optional<QDate> fin);
    QString periodeText() const;

    void addLigne();
    void removeLigne(int index);
    void editLigneQuantite(int index);
    void save();
    void deleteFormule();

    // Asks the allotment; none when cancelled.
    std::optional<std::int64_t> showStockAlloueDialog(const QString& label);

signals:
    void finished(bool saved);

private:
    void loadArticles();
    void fillFrom(const std::optional<Formule>& f);
    void refreshLignes();
    void refreshStockNotes();
    void refreshPeriode();
    void setSaving(bool on);
    QWidget* buildInfoCard();
    QWidget* buildLignesCard();
    QWidget* buildLigneTile(int index);
    Formule composer(const std::string& id, std::optional<std::string> image) const;

    std::optional<Formule> formule_;
    std::shared_ptr<RecordPatchSession> patchSession_ = std::make_shared<RecordPatchSession>();
    bool arborescence_;
    std::vector<FormuleFamille> familles_;
    std::vector<FormuleCategorie> categories_;
    FormuleScreenServices services_;

    std::vector<FormuleLigne> lignes_;
    std::vector<Article> articles_;
    std::vector<ArticleVariante> variantes_;
    bool loadingArticles_ = true;
    bool saving_ = false;
    std::optional<DateTime> debut_, fin_;
    std::optional<std::string> familleId_, categorieId_;
    ventes::LatestLoad load_{this};
    ventes::LatestLoad action_{this};
    // A deletion not yet through keeps its key for the next press: a retry
    // after a lost answer is the same deletion.
    std::shared_ptr<LanActionsParDocument> suppressions_ = std::make_shared<LanActionsParDocument>();

    QLabel* title_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QWidget* progress_ = nullptr;
    ImagePickerBox* imageBox_ = nullptr;
    QLineEdit* nom_ = nullptr;
    QLabel* nomError_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLineEdit* prix_ = nullptr;
    QLabel* prixError_ = nullptr;
    QLineEdit* tva_ = nullptr;
    QCheckBox* actif_ = nullptr;
    QLabel* periode_ = nullptr;
    QPushButton* periodeButton_ = nullptr;
    QPushButton* periodeClear_ = nullptr;
    QCheckBox* stockVirtuel_ = nullptr;
    QLabel* stockNote_ = nullptr;
    QLabel* stockWarning_ = nullptr;
    QComboBox* categorie_ = nullptr;
    QPushButton* ajouter_ = nullptr;
    QLabel* lignesNote_ = nullptr;
    QVBoxLayout* lignesBox_ = nullptr;
};

}  // namespace tavrin::catalogue
