/*
 * Builds the chart-of-accounts page and runs its loads, edits, imports and exports. A load reads
 * and sorts the accounts in a job handed to load_, then a follow-up function stores them in
 * comptes_; applyFilters derives affiches_ from that, and the list model regroups the result by
 * class for the delegate to paint. Writes are jobs handed to press_, run under a key from
 * compteActions_, and end in a message or a result dialog and, on success, a fresh load. The jobs
 * work on copied pointers and values, while the functions they return touch the widget after
 * checking that it still exists. Page numbers in the two stacked widgets are fixed by the order in
 * which the constructor adds the pages.
 */
#include "features/comptabilite/screens/plan_comptable_screen.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_operation_key.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/comptabilite/screens/comptabilite_screen_support.h"
#include "features/comptabilite/screens/plan_comptable_dialogs.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "core/widgets/screen_load.h"
#include "features/comptabilite/services/plan_comptable_import_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/plugins/file_dialogs.h"

namespace tavrin::comptabilite {

namespace {

constexpr int kPcsTitreHauteur = 40;
// Used both by sizeHint, to reserve the row, and by paint, to draw the card, so the two stay in
// step when it changes.
constexpr int kPcsLigneHauteur = 60;
constexpr int kPcsBouton = 40;  // the edit button's square at a row's right end

}  // namespace

// One row of the list: a class title or an account of the group below it.
struct PcsLigne {
    // When true, compte is left at its default and holds no account, so code that acts on a row
    // has to test this first.
    bool titre = false;
    ClasseCompte classe = ClasseCompte::classe4_tiers;
    Compte compte;
    bool premier = false;  // first account of its group's card
    // Last account of the card. A class with a single account has both flags set, which rounds all
    // four corners and drops the divider.
    bool dernier = false;
};

// The grouped accounts, painted by the delegate below.
class PlanComptableListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Rebuilds the rows in two passes: the first lists the classes in order of appearance, the
    // second writes a title and then that class's accounts in their incoming order. Accounts of
    // classes A, B, A become title A, two accounts, title B, one account. An empty list gives no
    // rows.
    void setComptes(const std::vector<Compte>& comptes) {
        // The rows change between the begin and end calls, so the view drops its old indexes
        // instead of using them on the new rows.
        beginResetModel();
        lignes_.clear();
        // Groups follow their first account's place; an account stays in
        // its stored class whatever its number's first digit.
        std::vector<ClasseCompte> ordre;
        for (const auto& c : comptes)
            if (std::find(ordre.begin(), ordre.end(), c.classe) == ordre.end()) ordre.push_back(c.classe);
        for (ClasseCompte k : ordre) {
            lignes_.push_back({.titre = true, .classe = k});
            // Index of the first account after the title. It exists once the inner loop has run,
            // because a class enters ordre only through an account that has it; the two flag lines
            // below rely on that.
            const std::size_t debut = lignes_.size();
            for (const auto& c : comptes)
                if (c.classe == k) lignes_.push_back({.classe = k, .compte = c});
            lignes_[debut].premier = true;
            lignes_.back().dernier = true;
        }
        endResetModel();
    }
    // The row must lie between 0 and rowCount() - 1, as nothing is checked here. The reference
    // lasts until the next setComptes, which clears the vector.
    const PcsLigne& ligne(int row) const { return lignes_[static_cast<std::size_t>(row)]; }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(lignes_.size());
    }
    // The display role: what the row shows, runs joined by " | ".
    QVariant data(const QModelIndex& index, int role) const override {
        // The delegate paints from ligne() and not from this text, so a change to what a row says
        // has to be made in both places.
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        const PcsLigne& l = ligne(index.row());
        if (l.titre) return libelleClasse(l.classe);
        QStringList runs{QString::fromStdString(l.compte.libelleComplet()), libelleTypeCompte(l.compte.type)};
        if (l.compte.lettrable) runs << QStringLiteral("Lettrable");
        if (!l.compte.actif) runs << QStringLiteral("Inactif");
        return runs.join(QStringLiteral(" | "));
    }

private:
    std::vector<PcsLigne> lignes_;
};

namespace {

// Paints titles and account cards straight from the model's rows. The casts on index.model() need
// the view to hold a PlanComptableListModel directly; a proxy model in between would break them.
class PcsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const auto* m = static_cast<const PlanComptableListModel*>(index.model());
        const PcsLigne& l = m->ligne(index.row());
        // The width can be 0 because a vertical list view stretches its rows to the viewport. A
        // title takes 40 px, an account 60, and the last one of a group 66, the extra 6 being the
        // gap under the card.
        return {0, l.titre ? kPcsTitreHauteur : kPcsLigneHauteur + (l.dernier ? 6 : 0)};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* m = static_cast<const PlanComptableListModel*>(index.model());
        const PcsLigne& l = m->ligne(index.row());
        // The save is matched by a restore on both ways out, the early return for titles and the
        // end of the method; a new return needs its own.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect.adjusted(4, 0, -4, 0);
        if (l.titre) {
            p->setFont(AppTheme::textFont(15, QFont::Bold));
            p->setPen(QColor(AppTheme::onSurface));
            p->drawText(r.adjusted(4, 12, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, libelleClasse(l.classe));
            p->restore();
            return;
        }
        // The group's card: rounded at its first and last rows.
        const QRectF carte(r.left(), r.top(), r.width(), kPcsLigneHauteur);
        QPainterPath path;
        const double rayon = 10;
        // The square strips added below overlap the rounded rectangle. Winding fill joins the
        // overlaps, where the default odd-even rule would cut them out as holes. A middle row gets
        // both strips and becomes a plain rectangle; a first row gets only the bottom one and
        // keeps its round top.
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(carte, rayon, rayon);
        if (!l.premier) path.addRect(QRectF(carte.left(), carte.top(), carte.width(), rayon));
        if (!l.dernier) path.addRect(QRectF(carte.left(), carte.bottom() - rayon, carte.width(), rayon));
        p->fillPath(path.simplified(), QColor(AppTheme::surface));
        if (!l.dernier) {
            p->setPen(QPen(QColor(AppTheme::divider), 1));
            // The line starts where the text does: 14 px margin, 36 px badge and 14 px gap make
            // 64. Half a pixel up, it stays within the card's bottom edge.
            p->drawLine(QPointF(carte.left() + 64, carte.bottom() - 0.5), QPointF(carte.right() - 12, carte.bottom() - 0.5));
        }
        // The badge: the number's first character, green when active.
        const QColor teinte = l.compte.actif ? QColor(AppTheme::success) : QColor(AppTheme::mutedText);
        QColor fond = teinte;
        // About 15 % opacity (38 of 255), set on a copy so that the character drawn over the disc
        // keeps the full colour.
        fond.setAlpha(38);
        const QRectF badge(carte.left() + 14, carte.center().y() - 18, 36, 36);
        p->setPen(Qt::NoPen);
        p->setBrush(fond);
        p->drawEllipse(badge);
        p->setPen(teinte);
        p->setFont(AppTheme::textFont(15, QFont::Bold));
        // An empty number gives an empty badge, since substr accepts position 0 on an empty
        // string.
        p->drawText(badge, Qt::AlignCenter, QString::fromStdString(l.compte.numero.substr(0, 1)));

        // Right end: the edit button, before it the "Inactif" chip.
        qreal droite = carte.right() - 8;
        const QRectF edit(droite - kPcsBouton, carte.center().y() - kPcsBouton / 2.0, kPcsBouton, kPcsBouton);
        p->drawPixmap(edit.center().x() - 10, edit.center().y() - 10,
                      AppTheme::icon("edit", QColor(AppTheme::primary), 20).pixmap(20, 20));
        droite = edit.left() - 6;
        if (!l.compte.actif) {
            const QFont f = AppTheme::textFont(11);
            // Measured with the font the chip is drawn in, plus 8 px of padding on either side.
            const int w = QFontMetrics(f).horizontalAdvance(QStringLiteral("Inactif")) + 16;
            const QRectF chip(droite - w, carte.center().y() - 11, w, 22);
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0xEE, 0xEE, 0xEE));
            p->drawRoundedRect(chip, 11, 11);
            p->setPen(QColor(AppTheme::mutedText));
            p->setFont(f);
            p->drawText(chip, Qt::AlignCenter, QStringLiteral("Inactif"));
            droite = chip.left() - 8;
        }
        // Title and, under it, the type and the reconciliation mark.
        const qreal gauche = badge.right() + 14;
        const QFont titre = AppTheme::textFont(14, QFont::DemiBold);
        p->setFont(titre);
        p->setPen(QColor(AppTheme::onSurface));
        // Ends at the limit left by the button and the chip, so a long label is cut with an
        // ellipsis before it reaches them.
        const QRectF zoneTitre(gauche, carte.top() + 9, droite - gauche, 22);
        p->drawText(zoneTitre, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(titre).elidedText(QString::fromStdString(l.compte.libelleComplet()), Qt::ElideRight,
                                                   static_cast<int>(zoneTitre.width())));
        qreal x = gauche;
        const qreal y = carte.top() + 33;
        const QFont petit = AppTheme::textFont(12);
        p->setFont(petit);
        const QColor gris(AppTheme::mutedText);
        const bool titrage = l.compte.type == TypeCompte::titrage;
        p->drawPixmap(static_cast<int>(x), static_cast<int>(y) + 2,
                      AppTheme::icon(titrage ? "folder" : "circle", gris, titrage ? 14 : 8).pixmap(titrage ? 14 : 8));
        // The icon's width plus a 4 px gap: 14 + 4 for the folder, 8 + 4 for the dot.
        x += titrage ? 18 : 12;
        p->setPen(gris);
        const QString type = libelleTypeCompte(l.compte.type);
        p->drawText(QRectF(x, y, 80, 18), Qt::AlignLeft | Qt::AlignVCenter, type);
        // Moves on by the measured text and not by the 80 px box, so the reconciliation mark
        // follows closely after a short type name.
        x += QFontMetrics(petit).horizontalAdvance(type) + 12;
        if (l.compte.lettrable) {
            const QColor bleu(0x19, 0x76, 0xD2);
            p->drawPixmap(static_cast<int>(x), static_cast<int>(y) + 2,
                          AppTheme::icon("check_circle", bleu, 14).pixmap(14, 14));
            p->setPen(bleu);
            p->drawText(QRectF(x + 18, y, 90, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Lettrable"));
        }
        p->restore();
    }
};

// A click on the pencil square at an account row's right end asks for its form.
class PcsListView : public QListView {
public:
    using QListView::QListView;
    // Receives the row number. Title rows are reported too, so the receiver has to ignore them;
    // while it is empty, clicks only get the normal view handling.
    std::function<void(int)> editRequested;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        const QModelIndex i = indexAt(e->position().toPoint());
        // The zone is a little wider than the drawn button and as high as the row. In a row 400 px
        // wide starting at 0, the button is painted from 348 to 388, while clicks count from 399 -
        // 40 - 16 = 343 up to the right edge. A change to the button's place in paint must be
        // followed here.
        if (i.isValid() && e->button() == Qt::LeftButton && e->position().x() >= visualRect(i).right() - kPcsBouton - 16)
            if (editRequested) editRequested(i.row());
        QListView::mouseReleaseEvent(e);
    }
};

// Sorted by number as text, code unit by code unit.
void pcsTrier(std::vector<Compte>& comptes) {
    // The sort is stable, so accounts that share a number keep the order in which they were
    // received.
    std::stable_sort(comptes.begin(), comptes.end(),
                     [](const Compte& a, const Compte& b) { return a.numero < b.numero; });
}

// The fallback selector is static, so the returned reference stays valid after the call. It is
// created on the first call, even when the caller gives its own.
FileSelector& pcsFichiers(FileSelector* f) {
    static QtFileSelector qt;
    return f ? *f : qt;
}

}  // namespace

PlanComptableScreen::PlanComptableScreen(PlanComptableScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services), load_(new ventes::LatestLoad(this)), press_(new BusyPress(this)) {
    // The defaults are filled in before the import service is made, because the next statement
    // dereferences both pointers. The file selector and the refresh counter are resolved where
    // they are used, and their fields stay null.
    if (!services_.compta) services_.compta = &ComptabiliteService::instance();
    if (!services_.database) services_.database = &IsarDatabaseService::instance();
    import_ = std::make_shared<PlanComptableImportService>(*services_.compta, *services_.database,
                                                           pcsFichiers(services_.files));
    setObjectName("planComptableScreen");
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    auto* bande = addColouredBand(racine, "titleBar", QColor(AppTheme::primary), QMargins(16, 10, 8, 10));
    auto* titre = new QLabel(QStringLiteral("Plan Comptable"));
    titre->setObjectName("titleLabel");
    titre->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    bande->addWidget(titre);
    bande->addStretch();
    auto* actualiser = actionBandeau("refreshButton", "refresh", QStringLiteral("Actualiser"));
    connect(actualiser, &QToolButton::clicked, this, [this] { loadData(); });
    bande->addWidget(actualiser);
    auto* importer = actionBandeau("importButton", "upload_file", QStringLiteral("Importer"));
    importer->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(importer);
    menu->setObjectName("importMenu");
    // The explicit this-> is needed because the local button named importer hides the method of
    // that name; the export action below has the same clash.
    menu->addAction(QStringLiteral("Importer depuis CSV"), this, [this] { this->importer(false); });
    menu->addAction(QStringLiteral("Importer depuis Excel"), this, [this] { this->importer(true); });
    menu->addAction(QStringLiteral("Charger un modèle"), this, [this] { chargerModele(); });
    importer->setMenu(menu);
    bande->addWidget(importer);
    auto* exporter = actionBandeau("exportButton", "download", QStringLiteral("Exporter en CSV"));
    connect(exporter, &QToolButton::clicked, this, [this] { this->exporter(); });
    bande->addWidget(exporter);
    auto* ajouter = actionBandeau("addButton", "add", QStringLiteral("Ajouter un compte"));
    connect(ajouter, &QToolButton::clicked, this, [this] { openCompteForm(std::nullopt); });
    bande->addWidget(ajouter);

    body_ = new QStackedWidget;
    body_->setObjectName("body");
    racine->addWidget(body_, 1);
    // Must be added first: loadData shows the loading page as index 0, and applyFilters shows the
    // content page, added further down, as index 1.
    body_->addWidget(loadingPage(true));

    QVBoxLayout* col = nullptr;
    QWidget* page = pageBackgroundBody("contentPage", QMargins(16, 12, 16, 0), 8, &col);
    searchInput_ = new QLineEdit;
    searchInput_->setObjectName("searchController");
    searchInput_->setPlaceholderText(QStringLiteral("Rechercher un compte..."));
    searchInput_->setClearButtonEnabled(true);  // shown only while there is text
    searchInput_->addAction(AppTheme::icon("search", QColor(AppTheme::mutedText), 18), QLineEdit::LeadingPosition);
    searchInput_->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid %1; border-radius: 8px; "
                                               "padding: 7px; }")
                                    .arg(QColor(AppTheme::fieldBorder).name()));
    connect(searchInput_, &QLineEdit::textChanged, this, [this](const QString& t) { setSearchText(t); });
    col->addWidget(searchInput_);

    col->addWidget(puceClasses(chips_, [this](std::optional<ClasseCompte> k) { setClasseFilter(k); }));

    // Holds the list at index 0 and the empty notice at index 1, the numbers applyFilters switches
    // between.
    auto* contenu = new QStackedWidget;
    contenu->setObjectName("listStack");
    model_ = new PlanComptableListModel(this);
    list_ = new PcsListView;
    list_->setObjectName("comptesList");
    list_->setModel(model_);
    list_->setItemDelegate(new PcsDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    // Enter still works without a selection, since the view activates its current row, which it
    // tracks separately.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // The pencil at a row's right end, or Enter on a row, edits its account.
    static_cast<PcsListView*>(list_)->editRequested = [this](int row) {
        const PcsLigne& l = model_->ligne(row);
        // Passing the account as an optional copies it, so a reload that resets the model while
        // the form is open leaves the form's account unchanged.
        if (!l.titre) openCompteForm(l.compte);
    };
    connect(list_, &QListView::activated, this, [this](const QModelIndex& i) {
        const PcsLigne& l = model_->ligne(i.row());
        if (!l.titre) openCompteForm(l.compte);
    });
    contenu->addWidget(list_);
    auto* vide = new QWidget;
    auto* videCol = new QVBoxLayout(vide);
    videCol->addStretch();
    auto* icone = new QLabel(AppTheme::iconText("inbox"));
    icone->setFont(AppTheme::iconFont(64));
    icone->setAlignment(Qt::AlignCenter);
    icone->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppTheme::hint).name()));
    videCol->addWidget(icone);
    emptyText_ = new QLabel;
    emptyText_->setObjectName("emptyText");
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(QColor(AppTheme::mutedText).name()));
    videCol->addWidget(emptyText_);
    videCol->addStretch();
    contenu->addWidget(vide);
    col->addWidget(contenu, 1);
    body_->addWidget(page);

    QPointer<PlanComptableScreen> moi(this);
    PostedValueNotifier<int>& compteur =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    refresh_ = compteur.listen([moi](const int&) {
        // The reload is silent, so the list stays in view instead of giving way to the loading
        // page. A count posted while the screen is hidden starts no load.
        if (moi && moi->isVisible()) moi->loadData(true);
    });
    // Comes after the widgets are built, as it uses the list, the model, the chips and the notice.
    // With no accounts yet and loading_ still true, it prepares the empty notice but leaves the
    // loading page in front.
    applyFilters();
    loadData(false);
}

PlanComptableScreen::~PlanComptableScreen() = default;

// Fetches and sorts the accounts in the job, then swaps them in and refilters in the function the
// job returns. A silent load leaves loading_ and the current page alone at the start.
void PlanComptableScreen::loadData(bool silent) {
    if (!silent) {
        // While this is set, a filter or search change updates the list but does not bring its
        // page forward. Both kinds of load clear it when they end, so a silent load that replaces
        // a visible one still uncovers the list.
        loading_ = true;
        body_->setCurrentIndex(0);
    }
    ComptabiliteService* compta = services_.compta;
    QPointer<PlanComptableScreen> moi(this);
    load_->start(
        [compta, moi]() -> std::function<void()> {
            auto comptes = compta->getComptes();
            pcsTrier(comptes);
            // The lambda is mutable so that the vector can be moved out of its capture; without it
            // the capture would be const and the whole chart copied.
            return [moi, comptes = std::move(comptes)]() mutable {
                if (!moi) return;
                moi->comptes_ = std::move(comptes);
                moi->loading_ = false;
                moi->applyFilters();
            };
        },
        [moi](const QString& erreur) {
            if (!moi) return;
            moi->showBar(QStringLiteral("Erreur de chargement: ") + erreur, true);
            moi->loading_ = false;
            // comptes_ is untouched on failure, so the accounts of the last good load come back on
            // screen; if there was none, the empty notice shows.
            moi->applyFilters();
        });
}

void PlanComptableScreen::setClasseFilter(std::optional<ClasseCompte> classe) {
    classeFilter_ = classe;
    applyFilters();
}

void PlanComptableScreen::setSearchText(const QString& text) {
    search_ = text;
    // setText emits textChanged, which calls this method again with the same text. The comparison
    // ends that loop and also leaves the cursor alone while the user types.
    if (searchInput_->text() != text) searchInput_->setText(text);
    applyFilters();
}

// Keeps the accounts that pass both the class filter and the search. The search ignores case and
// looks anywhere in the number or the label: "51" finds "512" and "4511", and "BANQ" finds
// "Banque". comptes_ keeps the full chart, so clearing a filter needs no new load.
void PlanComptableScreen::applyFilters() {
    const QString cherche = search_.toLower();
    affiches_.clear();
    for (const auto& c : comptes_) {
        if (classeFilter_ && c.classe != *classeFilter_) continue;
        if (!cherche.isEmpty() && !QString::fromStdString(c.numero).toLower().contains(cherche) &&
            !QString::fromStdString(c.libelle).toLower().contains(cherche))
            continue;
        affiches_.push_back(c);
    }
    cocherPuceClasse(chips_, classeFilter_);
    model_->setComptes(affiches_);
    // The stack is reached as the list's parent, since adding a widget to a stack reparents it.
    // Wrapping the list in another container would make this cast wrong.
    auto* contenu = static_cast<QStackedWidget*>(list_->parentWidget());
    if (affiches_.empty()) {
        // An empty result under a filter or a search reads differently from a chart that has no
        // accounts.
        emptyText_->setText(!search_.isEmpty() || classeFilter_ ? QStringLiteral("Aucun compte trouvé")
                                                                : QStringLiteral("Aucun compte"));
        contenu->setCurrentIndex(1);
    } else {
        contenu->setCurrentIndex(0);
    }
    if (!loading_) body_->setCurrentIndex(1);
}

void PlanComptableScreen::openCompteForm(const std::optional<Compte>& compte) {
    auto* d = new CompteFormDialog(compte, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PlanComptableScreen> moi(this);
    connect(d, &QDialog::finished, this, [moi, d, compte] {
        // Closing the form without a result saves nothing. The dialog can still be read here
        // because its deletion on close waits for the event loop.
        if (!moi || !d->result()) return;
        ComptabiliteService* compta = moi->services_.compta;
        Compte edite = *d->result();
        auto actions = moi->compteActions_;
        // The key is the action's on its account, kept until it goes through:
        // saved again after a lost answer, the account is written once, sent
        // under the id and stamps of the press that is still pending.
        const std::string document = compte ? "modifier:" + compte->id : std::string("creer");
        if (const auto enAttente = moi->comptesEnAttente_.find(document); enAttente != moi->comptesEnAttente_.end()) {
            edite.id = enAttente->second.id;
            edite.createdAt = enAttente->second.createdAt;
            edite.updatedAt = enAttente->second.updatedAt;
        }
        // Stored before the job starts, so that a failure leaves it for the next save. The form's
        // new values replace the old ones, while the id and stamps just copied over carry on; the
        // entry goes away in the success function alone.
        moi->comptesEnAttente_[document] = edite;
        moi->press_->run(
            [compta, actions, document, compte, edite, moi]() -> std::function<void()> {
                actions->executer(document, "", [&] {
                    // An edit sends what the form changed from the copy it
                    // opened: another machine's change of another field stays.
                    if (compte) compta->modifierCompte(*compte, edite);
                    else compta->creerCompte(edite);
                });
                const bool ajout = !compte;
                return [moi, ajout, document] {
                    if (!moi) return;
                    moi->comptesEnAttente_.erase(document);
                    moi->showBar(ajout ? QStringLiteral("Compte ajouté avec succès")
                                       : QStringLiteral("Compte modifié avec succès"),
                                 false);
                    moi->loadData();
                };
            },
            [moi](const QString& e) {
                if (moi) moi->showBar(QStringLiteral("Erreur: ") + e, true);
            },
            QStringLiteral("Enregistrement en cours..."));
    });
    d->open();
}

void PlanComptableScreen::exporter() {
    // Tested before the file dialog opens, so that the user is not asked for a path while another
    // job is running.
    if (press_->busy()) return;
    std::optional<std::filesystem::path> chemin;
    try {
        chemin = import_->choisirCheminExport();
    } catch (const std::exception& e) {
        return showBar(QStringLiteral("Erreur d'export: Erreur lors de l'export: ") + QString::fromUtf8(e.what()), true);
    }
    if (!chemin) return showBar(QStringLiteral("Export annulé"), false);
    // The chart is read from the server on a client machine: on a worker,
    // the file written from what it read.
    auto import = import_;
    const std::filesystem::path fichier = *chemin;
    QPointer<PlanComptableScreen> moi(this);
    press_->run(
        [import, fichier, moi]() -> std::function<void()> {
            import->exporterVers(fichier);
            return [moi, fichier] {
                if (moi)
                    moi->showBar(QStringLiteral("Plan comptable exporté: ") + QString::fromStdString(fichier.string()),
                                 false);
            };
        },
        [moi](const QString& e) {
            if (moi) moi->showBar(QStringLiteral("Erreur d'export: ") + e, true);
        },
        QStringLiteral("Export en cours..."));
}

// Ends both the file import and the model load. A missing "success" counts as failure, and a
// "message" that is absent or not a string is replaced by the caller's text. On success the dialog
// opens without blocking, so the reload starts behind it.
void PlanComptableScreen::afficherResultatImport(const Json& r, const QString& echec) {
    if (r.value("success", false)) {
        showResultDialog(r);
        loadData();
    } else {
        const auto* m = json::find(r, "message");
        showBar(m && m->is_string() ? QString::fromStdString(m->get<std::string>()) : echec, true);
    }
}

void PlanComptableScreen::importer(bool excel) {
    if (press_->busy()) return;
    std::optional<std::filesystem::path> chemin;
    try {
        chemin = import_->choisirFichier(excel);
    } catch (const std::exception& e) {
        return showBar(QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), true);
    }
    if (!chemin) return showBar(QStringLiteral("Aucun fichier sélectionné"), true);
    // The file is one write (a round trip on a client machine), on a worker,
    // under the key of this file's import kept until it goes through: run
    // again after a lost answer, the accounts are made once.
    auto import = import_;
    auto actions = compteActions_;
    const std::filesystem::path fichier = *chemin;
    QPointer<PlanComptableScreen> moi(this);
    press_->run(
        [import, actions, fichier, excel, moi]() -> std::function<void()> {
            // Declared outside the callback so that the answer, with its message, is still there
            // after a refused import has thrown.
            Json r;
            struct Echec {};
            try {
                // The path is part of the key, so "importer:/tmp/a.csv" and "importer:/tmp/b.csv"
                // are separate actions, while choosing the first file again continues under its
                // key.
                actions->executer("importer:" + fichier.string(), "", [&] {
                    r = import->importerFichier(fichier, excel);
                    // A refusal comes back as a normal answer, so it is turned into an exception:
                    // executer then does not see the action end as if it had gone through. The
                    // catch just outside absorbs this type alone; other exceptions carry on out of
                    // the job.
                    if (!r.value("success", false)) throw Echec{};
                });
            } catch (const Echec&) {
            }
            return [moi, r] {
                if (moi) moi->afficherResultatImport(r, QStringLiteral("Erreur d'import"));
            };
        },
        [moi](const QString& e) {
            if (moi) moi->showBar(QStringLiteral("Erreur: ") + e, true);
        },
        QStringLiteral("Import en cours..."));
}

void PlanComptableScreen::chargerModele() {
    auto* d = new ModeleDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PlanComptableScreen> moi(this);
    connect(d, &QDialog::finished, this, [moi, d] {
        if (!moi || !d->result()) return;
        // A model name other than "ohada" selects the PCG chart.
        const bool ohada = d->result()->modele == "ohada";
        const bool remplacer = d->result()->remplacer;
        auto import = moi->import_;
        auto actions = moi->compteActions_;
        moi->press_->run(
            [import, actions, ohada, remplacer, moi]() -> std::function<void()> {
                const auto modele = ohada ? PlanComptableImportService::chargerModeleOHADA()
                                          : PlanComptableImportService::chargerModelePCG();
                Json r;
                struct Echec {};
                try {
                    actions->executer(ohada ? "modele:ohada" : "modele:pcg", "", [&] {
                        r = import->appliquerModele(modele, remplacer);
                        // As with a file import, a refused answer leaves executer by an exception,
                        // and r keeps the message to show.
                        if (!r.value("success", false)) throw Echec{};
                    });
                } catch (const Echec&) {
                }
                return [moi, r] {
                    if (moi) moi->afficherResultatImport(r, QStringLiteral("Erreur d'application du modèle"));
                };
            },
            [moi](const QString& e) {
                if (moi) moi->showBar(QStringLiteral("Erreur: ") + e, true);
            },
            QStringLiteral("Import en cours..."));
    });
    d->open();
}

// Reads the result only while building the labels, so r need not outlive the call. With imported
// 12, skipped 0 and errors 0, it shows two lines: a zero count still gets its line, except for
// errors.
void PlanComptableScreen::showResultDialog(const Json& r) {
    auto* d = new QDialog(this);
    d->setObjectName("resultatImportDialog");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Résultat de l'import"));
    auto* col = new QVBoxLayout(d);
    col->setContentsMargins(24, 20, 24, 16);
    auto* titre = new QLabel(d->windowTitle());
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    col->addWidget(titre);
    // Reads the key without checking it, so a use has to stay behind a contains test, and the
    // value has to be a number.
    auto nombre = [&](const char* cle) { return QString::number(r[cle].get<long long>()); };
    auto ligne = [&](const QString& texte, const char* name) {
        auto* l = new QLabel(texte);
        l->setObjectName(name);
        col->addWidget(l);
        return l;
    };
    if (r.contains("imported")) ligne(QStringLiteral("✅ Comptes importés: ") + nombre("imported"), "importedLine");
    if (r.contains("updated")) ligne(QStringLiteral("🔄 Comptes mis à jour: ") + nombre("updated"), "updatedLine");
    if (r.contains("skipped")) ligne(QStringLiteral("⏭️  Comptes ignorés: ") + nombre("skipped"), "skippedLine");
    if (r.contains("errors") && r["errors"].get<long long>() > 0) {
        ligne(QStringLiteral("❌ Erreurs: ") + nombre("errors"), "errorsLine")
            ->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppTheme::failure).name()));
        const auto* messages = json::find(r, "errorMessages");
        if (messages && messages->is_array() && !messages->empty()) {
            ligne(QStringLiteral("Détails des erreurs:"), "errorDetailsTitle")->setStyleSheet(QStringLiteral("font-weight: 700;"));
            auto* boite = new QScrollArea;
            boite->setObjectName("errorMessagesBox");
            boite->setMaximumHeight(200);
            boite->setWidgetResizable(true);
            auto* dedans = new QWidget;
            auto* liste = new QVBoxLayout(dedans);
            int n = 0;
            for (const auto& m : *messages) {
                // Stops at ten messages: with 13, the eleventh finds n at 10 and ends the loop.
                // The error count above still gives the full number.
                if (n++ == 10) break;
                // An entry that is not a string is shown as its JSON text.
                auto* l = new QLabel(QStringLiteral("• ") + QString::fromStdString(m.is_string() ? m.get<std::string>() : m.dump()));
                l->setObjectName("errorMessage");
                l->setWordWrap(true);
                l->setStyleSheet(QStringLiteral("font-size: 12px;"));
                liste->addWidget(l);
            }
            boite->setWidget(dedans);
            col->addWidget(boite);
        }
    }
    auto* fermer = new QPushButton(QStringLiteral("Fermer"));
    fermer->setObjectName("fermerButton");
    connect(fermer, &QPushButton::clicked, d, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(fermer);
    col->addLayout(row);
    // Returns at once instead of waiting for the dialog, which deletes itself when closed.
    d->open();
}

void PlanComptableScreen::showBar(const QString& text, bool isError) {
    showMessage(this, text, isError ? MessageKind::failure : MessageKind::success);
}

}  // namespace tavrin::comptabilite
