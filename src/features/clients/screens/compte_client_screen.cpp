#include "features/clients/screens/compte_client_screen.h"

#include <QApplication>
#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

#include "core/database/isar_database_service_native.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/clients/screens/depot_solde_dialog.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::clients {

namespace {

QString ccsEntier(double v) { return QString::number(std::llround(v)); }

const char* ccsIconeOrigine(OrigineM o) {
    switch (o) {
    case OrigineM::vente: return "point_of_sale";
    case OrigineM::depot: return "savings";
    case OrigineM::remboursement: return "undo";
    case OrigineM::ajustement: return "tune";
    }
    return "tune";
}

QString ccsLabelOrigine(OrigineM o) {
    switch (o) {
    case OrigineM::vente: return "Vente";
    case OrigineM::depot: return QString::fromUtf8("Dépôt");
    case OrigineM::remboursement: return "Remboursement";
    case OrigineM::ajustement: return "Ajustement";
    }
    return "";
}

}  // namespace

class CompteMouvementsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void set(std::vector<MouvementCompteClient> v) {
        beginResetModel();
        rows_ = std::move(v);
        endResetModel();
    }
    const MouvementCompteClient& at(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(rows_.size()); }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole || !i.isValid()) return {};
        const auto t = CompteClientScreen::tuile(at(i.row()));
        return QStringList{t.titre, t.note, t.date, t.montant, t.solde}.join("\n");
    }

private:
    std::vector<MouvementCompteClient> rows_;
};

namespace {

class CompteTuileDelegate : public QStyledItemDelegate {
public:
    CompteTuileDelegate(CompteMouvementsModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto t = CompteClientScreen::tuile(model_->at(index.row()));
        return {option.rect.width(), t.note.isEmpty() ? 72 : 92};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& m = model_->at(index.row());
        const auto t = CompteClientScreen::tuile(m);
        const QColor c = QColor::fromRgba(t.credit ? AppTheme::success : AppTheme::failure);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(option.rect).adjusted(12, 4, -12, -4);
        QPainterPath path;
        path.addRoundedRect(r, 10, 10);
        p->fillPath(path, Qt::white);
        p->setPen(QPen(QColor(0xEC, 0xEC, 0xEC), 1));
        p->drawPath(path);
        const QRectF disc(r.left() + 12, r.center().y() - 20, 40, 40);
        QColor tint = c;
        tint.setAlpha(30);
        p->setPen(Qt::NoPen);
        p->setBrush(tint);
        p->drawEllipse(disc);
        p->setFont(AppTheme::iconFont(22));
        p->setPen(c);
        p->drawText(disc, Qt::AlignCenter, AppTheme::iconText(ccsIconeOrigine(m.origine)));
        const double x = disc.right() + 12;
        const double right = r.right() - 12;
        double y = r.top() + 12;
        p->setFont(AppTheme::textFont(14, QFont::DemiBold));
        p->setPen(QColor::fromRgba(AppTheme::onSurface));
        p->drawText(QRectF(x, y, right - x - 150, 20), Qt::AlignLeft | Qt::AlignVCenter, t.titre);
        p->setFont(AppTheme::textFont(14, QFont::DemiBold));
        p->setPen(c);
        p->drawText(QRectF(right - 150, y, 150, 20), Qt::AlignRight | Qt::AlignVCenter, t.montant);
        y += 22;
        p->setFont(AppTheme::textFont(12));
        p->setPen(QColor::fromRgba(AppTheme::mutedText));
        p->drawText(QRectF(right - 150, y, 150, 18), Qt::AlignRight | Qt::AlignVCenter, t.solde);
        if (!t.note.isEmpty()) {
            p->drawText(QRectF(x, y, right - x - 150, 18), Qt::AlignLeft | Qt::AlignVCenter, t.note);
            y += 20;
        }
        p->drawText(QRectF(x, y, right - x - 150, 18), Qt::AlignLeft | Qt::AlignVCenter, t.date);
        p->restore();
    }

private:
    CompteMouvementsModel* model_;
};

}  // namespace

QString CompteClientScreen::formatDate(const DateTime& t) { return ventes::cashDayTimeText(t); }

CompteClientScreen::Tuile CompteClientScreen::tuile(const MouvementCompteClient& m) {
    Tuile t;
    t.credit = m.type == TypeMouvementCompte::credit;
    t.titre = m.referenceLabel ? QString::fromStdString(*m.referenceLabel) : ccsLabelOrigine(m.origine);
    t.note = m.note ? QString::fromStdString(*m.note) : QString();
    t.date = formatDate(m.createdAt);
    t.montant = (t.credit ? "+" : "-") + ccsEntier(m.montant) + " FCFA";
    t.solde = "Solde: " + ccsEntier(m.soldeApres);
    return t;
}

CompteClientScreen::CompteClientScreen(Client client, ClientScreensServices services, QWidget* parent)
    : QWidget(parent), client_(std::move(client)), services_(services), load_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("compteClientScreen");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(AppTheme::pageBackground));
    setPalette(pal);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName("barre");
    bar->setStyleSheet("QWidget#barre { background: white; border-bottom: 1px solid #EBEBEB; }");
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(16, 10, 16, 10);
    auto* titres = new QVBoxLayout;
    auto* titre = new QLabel("Compte client", bar);
    titre->setFont(AppTheme::textFont(18, QFont::DemiBold));
    sousTitre_ = new QLabel(QString::fromStdString(client_.nom), bar);
    sousTitre_->setObjectName("nomClient");
    sousTitre_->setStyleSheet("color: #8A8A8A;");
    titres->addWidget(titre);
    titres->addWidget(sousTitre_);
    h->addLayout(titres, 1);
    auto* depot = new QPushButton(AppTheme::icon("add", Qt::white, 18), QString::fromUtf8("Dépôt"), bar);
    depot->setObjectName("depot");
    connect(depot, &QPushButton::clicked, this, &CompteClientScreen::ouvrirDepot);
    h->addWidget(depot);
    root->addWidget(bar);

    pile_ = new QStackedWidget(this);
    auto* chargement = new QLabel("Chargement...", pile_);
    chargement->setObjectName("chargement");
    chargement->setAlignment(Qt::AlignCenter);
    pile_->addWidget(chargement);
    auto* contenu = new QWidget(pile_);
    auto* cv = new QVBoxLayout(contenu);
    cv->setContentsMargins(16, 16, 16, 0);
    soldeCard_ = new QWidget(contenu);
    soldeCard_->setObjectName("soldeCard");
    auto* sh = new QHBoxLayout(soldeCard_);
    sh->setContentsMargins(16, 14, 16, 14);
    soldeIcone_ = new QLabel(soldeCard_);
    soldeIcone_->setFont(AppTheme::iconFont(32));
    sh->addWidget(soldeIcone_);
    auto* sv = new QVBoxLayout;
    sv->addWidget(new QLabel("Solde", soldeCard_));
    soldeValeur_ = new QLabel(soldeCard_);
    soldeValeur_->setObjectName("solde");
    soldeValeur_->setFont(AppTheme::textFont(24, QFont::Bold));
    sv->addWidget(soldeValeur_);
    sh->addLayout(sv, 1);
    solder_ = new QPushButton("Solder", soldeCard_);
    solder_->setObjectName("solder");
    solder_->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 8px; padding: 8px 16px; }")
                               .arg(QColor::fromRgba(AppTheme::success).name()));
    connect(solder_, &QPushButton::clicked, this, &CompteClientScreen::ouvrirDepot);
    sh->addWidget(solder_);
    cv->addWidget(soldeCard_);
    auto* line = new QFrame(contenu);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet("color: #EBEBEB;");
    cv->addWidget(line);
    liste_ = new QStackedWidget(contenu);
    auto* vide = new QLabel(AppTheme::iconText("receipt_long") + "\nAucun mouvement", liste_);
    vide->setObjectName("aucunMouvement");
    vide->setAlignment(Qt::AlignCenter);
    vide->setStyleSheet("color: #8A8A8A;");
    liste_->addWidget(vide);
    model_ = new CompteMouvementsModel(this);
    vue_ = new QListView(liste_);
    vue_->setObjectName("mouvements");
    vue_->setModel(model_);
    vue_->setItemDelegate(new CompteTuileDelegate(model_, vue_));
    vue_->setFrameShape(QFrame::NoFrame);
    vue_->setStyleSheet("QListView { background: transparent; }");
    vue_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vue_->setSelectionMode(QAbstractItemView::NoSelection);
    liste_->addWidget(vue_);
    cv->addWidget(liste_, 1);
    pile_->addWidget(contenu);
    root->addWidget(pile_, 1);

    QPointer<CompteClientScreen> self(this);
    refreshSub_ = services_.refresh().listen([self](const int&) {
        QMetaObject::invokeMethod(qApp, [self] {
            if (self) self->load();
        });
    });
    redraw();
    load();
}

CompteClientScreen::~CompteClientScreen() = default;

QDialog* CompteClientScreen::depotOuvert() const { return depot_.data(); }

void CompteClientScreen::load() {
    loading_ = true;
    redraw();
    IsarDatabaseService* db = &services_.db();
    const std::string id = client_.id;
    QPointer<CompteClientScreen> self(this);
    load_->start(
        [db, id, self]() -> std::function<void()> {
            auto mouvements = db->getMouvementsCompteClient(id);
            auto client = db->getClientModelById(id);
            return [self, mouvements = std::move(mouvements), client = std::move(client)] {
                self->mouvements_ = mouvements;
                if (client) self->client_ = *client;
                self->loading_ = false;
                self->redraw();
            };
        },
        [self](const QString& message) {
            // What was shown stays; the failure is said rather than left spinning.
            self->loading_ = false;
            self->redraw();
            MessageBar::of(self)->showMessage("Erreur: " + message, MessageKind::failure);
        });
}

void CompteClientScreen::redraw() {
    pile_->setCurrentIndex(loading_ ? 0 : 1);
    sousTitre_->setText(QString::fromStdString(client_.nom));
    const bool positif = client_.solde >= 0;
    const QColor c = QColor::fromRgba(positif ? AppTheme::success : AppTheme::failure);
    QColor fond = c;
    fond.setAlpha(24);
    soldeCard_->setStyleSheet(QString("QWidget#soldeCard { background: rgba(%1,%2,%3,%4); border-radius: 12px; }")
                                  .arg(fond.red())
                                  .arg(fond.green())
                                  .arg(fond.blue())
                                  .arg(fond.alpha()));
    soldeIcone_->setText(AppTheme::iconText(positif ? "account_balance_wallet" : "warning"));
    soldeIcone_->setStyleSheet(QString("color: %1;").arg(c.name()));
    soldeValeur_->setText(DepotSoldeDialog::soldeTexte(client_.solde));
    soldeValeur_->setStyleSheet(QString("color: %1;").arg(c.name()));
    solder_->setVisible(!positif);
    model_->set(mouvements_);
    liste_->setCurrentIndex(mouvements_.empty() ? 0 : 1);
}

void CompteClientScreen::ouvrirDepot() {
    auto* d = new DepotSoldeDialog(client_, services_, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    depot_ = d;
    QPointer<CompteClientScreen> self(this);
    connect(d, &QDialog::accepted, this, [self] {
        if (self) self->load();
    });
    d->open();
}

}  // namespace tavrin::clients
