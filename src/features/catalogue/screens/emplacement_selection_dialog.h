#pragma once

#include <QDialog>

#include <optional>
#include <vector>

#include "features/catalogue/services/article_save_service.h"
#include "features/stocks/models/entrepot.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tavrin::stocks {
class EmplacementService;
}

namespace tavrin::catalogue {

// Where a new article's stock goes when the user works at no location: a
// warehouse and one of its active locations. "Ignorer" answers nothing.
class EmplacementSelectionDialog : public QDialog {
    Q_OBJECT
public:
    EmplacementSelectionDialog(std::vector<stocks::Entrepot> entrepots, const stocks::EmplacementService& emplacements,
                               QWidget* parent = nullptr);

    const std::optional<ChoixEmplacement>& answer() const { return answer_; }
    void choisirEntrepot(int index);

private:
    std::vector<stocks::Entrepot> entrepots_;
    const stocks::EmplacementService& emplacements_;
    std::vector<std::string> emplacementIds_;
    std::optional<ChoixEmplacement> answer_;
    QComboBox* entrepot_;
    QComboBox* emplacement_;
    QLabel* aucun_;
    QPushButton* confirmer_;
};

}  // namespace tavrin::catalogue
