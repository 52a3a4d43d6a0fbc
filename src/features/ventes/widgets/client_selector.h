#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "features/clients/models/client.h"
#include "features/clients/models/tiers_payant.h"

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace tavrin::ventes {

class ClientSelectorModel;

// The counter's client picker: the active clients sorted by name, searched on
// name, code, phone and e-mail, with their points, orders and the payer that
// covers them; the walk-in contact when a client is not required. The list is
// read once, on a worker, when the picker opens.
class ClientSelector : public QWidget {
    Q_OBJECT
public:
    struct Donnees {
        std::vector<clients::Client> clients;
        std::vector<clients::TiersPayant> tiersPayants;
    };
    struct Options {
        bool requis = false;
        std::optional<clients::Client> courant;
        // Reads the clients and the payer organisations; may throw.
        std::function<Donnees()> charger;
        // Runs a task away from the main thread; inline when not given.
        std::function<void(std::function<void()>)> worker;
        // "Ajouter un nouveau client" (and "Créer ce client" of an empty
        // search), and the edit button of each entry ("Modifier ce client"),
        // each shown only when given: the picker closes with no answer, then
        // the action runs.
        std::function<void()> creer{};
        std::function<void(const clients::Client&)> modifier{};
    };
    struct Resultat {
        bool passage = false;
        std::optional<clients::Client> client;
    };

    explicit ClientSelector(Options options, QWidget* parent = nullptr);
    ~ClientSelector() override;

    // Opens the picker in a dialog; none when it is closed without a choice.
    static std::optional<Resultat> show(QWidget* parent, Options options);

    // Two letters for the avatar: first and last word, "?" for a blank name.
    static QString initiales(const std::string& nom);
    // One of six colours, always the same for a name.
    static QColor couleurAvatar(const std::string& nom);

    bool chargement() const { return chargement_; }
    void setSearch(const QString& text);
    // The clients shown (the walk-in entry is not one of them).
    int visibleCount() const;
    // A shown client's entry, its lines joined by "\n".
    QString rowText(int row) const;
    // The text of the empty state, empty while clients are shown.
    QString emptyText() const;
    void choose(int row);
    void choisirPassage();
    void demanderCreation();
    // The edit button of the entry at row.
    void demanderModification(int row);
    // Where an entry's edit button sits, in the entry's rectangle.
    static QRect zoneModifier(const QRect& entree);

signals:
    void chosen();

public:
    std::optional<Resultat> resultat;
    // The create or edit action asked for, run once the picker has closed.
    std::function<void()> actionDemandee;

private:
    void appliquer(std::uint64_t generation, std::shared_ptr<std::optional<Donnees>> lus);
    void actualiserEtat();

    Options options_;
    bool chargement_ = true;
    std::uint64_t generation_ = 0;
    QLineEdit* search_;
    QPushButton* passage_;
    QStackedWidget* pile_;
    QProgressBar* progression_;
    QListView* list_;
    QWidget* vide_;
    QLabel* videTexte_;
    QPushButton* creer_;
    QPushButton* ajouter_;
    ClientSelectorModel* model_;
};

}  // namespace tavrin::ventes
