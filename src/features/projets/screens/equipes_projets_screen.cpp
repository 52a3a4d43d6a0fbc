/*
 * Shows the project teams as cards and lets the user add, change or remove a team through dialogs.
 * load() reads the teams and the staff names from the two services, keeps both in the page, and
 * redraw() builds the cards from that state. The dialogs never edit the page's list: the team
 * dialog saves to the store itself, a confirmed deletion runs on write_, and the page picks up the
 * result by calling load() again. Work given to a LatestLoad returns a second function; widgets
 * are touched there, after a QPointer check, because the page or dialog may have gone meanwhile.
 */
#include "features/projets/screens/equipes_projets_screen.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/projets/screens/projets_widgets.h"
#include "features/projets/services/projets_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::projets {

namespace {

// The icon is a character drawn in the icon font, so its size is the font size and its colour the
// text colour of the label.
QLabel* epsIcon(std::string_view name, const QString& colour, int px) {
    auto* l = new QLabel(AppTheme::iconText(name));
    l->setFont(AppTheme::iconFont(px));
    l->setStyleSheet("color: " + colour + "; background: transparent;");
    return l;
}

QToolButton* epsIconButton(const char* name, std::string_view icon, QColor colour) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(AppTheme::icon(icon, colour, 18));
    b->setAutoRaise(true);
    return b;
}

}  // namespace

// Scans the staff in order and returns the first match. A team may hold an id that the staff list
// lacks, and its chip must still show something: 12 without a staff entry gives "#12".
QString EquipesProjetsScreen::memberName(const ProjetsStaffChoices& staff, std::int64_t id) {
    for (const auto& [sid, name] : staff)
        if (sid == id) return name;
    return QStringLiteral("#") + QString::number(id);
}

EquipesProjetsScreen::EquipesProjetsScreen(EquipesProjetsServices services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      load_(std::make_unique<ventes::LatestLoad>(this)),
      write_(std::make_unique<ventes::LatestLoad>(this)) {
    // Filled in before anything else, as load() and openDialog() use these pointers without
    // checking them.
    if (!services_.store) services_.store = &ProjetsService::instance();
    if (!services_.database) services_.database = &IsarDatabaseService::instance();
    QVBoxLayout* root = nullptr;
    // The call also sets root to the page's outer layout, which receives the stack further down.
    QHBoxLayout* band = projetsPageBand(this, "equipesProjetsScreen", "equipesBar", QString::fromUtf8("Équipes"), nullptr,
                                        [this] { facturation::closePage(this); }, &root);
    auto* nouvelle = projetsBandAddButton("nouvelleEquipe", QString::fromUtf8("Nouvelle équipe"));
    connect(nouvelle, &QPushButton::clicked, this, [this] { openDialog(std::nullopt); });
    band->addWidget(nouvelle);

    // redraw() picks the pages by number, so the order of the addWidget calls counts: 0 is
    // loading, 1 is the empty notice, 2 is the list of cards.
    body_ = new QStackedWidget;
    body_->addWidget(projetsLoadingPage());
    auto* empty = new QWidget;
    empty->setObjectName("equipesEmpty");
    auto* ev = new QVBoxLayout(empty);
    ev->addStretch();
    auto* icon = epsIcon("groups", "#9CA3AF", 56);
    icon->setAlignment(Qt::AlignCenter);
    ev->addWidget(icon);
    auto* none = new QLabel(QString::fromUtf8("Aucune équipe"));
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet("color: #6B7280; font-size: 16px;");
    ev->addWidget(none);
    ev->addStretch();
    body_->addWidget(empty);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    cards_ = new QVBoxLayout(list);
    cards_->setContentsMargins(16, 12, 16, 12);
    cards_->setSpacing(8);
    scroll->setWidget(list);
    body_->addWidget(scroll);
    root->addWidget(body_, 1);
    // Comes last because load() redraws at once, and redraw() uses body_ and cards_ without a null
    // check.
    load();
}

// Defaulted here and not in the header, where LatestLoad is only declared: the unique_ptr members
// need the full type to destroy it.
EquipesProjetsScreen::~EquipesProjetsScreen() = default;

void EquipesProjetsScreen::load() {
    // Set before redraw(), which then clears the old cards and shows the loading page until one of
    // the two functions below resets the flag.
    loading_ = true;
    redraw();
    ProjetsService* store = services_.store;
    IsarDatabaseService* db = services_.database;
    QPointer<EquipesProjetsScreen> self(this);
    load_->start(
        [store, db, self]() -> std::function<void()> {
            // Both lists are held by shared_ptr so that the returned function can be copied
            // cheaply and still move their contents into the page, even though its own captures
            // are const.
            auto teams = std::make_shared<std::vector<EquipeProjet>>(store->getEquipes());
            auto staff = std::make_shared<ProjetsStaffChoices>();
            for (const auto& p : db->getPersonnels()) staff->emplace_back(p.id, QString::fromStdString(p.prenom + " " + p.nom));
            return [self, teams, staff] {
                if (!self) return;
                self->equipes_ = std::move(*teams);
                self->staff_ = std::move(*staff);
                self->loading_ = false;
                self->redraw();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            // equipes_ and staff_ are assigned only on success, so after a failed reload the cards
            // come back with the teams read before.
            self->loading_ = false;
            self->redraw();
            showError(self, error);
        });
}

void EquipesProjetsScreen::redraw() {
    // takeAt() hands over the layout item but not the widget, so both need removing. The card
    // leaves its parent at once, so a child search no longer finds it, while its deletion waits
    // for the event loop in case one of its buttons is still handling a click. The closing stretch
    // has no widget, and just its item is deleted.
    while (QLayoutItem* item = cards_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    if (equipes_.empty()) {
        body_->setCurrentIndex(1);
        return;
    }
    for (const EquipeProjet& e : equipes_) {
        auto* card = new QFrame;
        card->setObjectName("equipeCard");
        // The border rule names the card by its object name; without a selector it would be
        // inherited by the labels inside, each getting a border too.
        card->setStyleSheet("#equipeCard { background: white; border: 1px solid #E5E7EB; border-radius: 10px; }"
                            " QLabel { background: transparent; border: none; }");
        auto* v = new QVBoxLayout(card);
        auto* top = new QHBoxLayout;
        top->addWidget(epsIcon("group", "#006699", 20));
        auto* name = new QLabel(QString::fromStdString(e.nom));
        name->setObjectName("equipeNom");
        name->setStyleSheet("font-weight: 600; font-size: 14px;");
        top->addWidget(name, 1);
        auto* edit = epsIconButton("modifierEquipe", "edit", QColor(0x37, 0x41, 0x51));
        // The lambda holds its own copy of the team: e refers into equipes_, which a reload
        // replaces.
        connect(edit, &QToolButton::clicked, this, [this, e] { openDialog(e); });
        top->addWidget(edit);
        auto* del = epsIconButton("supprimerEquipe", "delete", QColor(0xC4, 0x2B, 0x1C));
        connect(del, &QToolButton::clicked, this, [this, e] { askDelete(e); });
        top->addWidget(del);
        v->addLayout(top);
        // A missing description and an empty one look the same here: no label, so no blank line in
        // the card.
        if (e.description && !e.description->empty()) {
            auto* d = new QLabel(QString::fromStdString(*e.description));
            d->setObjectName("equipeDescription");
            d->setStyleSheet("color: #6B7280;");
            v->addWidget(d);
        }
        auto* chips = new QHBoxLayout;
        chips->setSpacing(6);
        if (e.personnelIds.empty()) {
            auto* none = new QLabel(QStringLiteral("Aucun membre"));
            none->setObjectName("aucunMembre");
            none->setStyleSheet("color: #9CA3AF;");
            chips->addWidget(none);
        }
        for (std::int64_t id : e.personnelIds) {
            auto* chip = new QLabel(memberName(staff_, id));
            chip->setObjectName("membreChip");
            chip->setStyleSheet("background: #E6F0F5; color: #004E75; border-radius: 10px; padding: 2px 8px; font-size: 12px;");
            chips->addWidget(chip);
        }
        chips->addStretch();
        v->addLayout(chips);
        cards_->addWidget(card);
    }
    // Keeps a short list at the top. It must be added anew on each pass, as the clearing loop
    // above takes it out with the cards.
    cards_->addStretch();
    body_->setCurrentIndex(2);
}

// Returns as soon as the dialog is on screen. The dialog deletes itself on closing, so a caller
// must not keep the pointer beyond that. It gets the staff as loaded now; a later reload doesn't
// change its tick boxes.
QDialog* EquipesProjetsScreen::openDialog(const std::optional<EquipeProjet>& e) {
    auto* d = new EquipeFormDialog(e, *services_.store, staff_, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    // Whatever way it closes, the page reads the teams again.
    QPointer<EquipesProjetsScreen> self(this);
    connect(d, &QDialog::finished, this, [self] {
        if (self) self->load();
    });
    d->open();
    return d;
}

QDialog* EquipesProjetsScreen::askDelete(const EquipeProjet& e) {
    ProjetsService* store = services_.store;
    // Copied because the answer comes after this function has returned, when the team behind e may
    // be gone.
    const std::string id = e.id;
    QPointer<EquipesProjetsScreen> self(this);
    return projetsConfirmDelete(this, QString::fromUtf8("Supprimer l'équipe"),
                                QStringLiteral("Supprimer \"") + QString::fromStdString(e.nom) + QStringLiteral("\" ?"),
                                [self, store, id] {
                                    if (!self) return;
                                    // The reload follows a successful deletion. On failure the
                                    // cards stay as they are and the error is shown.
                                    self->write_->start(
                                        [store, id, self]() -> std::function<void()> {
                                            store->deleteEquipe(id);
                                            return [self] {
                                                if (self) self->load();
                                            };
                                        },
                                        [self](const QString& error) {
                                            if (self) showError(self, error);
                                        });
                                });
}

// --- the team dialog ---------------------------------------------------------------

EquipeFormDialog::EquipeFormDialog(std::optional<EquipeProjet> equipe, ProjetsService& store, ProjetsStaffChoices staff,
                                   QWidget* parent)
    : QDialog(parent), equipe_(std::move(equipe)), store_(store), save_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("equipeFormDialog");
    setWindowTitle(equipe_ ? QString::fromUtf8("Modifier l'équipe") : QString::fromUtf8("Nouvelle équipe"));
    // Starts from the stored ids, including those without a staff entry. With members {1, 12} and
    // 1 alone among the staff, one box appears, and 12 stays in the list through the save because
    // nothing can untick it.
    if (equipe_) members_ = equipe_->personnelIds;
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(windowTitle());
    title->setObjectName("dialogTitle");
    title->setStyleSheet("font-size: 16px; font-weight: 700;");
    v->addWidget(title);
    auto* content = new QWidget;
    content->setFixedWidth(360);
    auto* cv = new QVBoxLayout(content);
    cv->setContentsMargins(0, 0, 0, 0);
    nom_ = new QLineEdit(equipe_ ? QString::fromStdString(equipe_->nom) : QString());
    nom_->setObjectName("nom");
    nom_->setPlaceholderText(QStringLiteral("Nom *"));
    cv->addWidget(nom_);
    description_ = new QPlainTextEdit(equipe_ && equipe_->description ? QString::fromStdString(*equipe_->description) : QString());
    description_->setObjectName("description");
    description_->setPlaceholderText(QStringLiteral("Description"));
    // Room for two lines of text plus 20 px for frame and margins: a line spacing of 16 gives 52.
    description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 2 + 20);
    cv->addWidget(description_);
    auto* caption = new QLabel(QStringLiteral("Membres"));
    caption->setStyleSheet("font-weight: 600;");
    cv->addWidget(caption);
    auto* scroll = new QScrollArea;
    scroll->setFixedHeight(200);
    scroll->setWidgetResizable(true);
    auto* box = new QWidget;
    auto* bv = new QVBoxLayout(box);
    for (const auto& [id, name] : staff) {
        auto* tick = new QCheckBox(name);
        tick->setObjectName("membre");
        // Done before the connect below, so setting the first state doesn't run the handler and
        // reorder members_.
        tick->setChecked(std::find(members_.begin(), members_.end(), id) != members_.end());
        const std::int64_t sid = id;
        connect(tick, &QCheckBox::toggled, this, [this, sid](bool on) {
            // Removing first keeps an id from being listed twice. A box unticked and ticked again
            // moves its id to the end: {1, 12} becomes {12}, then {12, 1}.
            std::erase(members_, sid);
            if (on) members_.push_back(sid);
        });
        bv->addWidget(tick);
    }
    bv->addStretch();
    scroll->setWidget(box);
    cv->addWidget(scroll);
    v->addWidget(content);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Annuler"));
    cancel->setObjectName("annuler");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    saveButton_ = new QPushButton(QStringLiteral("Enregistrer"));
    saveButton_->setObjectName("enregistrer");
    saveButton_->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 6px; padding: 6px 14px; }"
                               " QPushButton:disabled { background: #9CA3AF; }");
    connect(saveButton_, &QPushButton::clicked, this, [this] { enregistrer(); });
    row->addWidget(saveButton_);
    v->addLayout(row);
}

EquipeFormDialog::~EquipeFormDialog() = default;

// Checks the form, prepares the write as a function that holds copies of the values, then runs it
// on save_. The dialog is accepted once the write has succeeded, which in turn makes the page
// reload.
void EquipeFormDialog::enregistrer() {
    // This method is public, so disabling the button isn't enough to stop a second save while one
    // is running.
    if (saving_) return;
    const QString nom = nom_->text().trimmed();
    // A name of spaces alone counts as empty: the dialog stays open and nothing is written. This
    // return must precede saving_ = true, or the form would stay locked.
    if (nom.isEmpty()) return;
    saving_ = true;
    saveButton_->setEnabled(false);
    const QString desc = description_->toPlainText().trimmed();
    // A description left blank is stored as none, not as an empty string.
    const std::optional<std::string> description =
        desc.isEmpty() ? std::nullopt : std::optional<std::string>(desc.toStdString());
    ProjetsService* store = &store_;
    std::function<void()> write;
    if (!equipe_) {
        write = [store, n = nom.toStdString(), m = members_, description] { store->createEquipe(n, m, description); };
    } else {
        // copyWith() takes over the fields not named here from the team as it was opened. That
        // team also serves as base below, so the store can tell what this form changed.
        EquipeProjet e = equipe_->copyWith({.nom = nom.toStdString(), .personnelIds = members_});
        e.description = description;  // the copy would keep a cleared one
        // What the form changed, onto the team as stored: members added
        // elsewhere since the dialog opened stay.
        write = [store, base = *equipe_, e] {
            RecordPatchSession unique;
            store->modifierEquipe(base, e, unique);
        };
    }
    QPointer<EquipeFormDialog> self(this);
    save_->start(
        [write, self]() -> std::function<void()> {
            write();
            return [self] {
                // Annuler stays enabled during a save, so the dialog may already be closed and
                // deleted at this point.
                if (self) self->accept();
            };
        },
        [self](const QString& error) {
            // Open with its values and the button back, the reason shown.
            if (!self) return;
            self->saving_ = false;
            self->saveButton_->setEnabled(true);
            showError(self, error);
        });
}

}  // namespace tavrin::projets
