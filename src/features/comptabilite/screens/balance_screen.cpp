/*
 * Shows the trial balance of a period and keeps it in step with the data. A change of day or class
 * updates the held criteria and calls loadBalance, which reads on a worker with its own copies of
 * them. The result comes back as a closure that replaces the rows and calls showRows. That method
 * alone chooses between the busy, empty and table pages, from the loading flag and the held rows.
 */
#include "features/comptabilite/screens/balance_screen.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/comptabilite/screens/comptabilite_screen_support.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::comptabilite {

namespace {

// Blue marks an account with more debit than credit, orange the others and a table that is not
// even.
const QColor kBalBleu(0x19, 0x76, 0xD2);
const QColor kBalOrange(0xEF, 0x6C, 0x00);

}  // namespace

BalanceScreen::BalanceScreen(RapportScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services), load_(new ventes::LatestLoad(this)) {
    // Resolved before the first load, which hands this pointer to the worker.
    if (!services_.rapports) services_.rapports = &RapportService::instance();
    setObjectName("balanceScreen");
    const DateTime now = DateTime::now();
    debut_ = DateTime::local(now.toLocal().year(), 1, 1);
    // The period first ends at the moment of opening, not at the end of the day: an entry dated
    // later today appears once today is chosen as the end.
    fin_ = now;

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    export_ = bandeauRapport(this, racine, QStringLiteral("Balance des comptes"), [this] { loadBalance(); }).exporter;

    QVBoxLayout* col = nullptr;
    racine->addWidget(pageBackgroundBody("contentPage", QMargins(16, 12, 16, 12), 8, &col), 1);
    champsDatesRapport(this, col, debutButton_, finButton_, [this](bool debut) { chooseDay(debut); });
    auto* legende = new QLabel(QStringLiteral("Filtrer par classe"));
    legende->setStyleSheet(QStringLiteral("font-size: 12px; color: #555555;"));
    col->addWidget(legende);
    col->addWidget(puceClasses(chips_, [this](std::optional<ClasseCompte> k) { setClasseFilter(k); }));

    area_ = new QStackedWidget;
    // showRows picks the pages by index, so the order of the addWidget calls counts: 0 is busy, 1
    // is empty, 2 is the table.
    area_->setObjectName("tableArea");
    area_->addWidget(loadingPage(true));
    area_->addWidget(pageVideRapport("inbox", QStringLiteral("Aucun mouvement sur la période"), "emptyText"));
    auto* tablePage = new QWidget;
    auto* tc = new QVBoxLayout(tablePage);
    tc->setContentsMargins(0, 0, 0, 0);
    model_ = new QStandardItemModel(this);
    model_->setHorizontalHeaderLabels({QStringLiteral("Compte"), QStringLiteral("Libellé"), QStringLiteral("Débit"),
                                       QStringLiteral("Crédit"), QStringLiteral("Solde")});
    for (int c = 2; c < 5; ++c) model_->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_ = tableRapport("balanceTable", model_);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->setColumnWidth(0, 120);
    table_->setColumnWidth(1, 300);
    for (int c = 2; c < 5; ++c) table_->setColumnWidth(c, 160);
    tc->addWidget(table_, 1);
    auto* pied = new QHBoxLayout;
    count_ = new QLabel;
    count_->setObjectName("countLabel");
    pied->addWidget(count_);
    pied->addStretch();
    equilibre_ = new QLabel;
    equilibre_->setObjectName("equilibreBadge");
    pied->addWidget(equilibre_);
    tc->addLayout(pied);
    area_->addWidget(tablePage);
    col->addWidget(area_, 1);

    // Becomes null when the screen is destroyed, so a late notification does nothing.
    QPointer<BalanceScreen> moi(this);
    PostedValueNotifier<int>& compteur =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    // Reloads silently, so a change of data does not replace the table with the busy page; a
    // hidden screen starts no read.
    refresh_ = compteur.listen([moi](const int&) {
        if (moi && moi->isVisible()) moi->loadBalance(true);
    });
    // Uses the buttons, the pages and the export button, so it can run only after all of them are
    // built.
    showRows();
    loadBalance(false);
}

BalanceScreen::~BalanceScreen() = default;

void BalanceScreen::setStartDay(const QDate& jour) {
    debut_ = debutDuJour(jour);
    loadBalance();
}

// Moves the end to the end of the chosen day, so choosing the day already shown can still bring in
// entries that are later than the opening.
void BalanceScreen::setEndDay(const QDate& jour) {
    fin_ = finDuJour(jour);
    loadBalance();
}

void BalanceScreen::chooseDay(bool debut) {
    // A cancelled picker gives no day, and then neither the period nor the rows change.
    if (const auto jour = choisirJourCompta(this, debut ? debut_ : fin_)) debut ? setStartDay(*jour) : setEndDay(*jour);
}

void BalanceScreen::setClasseFilter(std::optional<ClasseCompte> classe) {
    classeFilter_ = classe;
    cocherPuceClasse(chips_, classeFilter_);
    loadBalance();
}

// A silent load leaves the current page up while it reads; otherwise the busy page shows at once.
void BalanceScreen::loadBalance(bool silent) {
    if (!debut_ || !fin_) return;
    if (!silent) {
        loading_ = true;
        showRows();
    }
    RapportService* rapports = services_.rapports;
    // Copied on the main thread, because the user may change the period or the class while the
    // worker reads.
    const DateTime debut = *debut_, fin = *fin_;
    const auto classe = classeFilter_;
    QPointer<BalanceScreen> moi(this);
    // The worker only fetches the rows; the closure it returns does the work on the widget, and
    // drops the result if the screen is gone.
    load_->start(
        [rapports, debut, fin, classe, moi]() -> std::function<void()> {
            auto rows = rapports->getBalance(debut, fin, classe);
            return [moi, rows = std::move(rows)]() mutable {
                if (!moi) return;
                moi->rows_ = std::move(rows);
                // Cleared after a silent load too, since that load may have replaced a visible one
                // still under way.
                moi->loading_ = false;
                moi->showRows();
            };
        },
        [moi](const QString& erreur) {
            if (!moi) return;
            // The held rows are not touched, so after the message showRows displays the previous
            // table again.
            showMessage(moi, QStringLiteral("Erreur de chargement: ") + erreur, MessageKind::failure);
            moi->loading_ = false;
            moi->showRows();
        });
}

void BalanceScreen::showRows() {
    debutButton_->setText(debut_ ? texteJour(*debut_) : QStringLiteral("Sélectionner"));
    finButton_->setText(fin_ ? texteJour(*fin_) : QStringLiteral("Sélectionner"));
    export_->setEnabled(!rows_.empty());
    // Comes before the test for no rows, so a first load shows as busy and not as an empty period.
    if (loading_) {
        area_->setCurrentIndex(0);
        return;
    }
    if (rows_.empty()) {
        area_->setCurrentIndex(1);
        return;
    }
    // Removes the rows alone; clearing the whole model would also lose the column headers.
    model_->removeRows(0, model_->rowCount());
    double totalDebit = 0, totalCredit = 0;
    const QColor gris(AppTheme::mutedText);
    for (const auto& s : rows_) {
        totalDebit += s.totalDebit;
        totalCredit += s.totalCredit;
        auto* numero = celluleRapport(QString::fromStdString(s.numero));
        numero->setFont(AppTheme::textFont(13, QFont::Medium));
        auto* debit = celluleRapport(texteMontant(s.totalDebit), true);
        debit->setForeground(s.totalDebit > 0 ? QColor(Qt::black) : gris);
        auto* credit = celluleRapport(texteMontant(s.totalCredit), true);
        credit->setForeground(s.totalCredit > 0 ? QColor(Qt::black) : gris);
        // Shown without a sign, so the colour tells the side: debit 300 and credit 500 show 200 in
        // orange. Equal sums show 0, in orange as well, because the comparison is strict.
        auto* solde = celluleRapport(texteMontant(std::abs(s.totalDebit - s.totalCredit)), true);
        solde->setFont(AppTheme::textFont(13, QFont::Bold));
        solde->setForeground(s.totalDebit > s.totalCredit ? kBalBleu : kBalOrange);
        model_->appendRow({numero, celluleRapport(QString::fromStdString(s.libelle)), debit, credit, solde});
    }
    // Sums the rows shown, so with a class filter it measures that class alone, which need not
    // balance by itself.
    const double ecart = std::abs(totalDebit - totalCredit);
    QList<QStandardItem*> totaux{celluleRapport(QStringLiteral("TOTAUX")), celluleRapport(QString()),
                                 celluleRapport(texteMontant(totalDebit), true), celluleRapport(texteMontant(totalCredit), true),
                                 celluleRapport(texteMontant(ecart), true)};
    for (auto* it : totaux) {
        it->setFont(AppTheme::textFont(13, QFont::Bold));
        it->setBackground(QColor(0xE3, 0xF2, 0xFD));
    }
    model_->appendRow(totaux);
    count_->setText(QString::number(rows_.size()) + QStringLiteral(" compte(s) avec mouvements"));
    // Totals that differ by less than a cent count as even, which absorbs the rounding of floating
    // sums: 0.004 is even, 0.02 is not.
    const bool even = ecart < 0.01;
    equilibre_->setText(even ? QStringLiteral("✓ Balance équilibrée") : QStringLiteral("⚠ Écart: ") + texteMontant(ecart));
    const QColor c = even ? QColor(AppTheme::success) : kBalOrange;
    // The background is the text's colour at an opacity of 30 out of 255; HexArgb keeps that alpha
    // in the colour's name.
    equilibre_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px; padding: 4px 10px; "
                                             "font-weight: 600; }")
                                  .arg(c.name(), QColor(c.red(), c.green(), c.blue(), 30).name(QColor::HexArgb)));
    // Switches to the table once its rows, its count and its badge are up to date.
    area_->setCurrentIndex(2);
}

}  // namespace tavrin::comptabilite
