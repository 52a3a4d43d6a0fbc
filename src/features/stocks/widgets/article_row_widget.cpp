/*
 * Builds one row for a selected article and keeps its computed labels in step with the quantity.
 * The constructor gives the stepper a pointer to the quantity in the shared record, so an edit
 * lands there without being copied back. The stepper's change callback then recomputes the labels
 * through refresh() and only afterwards tells the holder. The direction flag decides the upper
 * bound, the sign of the stock change and the badge's colour.
 */
#include "features/stocks/widgets/article_row_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

#include "core/currency/app_constants.h"
#include "features/stocks/widgets/quantite_stepper.h"
#include "features/stocks/widgets/stock_palette.h"

namespace tavrin::stocks {

QString stockMontantText(double v) {
    return QString::fromStdString(AppConstants::montantFormat().format(v)) + " " +
           QString::fromStdString(AppConstants::currencySymbol);
}

// article_ and isEntree_ are set in the initialiser list because maxQty() reads both while the
// stepper is being built. The mobile flag is not stored: it only chooses the layout here, so a row
// cannot switch layout later.
ArticleRowWidget::ArticleRowWidget(std::shared_ptr<ArticleSelectionne> article, bool isEntree, bool mobile,
                                   std::function<void()> onChanged, std::function<void(const QString&)> onError,
                                   std::function<void()> onDelete, QWidget* parent)
    : QFrame(parent), article_(std::move(article)), isEntree_(isEntree), onChanged_(std::move(onChanged)) {
    setObjectName("articleRow");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 8, 12, 8);
    // The stepper gets the address of the record's quantity. The row's share of the record keeps
    // that address valid while the row is in use. The maximum is worked out once, at this point.
    stepper_ = new QuantiteStepper({.quantite = &article_->quantite,
                                    .maximum = maxQty(),
                                    .minimumMessage = QString::fromUtf8("La quantité doit être supérieure à 0"),
                                    .messageOnSubmit = true,
                                    .onChanged =
                                        [this](double) {
                                            // The labels are updated first, so the holder's
                                            // handler already finds the row showing the new
                                            // quantity.
                                            refresh();
                                            if (onChanged_) onChanged_();
                                        },
                                    .onError = std::move(onError)});
    h->addWidget(stepper_);
    auto* cell = new QVBoxLayout;
    auto* nom = new QLabel(QString::fromStdString(article_->nom));
    nom->setObjectName("articleRowNom");
    nom->setStyleSheet("font-weight: 600;");
    cell->addWidget(nom);
    nouveau_ = new QLabel;
    nouveau_->setObjectName("articleRowNouveau");
    montant_ = new QLabel;
    montant_->setObjectName("articleRowMontant");
    montant_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    montant_->setStyleSheet(QString("color: %1; font-weight: 600;").arg(stock_palette::css(stock_palette::accent)));
    auto* remove = new QToolButton;
    remove->setObjectName("articleRowDelete");
    remove->setText("🗑");
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, [onDelete = std::move(onDelete)] {
        if (onDelete) onDelete();
    });
    const QString grey = QString("color: %1; font-size: 11px;").arg(stock_palette::css(stock_palette::greyText));
    // The narrow layout puts the stock figures under the name and leaves out the code and unit
    // price. The wide one uses fixed columns of 100 pixels, so the figures line up from row to
    // row.
    if (mobile) {
        auto* line = new QHBoxLayout;
        auto* stock = new QLabel("Stock: " + wholeText(article_->stockDisponible));
        stock->setStyleSheet(grey);
        line->addWidget(stock);
        line->addWidget(nouveau_);
        line->addStretch(1);
        cell->addLayout(line);
        h->addLayout(cell, 1);
        auto* right = new QVBoxLayout;
        right->addWidget(montant_);
        right->addWidget(remove, 0, Qt::AlignRight);
        h->addLayout(right);
    } else {
        auto* sub = new QLabel(QString::fromStdString(article_->code) + "  " + stockMontantText(article_->prixAchat) +
                               "/unité");
        sub->setObjectName("articleRowCode");
        sub->setStyleSheet(grey);
        cell->addWidget(sub);
        h->addLayout(cell, 3);
        auto* stock = new QLabel(wholeText(article_->stockDisponible));
        stock->setObjectName("articleRowStock");
        stock->setFixedWidth(100);
        stock->setAlignment(Qt::AlignCenter);
        h->addWidget(stock);
        nouveau_->setFixedWidth(100);
        nouveau_->setAlignment(Qt::AlignCenter);
        h->addWidget(nouveau_);
        h->addWidget(montant_, 1);
        remove->setToolTip("Supprimer cet article");
        h->addWidget(remove);
    }
    // Both labels are still empty here; this call gives them their first text and must come after
    // they are created.
    refresh();
}

double ArticleRowWidget::maxQty() const {
    return isEntree_ ? std::numeric_limits<double>::infinity() : article_->stockDisponible;
}

// There is no refresh() here: the labels follow only when the stepper reports the change through
// its callback.
void ArticleRowWidget::updateQuantity(double value, bool fromInput) { stepper_->set(value, fromInput); }

void ArticleRowWidget::refresh() {
    // With 10 in stock and a quantity of 3, an entry shows 13 and an exit shows 7. At a purchase
    // price of 2.5 the amount is 7.5 either way. The badge colour follows the direction, not the
    // resulting level.
    const double n = isEntree_ ? article_->stockDisponible + article_->quantite : article_->stockDisponible - article_->quantite;
    nouveau_->setText((isEntree_ ? "↑ " : "↓ ") + wholeText(n));
    nouveau_->setStyleSheet(QString("color: white; background: %1; border-radius: 8px; padding: 1px 6px;")
                                .arg(stock_palette::css(isEntree_ ? stock_palette::enStock : stock_palette::rupture)));
    montant_->setText(stockMontantText(article_->quantite * article_->prixAchat));
}

}  // namespace tavrin::stocks
