// The directory's dialogs: the fidelity summary, the display-field panel,
// the naming of a saved search, and the confirmations and runs of deletions.
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/clients/screens/client_screen.h"
#include "features/clients/screens/client_tables_view.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/clients/widgets/client_palette.h"
#include "platform/preferences.h"

#include "core/database/record_patch.h"

namespace tavrin::clients {

namespace pal = client_palette;

namespace {

// Builds the client screen's dialogs in code and carries out the writes they lead to. A dialog's
// handlers run after the method that opened it has returned, so they hold copies of the records or
// ids they need and a guarded pointer to the screen, tested before use. Writes go to runner
// members as a job that works on the database and returns a function that updates the screen, with
// screen state gathered before the job starts. Deletions, group saves and table creations also
// pass through keyed action objects, so a repeated press is recognised as the same operation.
// Rights are tested before the client and group writes begin.
QString csdText(const std::string& s) { return QString::fromStdString(s); }

QString csdAmount(double v) { return csdText(AppConstants::formatCurrency(v)); }

// Makes a button in one of two looks, filled with the colour or outlined in it, and the icon takes
// the contrasting tint. It has no parent yet: the layout it is added to gives it one. In the
// outlined style a single arg() call fills both %1 places, so no second argument is needed.
QPushButton* csdButton(const char* name, const QString& label, QRgb colour, bool filled, const char* icon = nullptr) {
    auto* b = new QPushButton(label);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    const QString c = pal::css(colour);
    if (icon) b->setIcon(AppTheme::icon(icon, filled ? QColor(Qt::white) : QColor::fromRgba(colour), 18));
    b->setStyleSheet(filled ? QString("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                      " padding: 9px 14px; font-weight: 700; }")
                                  .arg(c)
                            : QString("QPushButton { color: %1; background: white; border: 1px solid %1; border-radius: 8px;"
                                      " padding: 9px 14px; font-weight: 700; }")
                                  .arg(c));
    return b;
}

// Builds the confirmation without opening it. The two buttons end in reject or accept, so the
// caller learns the answer from the finished signal: it must connect to that signal and then pass
// the dialog to openDialog. The confirm button is always labelled for deletion, which makes this
// unsuitable for other questions.
QDialog* csdConfirm(QWidget* context, const char* name, const QString& title, const QString& text) {
    auto* d = new QDialog(context ? context->window() : nullptr);
    d->setObjectName(name);
    d->setWindowTitle(title);
    auto* v = new QVBoxLayout(d);
    auto* t = new QLabel(title);
    t->setObjectName("confirmTitle");
    t->setStyleSheet("font-size: 17px; font-weight: 700;");
    auto* body = new QLabel(text);
    body->setObjectName("confirmText");
    body->setWordWrap(true);
    v->addWidget(t);
    v->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("confirmAnnuler");
    auto* supprimer = csdButton("confirmSupprimer", "Supprimer", pal::danger, true);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(supprimer, &QPushButton::clicked, d, &QDialog::accept);
    row->addWidget(annuler);
    row->addWidget(supprimer);
    v->addLayout(row);
    return d;
}

}  // namespace

// --- fidelity -----------------------------------------------------------------------------

void ClientScreen::showFidelityInfo(const Client& c) {
    // Shows the client's loyalty figures, with shortcuts to the account and deposit pages when the
    // screen has openers for them.
    auto* d = new QDialog(window());
    d->setObjectName("fidelityDialog");
    d->setWindowTitle("Programme fidelite");
    d->setFixedWidth(360);
    auto* v = new QVBoxLayout(d);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(10);
    auto* gift = new QLabel;
    gift->setFixedSize(56, 56);
    gift->setAlignment(Qt::AlignCenter);
    gift->setStyleSheet(QString("background: %1; border-radius: 14px;").arg(pal::css(pal::giftBackground)));
    gift->setPixmap(AppTheme::icon("card_giftcard", QColor::fromRgba(pal::gift), 30).pixmap(30, 30));
    v->addWidget(gift, 0, Qt::AlignCenter);
    auto* title = new QLabel("Programme fidelite");
    title->setObjectName("fidelityTitle");
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("font-size: 18px; font-weight: 700;");
    v->addWidget(title);
    // Adds one label and value line, with a rule above it when asked. The first line passes false,
    // so rules fall only between lines. The label becomes part of the object name, as in
    // "fidelityRow_Points", which lets a single line be found.
    const auto row = [&](const QString& label, const QString& value, bool ruleBefore) {
        if (ruleBefore) {
            auto* rule = new QFrame;
            rule->setFrameShape(QFrame::HLine);
            rule->setStyleSheet(QString("color: %1;").arg(pal::css(pal::border)));
            v->addWidget(rule);
        }
        auto* w = new QWidget;
        w->setObjectName("fidelityRow_" + label);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 2, 0, 2);
        auto* l = new QLabel(label);
        l->setStyleSheet(QString("color: %1;").arg(pal::css(pal::greyText)));
        auto* val = new QLabel(value);
        val->setObjectName("fidelityValue");
        val->setStyleSheet("font-weight: 700;");
        h->addWidget(l);
        h->addStretch(1);
        h->addWidget(val);
        v->addWidget(w);
    };
    row("Points", QString::number(c.pointsFidelite), false);
    row("Commandes", QString::number(c.nombreCommandes), true);
    row("Total achats", csdAmount(achats(c)), true);
    if (c.numeroCarteFidelite) row("N carte", csdText(*c.numeroCarteFidelite), true);
    // A balance of zero counts as positive and gets the plus sign; for a negative one no prefix is
    // added here.
    row("Solde compte", (c.solde >= 0 ? "+" : "") + csdAmount(c.solde), true);
    QPointer<ClientScreen> self(this);
    // The buttons are pressed later, when the list that c refers to may have been reloaded, so the
    // handlers keep their own copy. The guarded pointer turns null if the screen is destroyed
    // first.
    const Client copy = c;
    if (openers().compte) {
        auto* compte = csdButton("voirCompte", "Voir le compte", pal::accent, false, "account_balance_wallet");
        // The dialog is the connection's context, so the handler goes away with it. The dialog is
        // accepted before the account opens, so the two are not stacked.
        connect(compte, &QPushButton::clicked, d, [d, self, copy] {
            d->accept();
            if (self) self->openCompte(copy);
        });
        v->addWidget(compte);
    }
    if (openers().depot) {
        auto* depot = csdButton("depotEncaissement", QString::fromUtf8("Dépôt / Encaissement"), pal::deposit, true, "savings");
        connect(depot, &QPushButton::clicked, d, [d, self, copy] {
            d->accept();
            if (self) self->openDepot(copy);
        });
        v->addWidget(depot);
    }
    auto* fermer = csdButton("fidelityFermer", "Fermer", pal::accent, true);
    connect(fermer, &QPushButton::clicked, d, &QDialog::reject);
    v->addWidget(fermer);
    openDialog(d, [self] {
        if (self) self->pageShownAgain();
    });
}

// --- display fields -----------------------------------------------------------------------------

void ClientScreen::showFieldSelectionPanel() {
    // Lets the user choose the visible fields. Each tick takes effect at once through
    // toggleDisplayField, so there is nothing to confirm or cancel, and both closing buttons
    // merely accept the dialog.
    auto* d = new QDialog(window());
    d->setObjectName("fieldSelectionPanel");
    d->setWindowTitle(QString::fromUtf8("Champs à afficher"));
    d->setMaximumHeight(520);
    d->setMinimumWidth(360);
    auto* v = new QVBoxLayout(d);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("settings", QColor::fromRgba(pal::accent), 20).pixmap(20, 20));
    auto* title = new QLabel(QString::fromUtf8("Champs à afficher"));
    title->setStyleSheet("font-size: 17px; font-weight: 700;");
    auto* close = new QPushButton;
    close->setObjectName("fieldPanelClose");
    close->setIcon(AppTheme::icon("close", QColor::fromRgba(pal::greyText), 18));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, d, &QDialog::accept);
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(close);
    v->addLayout(header);
    auto* hint = new QLabel("Choisissez les informations visibles dans toutes les vues");
    hint->setWordWrap(true);
    hint->setStyleSheet(QString("color: %1;").arg(pal::css(pal::greyText)));
    v->addWidget(hint);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* lv = new QVBoxLayout(list);
    QPointer<ClientScreen> self(this);
    for (const auto& f : allSelectableFields()) {
        auto* box = new QCheckBox(csdText(f.displayLabel));
        box->setObjectName(csdText("field_" + f.label));
        // The box is set before its signal is connected: done the other way round, ticking a field
        // that is already displayed would fire toggled and change the choice while the panel is
        // being built.
        box->setChecked(std::find(displayFields_.begin(), displayFields_.end(), f.label) != displayFields_.end());
        const std::string key = f.label;
        // The handler drops the new state and passes only the field's key. The box and
        // displayFields_ therefore agree because they start equal and change together, one call
        // for each toggle.
        connect(box, &QCheckBox::toggled, this, [self, key](bool) {
            if (self) self->toggleDisplayField(key);
        });
        lv->addWidget(box);
    }
    lv->addStretch(1);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);
    auto* fermer = csdButton("fieldPanelFermer", "Fermer", pal::accent, true);
    connect(fermer, &QPushButton::clicked, d, &QDialog::accept);
    v->addWidget(fermer);
    openDialog(d);
}

// --- saved searches -------------------------------------------------------------------------------

void ClientScreen::saveCurrentSearch() {
    // Asks for a name and appends the current filters to the user's saved searches. With no filter
    // set there is nothing worth storing, so no dialog opens.
    if (filters_.isEmpty()) {
        success(QString::fromUtf8("Aucun filtre à enregistrer"));
        return;
    }
    auto* d = new QDialog(window());
    d->setObjectName("saveSearchDialog");
    d->setWindowTitle("Enregistrer la recherche");
    auto* v = new QVBoxLayout(d);
    auto* title = new QLabel("Enregistrer la recherche");
    title->setStyleSheet("font-size: 17px; font-weight: 700;");
    auto* name = new QLineEdit;
    name->setObjectName("searchName");
    name->setPlaceholderText("Nom de la recherche");
    v->addWidget(title);
    v->addWidget(name);
    auto* row = new QHBoxLayout;
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("saveSearchAnnuler");
    auto* enregistrer = csdButton("saveSearchEnregistrer", "Enregistrer", pal::accent, true);
    row->addStretch(1);
    row->addWidget(annuler);
    row->addWidget(enregistrer);
    v->addLayout(row);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<ClientScreen> self(this);
    // The filters are frozen when the dialog opens; a later change on the screen does not alter
    // what is saved.
    const ClientFilterState snapshot = filters_;
    connect(enregistrer, &QPushButton::clicked, d, [self, d, name, snapshot] {
        if (!self) return;
        // The name stands as typed: a name of spaces is a name.
        const QString typed = name->text();
        if (typed.isEmpty()) {
            self->success("Veuillez entrer un nom");
            return;
        }
        // The storage key depends on the user at the moment of the press; with nobody signed in,
        // the key built for no user is used.
        const std::string key =
            clientSavedSearchesKey(self->currentUser_ ? std::optional(self->currentUser_->id) : std::nullopt);
        // An absent list is read as empty, so the first save creates it. The entry goes at the end
        // without a look at existing names: saving "VIP" twice gives two entries.
        std::vector<std::string> list = self->prefs().getStringList(key).value_or(std::vector<std::string>{});
        list.push_back(clientSavedSearchToText({.name = typed.toStdString(), .filters = snapshot}));
        try {
            self->prefs().setStringList(key, list);
        } catch (const std::exception& e) {
            // Returning before accept keeps the dialog open with the typed name, so the user can
            // press again after a failed write.
            self->failure("Erreur: " + QString::fromUtf8(e.what()));
            return;
        }
        d->accept();
        self->success(QString::fromUtf8("Recherche enregistrée : ") + typed);
    });
    openDialog(d);
}

// --- deletion ---------------------------------------------------------------------------------------

void ClientScreen::deleteSelected() {
    // Asks before deleting the selected clients. A missing right is reported, whereas an empty
    // selection ends silently.
    if (!canDelete_) {
        failure("Vous n'avez pas la permission d'effectuer cette action");
        return;
    }
    const std::size_t n = selectedIds_.size();
    if (n == 0) return;
    QDialog* d = csdConfirm(this, "deleteSelectionDialog", "Supprimer la sélection ?",
                            "Voulez-vous vraiment supprimer " + QString::number(n) + " client(s) ?");
    QPointer<ClientScreen> self(this);
    // The finished signal also fires on cancel or close, hence the test of the result. The ids are
    // passed by value, so runDeletion can later edit selectedIds_ without disturbing the list it
    // is working through.
    connect(d, &QDialog::finished, this, [self](int result) {
        if (!self || result != QDialog::Accepted) return;
        self->runDeletion(self->selectedIds_, true);
    });
    openDialog(d);
}

// Asks before deleting one client, then takes the same path as the bulk deletion with a list of
// one. Only the id is kept for the handler, since c may no longer exist when the answer comes.
void ClientScreen::deleteClient(const Client& c) {
    if (!canDelete_) {
        failure("Vous n'avez pas la permission d'effectuer cette action");
        return;
    }
    QDialog* d = csdConfirm(this, "deleteDialog", "Supprimer ?", "Voulez-vous vraiment supprimer " + csdText(c.nom) + " ?");
    QPointer<ClientScreen> self(this);
    const std::string id = c.id;
    connect(d, &QDialog::finished, this, [self, id](int result) {
        if (!self || result != QDialog::Accepted) return;
        self->runDeletion({id}, false);
    });
    openDialog(d);
}

// Deletes the clients one after another in a background job, then updates the screen from the
// function that job returns. The bulk flag decides whether selection mode is left, which message
// is shown, and how the user is recorded.
void ClientScreen::runDeletion(std::vector<std::string> ids, bool bulk) {
    // The right is checked where the deletion runs, not only by the controls shown.
    if (!canDelete_) {
        failure("Vous n'avez pas la permission d'effectuer cette action");
        return;
    }
    IsarDatabaseService* database = &db();
    JournalOperationService* journal = services_.journal ? services_.journal : &JournalOperationService::instance();
    // A bulk deletion records the user whenever there is one; a single deletion also needs an
    // initialised database. Otherwise both the id and the name are passed on as empty strings.
    const bool known = currentUser_ && (bulk || database->isInitialized());
    const ClientSuppression qui{.journal = journal,
                                .userId = known ? currentUser_->id : "",
                                .userName = known ? currentUser_->fullName() : ""};
    // Each client's removal keeps its key until it goes through: pressed
    // again after a lost answer, the server answers the first one.
    const auto actions = suppressions_;
    QPointer<ClientScreen> self(this);
    deletion_.start([=]() -> std::function<void()> {
        std::vector<std::string> done;
        QString error;
        // The loop stops at the first failure and remembers what went through. With ids a, b, c
        // and a failure on b, done holds a alone and c is never tried; a then leaves the selection
        // while b and c stay selected for another attempt.
        for (const auto& id : ids) {
            try {
                actions->executer(id, {}, [&] { supprimerClientEtFiche(*database, id, qui); });
                done.push_back(id);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
                break;
            }
        }
        return [self, bulk, done, error, n = ids.size()] {
            if (!self) return;
            if (!error.isEmpty()) {
                // What was deleted stays deleted; the rest stays selected.
                for (const auto& id : done)
                    self->selectedIds_.erase(std::remove(self->selectedIds_.begin(), self->selectedIds_.end(), id),
                                             self->selectedIds_.end());
                self->failure("Erreur: " + error);
                self->loadData();
                return;
            }
            // Reached only when every id went through, so n, taken from the full list, is also the
            // number deleted.
            if (bulk) {
                self->exitSelectionMode();
                self->loadData();
                self->success(QString::number(n) + QString::fromUtf8(" client(s) supprimé(s)"));
            } else {
                self->loadData();
                self->success("Client supprime");
            }
        };
    });
}

// Moves a client to another group, or out of its group when groupeId is empty. Dropping a client
// on the group it already has ends before the rights test, so that gesture produces neither a
// write nor a message.
void ClientScreen::moveClientToCategorie(const Client& c, const std::optional<std::string>& groupeId) {
    if (c.groupeId == groupeId) return;
    // The right is checked here too: a drop is not the only way in.
    if (!canEdit_) {
        failure("Vous n'avez pas la permission d'effectuer cette action");
        return;
    }
    // Only the group moves (none clears it): the list's copy of the balance
    // and totals may be older than the stored ones.
    Client moved = c;
    moved.groupeId = groupeId;
    // The patch is the difference between two JSON forms that differ only in the group, so the
    // other fields of this possibly old copy are not sent as changes.
    const RecordPatch patch = RecordPatch::entre(patch_collections::kClients, c.id, c.toJson(), moved.toJson(),
                                                 RecordPatchKinds::instance().spec(patch_collections::kClients));
    IsarDatabaseService* database = &db();
    QPointer<ClientScreen> self(this);
    // The job returns an empty function: on success this method does nothing to the screen, and
    // only a failure produces a message.
    move_.start(
        [database, patch]() -> std::function<void()> {
            appliquerModifications(*database, {patch});
            return [] {};
        },
        [self](const QString& error) {
            if (self) self->failure("Erreur: " + error);
        });
}

// Creates or updates a group together with its member list. A name made only of spaces is treated
// as empty and ends the call silently; trimming serves that test alone, and the draft's name is
// passed on untouched.
void ClientScreen::saveGroupe(const std::optional<Groupe>& existing, const GroupeDraft& draft, std::function<void()> saved) {
    if (QString::fromStdString(draft.nom).trimmed().isEmpty()) return;
    if (!canManageGroupes_) {
        failure("Vous n'avez pas la permission d'effectuer cette action");
        return;
    }
    const std::string userId = currentUser_ ? currentUser_->id : "";
    const std::string userName = currentUser_ ? currentUser_->fullName() : "";
    // One stamp per save until it goes through: a press again after a lost
    // answer sends what the first press sent.
    const std::string id = existing ? existing->id : draft.nouvelId;
    // The stamp is stored with the group's id. A second press for the same id reuses it, while
    // another id, or an empty one that cannot identify a retry, gets a new stamp.
    if (!groupeHorodatage_ || id.empty() || groupeHorodatage_->first != id)
        groupeHorodatage_ = std::pair(id, MongoSyncService::now());
    const Groupe g = groupeFromDraft(existing, draft, userId, userName, groupeHorodatage_->second);
    IsarDatabaseService* database = &db();
    // The client list is copied here so that the job compares memberships against a fixed list and
    // does not read the screen's while it runs.
    const std::vector<Client> all = clients();
    const bool creating = !existing;
    // One group's dialog keeps its session across presses (a conflict's
    // stored values become the base of the next one).
    if (!groupeSession_ || groupeSessionId_ != g.id) {
        groupeSession_ = std::make_shared<RecordPatchSession>();
        groupeSessionId_ = g.id;
    }
    // The job holds its own shared reference, so opening another group's dialog can replace
    // groupeSession_ without ending the session still in use.
    auto session = groupeSession_;
    const auto actions = groupeActions_;
    QPointer<ClientScreen> self(this);
    groupeWrite_.start(
        [=]() -> std::function<void()> {
            // One key per group until its save goes through, the chips the
            // user changed meanwhile included.
            try {
                // The suffix keeps the operations on one group apart: "g7:enregistrer" here and
                // "g7:supprimer" in deleteGroupe go through the same action object without being
                // taken for each other.
                actions->executer(g.id + ":enregistrer", {},
                                  [&] { saveGroupeWithMembers(*database, g, existing, draft.selected, all, *session); });
            } catch (const LanOperationAppliedOtherwise& e) {
                // Saved with the first press's values: the list shows them
                // and the user is told the correction was not applied.
                return [self, saved, raison = QString::fromUtf8(e.what())] {
                    if (!self) return;
                    self->groupeHorodatage_.reset();
                    if (saved) saved();
                    self->loadData();
                    self->failure("Erreur: " + raison);
                };
            }
            return [self, creating, saved] {
                // The stamp is cleared even when the screen is hidden, because the save is
                // complete and the next one needs its own. Only the visible effects after it
                // depend on the screen being shown.
                if (self) self->groupeHorodatage_.reset();
                if (!self || !self->isVisible()) return;
                // The callback is optional, and calling an empty std::function would throw.
                if (saved) saved();
                self->loadData();
                self->success(creating ? "Groupe cree" : "Groupe modifie");
            };
        },
        [self](const QString& error) {
            // The stamp is deliberately left in place on this path, so the next press for the same
            // group repeats the same values.
            if (self) self->failure("Erreur: " + error);
        });
}

// --- restaurant tables ------------------------------------------------------------------------

void ClientScreen::writeTable(std::function<void(IsarDatabaseService&)> write) {
    // Shared path for table creations, edits and removals: shows the loading state, runs the given
    // write, then reads the tables back. Both endings must clear isLoadingTables_, or the view
    // would stay in its loading state.
    isLoadingTables_ = true;
    redraw();
    IsarDatabaseService* database = &db();
    QPointer<ClientScreen> self(this);
    tableWrite_.start(
        [database, self, write]() -> std::function<void()> {
            QString premieresValeurs;
            try {
                write(*database);
            } catch (const LanOperationAppliedOtherwise& e) {
                // Stored with the first press's values: the list shows them,
                // and the user hears the correction was not applied.
                premieresValeurs = QString::fromUtf8(e.what());
            }
            // Read after the write and in the same job, so the screen shows what is stored, not
            // what the form held. If this read throws, the error handler runs and the pending
            // creation is kept.
            auto tables = database->getTablesSalle();
            return [self, tables = std::move(tables), premieresValeurs]() mutable {
                if (!self) return;
                // The pending creation is forgotten in two cases: the server kept an earlier
                // press's values, or its id is now in the stored list. Edits and removals come
                // through here too, so the id is looked up rather than assumed to be this write's.
                // The lookup must come before the list is moved into tables_.
                if (!premieresValeurs.isEmpty()) self->tableEnCreation_.reset();
                if (self->tableEnCreation_ &&
                    std::any_of(tables.begin(), tables.end(),
                                [&](const TableSalle& t) { return t.id == self->tableEnCreation_->id; }))
                    self->tableEnCreation_.reset();
                self->tables_ = std::move(tables);
                self->isLoadingTables_ = false;
                self->redraw();
                if (!premieresValeurs.isEmpty()) self->failure("Erreur: " + premieresValeurs);
            };
        },
        [self](const QString& error) {
            if (!self) return;
            self->isLoadingTables_ = false;
            self->redraw();
            self->failure("Erreur: " + error);
        });
}

// Opens the table form, empty for a new table or filled with the one given. A dialog left without
// a result writes nothing. The table as it was opened is copied into the callback, where its
// absence means a creation and its presence gives the base for the comparison.
void ClientScreen::showTableDialog(const std::optional<TableSalle>& table) {
    auto* d = new TableFormDialog(table, tableRoomNames(tables_), window());
    QPointer<ClientScreen> self(this);
    openDialog(d, [self, d, ouverte = table] {
        if (!self || !d->result()) return;
        TableSalle t = *d->result();
        if (!ouverte) {
            // One table under its own key: never the whole list written back.
            // The same table until one press goes through: its id and its
            // stamp, so that a press again sends what the first one sent.
            if (self->tableEnCreation_) {
                t.id = self->tableEnCreation_->id;
                t.updatedAt = self->tableEnCreation_->updatedAt;
            }
            // Recorded before the write starts, so the id survives a failure; writeTable clears it
            // once the table is known to be stored.
            self->tableEnCreation_ = t;
            self->writeTable([t, creations = self->tableCreations_](IsarDatabaseService& database) {
                creations->executer(t.id, {}, [&] {
                    appliquerModifications(database,
                                           {RecordPatch::creation(patch_collections::kTablesSalle, t.id, t.toJson())});
                });
            });
            return;
        }
        self->writeTable([t, ouverte](IsarDatabaseService& database) {
            // Only what the form changed, onto the table as stored: a move on
            // the floor plan or a rename made on another machine since the
            // list was read stays; a table removed meanwhile is not brought back.
            appliquerModifications(database, {RecordPatch::entre(patch_collections::kTablesSalle, t.id,
                                                                 ouverte->toJson(), t.toJson(),
                                                                 RecordPatchKinds::instance().spec(
                                                                     patch_collections::kTablesSalle))});
        });
    });
}

// Asks before removing a table, keeping just its id for the answer, then lets writeTable do the
// removal and refresh the list.
void ClientScreen::confirmDeleteTable(const TableSalle& table) {
    QDialog* d = csdConfirm(this, "deleteTableDialog", "Supprimer la table", "Supprimer \"" + csdText(table.nom) + "\" ?");
    QPointer<ClientScreen> self(this);
    const std::string id = table.id;
    connect(d, &QDialog::finished, this, [self, id](int result) {
        if (!self || result != QDialog::Accepted) return;
        // The removal of that one table on the stored list, never a rewrite of the list read here.
        self->writeTable([id](IsarDatabaseService& database) {
            appliquerModifications(database, {RecordPatch::suppression(patch_collections::kTablesSalle, id)});
        });
    });
    openDialog(d);
}

// Deletes a group after confirmation and frees its clients. It needs both the right to manage
// groups and the right to delete; holding one of them is not enough.
void ClientScreen::deleteGroupe(const Groupe& g) {
    if (!canManageGroupes_ || !canDelete_) {
        failure("Vous n'avez pas la permission d'effectuer cette action");
        return;
    }
    QDialog* d = csdConfirm(this, "deleteGroupeDialog", "Supprimer la grille tarifaire ?",
                            "Voulez-vous vraiment supprimer \"" + csdText(g.nom) +
                                "\" ? Les clients de cette grille tarifaire seront placés dans \"Sans grille tarifaire\".");
    QPointer<ClientScreen> self(this);
    const std::string id = g.id;
    connect(d, &QDialog::finished, this, [self, id](int result) {
        if (!self || result != QDialog::Accepted) return;
        IsarDatabaseService* database = &self->db();
        // The clients are taken when the user confirms, not when the dialog opens, so a reload in
        // between is included in the list of members to free.
        const std::vector<Client> all = self->clients();
        const auto actions = self->groupeActions_;
        self->groupeWrite_.start(
            [=]() -> std::function<void()> {
                actions->executer(id + ":supprimer", {}, [&] { deleteGroupeFreeingMembers(*database, id, all); });
                return [self, id] {
                    if (!self || !self->isVisible()) return;
                    // A filter still set on the deleted group would match a group that no longer
                    // exists, so it is cleared before the list is reloaded. Filters on other
                    // groups are left alone.
                    if (self->filters_.selectedGroupe == id)
                        self->setFilterState([](ClientFilterState& f) { f.selectedGroupe.reset(); });
                    self->loadData();
                    self->success("Groupe supprime");
                };
            },
            [self](const QString& error) {
                if (self) self->failure("Erreur: " + error);
            });
    });
    openDialog(d);
}

}  // namespace tavrin::clients
