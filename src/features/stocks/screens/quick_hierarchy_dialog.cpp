// The whole-branch creation of the location tree.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_operation_key.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/stocks/models/transfert_stock_emplacement.h"
#include "features/stocks/screens/stock_emplacement_screen.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/widgets/entrepot_palette.h"
#include "core/widgets/number_field.h"

namespace tavrin::stocks {

// Numbers start at 1. Letters have no zero digit, hence the n - 1 in both steps: for 28, 27 % 26
// gives B, then 27 / 26 leaves 1, which gives A in front, so "AB". For 26 the division leaves 0
// and the loop stops at "Z". In letters, 0 gives an empty text.
QString QuickCreateLevel::label(int i, bool alphabetic) {
    if (!alphabetic) return QString::number(i);
    // Spreadsheet-style letters: Z is followed by AA, AB …
    QString out;
    for (int n = i; n > 0; n = (n - 1) / 26) out.prepend(QChar('A' + (n - 1) % 26));
    return out;
}

// The prefix is trimmed and one blank put before the label: " ALLÉE " with 2 gives "ALLÉE 2". A
// prefix made of blanks counts as none.
QString QuickCreateLevel::name(int i) const {
    const QString p = prefix.trimmed();
    return p.isEmpty() ? label(i, alphabetic) : p + " " + label(i, alphabetic);
}

namespace {

// Makes the level's siblings first, then goes down into the child levels under each of them, and
// returns the last location made at the bottom of the tree. made is shared by the whole recursion
// so that numbers do not repeat. Two aisles with three shelves each take 1 and 2 for the aisles, 3
// to 5 under the first and 6 to 8 under the second; the result is number 8.
std::optional<std::string> createHierarchyLevel(EmplacementService& emplacements, const std::string& entrepotId,
                                                const QuickCreateLevel& level, const std::optional<std::string>& parentId,
                                                const std::optional<std::string>& actionKey, int& made) {
    std::vector<std::string> created;
    for (int i = 1; i <= level.count; ++i) {
        // The id depends only on the key and the position in the creation order, so repeating the
        // call with the same key and tree asks for the same ids. Changing the order of creation
        // would break that match. Without a key, no id is passed.
        const auto id = actionKey ? std::optional("emp_" + *actionKey + "_" + std::to_string(++made)) : std::nullopt;
        created.push_back(
            emplacements.creerEmplacement(entrepotId, level.name(i).toStdString(), parentId, level.type, id).id);
    }
    // A count of zero makes nothing, and the child levels are not visited since they have no
    // parent to go under.
    if (created.empty()) return std::nullopt;
    if (level.children.empty()) return created.back();
    // A child level that makes nothing returns no id and leaves the earlier result in place. If
    // none of them makes anything, the result is empty even though this level made its own
    // locations.
    std::optional<std::string> result;
    for (const auto& id : created)
        for (const auto& child : level.children)
            if (auto r = createHierarchyLevel(emplacements, entrepotId, child, id, actionKey, made)) result = r;
    return result;
}

}  // namespace

std::optional<std::string> createHierarchy(EmplacementService& emplacements, const std::string& entrepotId,
                                           const QuickCreateLevel& level, const std::optional<std::string>& parentId,
                                           const std::optional<std::string>& actionKey) {
    // The count restarts at each call, which is what lets a repeated call with the same key arrive
    // at the same ids.
    int made = 0;
    return createHierarchyLevel(emplacements, entrepotId, level, parentId, actionKey, made);
}

namespace {

// The form of one level and, under it, those of its child levels. A change
// of structure rebuilds the form; a typed change updates the preview only.
class QuickLevelForm : public QWidget {
public:
    // Edits the given level in place through a reference, so the tree must outlive the form.
    // Adding or removing a child level can move the others in memory, and their forms hold
    // references to them, so such a change must be followed by a rebuild of the whole form.
    // rebuild is passed down unchanged, so a button at any depth renews everything from the root.
    QuickLevelForm(QuickCreateLevel& level, int depth, std::function<void()> rebuild) : level_(level) {
        setObjectName(QString("niveau_%1").arg(depth));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(depth > 0 ? 14 : 0, 4, 0, 4);
        if (depth > 0) {
            // The rule names this widget, so the border does not spread to the fields and labels
            // inside it.
            setStyleSheet(QString("QWidget#niveau_%1 { border-left: 2px solid %2; }").arg(depth).arg(palette::hex(palette::kBordure)));
            auto* caption = new QLabel("Niveau " + QString::number(depth));
            caption->setFont(AppTheme::textFont(12, QFont::DemiBold));
            v->addWidget(caption);
        }
        auto* row = new QHBoxLayout;
        auto* count = new NumberField(double(level.count), NumberField::count());
        count->setObjectName("nombre");
        count->setPlaceholderText("Nombre");
        count->setMaximumWidth(80);
        // The value is checked to be under a million before the cast, as converting a double too
        // large for an int is undefined. The preview is refreshed either way and shows the count
        // that was kept.
        connect(count, &QLineEdit::textChanged, this, [this](const QString& t) {
            // A text the field refuses keeps the count, and the field says why.
            if (const auto n = readTypedNumber(t.toStdString(), NumberField::count()).value; n && *n < 1e6)
                level_.count = static_cast<int>(*n);
            refreshPreview();
        });
        auto* prefix = new QLineEdit(level.prefix);
        prefix->setObjectName("prefixe");
        prefix->setPlaceholderText(QString::fromUtf8("Ex: ALLÉE, NIVEAU"));
        connect(prefix, &QLineEdit::textChanged, this, [this](const QString& t) {
            level_.prefix = t;
            refreshPreview();
        });
        auto* type = new QComboBox;
        type->setObjectName("type");
        // The empty data marks the choice of no type, which the handler below turns back into an
        // absent value.
        type->addItem("(aucun)", QString());
        for (const auto& t : StockEmplacementScreen::typesEmplacement())
            type->addItem(QString::fromStdString(t), QString::fromStdString(t));
        // findData returns -1 for a type that is not in the list, and max turns that into entry 0,
        // "(aucun)". The signal is connected only afterwards, so restoring the choice does not
        // write to the level.
        if (level.type) type->setCurrentIndex(std::max(0, type->findData(QString::fromStdString(*level.type))));
        connect(type, &QComboBox::currentIndexChanged, this, [this, type] {
            const QString t = type->currentData().toString();
            level_.type = t.isEmpty() ? std::nullopt : std::optional(t.toStdString());
        });
        row->addWidget(count);
        row->addWidget(prefix, 1);
        row->addWidget(type);
        v->addLayout(row);
        auto* numbering = new QHBoxLayout;
        numbering->addWidget(new QLabel("Compteur"));
        auto* numeric = new QRadioButton("1, 2, 3...");
        numeric->setObjectName("numerique");
        auto* alpha = new QRadioButton("A, B, C...");
        alpha->setObjectName("alphabetique");
        (level.alphabetic ? alpha : numeric)->setChecked(true);
        // The two buttons share a parent and therefore exclude each other: choosing numbers
        // switches this one off and also arrives here, with on false. One connection covers both
        // directions.
        connect(alpha, &QRadioButton::toggled, this, [this](bool on) {
            level_.alphabetic = on;
            refreshPreview();
        });
        numbering->addWidget(numeric);
        numbering->addWidget(alpha);
        numbering->addStretch();
        v->addLayout(numbering);
        // The handlers above draw into this label, which does not exist until now. That is why the
        // starting values are set before their signals are connected.
        preview_ = new QLabel;
        preview_->setObjectName("apercu");
        preview_->setStyleSheet(QString("QLabel { background: %1; border-radius: 6px; padding: 6px; }").arg(palette::hex(palette::kGrisFond)));
        v->addWidget(preview_);
        auto* add = new QPushButton("Ajouter des sous-emplacements");
        add->setObjectName("ajouterNiveau");
        add->setIcon(AppTheme::icon("add", palette::kBleu, 16));
        add->setFlat(true);
        // The new level is added to the tree first, because the rebuild draws whatever the tree
        // holds at that time.
        connect(add, &QPushButton::clicked, this, [this, rebuild] {
            level_.children.emplace_back();
            rebuild();
        });
        v->addWidget(add, 0, Qt::AlignLeft);
        for (std::size_t i = 0; i < level.children.size(); ++i) {
            auto* head = new QHBoxLayout;
            head->addStretch();
            auto* remove = new QPushButton(AppTheme::iconText("remove_circle_outline"));
            remove->setObjectName("supprimerNiveau");
            remove->setToolTip("Supprimer ce niveau");
            remove->setFont(AppTheme::iconFont(18));
            remove->setFlat(true);
            // The index is the child's position when this form was built. It holds because adding
            // or removing a level replaces the form and its buttons.
            connect(remove, &QPushButton::clicked, this, [this, i, rebuild] {
                level_.children.erase(level_.children.begin() + std::ptrdiff_t(i));
                rebuild();
            });
            head->addWidget(remove);
            v->addLayout(head);
            // The child form edits the element inside the vector, not a copy, so what is typed
            // there lands in the shared tree.
            v->addWidget(new QuickLevelForm(level.children[i], depth + 1, rebuild));
        }
        refreshPreview();
    }

private:
    // Reads the level, so a handler must store its change before calling this. At most three names
    // are shown: a count of 5 gives 1, 2, 3 and "...", a count of 3 gives no dots, and 0 leaves
    // only the heading.
    void refreshPreview() {
        QStringList names;
        for (int i = 1; i <= std::min(level_.count, 3); ++i)
            names << (level_.prefix.isEmpty() ? QString() : level_.prefix + " ") +
                         QuickCreateLevel::label(i, level_.alphabetic);
        if (level_.count > 3) names << "...";
        preview_->setText(QString::fromUtf8("Aperçu :\n") + names.join("\n"));
    }
    QuickCreateLevel& level_;
    QLabel* preview_;
};

}  // namespace

void StockEmplacementScreen::showQuickCreateDialog(const std::optional<Emplacement>& parent) {
    if (!selected_) return;
    // The tree is shared by the form, the rebuild function and the confirm button, which are used
    // after this method has returned.
    auto root = std::make_shared<QuickCreateLevel>();
    auto* d = new QDialog(this);
    d->setObjectName("quickCreateDialog");
    const QString title = parent ? QString::fromUtf8("Créer en masse dans \"") + QString::fromStdString(parent->nom) + "\""
                                 : QString::fromUtf8("Créer des emplacements en masse");
    d->setWindowTitle(title);
    d->resize(520, 560);
    auto* v = new QVBoxLayout(d);
    auto* t = new QLabel(title);
    t->setObjectName("title");
    t->setFont(AppTheme::textFont(16, QFont::Bold));
    v->addWidget(t);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    v->addWidget(scroll, 1);
    auto rebuild = std::make_shared<std::function<void()>>();
    *rebuild = [scroll, root, rebuild] {
        // The form receives a weak pointer, so its buttons do not keep the rebuild function alive.
        // setWidget deletes the previous form, which is why a rebuild must not run inside a click
        // handler of that form.
        std::weak_ptr<std::function<void()>> weak = rebuild;
        scroll->setWidget(new QuickLevelForm(*root, 0, [weak] {
            // Later, so that the form whose button was pressed is not deleted under it.
            if (auto f = weak.lock()) QMetaObject::invokeMethod(qApp, [f] { (*f)(); }, Qt::QueuedConnection);
        }));
    };
    (*rebuild)();
    // The stored function holds a shared pointer to itself, a cycle that would never be freed.
    // Emptying it when the dialog is destroyed breaks the cycle and lets go of the tree.
    connect(d, &QObject::destroyed, [rebuild] { *rebuild = {}; });
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("cancelButton");
    connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    auto* ok = new QPushButton(QString::fromUtf8("Créer la hiérarchie"));
    ok->setObjectName("confirmButton");
    ok->setIcon(AppTheme::icon("check", Qt::white, 16));
    ok->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 8px; padding: 7px 14px; "
                              "font-weight: 600; } QPushButton:disabled { background: #94A3B8; }")
                          .arg(palette::hex(palette::kVertFonce)));
    h->addWidget(cancel);
    h->addWidget(ok);
    v->addLayout(h);

    EmplacementService* emplacements = &services_.emplacementService();
    IsarDatabaseService* db = &services_.db();
    // Becomes null when the dialog is destroyed, so the callbacks below can test it before they
    // touch the dialog or its button.
    QPointer<QDialog> guard(d);
    // One key for the dialog's action, kept across its presses until it
    // succeeds (the dialog then closes): a press after a lost answer finds
    // the locations already made and makes none twice.
    const std::string actionKey = newLanOperationKey();
    // The warehouse id is copied when the dialog opens, so selecting another one later does not
    // change where the locations go.
    connect(ok, &QPushButton::clicked, this, [=, this, entrepotId = selected_->id] {
        // Blocks a second press while the write runs. The button is enabled again only on failure,
        // since success closes the dialog.
        ok->setEnabled(false);
        // A copy, so typing in the form during the write does not change what is being created.
        const QuickCreateLevel level = *root;
        const auto parentId = parent ? std::optional(parent->id) : std::nullopt;
        QPointer<StockEmplacementScreen> self(this);
        write_.start(
            [=]() -> std::function<void()> {
                const auto target = createHierarchy(*emplacements, entrepotId, level, parentId, actionKey);
                // Stock moves only when the branch was made under an existing location and a last
                // location came back. At the root there is no parent whose stock could move.
                if (parentId && target) {
                    // The parent's rows go whole to the last location made, in one keyed write.
                    std::vector<TransfertStockEmplacement> moves;
                    // The query returns the rows of the whole warehouse, so those of the parent
                    // are picked out here. A parent with three rows gives three moves to the same
                    // target, sent in one call.
                    for (const auto& r : db->getStocksEmplacementByEntrepot(entrepotId))
                        if (r.emplacementId == *parentId)
                            moves.push_back({.sourceId = r.id,
                                             .emplacementDestinationId = *target,
                                             .supprimerSourceVide = true,
                                             .reprendreSeuil = true});
                    if (!moves.empty()) db->transferStockEmplacements(moves);
                }
                // The work above uses only copied values and the services. What touches the screen
                // is in this returned function, which first checks that the screen still exists.
                return [=] {
                    if (!self) return;
                    // Noted before the reload, so that the parent is already marked as expanded
                    // when the new locations are loaded.
                    if (parentId) self->expanded_.insert(*parentId);
                    if (guard) d->close();
                    // The success message waits until the data is loaded. The screen may have been
                    // destroyed in the meantime, hence the second check.
                    self->loadDataForEntrepot([self] {
                        if (self)
                            showMessage(self, QString::fromUtf8("Hiérarchie créée avec succès"), MessageKind::success,
                                        std::chrono::seconds(4));
                    });
                };
            },
            [=](const QString& error) {
                if (!guard) return;
                // The dialog stays open with its tree and its key, so pressing again repeats the
                // same action instead of starting a new one.
                ok->setEnabled(true);
                showMessage(d, "Erreur : " + error, MessageKind::failure);
            });
    });
    openDialog(d);
}

}  // namespace tavrin::stocks
