#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "features/clients/models/client.h"
#include "features/clients/models/tiers_payant.h"

class QLineEdit;
class QListView;
class QPushButton;

namespace tavrin::ventes {

class ClientSelectorModel;

// The counter's client picker: the active clients sorted by name, searched on
// name, code, phone and e-mail, with their points, orders and the payer that
// covers them; the walk-in contact when a client is not required.
class ClientSelector : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool requis = false;
        std::optional<clients::Client> courant;
        std::vector<clients::Client> clients;
        std::vector<clients::TiersPayant> tiersPayants;
    };
    struct Resultat {
        bool passage = false;
        std::optional<clients::Client> client;
    };

    explicit ClientSelector(Options options, QWidget* parent = nullptr);
    ~ClientSelector() override;

    // Opens the picker in a dialog; none when it is closed without a choice.
    static std::optional<Resultat> show(QWidget* parent, Options options);

    void setSearch(const QString& text);
    int visibleCount() const;
    QString rowText(int row) const;
    void choose(int row);

signals:
    void chosen();

public:
    std::optional<Resultat> resultat;

private:
    Options options_;
    QLineEdit* search_;
    QListView* list_;
    ClientSelectorModel* model_;
};

}  // namespace tavrin::ventes
