/*
 * Lists the treasury accounts in a filtered table and lets the user create, edit, switch on or off
 * and delete them. loadData() fetches the accounts into comptes_, applyFilters() copies those that
 * match the two filters into affiches_, and redraw() rebuilds chips, counts and rows from these
 * members. The row buttons pass a copy of their account to the matching method, which opens the
 * form or asks for confirmation first. Once a change has gone through, loadData() runs again, so
 * the table shows what is stored and not what was assumed. The callbacks hold the screen through a
 * QPointer and do nothing once it is gone.
 */
#include "features/tresorerie/screens/compte_gestion_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_operation_key.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/journal_operation_service.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/tresorerie/screens/compte_form_dialog.h"
#include "features/tresorerie/screens/tresorerie_screens_common.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/tresorerie/widgets/tresorerie_page_header.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

#include "core/database/record_patch.h"

namespace tavrin::tresorerie {

namespace {

// Makes a filter chip. Being checkable, it flips its own state at a click, even when it is already
// the chosen one; the filter setters end in redraw(), which sets the right state again.
QPushButton* cgPuce(const QString& texte, const QString& name) {
    auto* b = new QPushButton(texte);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #D0D0D0; border-radius: 14px; padding: 4px 12px; "
                                    "background: white; color: #424242; }"
                                    "QPushButton:checked { background: #006699; border-color: #006699; color: white; }"));
    return b;
}

// Makes a row button whose icon is a character of the icon font, so the text and the font have to
// be set together.
QToolButton* cgAction(const char* name, const char* icon, const QString& tip, const QColor& c) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setText(AppTheme::iconText(icon));
    b->setFont(AppTheme::iconFont(22));
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: transparent; }").arg(c.name()));
    return b;
}

}  // namespace

// Two loaders split the work: load_ reads the list, write_ carries the switch and the deletion. A
// write that succeeds starts a read through loadData().
CompteGestionScreen::CompteGestionScreen(CompteGestionServices services, QWidget* parent)
    : QWidget(parent), services_(services), load_(new ventes::LatestLoad(this)), write_(new ventes::LatestLoad(this)) {
    setObjectName("compteGestionScreen");
    // The rights are read once, when the screen is built, and decide which buttons exist. They
    // only shape the display: the service checks the user's right again at each call.
    const auto user = services_.screens.userService().currentUser();
    peutCreer_ = tsDroit(user, "creer_compte");
    peutModifier_ = tsDroit(user, "modifier_compte");
    peutSupprimer_ = tsDroit(user, "supprimer_compte");

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    QList<QWidget*> actions;
    if (peutCreer_) {
        auto* nouveau = new QPushButton(AppTheme::icon("add", QColor(Qt::white), 18), QStringLiteral("Nouveau compte"));
        nouveau->setObjectName("nouveauCompteButton");
        nouveau->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,40); border: none; "
                                              "border-radius: 6px; padding: 6px 12px; }"));
        connect(nouveau, &QPushButton::clicked, this, [this] { showCompteForm(std::nullopt); });
        actions.push_back(nouveau);
    }
    racine->addWidget(buildTresoreriePageHeader(this, "manage_accounts", QString(), QStringLiteral("Gestion des comptes"),
                                                actions));
    // Looked up by name once the header is in the layout, and so a child of this screen. redraw()
    // tests the pointer, so a header without such a label is accepted.
    subtitle_ = findChild<QLabel*>("headerSubtitle");

    auto* barre = new QWidget;
    barre->setObjectName("filterBar");
    barre->setStyleSheet(QStringLiteral("QWidget#filterBar { background: white; border-bottom: 1px solid #EEEEEE; }"));
    auto* bh = new QHBoxLayout(barre);
    bh->setContentsMargins(16, 8, 16, 8);
    bh->addWidget(tsTexte(QStringLiteral("Statut : "), QStringLiteral("font-weight: 600;")));
    // redraw() lights these chips by position, so their order must stay the one of its own list of
    // values: tous, actifs, inactifs.
    for (const auto& [t, v] : {std::pair{"Tous", "tous"}, std::pair{"Actifs", "actifs"}, std::pair{"Inactifs", "inactifs"}}) {
        auto* p = cgPuce(QString::fromUtf8(t), QStringLiteral("statutChip_") + QString::fromUtf8(v));
        // A string of its own for each chip, captured by value, because the loop's variables are
        // gone when the click comes.
        const QString valeur = QString::fromUtf8(v);
        connect(p, &QPushButton::clicked, this, [this, valeur] { setStatutFilter(valeur); });
        statutChips_.push_back(p);
        bh->addWidget(p);
    }
    bh->addSpacing(16);
    bh->addWidget(tsTexte(QStringLiteral("Type : "), QStringLiteral("font-weight: 600;")));
    // "Tous" has to stay first and the types must follow in the order of the enum's values.
    // redraw() compares a chip's position less one with the enum value: the chip at position 2,
    // Caisse, is lit when the filter's value is 1.
    const std::vector<std::pair<QString, std::optional<TypeCompte>>> types = {
        {QStringLiteral("Tous"), std::nullopt},
        {QStringLiteral("Banque"), TypeCompte::banque},
        {QStringLiteral("Caisse"), TypeCompte::caisse},
        {QStringLiteral("Mobile Money"), TypeCompte::mobileMoney}};
    for (const auto& [t, v] : types) {
        auto* p = cgPuce(t, QStringLiteral("typeChip_") +
                                (v ? QString::fromUtf8(enumName(*v).data()) : QStringLiteral("tous")));
        const auto valeur = v;
        connect(p, &QPushButton::clicked, this, [this, valeur] { setTypeFilter(valeur); });
        typeChips_.push_back(p);
        bh->addWidget(p);
    }
    bh->addStretch();
    resultats_ = tsTexte(QString(), QStringLiteral("color: #757575;"));
    resultats_->setObjectName("resultatsLabel");
    bh->addWidget(resultats_);
    racine->addWidget(barre);

    // A stack of pages that redraw() selects by index: 0 while loading, 1 for the table, 2 for the
    // message that nothing was found. rows_ is filled in by this call and is the layout that
    // receives the table's lines.
    body_ = tsCorpsTableau("comptesPage", "comptesTable", &rows_, "account_balance_wallet",
                           QStringLiteral("Aucun compte trouve"), QStringLiteral("color: #616161; font-size: 16px;"),
                           [](QVBoxLayout* v) {
                               auto* s = tsTexte(QStringLiteral("Modifiez vos filtres ou creez un nouveau compte"),
                                                 QStringLiteral("color: #9E9E9E;"));
                               s->setAlignment(Qt::AlignCenter);
                               v->addWidget(s);
                           });
    racine->addWidget(body_, 1);

    // Has loadData() called when the shared refresh counter moves, so that a change made on
    // another screen reaches this list.
    refresh_ = tsSuivreRafraichissement(this, services_.refreshCounter, [this] { loadData(); });
    redraw();
    // Comes last because loadData() calls redraw() at once, which uses the chips, the labels,
    // body_ and rows_.
    loadData();
}

CompteGestionScreen::~CompteGestionScreen() = default;

// Reads the accounts again and shows them. The screen goes to its loading page first; the outcome,
// good or bad, ends in applyFilters(), so the filters the user has set survive a reload.
void CompteGestionScreen::loadData() {
    loading_ = true;
    redraw();
    TresorerieService* t = &services_.screens.treso();
    QPointer<CompteGestionScreen> moi(this);
    load_->start(
        [t, moi]() -> std::function<void()> {
            // The work only fetches. Members of the screen are changed in the function it returns,
            // after the check that the screen still exists.
            auto comptes = t->getComptes();
            return [moi, comptes = std::move(comptes)]() mutable {
                if (!moi) return;
                moi->comptes_ = std::move(comptes);
                // Must be cleared before applyFilters(): redraw() stops at the loading page while
                // it is true, and the new rows would not be built.
                moi->loading_ = false;
                moi->applyFilters();
            };
        },
        [moi](const QString& e) {
            if (!moi) return;
            // comptes_ is not touched here and keeps what the last successful load put in it.
            moi->loading_ = false;
            // A failed load must not read as "no account": that would invite
            // creating the accounts again.
            moi->applyFilters();
            showMessage(moi, QStringLiteral("Erreur : ") + e, MessageKind::failure);
        });
}

// Keeps the choice and filters the accounts already in memory; the service is not asked again.
void CompteGestionScreen::setStatutFilter(const QString& statut) {
    statutFilter_ = statut;
    applyFilters();
}

void CompteGestionScreen::setTypeFilter(std::optional<TypeCompte> type) {
    typeFilter_ = type;
    applyFilters();
}

// Rebuilds affiches_ from comptes_; an account must pass both filters. With "actifs" and Caisse
// chosen, an inactive cash desk fails the first and an active bank the second.
void CompteGestionScreen::applyFilters() {
    affiches_.clear();
    for (const auto& c : comptes_) {
        // A status value other than these three matches no account and gives an empty list.
        const bool statutOk = statutFilter_ == QLatin1String("tous") ||
                              (statutFilter_ == QLatin1String("actifs") && c.estActif) ||
                              (statutFilter_ == QLatin1String("inactifs") && !c.estActif);
        if (statutOk && (!typeFilter_ || *typeFilter_ == c.type)) affiches_.push_back(c);
    }
    redraw();
}

// Brings the whole screen in line with the members. Rows are never patched in place: they are
// thrown away and made again, so a change to the data needs no more than a call here.
void CompteGestionScreen::redraw() {
    // Counts all loaded accounts, whatever the filters; the label near the chips counts only those
    // shown. With 5 accounts of which 2 match, the two read 5 and 2.
    if (subtitle_) subtitle_->setText(QString::number(comptes_.size()) + QStringLiteral(" compte(s) au total"));
    const QStringList statuts = {QStringLiteral("tous"), QStringLiteral("actifs"), QStringLiteral("inactifs")};
    // Every chip is set, not just the one clicked, which unlights the former choice and lights
    // again a chip that a second click had turned off.
    for (int i = 0; i < static_cast<int>(statutChips_.size()); ++i) statutChips_[i]->setChecked(statuts[i] == statutFilter_);
    for (int i = 0; i < static_cast<int>(typeChips_.size()); ++i)
        typeChips_[i]->setChecked(i == 0 ? !typeFilter_ : typeFilter_ && static_cast<int>(*typeFilter_) == i - 1);
    resultats_->setText(QString::number(affiches_.size()) + QStringLiteral(" resultat(s)"));
    // While loading, only the chips and the counts are brought up to date. The old rows stay in
    // their layout behind the loading page.
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    body_->setCurrentIndex(affiches_.empty() ? 2 : 1);
    // takeAt() gives up the layout item, and deleting the item does not delete its widget, so both
    // are deleted here. Taking from the front until nothing is left also removes the old heading
    // line.
    while (QLayoutItem* it = rows_->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    // Stretch factors shared by the heading and the rows, which keeps the columns aligned although
    // each line has its own layout. They add up to 16, so the name column takes about a quarter of
    // the free width. A new column needs an entry here, a title and a cell.
    const int largeurs[] = {3, 2, 4, 3, 2, 2};
    {
        auto* tete = new QWidget;
        tete->setStyleSheet(QStringLiteral("background: #F5F6F8; border-top-left-radius: 12px; border-top-right-radius: 12px;"));
        auto* h = new QHBoxLayout(tete);
        h->setContentsMargins(16, 10, 16, 10);
        int i = 0;
        for (const char* t : {"Type", "Numero", "Nom", "Solde courant", "Statut", "Actions"})
            h->addWidget(tsTexte(QString::fromUtf8(t), QStringLiteral("font-weight: 700; color: #424242;")), largeurs[i++]);
        rows_->addWidget(tete);
    }
    QPointer<CompteGestionScreen> moi(this);
    for (const auto& c : affiches_) {
        auto* ligne = new QWidget;
        // The rows share this object name, which lets the style below draw the border on the line
        // itself and not on the widgets in it. The compteId property tells one row from another.
        ligne->setObjectName("compteRow");
        ligne->setProperty("compteId", QString::fromStdString(c.id));
        ligne->setStyleSheet(QStringLiteral("QWidget#compteRow { border-top: 1px solid #EEEEEE; }"));
        auto* h = new QHBoxLayout(ligne);
        h->setContentsMargins(16, 8, 16, 8);
        auto* type = new QWidget;
        {
            auto* th = new QHBoxLayout(type);
            th->setContentsMargins(0, 0, 0, 0);
            th->addWidget(tsIcone(tsIconeTypeCompte(c.type), tsCouleurTypeCompte(c.type), 20));
            th->addWidget(tsTexte(tsLibelleTypeCompte(c.type)), 1);
        }
        h->addWidget(type, largeurs[0]);
        auto* numero = tsTexte(QString::fromStdString(c.numero), QStringLiteral("font-family: monospace;"));
        h->addWidget(numero, largeurs[1]);
        auto* nomBox = new QWidget;
        {
            auto* nh = new QHBoxLayout(nomBox);
            nh->setContentsMargins(0, 0, 0, 0);
            auto* nom = tsTexte(QString::fromStdString(c.nom), QStringLiteral("font-weight: 700;"));
            nom->setObjectName("compteNom");
            nh->addWidget(nom);
            if (c.estParDefaut) {
                auto* d = tsTexte(QStringLiteral("Defaut"), QStringLiteral("color: #006699; background: #E0EEF4; "
                                                                            "border-radius: 6px; padding: 1px 6px; font-size: 11px;"));
                d->setObjectName("defautBadge");
                nh->addWidget(d);
            }
            nh->addStretch();
        }
        h->addWidget(nomBox, largeurs[2]);
        // A balance of exactly zero counts as positive and is shown in green; red is for accounts
        // below zero.
        auto* solde = tsTexte(tsMontantDevise(c.soldeCourant),
                              QStringLiteral("font-weight: 600; color: %1;").arg(c.soldeCourant >= 0 ? "#4CAF50" : "#F44336"));
        solde->setObjectName("compteSolde");
        h->addWidget(solde, largeurs[3]);
        auto* statut = tsTexte(c.estActif ? QStringLiteral("Actif") : QStringLiteral("Inactif"),
                               QStringLiteral("color: %1; font-weight: 600;").arg(c.estActif ? "#4CAF50" : "#F44336"));
        statut->setObjectName("compteStatut");
        h->addWidget(statut, largeurs[4]);
        auto* actions = new QWidget;
        auto* ah = new QHBoxLayout(actions);
        ah->setContentsMargins(0, 0, 0, 0);
        if (peutModifier_) {
            auto* edit = cgAction("editButton", "edit", QStringLiteral("Modifier"), QColor(AppTheme::primary));
            // The button keeps a copy of the account because affiches_ may be rebuilt before the
            // click. The copy is also the state the user saw, which the form takes as its starting
            // point for telling changes.
            connect(edit, &QToolButton::clicked, this, [moi, c] {
                if (moi) moi->showCompteForm(c);
            });
            ah->addWidget(edit);
            // Icon and colour show the present state while the tooltip names what a click will do:
            // an active account shows the lit switch and the text "Desactiver".
            auto* bascule = cgAction("toggleButton", c.estActif ? "toggle_on" : "toggle_off",
                                     c.estActif ? QStringLiteral("Desactiver") : QStringLiteral("Activer"),
                                     c.estActif ? QColor(0x4CAF50) : QColor(0x9E9E9E));
            connect(bascule, &QToolButton::clicked, this, [moi, c] {
                if (moi) moi->toggleActif(c);
            });
            ah->addWidget(bascule);
        }
        if (peutSupprimer_) {
            auto* suppr = cgAction("deleteButton", "delete", QStringLiteral("Supprimer"), QColor(0xF44336));
            connect(suppr, &QToolButton::clicked, this, [moi, c] {
                if (moi) moi->deleteCompte(c);
            });
            ah->addWidget(suppr);
        }
        ah->addStretch();
        h->addWidget(actions, largeurs[5]);
        rows_->addWidget(ligne);
    }
}

// Opens the form, empty for nullopt and filled for an account. The method returns at once, and the
// list is loaded again only if the form is accepted; a cancelled form leaves the table as it is.
void CompteGestionScreen::showCompteForm(const std::optional<CompteTresorerie>& compte) {
    auto* d = new CompteFormDialog(compte, services_.screens, this);
    // The dialog frees itself when it closes, which is why no member keeps a pointer to it.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::WindowModal);
    QPointer<CompteGestionScreen> moi(this);
    connect(d, &QDialog::accepted, this, [moi] {
        if (moi) moi->loadData();
    });
    d->open();
}

// Switches an account to the opposite of the state shown in its row, after a confirmation. The new
// state is fixed here, before the question, so the text of the dialog and what is written cannot
// differ.
void CompteGestionScreen::toggleActif(const CompteTresorerie& compte) {
    const bool actif = !compte.estActif;
    const QString nom = QString::fromStdString(compte.nom);
    QPointer<CompteGestionScreen> moi(this);
    const auto confirme = [moi, compte, actif, nom] {
        // The screen may have been closed while the question was open.
        if (!moi) return;
        TresorerieService* t = &moi->services_.screens.treso();
        // The copy differs from the account in two fields, the switch and the update time. Passing
        // both to modifierCompte() is what limits the write to that difference.
        const CompteTresorerie copie = compte.copyWith({.estActif = actif, .updatedAt = MongoSyncService::now()});
        moi->write_->start(
            [t, moi, compte, copie, actif, nom]() -> std::function<void()> {
                // The shown balance may be older than the stored one: only the switch is written.
                RecordPatchSession session;
                t->modifierCompte(compte, copie, session);
                // The list is read again rather than changed in place, so the row also takes over
                // whatever else was stored in the meantime. Switching off is reported as a warning
                // and switching on as a success.
                return [moi, actif, nom] {
                    if (!moi) return;
                    moi->loadData();
                    showMessage(moi,
                                QStringLiteral("Compte \"") + nom +
                                    (actif ? QStringLiteral("\" active") : QStringLiteral("\" desactive")),
                                actif ? MessageKind::success : MessageKind::warning);
                };
            },
            [moi](const QString& e) {
                // Nothing in the table was changed ahead of the write, so a refusal needs no
                // undoing: the row still shows the former state.
                if (moi) showMessage(moi, tsErreur(e), MessageKind::failure);
            });
    };
    // Both branches hand the same action to the confirmation; only the wording and the colour
    // differ.
    if (actif)
        tsConfirmer(this, QStringLiteral("Activer le compte"),
                    QStringLiteral("Voulez-vous reactiver le compte \"") + nom + QStringLiteral("\" ?"),
                    QStringLiteral("Activer"), QColor(0x4CAF50), confirme);
    else
        tsConfirmer(this, QStringLiteral("Desactiver le compte"),
                    QStringLiteral("Voulez-vous desactiver le compte \"") + nom +
                        QStringLiteral("\" ? Il ne sera plus visible dans le dashboard."),
                    QStringLiteral("Desactiver"), QColor(0xFF9800), confirme);
}

// Deletes an account after a confirmation and records it in the journal. The account is captured
// by value, as its row can be rebuilt while the question is open.
void CompteGestionScreen::deleteCompte(const CompteTresorerie& compte) {
    QPointer<CompteGestionScreen> moi(this);
    const QString nom = QString::fromStdString(compte.nom);
    tsConfirmer(this, QStringLiteral("Supprimer le compte"),
                QStringLiteral("Voulez-vous supprimer definitivement le compte \"") + nom +
                    QStringLiteral("\" ?\n\nCette action est irreversible. La suppression echouera si le compte a des "
                                   "operations."),
                QStringLiteral("Supprimer"), QColor(0xF44336), [moi, compte] {
                    if (!moi) return;
                    TresorerieService* t = &moi->services_.screens.treso();
                    // A journal given with the services comes first, otherwise the shared instance
                    // is used.
                    JournalOperationService* journal =
                        moi->services_.journal ? moi->services_.journal : &JournalOperationService::instance();
                    // The user is read before the work starts, so the journal names the one who
                    // confirmed. With nobody signed in the id and name are empty strings.
                    const auto user = moi->services_.screens.userService().currentUser();
                    const std::string userId = user ? user->id : std::string();
                    const std::string userName = user ? user->fullName() : std::string();
                    // Each account's deletion keeps its key until it goes through: a press
                    // after a lost answer meets the first deletion, not a second one.
                    static LanActionsParDocument suppressions;
                    moi->write_->start(
                        [t, journal, moi, compte, userId, userName]() -> std::function<void()> {
                            // If the deletion throws, the line after it is skipped and the failure
                            // callback takes over. The account's id selects the kept key, so
                            // deletions of different accounts do not share one.
                            suppressions.executer(compte.id, {}, [&] { t->supprimerCompte(compte.id); });
                            // Journalled once the deletion is done: a refused one leaves no trace.
                            journal->logDelete("comptes_tresorerie", compte.id, userId, userName, compte.nom);
                            return [moi] {
                                if (!moi) return;
                                // The row goes away through the new load, not by being removed
                                // here.
                                moi->loadData();
                                showMessage(moi, QStringLiteral("Compte supprime"), MessageKind::success);
                            };
                        },
                        [moi](const QString& e) {
                            // The refusal as the service words it, in French, with no
                            // programmer's prefix before it.
                            if (moi) showMessage(moi, e, MessageKind::failure);
                        });
                });
}

}  // namespace tavrin::tresorerie
