#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/repository/lan_operation_key.h"
#include "features/comptabilite/models/compte.h"
#include "features/comptabilite/models/journal.h"
#include "platform/date_time.h"
#include "platform/subscription.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tavrin {
template <class T>
class PostedValueNotifier;
}
namespace tavrin::users {
class UserService;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::comptabilite {

class ComptabiliteService;

// What the entry screen uses; a null one is the process-wide one.
struct SaisieEcritureServices {
    ComptabiliteService* compta = nullptr;
    users::UserService* users = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;
};

// One manual double-entry journal entry keyed line by line and stored as a
// draft or validated; both must balance. The lines are records the screen
// owns and its cards show them; a refresh elsewhere renews the journals and
// accounts offered and keeps what is being keyed.
class SaisieEcritureScreen : public QWidget {
    Q_OBJECT
public:
    // A line being keyed; an absent amount counts as 0.
    struct LigneForm {
        std::optional<Compte> compte;
        QString libelle;
        std::optional<double> debit;
        std::optional<double> credit;
    };

    explicit SaisieEcritureScreen(SaisieEcritureServices services = {}, QWidget* parent = nullptr);
    ~SaisieEcritureScreen() override;

    // Runs after a successful save, before the screen closes.
    std::function<void()> onSaved;

    void loadData();
    bool loading() const { return loading_; }
    const std::vector<LigneForm>& lignes() const { return lignes_; }
    const std::optional<Journal>& journal() const { return journal_; }
    const std::vector<Journal>& journaux() const { return journaux_; }
    const std::vector<Compte>& comptes() const { return comptes_; }
    const DateTime& date() const { return date_; }
    void setDate(const DateTime& date);
    void chooseJournal(int index);
    void addLigne();
    void removeLigne(int index);
    // The card inputs of a line, as a user would use them.
    void setCompte(int ligne, int compteIndex);
    void setLibelle(int ligne, const QString& text);
    void setDebitText(int ligne, const QString& text);
    void setCreditText(int ligne, const QString& text);
    void save(bool valider);

    double totalDebit() const;
    double totalCredit() const;
    bool equilibree() const;

private:
    // The entry this screen posts, the time it was first pressed (its stamps
    // and its lines' ids, so that a press again sends the same entry), and
    // its pending action, across presses.
    std::string ecritureId_;
    std::optional<DateTime> saisieLe_;
    // Shared with the save's worker, which may outlive the screen.
    std::shared_ptr<LanActionEnAttente> enregistrement_ = std::make_shared<LanActionEnAttente>();
    // avertissement: done, but not as the last press asked (a warning).
    void afterSave(bool fait, const QString& message, bool avertissement = false);
    void rebuildCards();
    QFrame* buildCard(std::size_t index);
    static bool estVide(const LigneForm& l);
    // The cards' account lists from the fresh accounts, in place: the card
    // being typed in keeps its focus, cursor and text.
    void renewAccountLists();
    void refreshTotals();
    void refreshCard(int index, const char* typed = nullptr);
    bool checkHeader();
    void showBar(const QString& text, bool isError);
    void applyLoad(std::vector<Journal> journaux, std::vector<Compte> comptes);

    SaisieEcritureServices services_;
    bool loading_ = true;
    bool saving_ = false;
    bool loadedOnce_ = false;
    bool journalChoisi_ = false;  // the user picked the journal
    const char* typing_ = nullptr;  // the amount input being typed in
    std::vector<Journal> journaux_;
    std::vector<Compte> comptes_;
    std::optional<Journal> journal_;
    DateTime date_;
    std::vector<LigneForm> lignes_;

    Subscription refresh_;
    ventes::LatestLoad* load_;
    QPushButton* brouillon_;
    QPushButton* valider_;
    QStackedWidget* body_;
    QComboBox* journalBox_;
    QLabel* journalError_;
    QPushButton* dateButton_;
    QLineEdit* libelle_;
    QLabel* libelleError_;
    QVBoxLayout* cards_;
    QWidget* totalsCard_;
    QLabel* totalDebit_;
    QLabel* totalCredit_;
    QLabel* statut_;
    QLabel* ecart_;
};

}  // namespace tavrin::comptabilite
