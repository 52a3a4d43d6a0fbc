/*
 * Shows a client's account movements as a scrolling list of painted tiles, or a message when there
 * are none. setMouvements picks the page and hands the rows to the model; the delegate then reads
 * each movement straight from the model by row number and paints it. The model's text, the tile's
 * size and its painting all start from CompteClientScreen::tuile, so they agree on the wording.
 * shownTexts reads the same rows back as plain text.
 */
#include "features/clients/widgets/compte_mouvements_list.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include "core/theme/app_theme.h"
#include "features/clients/screens/client_detail_sections.h"
#include "features/clients/screens/compte_client_screen.h"

namespace tavrin::clients {

namespace {

// The switch has no default, so a compiler can warn when an origin is added without an icon. The
// last return covers a value outside the enumeration.
const char* cmlIconeOrigine(OrigineM o) {
    switch (o) {
    case OrigineM::vente: return "point_of_sale";
    case OrigineM::depot: return "savings";
    case OrigineM::remboursement: return "undo";
    case OrigineM::ajustement: return "tune";
    }
    return "tune";
}

}  // namespace

class CompteMouvementsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The rows are replaced between the two reset calls, which make the view drop its old indexes
    // and ask for everything again.
    void set(std::vector<MouvementCompteClient> v) {
        beginResetModel();
        rows_ = std::move(v);
        endResetModel();
    }
    // A row out of range throws, and so does a negative one, which the cast turns into a huge
    // index. The reference holds only until the next set.
    const MouvementCompteClient& at(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
    // The list is flat: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(rows_.size()); }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole || !i.isValid()) return {};
        const auto t = CompteClientScreen::tuile(at(i.row()));
        // An empty note keeps its place between two separators, so a text always has five parts.
        return QStringList{t.titre, t.note, t.date, t.montant, t.solde}.join(" | ");
    }

private:
    std::vector<MouvementCompteClient> rows_;
};

namespace {

class CmlTuileDelegate : public QStyledItemDelegate {
public:
    // The parent should be the view itself, because sizeHint takes the tile's width from its
    // viewport; with another parent it falls back to the option's rectangle.
    CmlTuileDelegate(CompteMouvementsModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto t = CompteClientScreen::tuile(model_->at(index.row()));
        // As wide as what the view shows, its scroll bar taken off: never wider.
        const auto* vue = qobject_cast<const QAbstractItemView*>(parent());
        const int largeur = vue ? vue->viewport()->width() : option.rect.width();
        // The 20 extra pixels are the step that paint adds for a note, so both must change
        // together.
        return {largeur, t.note.isEmpty() ? 72 : 92};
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
        p->drawText(disc, Qt::AlignCenter, AppTheme::iconText(cmlIconeOrigine(m.origine)));
        const double x = disc.right() + 12;
        const double right = r.right() - 12;
        double y = r.top() + 12;
        const QFont titleFont = AppTheme::textFont(14, QFont::DemiBold);
        p->setFont(titleFont);
        p->setPen(QColor::fromRgba(AppTheme::onSurface));
        // The right-hand 150 pixels are kept for the amount and the balance. With a row 400 wide,
        // the text runs from x = 76 to right = 376, which leaves 150 for the title.
        const QRectF titreRect(x, y, right - x - 150, 20);
        p->drawText(titreRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(titleFont).elidedText(t.titre, Qt::ElideRight, int(titreRect.width())));
        p->setPen(c);
        p->drawText(QRectF(right - 150, y, 150, 20), Qt::AlignRight | Qt::AlignVCenter, t.montant);
        y += 22;
        p->setFont(AppTheme::textFont(12));
        p->setPen(QColor::fromRgba(AppTheme::mutedText));
        // The balance shares the second line with the note or, without one, with the date.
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

CompteMouvementsList::CompteMouvementsList(QWidget* parent) : QStackedWidget(parent) {
    setObjectName("mouvementsListe");
    // Added first, so it is page 0 and stays visible until setMouvements is given rows; the list
    // is page 1.
    addWidget(clientDetailIconText("receipt_long", "Aucun mouvement", "aucunMouvement", QColor(0x8A, 0x8A, 0x8A), true, 40));
    model_ = new CompteMouvementsModel(this);
    vue_ = new QListView(this);
    vue_->setObjectName("mouvements");
    vue_->setModel(model_);
    // The view does not take ownership of its delegate; passing it as parent does that and also
    // gives sizeHint its width.
    vue_->setItemDelegate(new CmlTuileDelegate(model_, vue_));
    vue_->setFrameShape(QFrame::NoFrame);
    vue_->setStyleSheet("QListView { background: transparent; }");
    vue_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vue_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the tiles out again when the view is resized, so their width follows the viewport.
    vue_->setResizeMode(QListView::Adjust);
    vue_->setSelectionMode(QAbstractItemView::NoSelection);
    addWidget(vue_);
}

void CompteMouvementsList::setMouvements(std::vector<MouvementCompteClient> mouvements) {
    // The emptiness test must come before the move below, which gives the rows away.
    setCurrentIndex(mouvements.empty() ? 0 : 1);
    model_->set(std::move(mouvements));
}

// Includes rows scrolled out of sight. With no movement the result is empty: the message of page 0
// is not part of it.
QStringList CompteMouvementsList::shownTexts() const {
    QStringList out;
    for (int i = 0; i < model_->rowCount(); ++i) out << model_->data(model_->index(i), Qt::DisplayRole).toString();
    return out;
}

}  // namespace tavrin::clients
