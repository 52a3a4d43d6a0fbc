/*
 * Shows the configured payment modes as a table and saves each accepted change at once. A click
 * alters modes_ in memory, then sauvegarder() redraws, puts the list into the general settings
 * record, makes that record current and stores it through save_. When the store fails, the
 * settings are loaded again and loadData() puts the held list back on screen. The administrator
 * right is read at construction to enable the controls and again before each save. redraw() is the
 * one place where state reaches the widgets, so each method that changes modes_ or saving_ has to
 * end up there.
 */
#include "features/tresorerie/screens/modes_paiement_screen.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/parametres/services/parametres_service.h"
#include "features/tresorerie/screens/tresorerie_screens_common.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/tresorerie/widgets/tresorerie_page_header.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/enum_table.h"
#include "platform/timed_id.h"

namespace tavrin::tresorerie {

using parametres::ModePaiementConfig;
using ventes::TypePaiement;

namespace {

// The order here is the order of the tiles in the add dialog. A type missing from this array
// cannot be chosen there, even if it has a symbol and a label.
constexpr TypePaiement kMpTypes[] = {TypePaiement::especes, TypePaiement::cb,          TypePaiement::cheque,
                                     TypePaiement::avoir,   TypePaiement::virement,    TypePaiement::mobileMoney,
                                     TypePaiement::credit};

// The add dialog: a name and one of the seven types; hands both back on "Ajouter".
class MpDialogAjouterMode : public QDialog {
public:
    MpDialogAjouterMode(QWidget* parent, std::function<void(const std::string&, TypePaiement)> onAjouter)
        : QDialog(parent), onAjouter_(std::move(onAjouter)) {
        setObjectName("dialogAjouterMode");
        setWindowTitle(QStringLiteral("Ajouter un mode de paiement"));
        auto* v = new QVBoxLayout(this);
        v->addWidget(tsTexte(QStringLiteral("Ajouter un mode de paiement"), QStringLiteral("font-size: 18px; font-weight: 700;")));
        v->addWidget(tsTexte(QStringLiteral("Nom du mode"), QStringLiteral("font-weight: 600;")));
        nom_ = new QLineEdit;
        nom_->setObjectName("nomModeEdit");
        nom_->setPlaceholderText(QStringLiteral("Ex: Orange Money"));
        connect(nom_, &QLineEdit::returnPressed, this, [this] { valider(); });
        v->addWidget(nom_);
        v->addWidget(tsTexte(QStringLiteral("Type"), QStringLiteral("font-weight: 600;")));
        auto* grille = new QGridLayout;
        grille->setSpacing(8);
        int n = 0;
        // Tiles fill a two-column grid in array order: n = 3 goes to row 1, column 1, and the
        // seventh, n = 6, sits alone in row 3, column 0.
        for (auto t : kMpTypes) {
            auto* b = new QPushButton(mpSymbole(t) + QStringLiteral("  ") + mpLibelle(t));
            b->setObjectName(QStringLiteral("typeTile_") + QString::fromUtf8(enumName(t).data()));
            b->setCheckable(true);
            // Exclusivity works among sibling buttons, and the tiles become siblings once the
            // layout is set on the dialog. Checking one then unchecks the previous one without any
            // code here.
            b->setAutoExclusive(true);
            // The checked tile has to agree with the initial type_, since type_ otherwise changes
            // only on a click: a user who touches no tile gets the type shown as chosen.
            b->setChecked(t == type_);
            b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #E0E0E0; border-radius: 8px; padding: 8px; "
                                            "background: white; text-align: left; }"
                                            "QPushButton:checked { border: 2px solid #006699; background: #E6F0F5; }"));
            connect(b, &QPushButton::clicked, this, [this, t] { type_ = t; });
            grille->addWidget(b, n / 2, n % 2);
            ++n;
        }
        v->addLayout(grille);
        auto* h = new QHBoxLayout;
        h->addStretch();
        auto* annuler = new QPushButton(QStringLiteral("Annuler"));
        annuler->setObjectName("cancelButton");
        connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
        h->addWidget(annuler);
        auto* ajouter = tsBouton("ajouterButton", QStringLiteral("Ajouter"), QColor(AppTheme::primary));
        connect(ajouter, &QPushButton::clicked, this, [this] { valider(); });
        h->addWidget(ajouter);
        v->addLayout(h);
        nom_->setFocus();
    }

private:
    // Runs for both the button and the Return key in the name field. A name that is blank once
    // trimmed leaves the dialog open, without a message.
    void valider() {
        const QString nom = nom_->text().trimmed();
        if (nom.isEmpty()) return;
        // The callback and the type are copied before accept(), which closes a dialog set to
        // delete itself on close. Nothing after that call reads a member.
        const auto rappel = onAjouter_;
        const TypePaiement type = type_;
        accept();
        if (rappel) rappel(nom.toStdString(), type);
    }

    std::function<void(const std::string&, TypePaiement)> onAjouter_;
    QLineEdit* nom_;
    TypePaiement type_ = TypePaiement::especes;
};

}  // namespace

// Has no default case, so a compiler that checks enum switches can point out a type added without
// a symbol.
QString mpSymbole(TypePaiement type) {
    switch (type) {
        case TypePaiement::especes: return QStringLiteral("💵");
        case TypePaiement::cb: return QStringLiteral("💳");
        case TypePaiement::cheque: return QStringLiteral("📝");
        case TypePaiement::avoir: return QStringLiteral("🎫");
        case TypePaiement::virement: return QStringLiteral("🏦");
        case TypePaiement::mobileMoney: return QStringLiteral("📱");
        case TypePaiement::credit: return QStringLiteral("📋");
    }
    // Reached for a value that matches no case above; the caller then shows an empty text.
    return {};
}

// Names the type, not the mode: the table shows this label in its Type column and the mode's own
// nom beside it, so two modes of one type can be told apart.
QString mpLibelle(TypePaiement type) {
    switch (type) {
        case TypePaiement::especes: return QStringLiteral("Espèces");
        case TypePaiement::cb: return QStringLiteral("Carte bancaire");
        case TypePaiement::cheque: return QStringLiteral("Chèque");
        case TypePaiement::avoir: return QStringLiteral("Avoir");
        case TypePaiement::virement: return QStringLiteral("Virement");
        case TypePaiement::mobileMoney: return QStringLiteral("Mobile Money");
        case TypePaiement::credit: return QStringLiteral("Crédit");
    }
    return {};
}

// Services left null fall back on the shared instances. The widgets are built first and the data
// read last, because redraw() uses nearly all of them without a null test.
ModesPaiementScreen::ModesPaiementScreen(ModesPaiementServices services, QWidget* parent)
    : QWidget(parent), services_(services), save_(new ventes::LatestLoad(this)) {
    if (!services_.parametres) services_.parametres = &parametres::ParametresService::instance();
    if (!services_.users) services_.users = &users::UserService::instance();
    setObjectName("modesPaiementScreen");
    // Read once for the life of the screen. It enables the controls and guards the public methods,
    // while sauvegarder() asks about the current user again.
    peutModifier_ = users::UserService::isEffectiveAdmin(services_.users->currentUser());
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    spinner_ = tsTexte(QStringLiteral("⟳"), QStringLiteral("color: white; font-size: 18px;"));
    spinner_->setObjectName("savingIndicator");
    spinner_->hide();
    nouveau_ = new QPushButton(AppTheme::icon("add", QColor(Qt::white), 18), QStringLiteral("Nouveau mode"));
    nouveau_->setObjectName("nouveauModeButton");
    nouveau_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,40); border: none; "
                                           "border-radius: 6px; padding: 6px 12px; }"));
    connect(nouveau_, &QPushButton::clicked, this, &ModesPaiementScreen::ajouterMode);
    racine->addWidget(buildTresoreriePageHeader(this, "credit_card", QString(), QStringLiteral("Modes de paiement"),
                                                {spinner_, nouveau_}));
    // Looked up after the header has joined the layout, since findChild() searches this widget's
    // descendants. It may find nothing, which is why redraw() tests subtitle_.
    subtitle_ = findChild<QLabel*>("headerSubtitle");

    // Hands back the stacked pages and fills rows_ through the pointer. The callback sets
    // ajouterVide_, which redraw() uses untested, so it has to have run before the loadData()
    // below.
    body_ = tsCorpsTableau("modesPage", "modesTable", &rows_, "payment", QStringLiteral("Aucun mode configuré"),
                           QStringLiteral("color: #757575; font-size: 16px;"), [this](QVBoxLayout* v) {
                               ajouterVide_ = tsBouton("ajouterModeButton", QStringLiteral("Ajouter un mode"),
                                                       QColor(AppTheme::primary), "add");
                               connect(ajouterVide_, &QPushButton::clicked, this, &ModesPaiementScreen::ajouterMode);
                               tsBoutonCentre(v, ajouterVide_);
                           });
    racine->addWidget(body_, 1);

    refresh_ = tsSuivreRafraichissement(this, services_.refreshCounter, [this] { loadData(); });
    loadData();
}

ModesPaiementScreen::~ModesPaiementScreen() = default;

// Reads the settings the service holds. When it holds none, the built-in modes are shown but not
// written, and a change made to them is refused by sauvegarder(). Whatever was in modes_ is
// replaced, which is how a refused or failed save is undone on screen.
void ModesPaiementScreen::loadData() {
    const auto g = services_.parametres->parametresGeneraux();
    modes_ = g ? g->ventes.modesPaiement : ModePaiementConfig::defaults();
    loading_ = false;
    redraw();
}

// Tells whether the mode at index may be switched or deleted. With a on and b off, index 0 is
// refused with a message, as a is the single active mode, while index 1 passes because b is
// inactive. An index outside the list is refused silently.
bool ModesPaiementScreen::regleDernierActif(int index) {
    if (index < 0 || index >= static_cast<int>(modes_.size())) return false;
    int actifs = 0;
    for (const auto& m : modes_) actifs += m.actif ? 1 : 0;
    // An inactive mode passes whatever the count, so a list with no active mode can be emptied
    // completely.
    if (!modes_[static_cast<std::size_t>(index)].actif || actifs > 1) return true;
    showMessage(this, QStringLiteral("Au moins un mode doit rester actif"), MessageKind::info);
    return false;
}

void ModesPaiementScreen::toggleMode(int index) {
    if (!peutModifier_ || !regleDernierActif(index)) {
        // The checkbox has already flipped itself by the time the click arrives here. Rebuilding
        // the rows from the unchanged modes_ puts it back.
        redraw();
        return;
    }
    auto& m = modes_[static_cast<std::size_t>(index)];
    m = m.copyWith({.actif = !m.actif});
    sauvegarder();
}

void ModesPaiementScreen::supprimerMode(int index) {
    // Unlike toggleMode(), a refusal needs no redraw, because a delete button keeps no state of
    // its own. The index check in regleDernierActif() also keeps the erase below within the list.
    if (!peutModifier_ || !regleDernierActif(index)) return;
    modes_.erase(modes_.begin() + index);
    sauvegarder();
}

void ModesPaiementScreen::ajouterMode() {
    if (!peutModifier_) return;
    QPointer<ModesPaiementScreen> moi(this);
    // open() returns at once, so the answer comes through this callback. The guarded pointer
    // covers a screen destroyed while the dialog is up.
    auto* d = new MpDialogAjouterMode(this, [moi](const std::string& nom, TypePaiement type) {
        if (moi) moi->ajouter(nom, type);
    });
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::WindowModal);
    d->open();
}

// Appends the mode last and active. The id starts with the type's name, as in "mobileMoney_",
// followed by a part drawn from the current time. No active-mode check is needed, since adding
// cannot lower the count. The name is stored as received: the dialog does the trimming.
void ModesPaiementScreen::ajouter(const std::string& nom, TypePaiement type) {
    if (!peutModifier_) return;
    modes_.push_back(ModePaiementConfig{
        .id = timedId(enumName(type), DateTime::now()), .nom = nom, .type = type, .actif = true});
    sauvegarder();
}

// Expects modes_ to hold the new list already. Every early exit calls loadData(), so a change that
// was not accepted does not stay on screen.
void ModesPaiementScreen::sauvegarder() {
    redraw();
    auto* ps = services_.parametres;
    auto courant = ps->parametresGeneraux();
    if (!courant) {
        showMessage(this, QStringLiteral("Erreur: ") + QString::fromUtf8(parametres::ParametresService::kNotLoaded),
                    MessageKind::failure);
        loadData();
        return;
    }
    // Only the list is replaced in the record; the other settings go back as they were held.
    courant->ventes.modesPaiement = modes_;
    // The user may have changed since peutModifier_ was set. The check comes before makeCurrent(),
    // so a refusal leaves the held settings untouched.
    const bool admin = users::UserService::isEffectiveAdmin(services_.users->currentUser());
    if (!admin) {
        showMessage(this, QStringLiteral("Erreur: ") + QString::fromUtf8(kTresoPermissionRefusee), MessageKind::failure);
        loadData();
        return;
    }
    ps->makeCurrent(*courant);
    saving_ = true;
    redraw();
    QPointer<ModesPaiementScreen> moi(this);
    // The work gets its own copy of the record and touches no member of the screen. What concerns
    // widgets sits in the returned closure and in the failure callback, and both test moi because
    // the screen may be gone by then.
    save_->start(
        [ps, moi, record = *courant]() -> std::function<void()> {
            try {
                ps->storeCurrentGeneraux(record);
            } catch (...) {
                // The record made current is not stored: hold what is.
                ps->chargerParametres();
                // Passed on so that the failure callback runs; its loadData() then reads the
                // settings just loaded again.
                throw;
            }
            return [moi] {
                if (!moi) return;
                moi->saving_ = false;
                moi->redraw();
                showMessage(moi, QStringLiteral("Modes de paiement sauvegardés"), MessageKind::success);
            };
        },
        [moi](const QString& e) {
            if (!moi) return;
            // Cleared before loadData(), whose redraw would otherwise keep the saving indicator
            // visible.
            moi->saving_ = false;
            moi->loadData();
            showMessage(moi, QStringLiteral("Erreur: ") + e, MessageKind::failure);
        });
}

// Rebuilds the table from modes_ each time instead of updating rows in place.
void ModesPaiementScreen::redraw() {
    if (subtitle_)
        subtitle_->setText(QString::number(modes_.size()) + QStringLiteral(" mode(s) configuré(s)"));
    spinner_->setVisible(saving_);
    nouveau_->setEnabled(peutModifier_);
    ajouterVide_->setEnabled(peutModifier_);
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    // Page 0 is the loading page, 1 the table and 2 the empty notice with its add button.
    body_->setCurrentIndex(modes_.empty() ? 2 : 1);
    // takeAt() gives up the layout item but not its widget, so each is deleted separately. The
    // widgets die at once, which is why the row buttons below queue their action.
    while (QLayoutItem* it = rows_->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    const auto cellule = [](QHBoxLayout* h, QWidget* w, int stretch) { h->addWidget(w, stretch); };
    {
        auto* tete = new QWidget;
        tete->setObjectName("modesHeader");
        tete->setStyleSheet(QStringLiteral("background: #F5F6F8; border-top-left-radius: 12px; border-top-right-radius: 12px;"));
        auto* h = new QHBoxLayout(tete);
        h->setContentsMargins(16, 10, 16, 10);
        // Each row has a layout of its own, so the columns line up only while the stretches 3, 4,
        // 2 and 2 are the same here and in the rows below.
        for (const auto& [t, s] : {std::pair{"Type", 3}, std::pair{"Nom", 4}, std::pair{"Statut", 2}, std::pair{"Actions", 2}})
            cellule(h, tsTexte(QString::fromUtf8(t), QStringLiteral("font-weight: 700; color: #424242;")), s);
        rows_->addWidget(tete);
    }
    for (std::size_t i = 0; i < modes_.size(); ++i) {
        const auto& m = modes_[i];
        auto* ligne = new QWidget;
        ligne->setObjectName("modeRow");
        ligne->setProperty("modeId", QString::fromStdString(m.id));
        ligne->setStyleSheet(QStringLiteral("QWidget#modeRow { border-top: 1px solid #EEEEEE; }"));
        auto* h = new QHBoxLayout(ligne);
        h->setContentsMargins(16, 8, 16, 8);
        cellule(h, tsTexte(mpSymbole(m.type) + QStringLiteral("  ") + mpLibelle(m.type)), 3);
        auto* nom = tsTexte(QString::fromStdString(m.nom), QStringLiteral("font-weight: 700;"));
        nom->setObjectName("modeNom");
        cellule(h, nom, 4);
        auto* statut = tsTexte(m.actif ? QStringLiteral("Actif") : QStringLiteral("Inactif"),
                               QStringLiteral("color: %1; font-weight: 600;").arg(m.actif ? "#4CAF50" : "#9E9E9E"));
        statut->setObjectName("modeStatut");
        cellule(h, statut, 2);
        auto* actions = new QWidget;
        auto* ah = new QHBoxLayout(actions);
        ah->setContentsMargins(0, 0, 0, 0);
        auto* bascule = new QCheckBox;
        bascule->setObjectName("modeSwitch");
        bascule->setChecked(m.actif);
        bascule->setEnabled(peutModifier_);
        // The captured position stays right because the rows are rebuilt whenever modes_ changes.
        const int index = static_cast<int>(i);
        QPointer<ModesPaiementScreen> moi(this);
        // Queued, not called directly: toggleMode() leads to redraw(), which deletes this very
        // checkbox while its clicked signal would still be running. The pointer is tested again
        // inside, as the screen may go before the queued call runs.
        connect(bascule, &QCheckBox::clicked, this, [moi, index] {
            if (moi) QMetaObject::invokeMethod(moi, [moi, index] { if (moi) moi->toggleMode(index); }, Qt::QueuedConnection);
        });
        ah->addWidget(bascule);
        auto* suppr = new QToolButton;
        suppr->setObjectName("modeDelete");
        suppr->setText(AppTheme::iconText("delete"));
        suppr->setFont(AppTheme::iconFont(20));
        suppr->setToolTip(QStringLiteral("Supprimer"));
        suppr->setStyleSheet(QStringLiteral("QToolButton { color: #F44336; border: none; }"));
        suppr->setEnabled(peutModifier_);
        // Queued for the same reason as the switch: the deletion rebuilds the rows and destroys
        // the button that was clicked.
        connect(suppr, &QToolButton::clicked, this, [moi, index] {
            if (moi) QMetaObject::invokeMethod(moi, [moi, index] { if (moi) moi->supprimerMode(index); }, Qt::QueuedConnection);
        });
        ah->addWidget(suppr);
        ah->addStretch();
        cellule(h, actions, 2);
        rows_->addWidget(ligne);
    }
}

}  // namespace tavrin::tresorerie
