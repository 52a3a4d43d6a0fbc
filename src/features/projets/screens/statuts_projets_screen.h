#pragma once

#include <QDialog>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "features/projets/models/projet_statut.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::projets {

class ProjetsService;

// The status columns of projects and tasks, in their order: dragged to a new
// place (the whole renumbered list stored in one write), created, edited and
// deleted. The page reloads after each dialog and deletion.
class StatutsProjetsScreen : public QWidget {
    Q_OBJECT
public:
    // The twelve colours a column may take, in the dialog's order.
    static const std::array<std::uint32_t, 12>& couleurs();

    // Null: the process-wide store.
    explicit StatutsProjetsScreen(ProjetsService* store = nullptr, QWidget* parent = nullptr);
    ~StatutsProjetsScreen() override;

    void load();
    bool loading() const { return loading_; }
    const std::vector<ProjetStatut>& statuts() const { return statuts_; }
    // A row moved from `from` to `to`, `to` counted before the row is taken
    // out; every column is renumbered from 0 and stored at once.
    void moveRow(int from, int to);
    QDialog* openDialog(const std::optional<ProjetStatut>& s);
    QDialog* askDelete(const ProjetStatut& s);
    QListWidget* list() const { return list_; }

private:
    void redraw();

    ProjetsService* store_;
    std::unique_ptr<ventes::LatestLoad> load_;
    std::unique_ptr<ventes::LatestLoad> write_;
    bool loading_ = true;
    bool redrawing_ = false;
    std::vector<ProjetStatut> statuts_;
    QStackedWidget* body_ = nullptr;
    QListWidget* list_ = nullptr;
};

// One column created or edited: its name, one of the twelve colours, final or not.
class StatutFormDialog : public QDialog {
    Q_OBJECT
public:
    StatutFormDialog(std::optional<ProjetStatut> statut, ProjetsService& store, QWidget* parent = nullptr);
    ~StatutFormDialog() override;
    void chooseColour(std::uint32_t argb);
    std::uint32_t colour() const { return couleur_; }
    // The disc marked as chosen, or -1 when the colour is none of the twelve.
    int markedDisc() const;
    void enregistrer();

private:
    void markDiscs();

    std::optional<ProjetStatut> statut_;
    ProjetsService& store_;
    std::uint32_t couleur_;
    bool saving_ = false;
    std::unique_ptr<ventes::LatestLoad> save_;
    QLineEdit* nom_ = nullptr;
    QCheckBox* final_ = nullptr;
    std::vector<QToolButton*> discs_;
    QPushButton* saveButton_ = nullptr;
};

}  // namespace tavrin::projets
