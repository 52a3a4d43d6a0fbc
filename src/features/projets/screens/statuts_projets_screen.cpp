/*
 * Shows the project statuses as a list that can be reordered by dragging, with a dialog to create
 * or edit one. load reads the columns into statuts_ and redraw rebuilds the list from them in the
 * same order; the row numbers sent by the delegate and by a drag are indexes into statuts_, so the
 * two must stay aligned. A drag changes the screen first and the store after, with a reload if the
 * write fails. Editing and deleting write first and then reload. Results arrive through callbacks
 * that check whether the page or the dialog still exists.
 */
#include "features/projets/screens/statuts_projets_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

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

constexpr int kSpsRowHeight = 56;
// What redraw stores on an item beside its name; paint reads the colour and the final mark back
// from these roles.
constexpr int kSpsRoleId = Qt::UserRole;
constexpr int kSpsRoleColour = Qt::UserRole + 1;
constexpr int kSpsRoleFinal = Qt::UserRole + 2;

// The buttons of a row, from its right edge: handle, bin, pencil.
QRect spsButtonRect(const QRect& row, int fromRight) {
    const int size = 28;
    // Counted from the right, 28 px wide and 6 apart after a margin of 12. With the row's right
    // edge at 500, the handle starts at 460, the bin at 426 and the pencil at 392.
    return QRect(row.right() - 12 - size * (fromRight + 1) - 6 * fromRight, row.center().y() - size / 2, size, size);
}

// A status row painted whole: a list the user drags holds no widgets.
class SpsRowDelegate : public QStyledItemDelegate {
public:
    // Both callbacks receive the row number, and either may stay empty: its button then does
    // nothing.
    std::function<void(int row)> onEdit;
    std::function<void(int row)> onDelete;
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {300, kSpsRowHeight}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The same inset as in editorEvent. Changing one without the other would move the drawn
        // buttons away from the places that answer clicks.
        const QRect r = option.rect.adjusted(2, 2, -2, -2);
        QPainterPath card;
        card.addRoundedRect(r, 8, 8);
        p->fillPath(card, Qt::white);
        p->setPen(QColor(0xE5, 0xE7, 0xEB));
        p->drawPath(card);
        p->setPen(Qt::NoPen);
        // not typed: a model's colour
        p->setBrush(QColor::fromRgba(index.data(kSpsRoleColour).toUInt()));
        p->drawEllipse(QRectF(r.left() + 14, r.center().y() - 8, 16, 16));
        const bool fin = index.data(kSpsRoleFinal).toBool();
        QFont f = option.font;
        f.setPixelSize(14);
        f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->setPen(QColor(0x1F, 0x29, 0x37));
        // A final status has two lines: the name takes 22 px from 8 down, and the caption starts
        // at 30, just below. Otherwise the name is centred on the full height. The width leaves
        // out 180 px so that a long name is cut before the pencil: the text ends 138 px before the
        // card's right side, the pencil starts about 109 px before it.
        const QRect text(r.left() + 42, r.top() + (fin ? 8 : 0), r.width() - 180, fin ? 22 : r.height());
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        if (fin) {
            f.setPixelSize(11);
            f.setWeight(QFont::Normal);
            p->setFont(f);
            p->setPen(QColor(0x6B, 0x72, 0x80));
            p->drawText(QRect(r.left() + 42, r.top() + 30, r.width() - 180, 18), Qt::AlignLeft | Qt::AlignVCenter,
                        QStringLiteral("Statut final"));
        }
        // The buttons are characters of the icon font, so the pen set before each one gives its
        // colour.
        p->setFont(AppTheme::iconFont(20));
        p->setPen(QColor(0x37, 0x41, 0x51));
        p->drawText(spsButtonRect(r, 2), Qt::AlignCenter, AppTheme::iconText("edit"));
        p->setPen(QColor(0xC4, 0x2B, 0x1C));
        p->drawText(spsButtonRect(r, 1), Qt::AlignCenter, AppTheme::iconText("delete"));
        p->setPen(QColor(0x9C, 0xA3, 0xAF));
        p->drawText(spsButtonRect(r, 0), Qt::AlignCenter, AppTheme::iconText("drag_handle"));
        p->restore();
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Buttons act when the mouse is released. The handle is not tested here: dragging belongs
        // to the list, and presses go on to the base class.
        if (event->type() == QEvent::MouseButtonRelease) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const QRect r = option.rect.adjusted(2, 2, -2, -2);
            if (spsButtonRect(r, 2).contains(at) && onEdit) {
                onEdit(index.row());
                // True marks the event as handled, so the base class does not treat the same click
                // as well.
                return true;
            }
            if (spsButtonRect(r, 1).contains(at) && onDelete) {
                onDelete(index.row());
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
};

}  // namespace

// The palette offered by the dialog. Its order is the order of the discs, and the dialog lays out
// two rows of six from it, so a change in length needs a change there too.
const std::array<std::uint32_t, 12>& StatutsProjetsScreen::couleurs() {
    static const std::array<std::uint32_t, 12> c{0xFF9E9E9E, 0xFF2196F3, 0xFFFF9800, 0xFF9C27B0, 0xFF4CAF50, 0xFFF44336,
                                                 0xFF00BCD4, 0xFF795548, 0xFF607D8B, 0xFFE91E63, 0xFF3F51B5, 0xFF8BC34A};
    return c;
}

StatutsProjetsScreen::StatutsProjetsScreen(ProjetsService* store, QWidget* parent)
    : QWidget(parent),
      store_(store ? store : &ProjetsService::instance()),
      load_(std::make_unique<ventes::LatestLoad>(this)),
      write_(std::make_unique<ventes::LatestLoad>(this)) {
    QVBoxLayout* root = nullptr;
    QHBoxLayout* band = projetsPageBand(this, "statutsProjetsScreen", "statutsBar", QStringLiteral("Statuts des projets"),
                                        nullptr, [this] { facturation::closePage(this); }, &root);
    auto* nouveau = projetsBandAddButton("nouveauStatut", QStringLiteral("Nouveau"));
    connect(nouveau, &QPushButton::clicked, this, [this] { openDialog(std::nullopt); });
    band->addWidget(nouveau);

    body_ = new QStackedWidget;
    // The loading page must come first and the list second, since redraw switches between them by
    // index.
    body_->addWidget(projetsLoadingPage());
    list_ = new QListWidget;
    list_->setObjectName("statutsList");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setStyleSheet("QListWidget { background: transparent; padding: 12px; } QListWidget::item { margin-bottom: 6px; }");
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Owned by the list through its parent: setItemDelegate does not take ownership.
    auto* delegate = new SpsRowDelegate(list_);
    delegate->onEdit = [this](int row) {
        // The bounds are checked because the row comes from the list widget and the column from
        // statuts_.
        if (row >= 0 && std::size_t(row) < statuts_.size()) openDialog(statuts_[std::size_t(row)]);
    };
    delegate->onDelete = [this](int row) {
        if (row >= 0 && std::size_t(row) < statuts_.size()) askDelete(statuts_[std::size_t(row)]);
    };
    list_->setItemDelegate(delegate);
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                // redrawing_ keeps a rebuild of the list by the page itself from being taken for a
                // drag by the user, which would write an order nobody asked for.
                if (!redrawing_) moveRow(start, row);
            });
    body_->addWidget(list_);
    root->addWidget(body_, 1);
    load();
}

// Defaulted here because deleting load_ and write_ needs the full LatestLoad type.
StatutsProjetsScreen::~StatutsProjetsScreen() = default;

// Runs on opening, after the dialog closes, after a deletion and after a failed reorder. The
// loading page is up until one of the two callbacks clears loading_.
void StatutsProjetsScreen::load() {
    loading_ = true;
    redraw();
    ProjetsService* store = store_;
    QPointer<StatutsProjetsScreen> self(this);
    load_->start(
        [store, self]() -> std::function<void()> {
            // Held by a shared pointer so that the callback, which std::function requires to be
            // copyable, can still move the columns into the page instead of copying them.
            auto cols = std::make_shared<std::vector<ProjetStatut>>(store->getStatuts());
            return [self, cols] {
                if (!self) return;
                self->statuts_ = std::move(*cols);
                self->loading_ = false;
                self->redraw();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            // statuts_ is untouched on failure, so the previous rows come back under the error;
            // after a first load that failed, the list is empty.
            self->loading_ = false;
            self->redraw();
            showError(self, error);
        });
}

void StatutsProjetsScreen::redraw() {
    redrawing_ = true;
    list_->clear();
    for (const auto& s : statuts_) {
        auto* item = new QListWidgetItem(QString::fromStdString(s.nom));
        item->setData(kSpsRoleId, QString::fromStdString(s.id));
        item->setData(kSpsRoleColour, s.couleur);
        item->setData(kSpsRoleFinal, s.estFinal);
        // Without the drop flag on the items, a dragged row can land between two others but not on
        // top of one.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        list_->addItem(item);
    }
    redrawing_ = false;
    body_->setCurrentIndex(loading_ ? 0 : 1);
}

// Both arguments follow the model's signal, where the target is the row before which the moved one
// lands, counted while it is still in its old place.
void StatutsProjetsScreen::moveRow(int from, int to) {
    if (from < 0 || std::size_t(from) >= statuts_.size()) return;
    // Moving down, the removal shifts the target by one. With A B C D, dragging A below C gives
    // from 0 and to 3; to becomes 2, and A goes back into B C D at 2, making B C A D. Moving D up
    // before B gives 3 and 1, needs no shift and makes A D B C.
    if (to > from) --to;
    // The list has at least one row here, since from passed the check above, so the upper bound is
    // never negative.
    to = std::clamp(to, 0, int(statuts_.size()) - 1);
    std::vector<ProjetStatut> next = statuts_;
    ProjetStatut moved = next[std::size_t(from)];
    next.erase(next.begin() + from);
    next.insert(next.begin() + to, moved);
    // Places are numbered again from 0, so that ordre matches the position on screen after the
    // move.
    for (std::size_t i = 0; i < next.size(); ++i) next[i] = next[i].copyWith({.ordre = std::int64_t(i)});
    // The new order shows at once, without waiting for the write.
    statuts_ = next;
    redraw();
    // One write for the whole order: a failure leaves the stored order as it
    // was, never two columns with one place.
    ProjetsService* store = store_;
    QPointer<StatutsProjetsScreen> self(this);
    // Only the order goes: a column renamed or removed since the list was
    // read stays as stored.
    std::vector<std::string> ids;
    for (const auto& st : next) ids.push_back(st.id);
    write_->start(
        [store, ids]() -> std::function<void()> {
            store->reordonnerStatuts(ids);
            // Nothing to do on success, as the list already shows this order.
            return [] {};
        },
        [self](const QString& error) {
            if (!self) return;
            showError(self, error);
            // Reading again puts the stored order back in place of the one that could not be
            // written.
            self->load();
        });
}

QDialog* StatutsProjetsScreen::openDialog(const std::optional<ProjetStatut>& s) {
    auto* d = new StatutFormDialog(s, *store_, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<StatutsProjetsScreen> self(this);
    // finished comes after a save and after a cancel alike, so either way the list is read again
    // from the store.
    connect(d, &QDialog::finished, this, [self] {
        if (self) self->load();
    });
    d->open();
    return d;
}

QDialog* StatutsProjetsScreen::askDelete(const ProjetStatut& s) {
    ProjetsService* store = store_;
    // s may refer into statuts_, which a reload can replace while the question is still open. The
    // id is copied so that the deletion does not depend on it.
    const std::string id = s.id;
    QPointer<StatutsProjetsScreen> self(this);
    return projetsConfirmDelete(this, QStringLiteral("Supprimer le statut"),
                                QStringLiteral("Supprimer \"") + QString::fromStdString(s.nom) + QStringLiteral("\" ?"),
                                [self, store, id] {
                                    // If the page has gone before the answer, nothing is deleted.
                                    if (!self) return;
                                    self->write_->start(
                                        [store, id, self]() -> std::function<void()> {
                                            store->deleteStatut(id);
                                            return [self] {
                                                // The row leaves the list through this reload, which
                                                // runs only after the deletion succeeded; an error
                                                // leaves the list as it is.
                                                if (self) self->load();
                                            };
                                        },
                                        [self](const QString& error) {
                                            if (self) showError(self, error);
                                        });
                                });
}

// --- the column dialog -------------------------------------------------------------

StatutFormDialog::StatutFormDialog(std::optional<ProjetStatut> statut, ProjetsService& store, QWidget* parent)
    : QDialog(parent),
      statut_(std::move(statut)),
      store_(store),
      couleur_(statut_ ? statut_->couleur : 0xFF2196F3),
      save_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("statutFormDialog");
    setWindowTitle(statut_ ? QStringLiteral("Modifier le statut") : QStringLiteral("Nouveau statut"));
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(windowTitle());
    title->setObjectName("dialogTitle");
    title->setStyleSheet("font-size: 16px; font-weight: 700;");
    v->addWidget(title);
    auto* content = new QWidget;
    content->setFixedWidth(320);
    auto* cv = new QVBoxLayout(content);
    cv->setContentsMargins(0, 0, 0, 0);
    nom_ = new QLineEdit(statut_ ? QString::fromStdString(statut_->nom) : QString());
    nom_->setObjectName("nom");
    nom_->setPlaceholderText(QStringLiteral("Nom du statut"));
    cv->addWidget(nom_);
    auto* caption = new QLabel(QStringLiteral("Couleur"));
    caption->setStyleSheet("font-weight: 600;");
    cv->addWidget(caption);
    // Twelve discs of 28 px, 8 apart, wrapping in two rows of six.
    for (int line = 0; line < 2; ++line) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        for (int i = 0; i < 6; ++i) {
            // Row and place give the index in the palette: in the second row, line is 1, and its
            // third disc, i being 2, takes entry 8, 0xFF607D8B.
            const std::uint32_t argb = StatutsProjetsScreen::couleurs()[std::size_t(line * 6 + i)];
            auto* disc = new QToolButton;
            disc->setObjectName("couleur");
            disc->setFixedSize(28, 28);
            disc->setProperty("argb", argb);
            connect(disc, &QToolButton::clicked, this, [this, argb] { chooseColour(argb); });
            // Kept in palette order, because markDiscs pairs disc i with colour i.
            discs_.push_back(disc);
            row->addWidget(disc);
        }
        row->addStretch();
        cv->addLayout(row);
    }
    final_ = new QCheckBox(QStringLiteral("Statut final"));
    final_->setObjectName("statutFinal");
    final_->setChecked(statut_ && statut_->estFinal);
    cv->addWidget(final_);
    v->addWidget(content);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Annuler"));
    cancel->setObjectName("annuler");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    saveButton_ = new QPushButton(QStringLiteral("Enregistrer"));
    saveButton_->setObjectName("enregistrer");
    saveButton_->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 6px; padding: 6px 14px; }"
                               " QPushButton:disabled { background: #9CA3AF; }");
    connect(saveButton_, &QPushButton::clicked, this, [this] { enregistrer(); });
    buttons->addWidget(saveButton_);
    v->addLayout(buttons);
    // Shows the starting choice. A new status begins with 0xFF2196F3, entry 1 of the palette, so
    // the second disc is marked.
    markDiscs();
}

StatutFormDialog::~StatutFormDialog() = default;

// Changes only the dialog's own choice; the store hears of it when the form is saved.
void StatutFormDialog::chooseColour(std::uint32_t argb) {
    couleur_ = argb;
    markDiscs();
}

int StatutFormDialog::markedDisc() const {
    const auto& all = StatutsProjetsScreen::couleurs();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == couleur_) return int(i);
    // A stored colour outside the palette marks no disc. couleur_ still holds it, so saving
    // without choosing a disc keeps that colour.
    return -1;
}

void StatutFormDialog::markDiscs() {
    const int marked = markedDisc();
    for (std::size_t i = 0; i < discs_.size(); ++i) {
        const QColor c = QColor::fromRgba(StatutsProjetsScreen::couleurs()[i]);
        const bool on = int(i) == marked;
        // A radius of 14 px, half the button's 28, turns the square into a disc.
        discs_[i]->setStyleSheet(QString("QToolButton { background: %1; border-radius: 14px; border: %2; }")
                                     .arg(c.name(), on ? "2px solid black" : "none"));
        discs_[i]->setIcon(on ? AppTheme::icon("check", Qt::white, 16) : QIcon());
        discs_[i]->setChecked(on);
    }
}

void StatutFormDialog::enregistrer() {
    if (saving_) return;
    const QString nom = nom_->text().trimmed();
    // A name of blanks only is trimmed to nothing: the dialog stays open and nothing is written.
    if (nom.isEmpty()) return;
    saving_ = true;
    saveButton_->setEnabled(false);
    ProjetsService* store = &store_;
    // The values are copied out of the widgets before the write starts, so it does not depend on
    // the dialog, which can be closed meanwhile. The store itself is reached by pointer and has to
    // outlive the write.
    const std::optional<ProjetStatut> before = statut_;
    const std::uint32_t couleur = couleur_;
    const bool fin = final_->isChecked();
    const std::string n = nom.toStdString();
    QPointer<StatutFormDialog> self(this);
    save_->start(
        [store, before, couleur, fin, n, self]() -> std::function<void()> {
            if (before) {
                // What the form changed, onto the column as stored.
                RecordPatchSession unique;
                // The column as the form opened it goes along with the edited one, since what
                // changed can be told only by comparing the two.
                store->modifierStatut(*before, before->copyWith({.nom = n, .couleur = couleur, .estFinal = fin}),
                                      unique);
            } else {
                // Its place is counted with the columns as stored, under the store's lock.
                store->creerStatut(n, couleur, fin);
            }
            return [self] {
                // Accepting closes the dialog and emits finished, on which the page reloads.
                // saving_ stays set, so no second save can slip in before that.
                if (self) self->accept();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            // After an error the dialog stays open with what was typed, and the button works again
            // for another try.
            self->saving_ = false;
            self->saveButton_->setEnabled(true);
            showError(self, error);
        });
}

}  // namespace tavrin::projets
