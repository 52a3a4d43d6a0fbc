/*
 * Fills two combo boxes, the second from the choice in the first, and turns the confirmed pair
 * into answer_. A change of warehouse runs choisirEntrepot(), which reads that warehouse's active
 * locations and decides whether Confirmer is enabled. The combos hold names alone, so ids are
 * found by position: row i matches element i of entrepots_ or emplacementIds_. answer_ stays empty
 * unless Confirmer accepts.
 */
#include "features/catalogue/screens/emplacement_selection_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/stocks/services/entrepot_service.h"

namespace tavrin::catalogue {

EmplacementSelectionDialog::EmplacementSelectionDialog(std::vector<stocks::Entrepot> entrepots,
                                                       const stocks::EmplacementService& emplacements, QWidget* parent)
    : QDialog(parent), entrepots_(std::move(entrepots)), emplacements_(emplacements) {
    setObjectName("emplacementSelectionDialog");
    setWindowTitle("Emplacement de stockage");
    auto* v = new QVBoxLayout(this);
    auto* titre = new QLabel("Emplacement de stockage");
    titre->setStyleSheet("font-size: 18px; font-weight: bold;");
    v->addWidget(titre);
    auto* texte = new QLabel("Dans quel entrepôt et emplacement souhaitez-vous stocker cet article ?");
    texte->setWordWrap(true);
    texte->setFixedWidth(400);
    v->addWidget(texte);
    v->addWidget(new QLabel("Entrepôt"));
    entrepot_ = new QComboBox;
    entrepot_->setObjectName("entrepotCombo");
    for (const auto& e : entrepots_) entrepot_->addItem(QString::fromStdString(e.nom));
    v->addWidget(entrepot_);
    v->addWidget(new QLabel("Emplacement"));
    emplacement_ = new QComboBox;
    emplacement_->setObjectName("emplacementCombo");
    v->addWidget(emplacement_);
    aucun_ = new QLabel("Aucun emplacement actif dans cet entrepôt");
    aucun_->setObjectName("aucunEmplacement");
    aucun_->setStyleSheet("font-style: italic; color: #8A8A8A;");
    v->addWidget(aucun_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ignorer = new QPushButton("Ignorer");
    ignorer->setObjectName("ignorerButton");
    confirmer_ = new QPushButton("Confirmer");
    confirmer_->setObjectName("confirmerButton");
    confirmer_->setDefault(true);
    buttons->addWidget(ignorer);
    buttons->addWidget(confirmer_);
    v->addLayout(buttons);
    connect(ignorer, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirmer_, &QPushButton::clicked, this, [this] {
        const int w = entrepot_->currentIndex();
        const int e = emplacement_->currentIndex();
        // An empty combo reports -1, and accept() must not run without a full pair. With two
        // locations listed, e may be 0 or 1; 2 would read past the ids.
        if (w < 0 || e < 0 || e >= static_cast<int>(emplacementIds_.size())) return;
        answer_ = ChoixEmplacement{entrepots_[w].id, emplacementIds_[e]};
        accept();
    });
    // Connected once the combo is filled: adding its first item already moves the index from -1 to
    // 0, which would run the slot during construction.
    connect(entrepot_, &QComboBox::currentIndexChanged, this, &EmplacementSelectionDialog::choisirEntrepot);
    // The first fill is asked for directly; -1 lists no location and disables Confirmer.
    choisirEntrepot(entrepots_.empty() ? -1 : 0);
}

void EmplacementSelectionDialog::choisirEntrepot(int index) {
    if (index >= 0 && entrepot_->currentIndex() != index) {
        entrepot_->setCurrentIndex(index);  // comes back here through the signal
        return;
    }
    // Emptied and refilled together: a location skipped in one list alone would shift the rows,
    // and the wrong id would be confirmed.
    emplacementIds_.clear();
    emplacement_->clear();
    if (index >= 0)
        for (const auto& e : emplacements_.getEmplacementsByEntrepot(entrepots_[index].id))
            if (e.actif) {
                emplacementIds_.push_back(e.id);
                emplacement_->addItem(QString::fromStdString(e.nom));
            }
    const bool vide = emplacementIds_.empty();
    emplacement_->setVisible(!vide);
    aucun_->setVisible(vide);
    confirmer_->setEnabled(index >= 0 && !vide);
}

}  // namespace tavrin::catalogue
