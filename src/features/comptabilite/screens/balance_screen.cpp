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

const QColor kBalBleu(0x19, 0x76, 0xD2);
const QColor kBalOrange(0xEF, 0x6C, 0x00);

QStandardItem* balCellule(const QString& texte, bool nombre = false) {
    auto* it = new QStandardItem(texte);
    it->setEditable(false);
    if (nombre) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return it;
}

// An empty-state page: an icon over a grey line of text.
QWidget* balVide(const char* icon, const QString& texte, const char* textName) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->addStretch();
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(64));
    i->setAlignment(Qt::AlignCenter);
    i->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppTheme::hint).name()));
    col->addWidget(i);
    auto* t = new QLabel(texte);
    t->setObjectName(textName);
    t->setAlignment(Qt::AlignCenter);
    t->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(QColor(AppTheme::mutedText).name()));
    col->addWidget(t);
    col->addStretch();
    return w;
}

}  // namespace

BalanceScreen::BalanceScreen(RapportScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services), load_(new ventes::LatestLoad(this)) {
    if (!services_.rapports) services_.rapports = &RapportService::instance();
    setObjectName("balanceScreen");
    const DateTime now = DateTime::now();
    debut_ = DateTime::local(now.toLocal().year(), 1, 1);
    fin_ = now;

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* bande = addColouredBand(racine, "titleBar", QColor(AppTheme::primary), QMargins(16, 10, 8, 10));
    auto* titre = new QLabel(QStringLiteral("Balance des comptes"));
    titre->setObjectName("titleLabel");
    titre->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    bande->addWidget(titre);
    bande->addStretch();
    auto* actualiser = actionBandeau("refreshButton", "refresh", QStringLiteral("Actualiser"));
    connect(actualiser, &QToolButton::clicked, this, [this] { loadBalance(); });
    bande->addWidget(actualiser);
    export_ = actionBandeau("exportButton", "download", QStringLiteral("Exporter"));
    connect(export_, &QToolButton::clicked, this,
            [this] { showMessage(this, QStringLiteral("Export à implémenter"), MessageKind::success); });
    bande->addWidget(export_);

    QVBoxLayout* col = nullptr;
    racine->addWidget(pageBackgroundBody("contentPage", QMargins(16, 12, 16, 12), 8, &col), 1);
    auto* dates = new QHBoxLayout;
    auto champ = [&](const QString& legende, QPushButton*& bouton, const char* name, bool debut) {
        auto* c = new QVBoxLayout;
        auto* l = new QLabel(legende);
        l->setStyleSheet(QStringLiteral("font-size: 12px; color: #555555;"));
        c->addWidget(l);
        bouton = boutonDate(name);
        connect(bouton, &QPushButton::clicked, this, [this, debut] { chooseDay(debut); });
        c->addWidget(bouton);
        dates->addLayout(c, 1);
    };
    champ(QStringLiteral("Date de début"), debutButton_, "startDateButton", true);
    champ(QStringLiteral("Date de fin"), finButton_, "endDateButton", false);
    col->addLayout(dates);
    auto* legende = new QLabel(QStringLiteral("Filtrer par classe"));
    legende->setStyleSheet(QStringLiteral("font-size: 12px; color: #555555;"));
    col->addWidget(legende);
    col->addWidget(puceClasses(chips_, [this](std::optional<ClasseCompte> k) { setClasseFilter(k); }));

    area_ = new QStackedWidget;
    area_->setObjectName("tableArea");
    area_->addWidget(loadingPage(true));
    area_->addWidget(balVide("inbox", QStringLiteral("Aucun mouvement sur la période"), "emptyText"));
    auto* tablePage = new QWidget;
    auto* tc = new QVBoxLayout(tablePage);
    tc->setContentsMargins(0, 0, 0, 0);
    model_ = new QStandardItemModel(this);
    model_->setHorizontalHeaderLabels({QStringLiteral("Compte"), QStringLiteral("Libellé"), QStringLiteral("Débit"),
                                       QStringLiteral("Crédit"), QStringLiteral("Solde")});
    for (int c = 2; c < 5; ++c) model_->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_ = new QTableView;
    table_->setObjectName("balanceTable");
    table_->setModel(model_);
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTextElideMode(Qt::ElideRight);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->setColumnWidth(0, 120);
    table_->setColumnWidth(1, 300);
    for (int c = 2; c < 5; ++c) table_->setColumnWidth(c, 160);
    table_->setStyleSheet(QStringLiteral("QTableView { background: white; border-radius: 8px; gridline-color: %1; }")
                              .arg(QColor(AppTheme::divider).name()));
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

    QPointer<BalanceScreen> moi(this);
    PostedValueNotifier<int>& compteur =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    refresh_ = compteur.listen([moi](const int&) {
        if (moi && moi->isVisible()) moi->loadBalance(true);
    });
    showRows();
    loadBalance(false);
}

BalanceScreen::~BalanceScreen() = default;

void BalanceScreen::setStartDay(const QDate& jour) {
    debut_ = debutDuJour(jour);
    loadBalance();
}

void BalanceScreen::setEndDay(const QDate& jour) {
    fin_ = finDuJour(jour);
    loadBalance();
}

void BalanceScreen::chooseDay(bool debut) {
    if (const auto jour = choisirJourCompta(this, debut ? debut_ : fin_)) debut ? setStartDay(*jour) : setEndDay(*jour);
}

void BalanceScreen::setClasseFilter(std::optional<ClasseCompte> classe) {
    classeFilter_ = classe;
    cocherPuceClasse(chips_, classeFilter_);
    loadBalance();
}

void BalanceScreen::loadBalance(bool silent) {
    if (!debut_ || !fin_) return;
    if (!silent) {
        loading_ = true;
        showRows();
    }
    RapportService* rapports = services_.rapports;
    const DateTime debut = *debut_, fin = *fin_;
    const auto classe = classeFilter_;
    QPointer<BalanceScreen> moi(this);
    load_->start(
        [rapports, debut, fin, classe, moi]() -> std::function<void()> {
            auto rows = rapports->getBalance(debut, fin, classe);
            return [moi, rows = std::move(rows)]() mutable {
                if (!moi) return;
                moi->rows_ = std::move(rows);
                moi->loading_ = false;
                moi->showRows();
            };
        },
        [moi](const QString& erreur) {
            if (!moi) return;
            showMessage(moi, QStringLiteral("Erreur de chargement: ") + erreur, MessageKind::failure);
            moi->loading_ = false;
            moi->showRows();
        });
}

void BalanceScreen::showRows() {
    debutButton_->setText(debut_ ? texteJour(*debut_) : QStringLiteral("Sélectionner"));
    finButton_->setText(fin_ ? texteJour(*fin_) : QStringLiteral("Sélectionner"));
    export_->setEnabled(!rows_.empty());
    if (loading_) {
        area_->setCurrentIndex(0);
        return;
    }
    if (rows_.empty()) {
        area_->setCurrentIndex(1);
        return;
    }
    model_->removeRows(0, model_->rowCount());
    double totalDebit = 0, totalCredit = 0;
    const QColor gris(AppTheme::mutedText);
    for (const auto& s : rows_) {
        totalDebit += s.totalDebit;
        totalCredit += s.totalCredit;
        auto* numero = balCellule(QString::fromStdString(s.numero));
        numero->setFont(AppTheme::textFont(13, QFont::Medium));
        auto* debit = balCellule(texteMontant(s.totalDebit), true);
        debit->setForeground(s.totalDebit > 0 ? QColor(Qt::black) : gris);
        auto* credit = balCellule(texteMontant(s.totalCredit), true);
        credit->setForeground(s.totalCredit > 0 ? QColor(Qt::black) : gris);
        auto* solde = balCellule(texteMontant(std::abs(s.totalDebit - s.totalCredit)), true);
        solde->setFont(AppTheme::textFont(13, QFont::Bold));
        solde->setForeground(s.totalDebit > s.totalCredit ? kBalBleu : kBalOrange);
        model_->appendRow({numero, balCellule(QString::fromStdString(s.libelle)), debit, credit, solde});
    }
    const double ecart = std::abs(totalDebit - totalCredit);
    QList<QStandardItem*> totaux{balCellule(QStringLiteral("TOTAUX")), balCellule(QString()),
                                 balCellule(texteMontant(totalDebit), true), balCellule(texteMontant(totalCredit), true),
                                 balCellule(texteMontant(ecart), true)};
    for (auto* it : totaux) {
        it->setFont(AppTheme::textFont(13, QFont::Bold));
        it->setBackground(QColor(0xE3, 0xF2, 0xFD));
    }
    model_->appendRow(totaux);
    count_->setText(QString::number(rows_.size()) + QStringLiteral(" compte(s) avec mouvements"));
    const bool even = ecart < 0.01;
    equilibre_->setText(even ? QStringLiteral("✓ Balance équilibrée") : QStringLiteral("⚠ Écart: ") + texteMontant(ecart));
    const QColor c = even ? QColor(AppTheme::success) : kBalOrange;
    equilibre_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px; padding: 4px 10px; "
                                             "font-weight: 600; }")
                                  .arg(c.name(), QColor(c.red(), c.green(), c.blue(), 30).name(QColor::HexArgb)));
    area_->setCurrentIndex(2);
}

}  // namespace tavrin::comptabilite
