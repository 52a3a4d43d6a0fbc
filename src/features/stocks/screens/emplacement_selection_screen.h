#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/stocks/models/entrepot.h"
#include "features/users/models/user.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavrin {
class EmplacementSessionService;
class IsarDatabaseService;
}  // namespace tavrin

namespace tavrin::stocks {

// The full-window choice of the working point of sale right after sign-in:
// one tile per given point of sale, "Confirmer" fixes the user's working
// location there and hands over to the next screen. No way back.
class EmplacementSelectionScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitre = "Sélectionnez votre point de vente";
    static constexpr const char* kTexte = "Choisissez le point de vente de travail. L'emplacement actif sera appliqué.";
    static constexpr const char* kAucunPdv = "Aucun point de vente actif disponible.";
    static constexpr const char* kAucunEmplacement = "Aucun emplacement actif dans cet entrepot.";

    using WorkerRunner = std::function<void(std::function<void()> work, std::function<void()> done)>;
    struct Options {
        users::User user;
        std::vector<Entrepot> entrepots;   // accessible to the user, every type
        std::function<void()> openNext{};  // replaces this screen
        IsarDatabaseService* db = nullptr;              // null: the process-wide one
        EmplacementSessionService* session = nullptr;   // null: the process-wide one
        WorkerRunner worker{};                          // null: the screens' worker pool
    };

    explicit EmplacementSelectionScreen(Options options, QWidget* parent = nullptr);
    ~EmplacementSelectionScreen() override;

    const std::optional<Entrepot>& selection() const { return selection_; }
    bool busy() const { return busy_; }
    QPushButton* confirmButton() const { return confirmer_; }
    // The ids of the listed points of sale, in order.
    std::vector<std::string> listed() const;
    void select(const std::string& entrepotId);
    void confirmer();

private:
    void setBusy(bool busy);
    void refreshLook();

    Options options_;
    std::optional<Entrepot> selection_;
    bool busy_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<std::pair<std::string, QWidget*>> tiles_;
    QPushButton* confirmer_ = nullptr;
    QWidget* ring_ = nullptr;
};

}  // namespace tavrin::stocks
