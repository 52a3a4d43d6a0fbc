// The location dialogs of the location tree: add, edit, delete a branch.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/stocks/models/transfert_stock_emplacement.h"
#include "features/stocks/screens/stock_emplacement_screen.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/widgets/entrepot_palette.h"

namespace tavrin::stocks {

namespace {

// Word wrap is on, so a long location name or the delete warning breaks over several lines instead
// of widening the dialog.
QLabel* lieuLabel(const QString& text, const QColor& colour, int px, QFont::Weight w = QFont::Normal) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(px, w));
    l->setStyleSheet(QString("color: %1;").arg(palette::hex(colour)));
    l->setWordWrap(true);
    return l;
}

// An invalid QColor, as footer passes for "Annuler", leaves the button in its default look. The
// grey disabled rule is what the user sees on a coloured button while its write is under way.
QPushButton* lieuButton(const char* name, const QString& text, const QColor& background) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    if (background.isValid())
        b->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 8px; padding: 7px 14px; "
                                 "font-weight: 600; } QPushButton:disabled { background: #94A3B8; }")
                             .arg(palette::hex(background)));
    return b;
}

// The dialog's layout must stay a QVBoxLayout: the three show methods cast d->layout() to that
// type to add their own widgets under the title and subtitle. The parent owns the dialog, so it
// goes when the screen goes.
QDialog* lieuDialog(QWidget* parent, const char* name, const QString& title, const QString& subtitle) {
    auto* d = new QDialog(parent);
    d->setObjectName(name);
    d->setWindowTitle(title);
    d->setMinimumWidth(420);
    auto* v = new QVBoxLayout(d);
    auto* t = lieuLabel(title, palette::kTexte, 16, QFont::Bold);
    t->setObjectName("title");
    v->addWidget(t);
    auto* st = lieuLabel(subtitle, palette::kGrisTexte, 12);
    st->setObjectName("subtitle");
    v->addWidget(st);
    return d;
}

// Row 0 carries an empty string as its data and stands for "no type"; the rows after it use the
// same text as label and as stored value.
QComboBox* typeCombo(const std::optional<std::string>& current) {
    auto* c = new QComboBox;
    c->setObjectName("type");
    c->setPlaceholderText("Type (optionnel)");
    c->addItem("(aucun type)", QString());
    for (const auto& t : StockEmplacementScreen::typesEmplacement())
        c->addItem(QString::fromStdString(t), QString::fromStdString(t));
    if (current) {
        const int i = c->findData(QString::fromStdString(*current));
        // findData looks the stored type up among the row data. "niveau" gives 2, as row 0 is
        // "(aucun type)" and "allée" is row 1; a type outside the list gives -1 and the combo
        // shows row 0.
        c->setCurrentIndex(i >= 0 ? i : 0);
    }
    return c;
}

// Row 0 and an index of -1 both end as an empty string here, so both give nullopt.
std::optional<std::string> typeChoisi(QComboBox* c) {
    const QString t = c->currentData().toString();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

// Wires "Annuler" to reject; the caller connects ok itself. The buttons get their parent when the
// caller adds the returned layout to the dialog's own.
QHBoxLayout* footer(QDialog* d, QPushButton* ok) {
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* cancel = lieuButton("cancelButton", "Annuler", QColor());
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    h->addWidget(cancel);
    h->addWidget(ok);
    return h;
}

}  // namespace

// These strings are both shown and stored. Renaming one means that locations already saved with
// the old text no longer match a row of typeCombo. The list is built once, so the returned
// reference stays valid.
const std::vector<std::string>& StockEmplacementScreen::typesEmplacement() {
    static const std::vector<std::string> types{"allée", "niveau", "rangée", "comptoir", "dépôt", "réserve", "congélateur"};
    return types;
}

// With a parent the new location goes under it; without one it becomes a root of the selected
// warehouse.
void StockEmplacementScreen::showAddEmplacementDialog(const std::optional<Emplacement>& parent) {
    // The connect below reads selected_->id, so the dialog cannot be built without a warehouse.
    if (!selected_) return;
    const QString qparent = parent ? QString::fromStdString(parent->nom) : QString();
    auto* d = lieuDialog(this, "addEmplacementDialog", parent ? "Nouveau sous-emplacement" : "Nouvel emplacement",
                         parent ? "Dans \"" + qparent + "\"" : "Renseignez les informations");
    auto* v = static_cast<QVBoxLayout*>(d->layout());
    if (parent) {
        auto* banner = lieuLabel("Parent : " + qparent, palette::kBleu, 12, QFont::DemiBold);
        banner->setObjectName("parentBanner");
        v->addWidget(banner);
    }
    auto* nom = new QLineEdit;
    nom->setObjectName("nom");
    nom->setPlaceholderText(QString::fromUtf8("Ex : Allée A, Niveau 2…"));
    v->addWidget(nom);
    auto* type = typeCombo(std::nullopt);
    // No row is selected at first, which lets the placeholder text show.
    type->setCurrentIndex(-1);
    v->addWidget(type);
    auto* actif = new QCheckBox("Emplacement actif");
    actif->setObjectName("actif");
    actif->setChecked(true);
    v->addWidget(actif);
    auto* ok = lieuButton("confirmButton", QString::fromUtf8("Créer"), palette::kBleu);
    v->addLayout(footer(d, ok));
    nom->setFocus();

    // Held as a pointer because the [=] captures below would copy the object behind a reference.
    EmplacementService* emplacements = &services_.emplacementService();
    // Becomes null once the dialog is destroyed. The closures keep the raw d too, but use it only
    // after testing this guard or handing it to afterChange, which tests it.
    QPointer<QDialog> guard(d);
    // The dialog's presses make one location: pressed again after a lost
    // answer, the one the server made is found under its id.
    const std::string nouvelId = Emplacement::generateId();
    // The warehouse id is captured when the dialog opens, so a selection that changes meanwhile
    // does not move the new location to another warehouse.
    connect(ok, &QPushButton::clicked, this, [=, this, entrepotId = selected_->id] {
        const QString name = nom->text().trimmed();
        if (name.isEmpty()) {
            showMessage(d, "Le nom est obligatoire", MessageKind::failure, std::chrono::seconds(4));
            return;
        }
        // Disabled before the write starts, so a second click cannot start another one. Only the
        // error path enables it again, as success closes the dialog.
        ok->setEnabled(false);
        // The widgets are read here, before the write starts; its closure gets plain values and
        // touches no widget.
        const auto parentId = parent ? std::optional(parent->id) : std::nullopt;
        const auto chosenType = type->currentIndex() < 0 ? std::nullopt : typeChoisi(type);
        const bool active = actif->isChecked();
        QPointer<StockEmplacementScreen> self(this);
        write_.start(
            [=]() -> std::function<void()> {
                // Under a parent, the parent's rows go whole to its new child in the same write.
                emplacements->creerEmplacement(entrepotId, name.toStdString(), parentId, chosenType, nouvelId, active,
                                               parentId.has_value());
                // The write returns this closure for the screen's part of the work: widgets and
                // members are changed here, not in the service call above.
                return [=] {
                    if (!self) return;
                    // Opens the parent, so the new child is in view when the reload in afterChange
                    // redraws the tree.
                    if (parentId) self->expanded_.insert(*parentId);
                    self->afterChange(d, QPointer<QWidget>(guard.data()),
                                      QString::fromUtf8("Emplacement \"") + name + QString::fromUtf8("\" créé"));
                };
            },
            [=](const QString& error) {
                // ok is a child of the dialog, so this one test covers both. The typed values stay
                // in place for another press.
                if (!guard) return;
                ok->setEnabled(true);
                showMessage(d, "Erreur : " + error, MessageKind::failure);
            });
    });
    openDialog(d);
}

// Starts from a full copy of the location and changes only what the dialog shows, plus updatedAt;
// the service gets both the opening record and the edited one.
void StockEmplacementScreen::showEditEmplacementDialog(const Emplacement& emplacement) {
    auto* d = lieuDialog(this, "editEmplacementDialog", "Modifier l'emplacement", QString::fromStdString(emplacement.nom));
    auto* v = static_cast<QVBoxLayout*>(d->layout());
    auto* nom = new QLineEdit(QString::fromStdString(emplacement.nom));
    nom->setObjectName("nom");
    nom->setPlaceholderText("Nom de l'emplacement");
    v->addWidget(nom);
    auto* type = typeCombo(emplacement.type);
    v->addWidget(type);
    auto* actif = new QCheckBox("Emplacement actif");
    actif->setObjectName("actif");
    actif->setChecked(emplacement.actif);
    v->addWidget(actif);
    auto* ok = lieuButton("confirmButton", "Enregistrer", palette::kBleu);
    v->addLayout(footer(d, ok));
    nom->setFocus();
    EmplacementService* emplacements = &services_.emplacementService();
    QPointer<QDialog> guard(d);
    // The saves of this dialog, as patches of the location it opened with.
    auto session = std::make_shared<RecordPatchSession>();
    // Captures by copy: the location as it was when the dialog opened, and the shared session, so
    // that each press works against the same starting record and the same session object.
    connect(ok, &QPushButton::clicked, this, [=, this] {
        ok->setEnabled(false);
        // Built field by field: "(aucun type)" clears the type, which copyWith cannot.
        Emplacement e = emplacement;
        e.nom = nom->text().trimmed().toStdString();
        e.type = typeChoisi(type);
        e.actif = actif->isChecked();
        e.updatedAt = MongoSyncService::now();
        QPointer<StockEmplacementScreen> self(this);
        write_.start(
            [=]() -> std::function<void()> {
                // The first argument stays the opening record even on a second press, while e is
                // rebuilt from the fields each time.
                emplacements->modifierEmplacement(emplacement, e, *session);
                return [=] {
                    if (self)
                        self->afterChange(d, QPointer<QWidget>(guard.data()),
                                          QString::fromUtf8("Emplacement \"") + QString::fromStdString(e.nom) +
                                              QString::fromUtf8("\" modifié"));
                };
            },
            [=](const QString& error) {
                if (!guard) return;
                ok->setEnabled(true);
                showMessage(d, "Erreur : " + error, MessageKind::failure);
            });
    });
    openDialog(d);
}

void StockEmplacementScreen::showDeleteEmplacementDialog(const Emplacement& emplacement) {
    EmplacementService* emplacements = &services_.emplacementService();
    // Counted once, when the dialog opens, and used for the warning text alone; the removal does
    // not depend on it.
    const auto enfants = emplacements->getEmplacementsByParent(emplacement.id).size();
    auto* d = lieuDialog(this, "deleteEmplacementDialog", "Supprimer l'emplacement", QString::fromUtf8("Cette action est irréversible"));
    auto* v = static_cast<QVBoxLayout*>(d->layout());
    auto* box = lieuLabel(QString::fromStdString(emplacement.nom), palette::kTexte, 13, QFont::DemiBold);
    box->setStyleSheet("QLabel { background: #F1F5F9; border-radius: 8px; padding: 8px; }");
    v->addWidget(box);
    // A location without children gets no warning line. With 3 the text begins "3
    // sous-emplacement(s) et tous leurs stocks".
    if (enfants > 0) {
        auto* warn = lieuLabel(QString::number(enfants) +
                                   QString::fromUtf8(" sous-emplacement(s) et tous leurs stocks seront également supprimés."),
                               palette::kRouge, 12);
        warn->setObjectName("warning");
        v->addWidget(warn);
    }
    auto* ok = lieuButton("confirmButton", "Supprimer", palette::kRouge);
    v->addLayout(footer(d, ok));
    QPointer<QDialog> guard(d);
    connect(ok, &QPushButton::clicked, this, [=, this] {
        ok->setEnabled(false);
        QPointer<StockEmplacementScreen> self(this);
        write_.start(
            [=]() -> std::function<void()> {
                // The branch and its stock rows, read and removed by the machine holding them.
                emplacements->supprimerEmplacement(emplacement.id, true);
                return [=] {
                    // Does the work of afterChange by hand, because the message here is shown with
                    // MessageKind::failure and afterChange uses success.
                    if (!self) return;
                    if (guard) d->close();
                    const QString message = "\"" + QString::fromStdString(emplacement.nom) + QString::fromUtf8("\" supprimé");
                    // The message waits for the reload, so it appears over a tree that no longer
                    // holds the branch. The screen is tested again because the reload ends later.
                    self->loadDataForEntrepot([self, message] {
                        if (self) showMessage(self, message, MessageKind::failure);
                    });
                };
            },
            [=](const QString& error) {
                if (!guard) return;
                ok->setEnabled(true);
                showMessage(d, "Erreur : " + error, MessageKind::failure);
            });
    });
    openDialog(d);
}

}  // namespace tavrin::stocks
