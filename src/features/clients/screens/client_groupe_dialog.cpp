/*
 * Builds the two dialogs of the client screen that deal with price groups: an editor for one group
 * and a sheet that lists them all. The editor keeps its choices in one shared draft that the
 * button handlers change and then repaint from, and hands that draft to saveGroupe. The sheet
 * opens the editor or a deletion by closing itself first and acting a moment later, and it reloads
 * the screen's data whenever it closes. Both dialogs are children of the screen and delete
 * themselves on closing, so the handlers hold shared or guarded pointers instead of references to
 * local variables.
 */
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "core/database/isar_database_service_native.h"
#include "core/services/app_terminology_service.h"
#include "core/theme/app_theme.h"
#include "features/clients/screens/client_groupes.h"
#include "features/clients/screens/client_kanban_view.h"
#include "features/clients/screens/client_screen.h"

namespace tavrin::clients {

namespace {

// Converts UTF-8 text with its byte length given, so the conversion does not depend on a
// terminating zero. The cast is needed because Qt sizes are signed.
QString cgdText(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

// Without a group the dialog creates one; with a group it edits a copy of its values, so
// cancelling leaves the original untouched.
void ClientScreen::showGroupeDialog(const std::optional<Groupe>& groupe) {
    if (!canManageGroupes_) {
        failure("Vous n'avez pas la permission d'effectuer cette action");
        return;
    }
    // The handlers each hold a copy of this pointer, so they all change the same draft and it
    // outlives this function's local variables.
    auto draft = std::make_shared<GroupeDraft>();
    if (groupe) {
        draft->nom = groupe->nom;
        draft->description = groupe->description.value_or("");
        // An empty colour or icon name leaves the draft's own starting value in place, so an older
        // blank does not overwrite it.
        if (!groupe->couleur.empty()) draft->couleur = groupe->couleur;
        if (!groupe->iconeNom.empty()) draft->iconeNom = groupe->iconeNom;
        // The members are found through the clients, as the link is kept in each client's
        // groupeId. A client without a group has no value there and never equals an id.
        for (const auto& c : clients())
            if (c.groupeId == groupe->id) draft->selected.push_back(c);
    } else {
        // The id is made once, when the dialog opens, so repeated clicks on save pass the same id
        // and not a new one each time.
        draft->nouvelId = IsarDatabaseService::generateId("grp");
    }
    auto* d = new QDialog(this);
    d->setObjectName("groupeDialog");
    // Qt deletes the dialog, with its child widgets and their connections, once accept or reject
    // closes it; no other code here frees it.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(groupe ? "Modifier la grille tarifaire" : "Nouvelle grille tarifaire");
    d->setFixedWidth(400);
    d->setMaximumHeight(700);
    auto* root = new QVBoxLayout(d);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon(groupe ? "edit" : "add", QColor(0x00, 0x66, 0x99), 22).pixmap(22, 22));
    head->addWidget(icon);
    auto* title = new QLabel(d->windowTitle());
    title->setObjectName("groupeDialogTitle");
    title->setStyleSheet("font-weight: 700; font-size: 16px;");
    head->addWidget(title, 1);
    auto* close = new QToolButton;
    close->setObjectName("groupeDialogClose");
    close->setIcon(AppTheme::icon("close", Qt::gray, 20));
    QObject::connect(close, &QToolButton::clicked, d, &QDialog::reject);
    head->addWidget(close);
    root->addLayout(head);

    auto* scroll = new QScrollArea;
    // Lets the body follow the width of the scroll area, so only the height scrolls in this dialog
    // of fixed width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    // The name and the description are read from their inputs on save. The colour, the icon and
    // the members go into the draft as soon as they are clicked.
    auto* nom = new QLineEdit(cgdText(draft->nom));
    nom->setObjectName("groupeNom");
    nom->setPlaceholderText("Nom de la Grille...");
    v->addWidget(nom);
    auto* description = new QPlainTextEdit(cgdText(draft->description));
    description->setObjectName("groupeDescription");
    description->setPlaceholderText("Description");
    description->setFixedHeight(56);
    v->addWidget(description);

    // Captures by reference, which is fine because it is called only while this function runs and
    // is never stored in a handler.
    auto heading = [&](const QString& t) {
        auto* l = new QLabel(t);
        l->setStyleSheet("font-weight: 700;");
        v->addWidget(l);
    };
    heading("Couleur");
    auto* colours = new QGridLayout;
    std::vector<QToolButton*> swatches;
    // The function is created empty and filled in after the loop: the buttons need something to
    // call when they are connected, but the repaint needs the complete list of buttons.
    auto paintSwatches = std::make_shared<std::function<void()>>();
    int i = 0;
    for (auto hex : Groupe::availableColors) {
        auto* b = new QToolButton;
        b->setObjectName(QString("couleur_%1").arg(i));
        b->setFixedSize(32, 32);
        // The handler owns this copy of the colour code, so it does not rely on the loop variable.
        const std::string code(hex);
        QObject::connect(b, &QToolButton::clicked, d, [draft, code, paintSwatches] {
            draft->couleur = code;
            (*paintSwatches)();
        });
        // Eight swatches to a row: number 10 goes to row 1, column 2.
        colours->addWidget(b, i / 8, i % 8);
        swatches.push_back(b);
        ++i;
    }
    *paintSwatches = [draft, swatches] {
        // The index walks in step with availableColors, the list that the buttons were made from,
        // so swatch k belongs to colour k. Changing the order in one loop alone would mark the
        // wrong button.
        int k = 0;
        for (auto hex : Groupe::availableColors) {
            // The codes are compared as exact text. A draft colour that is not in the palette
            // marks no swatch, but it stays in the draft until another one is clicked.
            const bool on = draft->couleur == hex;
            // A radius of 16 on a button of 32 by 32 draws a circle. All the swatches are restyled
            // each time, which also removes the border from the previous choice.
            swatches[std::size_t(k)]->setStyleSheet(QString("QToolButton { background: %1; border-radius: 16px; border: %2; }")
                                                        .arg(cgdText(std::string(hex)), on ? "3px solid black" : "none"));
            swatches[std::size_t(k)]->setIcon(on ? AppTheme::icon("check", Qt::white, 16) : QIcon());
            ++k;
        }
    };
    (*paintSwatches)();
    v->addLayout(colours);

    heading("Icone");
    auto* icons = new QGridLayout;
    std::vector<QToolButton*> tiles;
    auto paintTiles = std::make_shared<std::function<void()>>();
    // The counter restarts so that the icon grid begins at its first cell. With seven to a row,
    // icon 9 goes to row 1, column 2.
    i = 0;
    for (auto name : Groupe::availableIcons) {
        auto* b = new QToolButton;
        b->setObjectName(QString("icone_%1").arg(cgdText(std::string(name))));
        b->setFixedSize(40, 40);
        b->setIcon(AppTheme::icon(name, QColor(0x4B, 0x55, 0x63), 22));
        const std::string n(name);
        QObject::connect(b, &QToolButton::clicked, d, [draft, n, paintTiles] {
            draft->iconeNom = n;
            (*paintTiles)();
        });
        icons->addWidget(b, i / 7, i % 7);
        tiles.push_back(b);
        ++i;
    }
    *paintTiles = [draft, tiles] {
        // Same pairing as for the colours: tile k was made from icon name k, and the tiles are
        // repainted together so that one choice replaces the other.
        int k = 0;
        for (auto name : Groupe::availableIcons) {
            const bool on = draft->iconeNom == name;
            tiles[std::size_t(k)]->setStyleSheet(on ? QString("QToolButton { border: 2px solid %1; border-radius: 8px; background: white; }")
                                                          .arg(cgdText(draft->couleur))
                                                    : "QToolButton { border: 1px solid #E5E5E5; border-radius: 8px; background: white; }");
            ++k;
        }
    };
    (*paintTiles)();
    v->addLayout(icons);

    heading(cgdText(AppTerminologyService::instance().plural("crm_clients", "Clients")));
    auto* search = new QLineEdit;
    search->setObjectName("groupeSearch");
    search->setPlaceholderText("Rechercher des " +
                               cgdText(AppTerminologyService::instance().pluralLower("crm_clients", "clients")));
    v->addWidget(search);
    auto* suggestions = new QListWidget;
    suggestions->setObjectName("groupeSuggestions");
    suggestions->setMaximumHeight(200);
    // The list stays hidden until a search finds something, so an empty box does not take up room.
    suggestions->hide();
    v->addWidget(suggestions);
    auto* chosenBox = new QFrame;
    chosenBox->setObjectName("groupeSelected");
    // The selector names this frame, so the border applies to it alone and not to the labels and
    // buttons inside it.
    chosenBox->setStyleSheet("#groupeSelected { border: 1px solid #E5E5E5; border-radius: 8px; }");
    auto* chosenLayout = new QVBoxLayout(chosenBox);
    v->addWidget(chosenBox);
    v->addStretch(1);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    // Rebuilds the member list from the draft. It runs on opening and after each addition or
    // removal, so the count and the chips cannot drift from draft->selected.
    auto refreshChips = std::make_shared<std::function<void()>>();
    *refreshChips = [draft, chosenBox, chosenLayout, refreshChips] {
        // takeAt hands over the layout item, which must be deleted here, but the widget inside it
        // is a separate object. The widget is removed with deleteLater because this code can run
        // from a chip's own click, and the button must survive until its signal has returned.
        while (QLayoutItem* it = chosenLayout->takeAt(0)) {
            if (it->widget()) it->widget()->deleteLater();
            delete it;
        }
        chosenBox->setVisible(!draft->selected.empty());
        auto* count = new QLabel(QString::number(draft->selected.size()) + QString::fromUtf8(" client(s) sélectionné(s)"));
        count->setObjectName("groupeSelectedCount");
        chosenLayout->addWidget(count);
        for (const auto& c : draft->selected) {
            auto* chip = new QToolButton;
            chip->setObjectName("chip_" + cgdText(c.id));
            chip->setText(cgdText(c.initiales() + "  " + c.nom + "  ✕"));
            // The handler keeps the id and not a reference to the client: the removal it performs
            // moves or destroys the elements of draft->selected.
            const std::string id = c.id;
            QObject::connect(chip, &QToolButton::clicked, chosenBox, [draft, id, refreshChips] {
                std::erase_if(draft->selected, [&](const Client& s) { return s.id == id; });
                (*refreshChips)();
            });
            chosenLayout->addWidget(chip);
        }
    };
    (*refreshChips)();
    // A copy of the clients taken on opening. The search works on this list for as long as the
    // dialog is open.
    const std::vector<Client> all = clients();
    // Holds the clients behind the visible suggestions. It is shared by the two handlers below,
    // and row n of the list widget stands for element n.
    auto shown = std::make_shared<std::vector<Client>>();
    // The draft is reached through its pointer, so each change of the text searches with the
    // selection as it is then, not as it was on opening.
    QObject::connect(search, &QLineEdit::textChanged, d, [=](const QString& t) {
        *shown = groupeSuggestions(all, draft->selected, t.toStdString());
        suggestions->clear();
        // Items are added in the order of shown; sorting or filtering them here would break the
        // row lookup in the click handler.
        for (const auto& c : *shown) suggestions->addItem(cgdText(c.initiales() + "  " + c.nom + "\n" + c.code));
        suggestions->setVisible(!shown->empty());
    });
    QObject::connect(suggestions, &QListWidget::itemClicked, d, [=](QListWidgetItem* item) {
        const int row = suggestions->row(item);
        // row gives -1 for an item that is not in the list, and the upper bound protects the index
        // into shown.
        if (row < 0 || row >= int(shown->size())) return;
        // The client must be copied before the search is cleared. Clearing it emits textChanged,
        // which replaces shown, so the same row would then point to another client or to none.
        draft->selected.push_back((*shown)[std::size_t(row)]);
        search->clear();
        (*refreshChips)();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("groupeAnnuler");
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    buttons->addWidget(annuler);
    auto* save = new QPushButton(groupe ? "Enregistrer" : "Creer");
    save->setObjectName("groupeSave");
    QPointer<ClientScreen> self(this);
    QObject::connect(save, &QPushButton::clicked, d, [=] {
        // A name made of spaces counts as empty: the click does nothing and the dialog stays open
        // with its input.
        if (!self || nom->text().trimmed().isEmpty()) return;
        draft->nom = nom->text().toStdString();
        draft->description = description->toPlainText().toStdString();
        // The dialog is closed by the callback and not here, so it keeps what was entered until
        // saveGroupe calls it.
        self->saveGroupe(groupe, *draft, [d] { d->accept(); });
    });
    buttons->addWidget(save);
    root->addLayout(buttons);
    openDialog(d);
}

// The tiles and their counts are computed once, from groupes_ and clients() at opening. The sheet
// does not refresh in place; its actions close it.
void ClientScreen::showGroupesSheet() {
    // Returns without a message, unlike the editor, which reports the refusal.
    if (!canManageGroupes_) return;
    auto* d = new QDialog(this);
    d->setObjectName("groupesSheet");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle("Grilles Tarifaires");
    // Three quarters of the screen's height but at least 360: a height of 800 gives 600, and a
    // height of 400 would give 300 and so gets 360.
    d->resize(480, std::max(360, int(height() * 0.75)));
    auto* root = new QVBoxLayout(d);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("label", QColor(0x00, 0x66, 0x99), 22).pixmap(22, 22));
    head->addWidget(icon);
    auto* title = new QLabel("Grilles Tarifaires");
    title->setStyleSheet("font-weight: 700; font-size: 16px;");
    head->addWidget(title, 1);
    auto* close = new QToolButton;
    close->setObjectName("groupesSheetClose");
    close->setIcon(AppTheme::icon("close", Qt::gray, 20));
    QObject::connect(close, &QToolButton::clicked, d, &QDialog::reject);
    head->addWidget(close);
    root->addLayout(head);
    QPointer<ClientScreen> self(this);
    // Each action closes the sheet first, then runs if the directory is still shown.
    auto after = [d, self](std::function<void(ClientScreen&)> act) {
        // Closing emits finished, which runs the reload connected at the end of this function
        // before the timer fires.
        d->reject();
        // The screen is the timer's context, so the call is dropped if the screen is destroyed
        // within the 200 ms. The test inside also covers a screen that still exists but is no
        // longer visible.
        QTimer::singleShot(200, self, [self, act] {
            if (self && self->isVisible()) act(*self);
        });
    };
    auto* section = new QHBoxLayout;
    auto* sl = new QLabel(QString::fromUtf8("CATÉGORIES"));
    sl->setStyleSheet("font-weight: 700; color: #6B7280;");
    section->addWidget(sl, 1);
    auto* ajouter = new QPushButton(AppTheme::icon("add", QColor(0x00, 0x66, 0x99), 18), "Ajouter");
    ajouter->setObjectName("groupesAjouter");
    // The helper is captured by value because it is a local variable and the click comes after
    // this function may have returned.
    QObject::connect(ajouter, &QPushButton::clicked, d, [after] { after([](ClientScreen& s) { s.showGroupeDialog(); }); });
    section->addWidget(ajouter);
    root->addLayout(section);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    if (groupes_.empty()) v->addWidget(new QLabel("Aucune grille tarifaire"));
    for (const auto& g : groupes_) {
        std::size_t n = 0;
        // Each comparison adds 0 or 1. Clients without a group match no id and are counted
        // nowhere.
        for (const auto& c : clients()) n += c.groupeId == g.id;
        auto* tile = new QFrame;
        tile->setObjectName("groupeTile_" + cgdText(g.id));
        auto* h = new QHBoxLayout(tile);
        const QColor colour = QColor::fromRgba(g.couleurColor());
        auto* ic = new QLabel;
        ic->setFixedSize(36, 36);
        ic->setAlignment(Qt::AlignCenter);
        // Only red, green and blue are taken from the group's colour. The opacity is fixed at 31
        // out of 255, about 12 percent, so the icon in full colour stands out on a pale tile.
        ic->setStyleSheet(QString("background: rgba(%1,%2,%3,31); border-radius: 8px;").arg(colour.red()).arg(colour.green()).arg(colour.blue()));
        ic->setPixmap(AppTheme::icon(g.iconeData(), colour, 20).pixmap(20, 20));
        h->addWidget(ic);
        auto* texts = new QVBoxLayout;
        auto* nom = new QLabel(cgdText(g.nom));
        nom->setStyleSheet("font-weight: 600;");
        texts->addWidget(nom);
        auto* count = new QLabel(cgdText(groupeCountText(n)));
        count->setObjectName("groupeCount");
        count->setStyleSheet("color: #6B7280;");
        texts->addWidget(count);
        h->addLayout(texts, 1);
        auto* edit = new QToolButton;
        edit->setObjectName("groupeModifier");
        edit->setToolTip("Modifier");
        edit->setIcon(AppTheme::icon("edit", QColor(0x4B, 0x55, 0x63), 18));
        // The group is copied into the handler and again into the delayed action, so the action
        // does not depend on groupes_ staying unchanged while the sheet closes and the data
        // reloads.
        QObject::connect(edit, &QToolButton::clicked, d, [after, g] { after([g](ClientScreen& s) { s.showGroupeDialog(g); }); });
        h->addWidget(edit);
        // Deleting needs its own right besides canManageGroupes_. Without it the button is not
        // created at all, instead of being shown disabled.
        if (canDelete_) {
            auto* del = new QToolButton;
            del->setObjectName("groupeSupprimer");
            del->setToolTip("Supprimer");
            del->setIcon(AppTheme::icon("delete", QColor(0xEF, 0x44, 0x44), 18));
            QObject::connect(del, &QToolButton::clicked, d, [after, g] { after([g](ClientScreen& s) { s.deleteGroupe(g); }); });
            h->addWidget(del);
        }
        v->addWidget(tile);
    }
    v->addStretch(1);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
    // finished comes after accept as well as reject, so the data is reloaded however the sheet is
    // closed, even when nothing was changed.
    QObject::connect(d, &QDialog::finished, this, [self] {
        if (self && self->isVisible()) self->loadData();
    });
    openDialog(d);
}

}  // namespace tavrin::clients
