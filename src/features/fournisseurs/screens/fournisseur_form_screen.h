#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/repository/lan_operation_key.h"
#include "features/fournisseurs/models/categorie_fournisseur.h"
#include "features/fournisseurs/models/fournisseur.h"
#include "features/fournisseurs/screens/fournisseurs_screen.h"
#include "platform/subscription.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

#include <memory>

#include "core/database/record_patch.h"
#include "core/widgets/number_field.h"

namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::fournisseurs {

// The page on which one supplier is created or edited. It closes after a
// landed save, handing the stored supplier to onSaved; a failed save keeps
// it open with every entry and "Erreur: " and the reason. A refresh of the
// data reloads only the category list: nothing typed is lost.
class FournisseurFormScreen : public QWidget {
public:
    explicit FournisseurFormScreen(std::optional<Fournisseur> edited, FournisseursScreenServices services = {},
                                   QWidget* parent = nullptr);
    ~FournisseurFormScreen() override;

    // Told with the stored supplier, just before the page closes.
    std::function<void(const Fournisseur&)> onSaved;

    void initializeForm();
    void save();
    void showAddCategorieDialog();
    // The logo as the image picker would set it (a path or a web address).
    void setPickedLogo(const QString& logo);
    void pickImage();

    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    bool isEditing() const { return edited_.has_value(); }
    const std::vector<CategorieFournisseurModel>& categories() const { return categories_; }
    const std::optional<std::string>& selectedCategorie() const { return selectedCategorie_; }
    std::vector<CanalCommunication> canauxCommunication() const;
    QString title() const;

    // "2.5M", "12 345", "999".
    static QString formatNumber(double x);
    // The form's e-mail rule, on the text as typed.
    static bool emailValide(const QString& email);

    QSize minimumSizeHint() const override { return {320, 400}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fill(const Fournisseur& f);
    void applyCategories(std::vector<CategorieFournisseurModel> categories);
    void refreshCategorieField();
    void finish(const std::optional<Fournisseur>& result);
    void setSaving(bool on);
    Fournisseur build(const std::string& id, const std::string& email, const std::optional<std::string>& logo,
                      const DateTime& now) const;
    // A number field when number is given.
    QLineEdit* line(const char* name, const QString& label, QBoxLayout* into, int stretch = 1,
                    std::optional<NumberRule> number = std::nullopt);

    std::optional<Fournisseur> edited_;
    std::shared_ptr<RecordPatchSession> patchSession_ = std::make_shared<RecordPatchSession>();
    FournisseursScreenServices services_;
    std::vector<CategorieFournisseurModel> categories_;
    std::optional<std::string> selectedCategorie_;
    // The new supplier's id, drawn by the first press of save and kept until one goes through.
    std::optional<std::string> nouveauId_;
    // The category a press of the add dialog is making, until it goes through.
    std::optional<CategorieFournisseurModel> categorieEnCours_;
    std::shared_ptr<LanActionsParDocument> categorieActions_ = std::make_shared<LanActionsParDocument>();
    std::optional<std::string> logo_;
    bool logoChanged_ = false;
    bool saving_ = false;
    bool loading_ = true;
    Subscription refresh_, terms_;
    ventes::LatestLoad* load_;
    ventes::LatestLoad* saveLoad_;

    QLabel* title_;
    QPushButton* saveButton_;
    std::vector<QBoxLayout*> rows_;
    QBoxLayout* page_;
    QWidget* sidePanel_;
    QWidget* logoTile_;
    QLabel* logoLabel_;
    QLabel* nomError_;
    QLabel* emailError_;
    QComboBox* categorie_;
    QCheckBox* actif_;
    QComboBox* condition_;
    QCheckBox* sms_;
    QCheckBox* whatsapp_;
    QCheckBox* mail_;
    QCheckBox* notification_;
    QPlainTextEdit* notes_;
    QWidget* statistiques_;
};

}  // namespace tavrin::fournisseurs
