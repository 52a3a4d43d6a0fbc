#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/database/record_patch.h"
#include "features/catalogue/models/formule_famille.h"
#include "features/catalogue/screens/formule_form_screen.h"
#include "features/ventes/screens/cash_screen_support.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin::catalogue {

// What the family and category dialogs answer.
struct FormuleNoeudSaisie {
    std::string code;
    std::string nom;
    std::optional<std::string> description;
    bool actif = true;
    std::int64_t ordre = 0;
};

// The dialog of one set-menu family or category: name, code (made from the
// name when left empty), description and the active switch.
class FormuleNoeudDialog : public QDialog {
    Q_OBJECT
public:
    // categorie: the category wording; existing: the record being edited.
    FormuleNoeudDialog(bool categorie, std::optional<FormuleNoeudSaisie> existing, QWidget* parent = nullptr);
    const std::optional<FormuleNoeudSaisie>& answer() const { return answer_; }
    void submit();

private:
    std::optional<FormuleNoeudSaisie> existing_;
    std::optional<FormuleNoeudSaisie> answer_;
    QLineEdit* nom_;
    QLineEdit* code_;
    QPlainTextEdit* description_;
    QCheckBox* actif_;
};

// The set-menu families with their categories: view, add, edit, delete.
// Emits closed() when left; the list reloads then.
class FormuleArborescenceScreen : public QWidget {
    Q_OBJECT
public:
    explicit FormuleArborescenceScreen(FormuleScreenServices services = {}, QWidget* parent = nullptr);
    ~FormuleArborescenceScreen() override;

    bool isLoading() const { return loading_; }
    const std::vector<FormuleFamille>& familles() const { return familles_; }
    const std::vector<FormuleCategorie>& categories() const { return categories_; }
    void toggleExpanded(const std::string& familleId);

    void loadData();
    void editFamille(const FormuleFamille* famille);
    void editCategorie(const std::string& familleId, const FormuleCategorie* categorie);
    void deleteFamille(const FormuleFamille& famille);
    void deleteCategorie(const FormuleCategorie& categorie);

signals:
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void placeFab();
    QWidget* buildFamilleCard(const FormuleFamille& f);
    QWidget* buildCategorieRow(const FormuleCategorie& c);
    bool allowed();
    // Runs a store write on the worker, then reloads.
    // Applies the user's change of the tree (made on the worker, from its
    // session) to the records as stored now.
    void write(std::function<RecordPatch(const RecordPatchSession&)> patch);

    FormuleScreenServices services_;
    std::vector<FormuleFamille> familles_;
    std::vector<FormuleCategorie> categories_;
    bool loading_ = true;
    bool reloadWhenShown_ = false;  // a load ended while the page was covered
    std::set<std::string> expanded_;
    ventes::LatestLoad load_{this};
    ventes::LatestLoad action_{this};
    // The tree's saves: the key of the one not yet through, kept for its retry.
    std::shared_ptr<RecordPatchSession> session_ = std::make_shared<RecordPatchSession>();

    QStackedWidget* body_ = nullptr;
    QVBoxLayout* tree_ = nullptr;
};

}  // namespace tavrin::catalogue
