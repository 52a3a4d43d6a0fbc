#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/record_patch.h"
#include "features/clients/models/tiers_payant.h"
#include "features/clients/screens/client_form_screen.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/json.h"
#include "platform/subscription.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavrin::clients {

// The kinds offered by the payer form: the five canonical kinds, then the
// settings' list normalised, without repeats, then the payer's own kind
// when it is none of them. Throws when the settings value is not a list.
std::vector<std::string> typesOrganismeDepuisParametres(const Json* typesParametres, const std::string& courant);

// The full-page form that creates or edits a payer organisation. Closes
// after a save (the `saved` signal first); the back arrow closes it without.
class TiersPayantFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit TiersPayantFormScreen(std::optional<TiersPayant> tiersPayant, ClientScreensServices services = {},
                                   QWidget* parent = nullptr);
    ~TiersPayantFormScreen() override;

    void save();
    void ouvrirRegles();

    bool isEdit() const { return initial_.has_value(); }
    bool isSaving() const { return saving_; }
    bool kindsLoading() const { return kindsLoading_; }
    const std::vector<std::string>& kinds() const { return kinds_; }
    const std::string& typeOrganisme() const { return type_; }
    NiveauCouverture niveau() const { return niveau_; }

signals:
    void saved(const TiersPayant& tp);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void applyLayout();
    void buildFrame();
    void loadTypeOrganismes();
    void refreshKinds();
    void redraw();
    bool validate();

    std::optional<TiersPayant> initial_;
    ClientScreensServices services_;
    std::string type_ = "Autre";
    NiveauCouverture niveau_ = NiveauCouverture::global;
    bool parClient_ = false;
    bool actif_ = true;
    std::vector<std::string> kinds_ = typesOrganismeParDefaut();
    bool kindsLoading_ = true;
    bool saving_ = false;

    QLineEdit* nom_ = nullptr;
    QLineEdit* code_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QComboBox* niveauCombo_ = nullptr;
    QLabel* tauxLabel_ = nullptr;
    QLineEdit* taux_ = nullptr;
    QPushButton* regles_ = nullptr;
    QLabel* reglesNote_ = nullptr;
    QLineEdit* telephone_ = nullptr;
    QLineEdit* email_ = nullptr;
    QPlainTextEdit* adresse_ = nullptr;
    QLineEdit* convention_ = nullptr;
    QCheckBox* parClientSwitch_ = nullptr;
    QCheckBox* actifSwitch_ = nullptr;
    QLabel* nomError_ = nullptr;
    QLabel* tauxError_ = nullptr;
    QLabel* sumType_ = nullptr;
    QLabel* sumNiveau_ = nullptr;
    QLabel* sumCouverture_ = nullptr;
    QLabel* sumStatut_ = nullptr;
    QPushButton* saveBtn_ = nullptr;
    QPushButton* fabSave_ = nullptr;
    std::vector<class QBoxLayout*> flexible_;  // side by side when wide, stacked on a phone

    Subscription refreshWatch_;
    ventes::LatestLoad kindsLoad_{this};
    ventes::LatestLoad store_{this};
    // The saves of the opened record, as patches of what it opened with.
    std::shared_ptr<RecordPatchSession> patchSession_ = std::make_shared<RecordPatchSession>();
    // A new record's id and creation key, drawn at its first press and kept
    // across presses: a press after a lost answer meets the one first stored.
    std::optional<std::string> nouvelId_;
    std::shared_ptr<LanActionEnAttente> creation_ = std::make_shared<LanActionEnAttente>();
};

}  // namespace tavrin::clients
