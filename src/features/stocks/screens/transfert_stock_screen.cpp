/*
 * Moves stock from one location to another and lists the vouchers, on two tabs of one page. The
 * page's members are the single state: a handler changes them, then calls redraw or the narrower
 * refreshArticles and refreshButton, which rebuild the widgets from them. Slow work goes through a
 * job whose first function uses services and captured values, and returns a second one that
 * updates the page if it still exists. Choosing a source location loads its articles, ticking rows
 * builds the lines, and effectuerTransfert sends them. Both lists are painted by delegates, with
 * real fields for the quantities alone.
 */
#include "features/stocks/screens/transfert_stock_screen.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/services/print_preferences_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/bon_stock_pdf_service.h"
#include "features/stocks/services/bon_stock_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/services/stock_service.h"
#include "features/stocks/widgets/stock_palette.h"
#include "features/users/services/user_service.h"
#include "core/widgets/number_field.h"

namespace tavrin::stocks {

namespace {

constexpr QRgb kTsSource = 0xFFC0392B;
constexpr QRgb kTsDestination = 0xFF1A8A5A;
// Shared by paint, which keeps this width clear at the right of a chosen row, and by
// updateEditorGeometry, which puts the quantity field there. Changing one use without the other
// makes the text run under the field.
constexpr int kTsQuantiteWidth = 110;
// A message the user dismisses: far longer than anyone looks at a screen.
constexpr std::chrono::milliseconds kTsUntilDismissed{std::chrono::hours(24)};

QString tsQ(const std::string& s) { return QString::fromStdString(s); }
// A quantity as its field shows it, the decimals it has (12,5).
QString tsDeux(double v) { return QString::fromStdString(formatInput(v, NumberField::quantity().decimals)); }
// The date is taken to local time before it is split: 23:30 UTC on 4 March reads 05/03 where the
// clock is one hour ahead.
QString tsJour(const DateTime& d) {
    const DateTime l = d.toLocal();
    return QString("%1/%2/%3").arg(l.day(), 2, 10, QChar('0')).arg(l.month(), 2, 10, QChar('0')).arg(l.year());
}
QString tsTypeLabel(TypeBon t) {
    switch (t) {
        case TypeBon::entree: return QString::fromUtf8("Bon d'Entrée");
        case TypeBon::sortie: return "Bon de Sortie";
        case TypeBon::transfert: return "Bon de Transfert";
    }
    // Reached only by a value outside the three cases. The colour and icon functions below also
    // treat whatever is neither an entry nor an exit as a transfer, so the three agree.
    return "Bon de Transfert";
}
QRgb tsTypeColour(TypeBon t) {
    return t == TypeBon::entree ? stock_palette::enStock : t == TypeBon::sortie ? stock_palette::rupture
                                                                                : stock_palette::accent;
}
const char* tsTypeIcon(TypeBon t) {
    return t == TypeBon::entree ? "add_box" : t == TypeBon::sortie ? "outbox" : "swap_horiz";
}
QString tsEntrepotText(const Entrepot& e) { return tsQ(e.nom) + " (" + tsQ(e.code) + ")"; }

// Blanks alone count as nothing typed: "  " gives no value, while " Urgent " gives "Urgent". The
// request therefore carries either a real text or none, not an empty string.
std::optional<std::string> tsTrimmedOrNone(const QString& t) {
    const QString s = t.trimmed();
    if (s.isEmpty()) return std::nullopt;
    return s.toStdString();
}

// Keeps the first element of each id and the order of the rest: ids a, b, a give a, b, with the
// first a. The insertion into the set tells in one step whether the id was new.
template <class T>
std::vector<T> tsDedupe(const std::vector<T>& v) {
    std::vector<T> out;
    std::set<std::string> seen;
    for (const auto& x : v)
        if (seen.insert(x.id).second) out.push_back(x);
    return out;
}

// The active ones, each once, in the service's order.
std::vector<Emplacement> tsActifsDe(std::vector<Emplacement> all) {
    // The inactive ones go before the duplicates are dropped. The other way round, an inactive
    // entry standing first would hide an active one with the same id, and both would be lost.
    std::erase_if(all, [](const Emplacement& e) { return !e.actif; });
    return TransfertStockScreen::dedupeEmplacements(all);
}

// The object name is required, not decoration: tsSetBorder writes its style for "#name", which
// keeps the border on the card and off the labels and combos inside it.
QFrame* tsCard(const char* name) {
    auto* f = new QFrame;
    f->setObjectName(name);
    return f;
}

// Replaces the card's whole style sheet, so it can be called again and again. A chosen side gets 2
// pixels in its own colour, an unchosen one 1 pixel of light grey.
void tsSetBorder(QFrame* card, QRgb colour, bool chosen) {
    card->setStyleSheet(QString("#%1 { background: white; border-radius: 12px; border: %2px solid %3; }")
                            .arg(card->objectName())
                            .arg(chosen ? 2 : 1)
                            .arg(chosen ? stock_palette::css(colour) : stock_palette::css(stock_palette::lightGrey)));
}

// The second line exists only when the voucher has a source name; a destination alone adds
// nothing. The row height depends on this: TransfertBonDelegate::sizeHint looks for the line
// break. With both names the text reads "3 article(s) - 05/03/2025", then "De: Nord -> Sud".
QString tsBonSubtitle(const BonStock& b) {
    QString s = QString::number(b.lignes.size()) + " article(s) - " + tsJour(b.date);
    if (b.entrepotSourceNom) {
        s += "\nDe: " + tsQ(*b.entrepotSourceNom);
        if (b.entrepotDestinationNom) s += " -> " + tsQ(*b.entrepotDestinationNom);
    }
    return s;
}

}  // namespace

// --- articles model and delegate ----------------------------------------------------------

TransfertArticlesModel::TransfertArticlesModel(TransfertStockScreen* screen) : QAbstractListModel(screen), screen_(screen) {}

// The model holds no rows: it reads the page's list of available articles. A bare reset is enough
// to make the view read them again, but it also closes the quantity fields that are open, so
// openEditors has to run afterwards.
void TransfertArticlesModel::reset() {
    beginResetModel();
    endResetModel();
}

// For changes that leave the rows as they are, such as a tick. Unlike reset it does not close the
// open quantity fields. The test avoids announcing a range ending at row -1 when the list is
// empty.
void TransfertArticlesModel::refreshAll() {
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

// Zero under a valid parent keeps the list flat, as Qt expects of a list model.
int TransfertArticlesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(screen_->articlesDisponibles().size());
}

// Qt::UserRole carries the key that ties a row to its selected line and its field. The check state
// is worked out from the selection at each call, so there is no second copy to keep in step.
QVariant TransfertArticlesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& a = screen_->articlesDisponibles()[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return tsQ(a.displayName());
    if (role == Qt::UserRole) return tsQ(a.key());
    if (role == Qt::CheckStateRole) return screen_->isSelected(a.key()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

namespace {
constexpr int kTsRowHeight = 58;
constexpr int kTsNarrowFieldHeight = 52;
}  // namespace

QSize TransfertArticleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // not typed: a check state
    const bool chosen = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const bool narrow = isMobile(screen_);
    // The view gives each row its whole width: a row never asks for more.
    (void)option;
    // An ordinary row is 58 + 6 = 64 high; a chosen one on a narrow screen is 58 + 52 + 6 = 116,
    // the extra band holding the quantity field under the text. The 6 are the 3 pixels that paint
    // leaves free above and below the box.
    return {0, kTsRowHeight + (chosen && narrow ? kTsNarrowFieldHeight : 0) + 6};
}

// Paints the whole row except the quantity itself, which is a real field laid on top by the view.
// Whatever is drawn here must stay clear of the rectangle that updateEditorGeometry gives that
// field.
void TransfertArticleDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto& a = screen_->articlesDisponibles()[static_cast<std::size_t>(index.row())];
    const bool chosen = screen_->isSelected(a.key());
    const bool narrow = isMobile(screen_);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(option.rect).adjusted(1, 3, -1, -3);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    const QColor accent = QColor::fromRgba(stock_palette::accent);
    QColor fill = chosen ? accent.lighter(190) : QColor::fromRgba(stock_palette::tintedBackground);
    if (chosen) fill.setAlpha(60);
    p->fillPath(path, fill);
    p->setPen(QPen(chosen ? accent : QColor::fromRgba(stock_palette::lightGrey), chosen ? 1.5 : 1));
    p->drawPath(path);
    // The checkbox.
    const QRectF check(box.left() + 12, box.top() + (kTsRowHeight - 6) / 2.0 - 9, 18, 18);
    p->setPen(QPen(chosen ? accent : QColor::fromRgba(stock_palette::greyText), 1.5));
    p->setBrush(chosen ? accent : Qt::white);
    p->drawRoundedRect(check, 3, 3);
    if (chosen) {
        p->setPen(QPen(Qt::white, 2));
        p->drawLine(QPointF(check.left() + 4, check.center().y()), QPointF(check.left() + 8, check.bottom() - 4));
        p->drawLine(QPointF(check.left() + 8, check.bottom() - 4), QPointF(check.right() - 3, check.top() + 4));
    }
    const qreal textLeft = check.right() + 12;
    // On a wide screen a chosen row gives up 110 + 56 = 166 pixels. With the box ending at 600 the
    // text stops at 434, "Qte" takes 434 to 474, and the field starts near 482. Other rows stop 12
    // pixels from the edge.
    const qreal textRight = box.right() - (chosen && !narrow ? kTsQuantiteWidth + 56 : 12);
    QFont bold = option.font;
    bold.setBold(true);
    p->setFont(bold);
    p->setPen(Qt::black);
    const QRectF nameRect(textLeft, box.top() + 8, textRight - textLeft, 20);
    p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(bold).elidedText(tsQ(a.displayName()), Qt::ElideRight, int(nameRect.width())));
    p->setFont(option.font);
    p->setPen(QColor::fromRgba(stock_palette::greyText));
    const QString sub = tsQ(a.articleCode) + (narrow ? QString::fromUtf8(" · Dispo: ") : QString(" - Disponible: ")) +
                        tsDeux(a.quantite);
    p->drawText(QRectF(textLeft, box.top() + 28, textRight - textLeft, 18), Qt::AlignLeft | Qt::AlignVCenter, sub);
    // Only the caption is drawn here. On a narrow screen it starts 52 pixels below the top of the
    // box and is 16 high, so it ends at 68, just above the field, which starts at 70.
    if (chosen) {
        if (narrow)
            p->drawText(QRectF(textLeft, box.top() + kTsRowHeight - 6, 200, 16), Qt::AlignLeft | Qt::AlignVCenter,
                        QString::fromUtf8("Quantité à transférer"));
        else
            p->drawText(QRectF(box.right() - kTsQuantiteWidth - 56, box.top(), 40, kTsRowHeight - 6),
                        Qt::AlignRight | Qt::AlignVCenter, "Qte");
    }
    p->restore();
}

QWidget* TransfertArticleDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                const QModelIndex& index) const {
    // The editor is tied to the article's key and not to its row, since the row number may mean
    // another article after a reload.
    const std::string key = index.data(Qt::UserRole).toString().toStdString();
    auto* field = new NumberField(NumberField::quantity(), parent);
    // quantiteField finds the field by this exact name, so the prefix has to be the same in both
    // places.
    field->setObjectName(tsQ("quantite_" + key));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Starts the field from the quantity of the selected line. An article that is not selected has
    // no line, and its field would stay as it was created.
    for (const auto& l : screen_->articlesSelectionnes())
        if (l.key() == key) field->setText(tsDeux(l.quantite));
    QPointer<TransfertStockScreen> screen(screen_);
    // textEdited fires for typing and not for setText. That is what lets onQuantiteEdited write a
    // capped value back into the field without being called a second time.
    QObject::connect(field, &QLineEdit::textEdited, field, [screen, key](const QString& t) {
        if (screen) screen->onQuantiteEdited(key, t);
    });
    return field;
}

void TransfertArticleDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                    const QModelIndex&) const {
    // The same inset as in paint, so that the field is placed from the edges of the painted box.
    // On a narrow screen it sits at 70 to 100 within a box 110 high; on a wide one it starts (58 -
    // 6 - 30) / 2 = 11 pixels down.
    const QRect box = option.rect.adjusted(1, 3, -1, -3);
    if (isMobile(screen_))
        editor->setGeometry(box.left() + 42, box.top() + kTsRowHeight + 12, std::min(240, box.width() - 56), 30);
    else
        editor->setGeometry(box.right() - kTsQuantiteWidth - 8, box.top() + (kTsRowHeight - 6 - 30) / 2,
                            kTsQuantiteWidth, 30);
}

// --- history model and delegate ----------------------------------------------------------------

TransfertBonsModel::TransfertBonsModel(TransfertStockScreen* screen) : QAbstractListModel(screen) {}

// The vouchers are swapped between the begin and end calls because the view must not read rows
// while they change. Indexes taken before the reset are no longer valid after it.
void TransfertBonsModel::reset(std::vector<BonStock> bons) {
    beginResetModel();
    bons_ = std::move(bons);
    endResetModel();
}

int TransfertBonsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(bons_.size());
}

// The tooltip text does double duty: it is also what the delegate's sizeHint reads to choose the
// height of the row.
QVariant TransfertBonsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const BonStock& b = bonAt(index.row());
    if (role == Qt::DisplayRole) return tsTypeLabel(b.type) + " - " + tsQ(b.reference);
    if (role == Qt::ToolTipRole) return tsBonSubtitle(b);
    if (role == Qt::UserRole) return tsQ(b.id);
    return {};
}

// The print button is painted, not a widget, so paint and eventFilter must agree on where it is:
// both call this with the card rectangle, not the full row. It is a 36 by 36 square, centred in
// height, about 12 pixels from the right edge.
QRect TransfertBonDelegate::printButtonRect(const QRect& card) {
    return {card.right() - 48, card.center().y() - 18, 36, 36};
}

QSize TransfertBonDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Asks whether the subtitle has its "De:" line, which needs 84 pixels instead of 68.
    const bool deuxLignes = index.data(Qt::ToolTipRole).toString().contains('\n');
    (void)option;
    return {0, deuxLignes ? 84 : 68};
}

void TransfertBonDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cast holds because this delegate is set on the history view alone, whose model is a
    // TransfertBonsModel. A proxy model put between the two would break it.
    const auto* model = static_cast<const TransfertBonsModel*>(index.model());
    const BonStock& b = model->bonAt(index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // eventFilter repeats these margins to find the print button. If they change here, they have
    // to change there as well.
    const QRect card = option.rect.adjusted(4, 3, -4, -3);
    QPainterPath path;
    path.addRoundedRect(QRectF(card), 10, 10);
    p->fillPath(path, Qt::white);
    p->setPen(QColor::fromRgba(stock_palette::lightGrey));
    p->drawPath(path);
    const QColor colour = QColor::fromRgba(tsTypeColour(b.type));
    const QRect badge(card.left() + 12, card.center().y() - 20, 40, 40);
    QColor tint = colour;
    tint.setAlpha(40);
    p->setPen(Qt::NoPen);
    p->setBrush(tint);
    p->drawEllipse(badge);
    AppTheme::icon(tsTypeIcon(b.type), colour, 22).paint(p, badge.adjusted(9, 9, -9, -9));
    const int left = badge.right() + 12;
    const QRect printRect = printButtonRect(card);
    QFont bold = option.font;
    bold.setBold(true);
    p->setFont(bold);
    p->setPen(Qt::black);
    // The text area ends 8 pixels before the print button, so that a long reference is cut off
    // there and does not run under the icon.
    p->drawText(QRect(left, card.top() + 8, printRect.left() - left - 8, 20), Qt::AlignLeft | Qt::AlignVCenter,
                tsTypeLabel(b.type) + " - " + tsQ(b.reference));
    p->setFont(option.font);
    p->setPen(QColor::fromRgba(stock_palette::greyText));
    p->drawText(QRect(left, card.top() + 28, printRect.left() - left - 8, card.height() - 32),
                Qt::AlignLeft | Qt::AlignTop, tsBonSubtitle(b));
    AppTheme::icon("print", QColor::fromRgba(stock_palette::accent), 22).paint(p, printRect.adjusted(7, 7, -7, -7));
    p->restore();
}

// --- the screen --------------------------------------------------------------------------------------

TransfertStockScreen::TransfertStockScreen(TransfertStockServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName("transfertStockScreen");
    setAutoFillBackground(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QFrame;
    header->setObjectName("transfertHeader");
    header->setStyleSheet(QString("#transfertHeader { background: %1; } #transfertHeader QLabel { color: white; }")
                              .arg(stock_palette::css(stock_palette::accent)));
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(8, 8, 12, 8);
    auto* back = new QToolButton;
    back->setObjectName("backBtn");
    back->setIcon(AppTheme::icon("arrow_back", Qt::white, 22));
    back->setAutoRaise(true);
    back->setToolTip("Retour");
    connect(back, &QToolButton::clicked, this, [this] { facturation::closePage(this); });
    auto* swap = new QLabel;
    swap->setPixmap(AppTheme::icon("swap_horiz", Qt::white, 22).pixmap(22, 22));
    title_ = new QLabel("TRANSFERTS & BONS");
    title_->setObjectName("transfertTitle");
    title_->setAlignment(Qt::AlignCenter);
    hh->addWidget(back);
    hh->addWidget(swap);
    hh->addWidget(title_, 1);
    hh->addSpacing(52);
    root->addWidget(header);

    body_ = new QStackedWidget;
    auto* loading = new QWidget;
    auto* lv = new QVBoxLayout(loading);
    auto* ring = new QProgressBar;
    ring->setObjectName("transfertLoading");
    // An empty range makes the bar run without showing progress, as the length of the loading is
    // not known.
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedWidth(160);
    lv->addStretch(1);
    lv->addWidget(ring, 0, Qt::AlignCenter);
    lv->addStretch(1);
    // Pages are chosen by number, so the order of the addWidget calls matters: here 0 is the
    // loading page and 1 the tabs. In the transfer tab 0 is the notice about warehouses and 1 the
    // form; in the history tab 0 is the empty notice and 1 the list.
    body_->addWidget(loading);

    tabs_ = new QTabWidget;
    tabs_->setObjectName("transfertTabs");
    body_->addWidget(tabs_);
    root->addWidget(body_, 1);

    // --- the transfer tab
    transfertPages_ = new QStackedWidget;
    auto* tooFew = new QWidget;
    auto* tv = new QVBoxLayout(tooFew);
    auto* bigIcon = new QLabel;
    bigIcon->setPixmap(AppTheme::icon("warehouse", QColor::fromRgba(stock_palette::greyText), 64).pixmap(64, 64));
    auto* tooFewText = new QLabel("Il faut au moins 2 entrepots actifs\npour effectuer un transfert");
    tooFewText->setObjectName("tropPeuEntrepots");
    tooFewText->setAlignment(Qt::AlignCenter);
    tv->addStretch(1);
    tv->addWidget(bigIcon, 0, Qt::AlignCenter);
    tv->addWidget(tooFewText, 0, Qt::AlignCenter);
    tv->addStretch(1);
    transfertPages_->addWidget(tooFew);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget;
    auto* cv = new QVBoxLayout(column);
    cv->setContentsMargins(16, 16, 16, 16);
    cv->setSpacing(12);

    // Builds one side of the transfer and hands its two combos back through the reference
    // parameters, which are the page's members. The card has no parent yet: refreshLayout puts it
    // into the grid.
    auto makeSide = [this](const char* name, QRgb colour, const char* icon, const QString& label, QComboBox*& ent,
                           QComboBox*& emp, const char* entName, const char* empName) {
        QFrame* card = tsCard(name);
        auto* v = new QVBoxLayout(card);
        auto* t = new QHBoxLayout;
        auto* ic = new QLabel;
        ic->setPixmap(AppTheme::icon(icon, QColor::fromRgba(colour), 20).pixmap(20, 20));
        auto* tl = new QLabel(label);
        tl->setStyleSheet(QString("color: %1; font-weight: 700; border: none;").arg(stock_palette::css(colour)));
        ic->setStyleSheet("border: none;");
        t->addWidget(ic);
        t->addWidget(tl);
        t->addStretch(1);
        v->addLayout(t);
        ent = new QComboBox;
        ent->setObjectName(entName);
        emp = new QComboBox;
        emp->setObjectName(empName);
        v->addWidget(ent);
        v->addWidget(emp);
        tsSetBorder(card, colour, false);
        (void)this;
        return card;
    };
    sourceCard_ = makeSide("sourceCard", kTsSource, "outbox", "Source", sourceEntrepot_, sourceEmplacement_,
                           "sourceEntrepot", "sourceEmplacement");
    destCard_ = makeSide("destCard", kTsDestination, "move_to_inbox", "Destination", destEntrepot_, destEmplacement_,
                         "destEntrepot", "destEmplacement");
    arrow_ = new QLabel;
    arrow_->setAlignment(Qt::AlignCenter);
    auto* sides = new QWidget;
    sides->setObjectName("transfertSides");
    sidesGrid_ = new QGridLayout(sides);
    sidesGrid_->setContentsMargins(0, 0, 0, 0);
    cv->addWidget(sides);

    articlesCard_ = tsCard("articlesCard");
    articlesCard_->setStyleSheet("#articlesCard { background: white; border-radius: 12px; }");
    auto* av = new QVBoxLayout(articlesCard_);
    articlesTitle_ = new QLabel;
    articlesTitle_->setObjectName("articlesTitle");
    articlesTitle_->setStyleSheet("font-weight: 700;");
    articlesTitle_->setWordWrap(true);
    av->addWidget(articlesTitle_);
    auto* spin = new QProgressBar;
    spin->setRange(0, 0);
    spin->setTextVisible(false);
    spin->setFixedWidth(120);
    articlesSpinner_ = spin;
    av->addWidget(spin, 0, Qt::AlignCenter);
    articlesEmpty_ = new QLabel("Aucun article en stock");
    articlesEmpty_->setObjectName("aucunArticle");
    articlesEmpty_->setAlignment(Qt::AlignCenter);
    av->addWidget(articlesEmpty_);
    articlesModel_ = new TransfertArticlesModel(this);
    articlesView_ = new QListView;
    articlesView_->setObjectName("articlesDisponibles");
    articlesView_->setModel(articlesModel_);
    articlesView_->setItemDelegate(new TransfertArticleDelegate(this));
    articlesView_->setFrameShape(QFrame::NoFrame);
    // Rows differ in height once one is chosen on a narrow screen, so the view has to ask for each
    // size.
    articlesView_->setUniformItemSizes(false);
    // Neither Qt's editing nor its selection is used. The fields are opened by openEditors, and
    // the chosen articles are kept in articlesSelectionnes_, where the same key finds them after
    // the rows are reloaded.
    articlesView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    articlesView_->setSelectionMode(QAbstractItemView::NoSelection);
    articlesView_->setMinimumHeight(240);
    articlesView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click on the row, not just on the painted checkbox, turns the article on or off. The
    // quantity field is a widget of its own and takes its own clicks.
    connect(articlesView_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid()) return;
        const auto a = articlesDisponibles_[static_cast<std::size_t>(index.row())];
        toggleArticle(!isSelected(a.key()), a);
    });
    av->addWidget(articlesView_, 1);
    cv->addWidget(articlesCard_);

    motif_ = new QLineEdit;
    motif_->setObjectName("motifTransfert");
    motif_->setPlaceholderText("Motif du transfert");
    notes_ = new QPlainTextEdit;
    notes_->setObjectName("notesTransfert");
    notes_->setPlaceholderText("Notes (optionnel)");
    notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 2 + 16);
    // The reason is part of the request, so typing in it calls forgetTransfertId, as the handlers
    // for warehouses, locations, articles and quantities do.
    connect(motif_, &QLineEdit::textEdited, this, [this] { forgetTransfertId(); });
    // QPlainTextEdit has no signal for typing alone, so this one also fires when the code clears
    // the notes after a transfer. The signal of the reason field does not.
    connect(notes_, &QPlainTextEdit::textChanged, this, [this] { forgetTransfertId(); });
    cv->addWidget(new QLabel("Motif du transfert"));
    cv->addWidget(motif_);
    cv->addWidget(new QLabel("Notes (optionnel)"));
    cv->addWidget(notes_);
    transferer_ = new QPushButton("Effectuer le transfert et generer le bon");
    transferer_->setObjectName("effectuerTransfertBtn");
    transferer_->setMinimumHeight(44);
    transferer_->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 8px; font-weight: 700; }"
                                       " QPushButton:disabled { background: %2; }")
                                   .arg(stock_palette::css(stock_palette::accent), stock_palette::css(stock_palette::lightGrey)));
    connect(transferer_, &QPushButton::clicked, this, [this] { effectuerTransfert(); });
    cv->addWidget(transferer_);
    cv->addStretch(1);
    scroll->setWidget(column);
    transfertPages_->addWidget(scroll);
    tabs_->addTab(transfertPages_, "Transfert entre emplacements");

    // --- the history tab
    historyPages_ = new QStackedWidget;
    auto* empty = new QWidget;
    auto* ev = new QVBoxLayout(empty);
    auto* receipt = new QLabel;
    receipt->setPixmap(AppTheme::icon("receipt", QColor::fromRgba(stock_palette::greyText), 56).pixmap(56, 56));
    auto* emptyText = new QLabel("Aucun bon genere");
    emptyText->setObjectName("aucunBon");
    ev->addStretch(1);
    ev->addWidget(receipt, 0, Qt::AlignCenter);
    ev->addWidget(emptyText, 0, Qt::AlignCenter);
    ev->addStretch(1);
    historyPages_->addWidget(empty);
    historyModel_ = new TransfertBonsModel(this);
    historyView_ = new QListView;
    historyView_->setObjectName("historiqueBons");
    historyView_->setModel(historyModel_);
    historyView_->setItemDelegate(new TransfertBonDelegate(historyView_));
    historyView_->setFrameShape(QFrame::NoFrame);
    historyView_->setSelectionMode(QAbstractItemView::NoSelection);
    historyView_->setMouseTracking(true);
    // Mouse events of an item view arrive at its viewport, so the filter is set there and not on
    // the view.
    historyView_->viewport()->installEventFilter(this);
    historyPages_->addWidget(historyView_);
    tabs_->addTab(historyPages_, "Historique des bons");

    // These texts show while a combo's current index is -1, which is what the fill functions set
    // when nothing is chosen.
    sourceEntrepot_->setPlaceholderText("Entrepot source...");
    sourceEmplacement_->setPlaceholderText("Emplacement source...");
    destEntrepot_->setPlaceholderText("Entrepot destination...");
    destEmplacement_->setPlaceholderText("Emplacement destination...");
    // activated fires on the user's choice and not when the code changes the index. redraw empties
    // and refills the combos each time, and with currentIndexChanged that would call these
    // handlers again.
    connect(sourceEntrepot_, &QComboBox::activated, this, [this](int i) {
        // The index counts within the filtered list, so that same list is built again to read it.
        // It matches the combo because it depends only on the active warehouses and the other
        // side's choice, and a change of either is followed by redraw.
        const auto offered = entrepotsSourceOfferts();
        if (i >= 0 && i < int(offered.size())) onSourceEntrepotChanged(offered[std::size_t(i)]);
    });
    connect(destEntrepot_, &QComboBox::activated, this, [this](int i) {
        const auto offered = entrepotsDestinationOfferts();
        if (i >= 0 && i < int(offered.size())) onDestEntrepotChanged(offered[std::size_t(i)]);
    });
    connect(sourceEmplacement_, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < int(emplacementsSource_.size())) onSourceEmplacementChanged(emplacementsSource_[std::size_t(i)]);
    });
    connect(destEmplacement_, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < int(emplacementsDestination_.size()))
            onDestEmplacementChanged(emplacementsDestination_[std::size_t(i)]);
    });

    PostedValueNotifier<int>& counter =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    QPointer<TransfertStockScreen> self(this);
    // The callback holds a guarded pointer instead of this, so a tick that arrives once the page
    // is gone does nothing.
    refreshWatch_ = counter.listen([self](const int&) {
        if (self) self->onDataRefresh();
    });
    // A change of vouchers redraws the history alone; the form being filled in on the other tab is
    // not touched.
    bonsWatch_ = BonStockService::bonChangeNotifier().addListener([self](const std::int64_t&) {
        if (self) self->refreshHistory();
    });
    // Order matters: refreshLayout puts the two cards and the arrow into the grid, redraw shows
    // the loading page from the still empty state, and then the loading starts.
    refreshLayout();
    redraw();
    initializeServices();
}

TransfertStockScreen::~TransfertStockScreen() = default;

// This accessor and the five after it follow one rule: the service passed to the constructor if
// there is one, otherwise the application's shared instance. The page does not own either, so a
// service passed in must outlive it.
IsarDatabaseService& TransfertStockScreen::db() const {
    return services_.database ? *services_.database : IsarDatabaseService::instance();
}
StockService& TransfertStockScreen::stock() const { return services_.stock ? *services_.stock : StockService::instance(); }
EntrepotService& TransfertStockScreen::entrepots() const {
    return services_.entrepots ? *services_.entrepots : EntrepotService::instance();
}
EmplacementService& TransfertStockScreen::emplacements() const {
    return services_.emplacements ? *services_.emplacements : EmplacementService::instance();
}
BonStockService& TransfertStockScreen::bons() const { return services_.bons ? *services_.bons : BonStockService::instance(); }
BonStockPdfService& TransfertStockScreen::pdf() const {
    return services_.pdf ? *services_.pdf : BonStockPdfService::instance();
}

// Two separate conditions: the user must be an administrator or hold the transfer permission, and
// warehouse management must be switched on, which binds administrators too. No user means no. It
// is asked again at each call, so a changed right or setting counts at the next refresh of the
// button or the next click.
bool TransfertStockScreen::mayTransfer() const {
    const auto user = services_.currentUser ? services_.currentUser() : users::UserService::instance().currentUser();
    if (!user || !(user->isAdmin || user->hasFeaturePermission("stocks", "transfert_stock"))) return false;
    std::optional<bool> on;
    if (services_.gestionEntrepots) on = services_.gestionEntrepots();
    else if (const auto g = parametres::ParametresService::instance().parametresGeneraux()) on = g->stocks.gestionEntrepots;
    // Without general settings nothing is known about warehouse management, and that counts as
    // switched off.
    return on.value_or(false);
}

// Runs once at the end of the constructor and again on a refresh while the page is visible. The
// services are looked up here, before the job starts, so that its first function needs nothing
// from the page.
void TransfertStockScreen::initializeServices() {
    EntrepotService* ent = &entrepots();
    EmplacementService* emp = &emplacements();
    BonStockService* bon = &bons();
    QPointer<TransfertStockScreen> self(this);
    init_.start(
        [ent, emp, bon, self]() -> std::function<void()> {
            ent->initialize();
            emp->initialize();
            bon->initialize();
            auto actifs = dedupeEntrepots(ent->entrepotsActifs());
            // The result travels inside the returned function. mutable lets it be moved out of the
            // capture; without it the captured list would be const and copied instead.
            return [self, actifs = std::move(actifs)]() mutable {
                if (!self) return;
                self->actifs_ = std::move(actifs);
                self->isLoading_ = false;
                self->redraw();
            };
        },
        [self](const QString& error) {
            // A failure ends the loading state too, or the page would stay on the running bar. The
            // list of warehouses is left as it was: empty after a first failure, which shows the
            // notice about two warehouses, or the earlier list after a later one.
            if (!self) return;
            self->isLoading_ = false;
            self->redraw();
            showMessage(self, "Erreur: " + error, MessageKind::failure);
        });
}

void TransfertStockScreen::onDataRefresh() {
    // A tick that comes while the page is hidden is ignored, which spares the services a reload
    // nobody sees.
    if (isVisible()) initializeServices();
}

std::vector<Entrepot> TransfertStockScreen::dedupeEntrepots(const std::vector<Entrepot>& v) { return tsDedupe(v); }
std::vector<Emplacement> TransfertStockScreen::dedupeEmplacements(const std::vector<Emplacement>& v) {
    return tsDedupe(v);
}

std::vector<Entrepot> TransfertStockScreen::entrepotsOfferts() const { return actifs_; }

// Leaves out the warehouse chosen as destination, as the next method does for the source, so the
// two combos do not offer the same one. With A, B and C active and B as destination, this gives A
// and C. It is also why redraw asks for at least two active warehouses.
std::vector<Entrepot> TransfertStockScreen::entrepotsSourceOfferts() const {
    std::vector<Entrepot> out;
    for (const auto& e : actifs_)
        if (!entrepotDestination_ || e.id != entrepotDestination_->id) out.push_back(e);
    return out;
}

std::vector<Entrepot> TransfertStockScreen::entrepotsDestinationOfferts() const {
    std::vector<Entrepot> out;
    for (const auto& e : actifs_)
        if (!entrepotSource_ || e.id != entrepotSource_->id) out.push_back(e);
    return out;
}

// The key is the link between available articles, selected lines, rows and fields. The lists are
// compared by it and not by position.
bool TransfertStockScreen::isSelected(const std::string& key) const {
    return std::any_of(articlesSelectionnes_.begin(), articlesSelectionnes_.end(),
                       [&](const ArticleTransfert& l) { return l.key() == key; });
}

// The fields are created inside the view, so a search by name among its children finds them. The
// result is null when the row has no open field, and callers have to test it.
QLineEdit* TransfertStockScreen::quantiteField(const std::string& key) const {
    return articlesView_->findChild<QLineEdit*>(tsQ("quantite_" + key));
}

// The location, the articles and the selected lines all belong to the old warehouse and go with
// it. They are cleared before redraw, which shows whatever the members hold. An empty choice
// leaves the list of locations empty.
void TransfertStockScreen::onSourceEntrepotChanged(const std::optional<Entrepot>& e) {
    entrepotSource_ = e;
    emplacementsSource_ = e ? tsActifsDe(emplacements().getEmplacementsByEntrepot(e->id)) : std::vector<Emplacement>{};
    emplacementSource_.reset();
    articlesDisponibles_.clear();
    articlesSelectionnes_.clear();
    forgetTransfertId();
    redraw();
}

// The articles and selected lines stay, because they depend on the source alone. Only the
// destination's location is dropped.
void TransfertStockScreen::onDestEntrepotChanged(const std::optional<Entrepot>& e) {
    entrepotDestination_ = e;
    emplacementsDestination_ = e ? tsActifsDe(emplacements().getEmplacementsByEntrepot(e->id)) : std::vector<Emplacement>{};
    emplacementDestination_.reset();
    forgetTransfertId();
    redraw();
}

void TransfertStockScreen::onSourceEmplacementChanged(const Emplacement& e) {
    emplacementSource_ = e;
    // The lines were taken from the stock of the former location, so they cannot be kept. The new
    // location is set before the load, which reads it from the member.
    articlesSelectionnes_.clear();
    forgetTransfertId();
    redraw();
    loadArticlesForSource();
}

void TransfertStockScreen::onDestEmplacementChanged(const Emplacement& e) {
    emplacementDestination_ = e;
    forgetTransfertId();
    redraw();
}

void TransfertStockScreen::loadArticlesForSource() {
    // Without a source location there is nothing to read, so the list is emptied and no job is
    // started.
    if (!emplacementSource_) {
        articlesDisponibles_.clear();
        redraw();
        return;
    }
    loadingArticles_ = true;
    redraw();
    IsarDatabaseService* database = &db();
    // Copied before the job starts: the user may choose another location while it runs, and the
    // job must not read the member.
    const std::string emplacementId = emplacementSource_->id;
    QPointer<TransfertStockScreen> self(this);
    articlesLoad_.start(
        [database, emplacementId, self]() -> std::function<void()> {
            std::vector<ArticleDisponible> lus;
            // Remembers each article already read, including those not found, which are kept as
            // empty values. A location with five variants of one article looks the article up
            // once, not five times.
            std::map<std::string, std::optional<catalogue::Article>> articles;
            for (const auto& row : database->getStocksEmplacementByEmplacement(emplacementId)) {
                // Written as a negation so that a quantity that is not a number is skipped as well
                // as zero and negative ones. onQuantiteEdited relies on this: the available
                // quantity is the upper bound of its clamp, which must not fall below 0.
                if (!(row.quantite > 0)) continue;
                auto it = articles.find(row.articleId);
                if (it == articles.end()) it = articles.emplace(row.articleId, database->getArticleById(row.articleId)).first;
                // A stock row whose article cannot be found has no name or code to show, so it is
                // left out of the list.
                if (!it->second) continue;
                std::optional<std::string> varianteNom;
                if (row.varianteId && !row.varianteId->empty())
                    if (const auto v = database->getArticleVarianteById(*row.varianteId)) varianteNom = v->varianteNom;
                // An empty variant id means the same as none and is stored as none. A variant that
                // has an id but is not found stays in the list, without a variant name.
                const bool variante = row.varianteId && !row.varianteId->empty();
                lus.push_back(ArticleDisponible{.articleId = it->second->id,
                                                .articleNom = it->second->nom,
                                                .articleCode = it->second->code,
                                                .quantite = row.quantite,
                                                .varianteId = variante ? row.varianteId : std::nullopt,
                                                .varianteNom = varianteNom});
            }
            return [self, lus = std::move(lus)]() mutable {
                if (!self) return;
                self->articlesDisponibles_ = std::move(lus);
                // A selected line whose article is no longer listed is dropped. It would have no
                // row left to untick it and would still be sent with the transfer.
                std::set<std::string> keys;
                for (const auto& a : self->articlesDisponibles_) keys.insert(a.key());
                std::erase_if(self->articlesSelectionnes_,
                              [&](const ArticleTransfert& l) { return !keys.count(l.key()); });
                self->loadingArticles_ = false;
                self->redraw();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            self->loadingArticles_ = false;
            self->redraw();
            showMessage(self, "Erreur: " + error, MessageKind::failure);
        });
}

// Ticking adds a line with quantity 1, and an article already selected is not added twice.
// Unticking removes the line and with it the quantity typed; ticking again starts from 1.
void TransfertStockScreen::toggleArticle(bool value, const ArticleDisponible& a) {
    if (value) {
        if (isSelected(a.key())) return;
        articlesSelectionnes_.push_back(ArticleTransfert{.articleId = a.articleId,
                                                         .articleNom = a.articleNom,
                                                         .articleCode = a.articleCode,
                                                         .quantite = 1,
                                                         .varianteId = a.varianteId,
                                                         .varianteNom = a.varianteNom});
    } else {
        std::erase_if(articlesSelectionnes_, [&](const ArticleTransfert& l) { return l.key() == a.key(); });
    }
    forgetTransfertId();
    // The rows are refreshed without a model reset, which would close the fields of the other
    // chosen articles. It has to come before the focus is set below, because this call is what
    // opens the new field.
    refreshArticles();
    refreshButton();
    // The quantity of a ticked article takes the typing at once, its "1.00" selected to be typed over.
    if (value)
        if (QLineEdit* field = quantiteField(a.key())) {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
        }
}

// Keeps the selected line in step with the typing. With 12.5 available, typing 20 stores 12.5 and
// rewrites the field; typing 3 stores 3 and leaves the text alone; a text that does not read as a
// number stores 0 and also leaves the text alone.
void TransfertStockScreen::onQuantiteEdited(const std::string& key, const QString& text) {
    auto line = std::find_if(articlesSelectionnes_.begin(), articlesSelectionnes_.end(),
                             [&](const ArticleTransfert& l) { return l.key() == key; });
    auto dispo = std::find_if(articlesDisponibles_.begin(), articlesDisponibles_.end(),
                              [&](const ArticleDisponible& a) { return a.key() == key; });
    // The line may have been unticked or the article list replaced since the field was opened;
    // there is then nothing to update.
    if (line == articlesSelectionnes_.end() || dispo == articlesDisponibles_.end()) return;
    // A text the field refuses moves nothing, and the button goes off.
    const double v = readTypedNumber(text.toStdString(), NumberField::quantity()).value.value_or(0);
    const double held = std::clamp(v, 0.0, dispo->quantite);
    line->quantite = held;
    // What is moved is what the field shows: a value held at the available
    // quantity is written back, so the voucher never differs from the screen.
    if (v > dispo->quantite)
        if (QLineEdit* field = quantiteField(key)) field->setText(tsDeux(held));
    forgetTransfertId();
    refreshButton();
}

// Judges the form alone; the right to transfer and a transfer under way are tested by the callers.
// One quantity of 0 is enough to refuse the whole transfer.
bool TransfertStockScreen::canTransfer() const {
    if (!emplacementSource_ || !emplacementDestination_) return false;
    if (emplacementSource_->id == emplacementDestination_->id) return false;
    // Needed before the test of the quantities: all_of on an empty list is true, so a form with no
    // article would pass.
    if (articlesSelectionnes_.empty()) return false;
    return std::all_of(articlesSelectionnes_.begin(), articlesSelectionnes_.end(),
                       [](const ArticleTransfert& l) { return l.quantite > 0; });
}

void TransfertStockScreen::effectuerTransfert() {
    // Checked again although the button is disabled in these cases, since the right may have
    // changed after the button was last refreshed. canTransfer also guarantees that both locations
    // are set, and they are read below without another test.
    if (transferring_ || !canTransfer() || !mayTransfer()) return;
    if (!entrepotSource_ || !entrepotDestination_) return;
    // The id is made for the first attempt and stays when the transfer fails, so another click on
    // an unchanged form sends the same one. A success clears it.
    if (mouvementId_.empty()) mouvementId_ = StockService::generateTransfertId();
    // The request is a full copy with names and paths already resolved. The job works on that
    // copy, so changing the form while it runs does not alter what is sent.
    DemandeTransfert d{
        .mouvementId = mouvementId_,
        .entrepotSourceId = entrepotSource_->id,
        .entrepotSourceNom = entrepotSource_->nom,
        .emplacementSourceId = emplacementSource_->id,
        .emplacementSourceChemin = emplacements().getBreadcrumb(emplacementSource_->id),
        .entrepotDestinationId = entrepotDestination_->id,
        .entrepotDestinationNom = entrepotDestination_->nom,
        .emplacementDestinationId = emplacementDestination_->id,
        .emplacementDestinationChemin = emplacements().getBreadcrumb(emplacementDestination_->id),
        .motif = tsTrimmedOrNone(motif_->text()),
        .notes = tsTrimmedOrNone(notes_->toPlainText()),
    };
    for (const auto& l : articlesSelectionnes_)
        d.lignes.push_back(LigneTransfert{.articleId = l.articleId,
                                          .articleNom = l.articleNom,
                                          .articleCode = l.articleCode,
                                          .quantite = l.quantite,
                                          .varianteId = l.varianteId,
                                          .varianteNom = l.varianteNom});
    // Set before the job starts, so that a second click is refused until one of the two callbacks
    // clears it.
    transferring_ = true;
    refreshButton();
    StockService* service = &stock();
    BonStockService* bonService = &bons();
    QPointer<TransfertStockScreen> self(this);
    transfert_.start(
        [service, bonService, d, self]() -> std::function<void()> {
            const TransfertEffectue fait = service->effectuerTransfert(d);
            // The voucher is handed over only after the transfer has returned it. If the transfer
            // throws, this line is not reached.
            bonService->retenir(fait.bon);
            return [self, bon = fait.bon] {
                if (!self) return;
                self->transferring_ = false;
                // A finished transfer gives up its id, so that the next one is not sent under it.
                // The warehouses and locations stay chosen, which lets the user go on with the
                // same pair.
                self->mouvementId_.clear();
                self->articlesSelectionnes_.clear();
                self->motif_->clear();
                self->notes_->clear();
                self->redraw();
                // Reads the source's stock again, since the quantities listed date from before the
                // transfer. It comes after the selection is cleared, so no line of the finished
                // transfer is left.
                self->loadArticlesForSource();
                self->refreshHistory();
                // The message can stay for up to a day, longer than the page may live. Its action
                // therefore holds a guarded pointer and its own copy of the voucher.
                QPointer<TransfertStockScreen> again(self);
                showMessage(self, "Transfert effectue - " + tsQ(bon.reference), MessageKind::success,
                            kTsUntilDismissed, MessageAction{"Generer PDF", [again, bon] {
                                                                 if (again) again->genererBonPdf(bon);
                                                             }});
            };
        },
        [self](const QString& error) {
            if (!self) return;
            // Lines, reason, notes and id are all kept on failure, so the user can try again
            // without filling in the form a second time.
            self->transferring_ = false;
            self->refreshButton();
            showMessage(self, "Erreur: " + error, MessageKind::failure);
        });
}

void TransfertStockScreen::genererBonPdf(const BonStock& bon) {
    // Making the document and printing it share one try block, so an exception from either ends as
    // a message on the page.
    try {
        const std::string bytes = pdf().genererBonPdf(bon);
        std::optional<parametres::ParametresImpression> impression;
        if (services_.impression) impression = services_.impression();
        else if (const auto g = parametres::ParametresService::instance().parametresGeneraux()) impression = g->impression;
        // In points, 72 to the inch: 210 mm / 25.4 x 72 = 595.28 and 297 mm gives 841.89. The four
        // equal values are 20 mm each.
        const PdfPageFormat a4{595.28, 841.89, 56.69, 56.69, 56.69, 56.69};
        // When no print settings are found a null pointer is passed for them. The job offers A4
        // and no ticket format.
        PrintPreferencesService().printPdf(this, "Bon " + bon.reference, impression ? &*impression : nullptr,
                                           "bon-stock-" + bon.reference, bytes, a4,
                                           PrintJobOptions{.supportsA4 = true, .supportsTicket = false});
    } catch (const std::exception& e) {
        showMessage(this, "Erreur PDF: " + QString::fromUtf8(e.what()), MessageKind::failure);
    }
}

void TransfertStockScreen::showBonDetailsDialog(const BonStock& bon) {
    auto* dialog = new QDialog(this);
    dialog->setObjectName("bonDetailsDialog");
    // The dialog deletes itself when closed, so no pointer to it is kept by the page.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tsTypeLabel(bon.type) + " - " + tsQ(bon.reference));
    dialog->setFixedWidth(400);
    auto* v = new QVBoxLayout(dialog);
    auto* title = new QLabel(tsTypeLabel(bon.type) + " - " + tsQ(bon.reference));
    title->setStyleSheet("font-weight: 700; font-size: 16px;");
    title->setWordWrap(true);
    v->addWidget(title);
    auto line = [v](const QString& t) {
        auto* l = new QLabel(t);
        l->setObjectName("bonDetailLine");
        l->setWordWrap(true);
        v->addWidget(l);
    };
    line("Date: " + tsJour(bon.date));
    // The warehouses and the reason are optional on a voucher; a missing one gets no line at all,
    // not an empty one.
    if (bon.entrepotSourceNom) line("Source: " + tsQ(*bon.entrepotSourceNom));
    if (bon.entrepotDestinationNom) line("Destination: " + tsQ(*bon.entrepotDestinationNom));
    if (bon.motif) line("Motif: " + tsQ(*bon.motif));
    auto* heading = new QLabel("Articles:");
    heading->setStyleSheet("font-weight: 700;");
    v->addWidget(heading);
    for (const auto& l : bon.lignes) line("  - " + tsQ(l.articleNom) + ": " + tsDeux(l.quantite));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* fermer = new QPushButton("Fermer");
    fermer->setObjectName("fermerBtn");
    auto* pdfBtn = new QPushButton("Generer PDF");
    pdfBtn->setObjectName("genererPdfBtn");
    buttons->addWidget(fermer);
    buttons->addWidget(pdfBtn);
    v->addLayout(buttons);
    connect(fermer, &QPushButton::clicked, dialog, &QDialog::close);
    QPointer<TransfertStockScreen> self(this);
    // The voucher is captured by value because the caller's object is gone by the time the button
    // is clicked. Closing first is harmless to this function: Qt deletes such a dialog later, from
    // the event loop, not inside close().
    connect(pdfBtn, &QPushButton::clicked, dialog, [dialog, self, bon] {
        dialog->close();
        if (self) self->genererBonPdf(bon);
    });
    // open() returns at once, so the code after it does not wait for the user. This is why the
    // dialog lives on the heap and its buttons carry their own data.
    dialog->open();
}

// Turns the service's order round, so the last voucher of its list comes first on the page. The
// reversal works on a copy and leaves the service's list alone.
std::vector<BonStock> TransfertStockScreen::historique() const {
    auto all = bons().bons();
    std::reverse(all.begin(), all.end());
    return all;
}

void TransfertStockScreen::refreshHistory() {
    historyModel_->reset(historique());
    // The page is chosen from the model's count after the reset, so the notice and the list cannot
    // disagree.
    historyPages_->setCurrentIndex(historyModel_->rowCount() == 0 ? 0 : 1);
}

void TransfertStockScreen::fillEntrepotCombos() {
    const auto fill = [](QComboBox* combo, const std::vector<Entrepot>& offered, const std::optional<Entrepot>& chosen) {
        combo->clear();
        int current = -1;
        for (std::size_t i = 0; i < offered.size(); ++i) {
            combo->addItem(tsEntrepotText(offered[i]), tsQ(offered[i].id));
            if (chosen && offered[i].id == chosen->id && current < 0) current = int(i);
        }
        // A choice no longer offered shows as unselected.
        combo->setCurrentIndex(current);
    };
    fill(sourceEntrepot_, entrepotsSourceOfferts(), entrepotSource_);
    fill(destEntrepot_, entrepotsDestinationOfferts(), entrepotDestination_);
}

// The items have to follow the order of the list given, because the combo's handlers use the
// chosen index directly in that same list. The location's full path is shown and not just its
// name.
void TransfertStockScreen::fillEmplacementCombo(QComboBox* combo, const std::vector<Emplacement>& list,
                                                const std::optional<Emplacement>& chosen) {
    combo->clear();
    int current = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        combo->addItem(tsQ(emplacements().getBreadcrumb(list[i].id)), tsQ(list[i].id));
        if (chosen && list[i].id == chosen->id && current < 0) current = int(i);
    }
    combo->setCurrentIndex(current);
}

// Brings the open fields in line with the selection. It touches only rows where the two differ, so
// a field in use keeps its cursor and text, and it can be called as often as needed. After a model
// reset no field is open, and this opens them all again.
void TransfertStockScreen::openEditors() {
    for (int r = 0; r < articlesModel_->rowCount(); ++r) {
        const QModelIndex i = articlesModel_->index(r);
        const bool chosen = isSelected(articlesDisponibles_[std::size_t(r)].key());
        if (chosen && !articlesView_->isPersistentEditorOpen(i)) articlesView_->openPersistentEditor(i);
        else if (!chosen && articlesView_->isPersistentEditorOpen(i)) articlesView_->closePersistentEditor(i);
    }
}

void TransfertStockScreen::refreshArticles() {
    articlesCard_->setVisible(emplacementSource_.has_value());
    if (emplacementSource_)
        articlesTitle_->setText("Articles disponibles dans " + tsQ(emplacements().getBreadcrumb(emplacementSource_->id)));
    // At most one of these three shows: the running bar while loading, then either the notice or
    // the list.
    articlesSpinner_->setVisible(loadingArticles_);
    articlesEmpty_->setVisible(!loadingArticles_ && articlesDisponibles_.empty());
    articlesView_->setVisible(!loadingArticles_ && !articlesDisponibles_.empty());
    articlesModel_->refreshAll();
    // Rows change height as they are chosen: lay them out again.
    articlesView_->doItemsLayout();
    // Comes after the layout, because a field is placed from its row's rectangle, and that height
    // has just changed.
    openEditors();
}

// Called after whatever may change the answer: a tick, a quantity, the start or failure of a
// transfer, and each redraw. The tooltip explains a refused right, not an incomplete form.
void TransfertStockScreen::refreshButton() {
    const bool allowed = mayTransfer();
    transferer_->setEnabled(!transferring_ && allowed && canTransfer());
    transferer_->setToolTip(allowed ? QString() : QString::fromUtf8(kStockPermissionRefusee));
}

// Rebuilds the display from the members and changes none of the user's choices. Handlers must set
// the members first and call this afterwards. It is safe to call from the combos' handlers, since
// refilling them does not fire activated.
void TransfertStockScreen::redraw() {
    body_->setCurrentIndex(isLoading_ ? 0 : 1);
    transfertPages_->setCurrentIndex(actifs_.size() < 2 ? 0 : 1);
    fillEntrepotCombos();
    fillEmplacementCombo(sourceEmplacement_, emplacementsSource_, emplacementSource_);
    fillEmplacementCombo(destEmplacement_, emplacementsDestination_, emplacementDestination_);
    tsSetBorder(sourceCard_, kTsSource, emplacementSource_.has_value());
    tsSetBorder(destCard_, kTsDestination, emplacementDestination_.has_value());
    // The reset closes the quantity fields, so refreshArticles has to follow it to open them
    // again.
    articlesModel_->reset();
    refreshArticles();
    refreshButton();
    refreshHistory();
}

void TransfertStockScreen::refreshLayout() {
    // Remembered so that resizeEvent can tell when the width has crossed from one layout to the
    // other.
    mobile_ = isMobile(this);
    title_->setStyleSheet(QString("font-size: %1px; font-weight: 700;").arg(mobile_ ? 16 : 20));
    tabs_->setTabText(0, mobile_ ? "Transfert" : "Transfert entre emplacements");
    tabs_->setTabText(1, mobile_ ? "Historique" : "Historique des bons");
    QGridLayout* grid = sidesGrid_;
    // The cards and the arrow are taken out before being added again, since their cells differ:
    // one column on a narrow screen, one row on a wide one. On the first call they are not in the
    // grid yet, and removing them does nothing.
    grid->removeWidget(sourceCard_);
    grid->removeWidget(destCard_);
    grid->removeWidget(arrow_);
    const QColor grey = QColor::fromRgba(stock_palette::greyText);
    if (mobile_) {
        arrow_->setPixmap(AppTheme::icon("arrow_downward", grey, 24).pixmap(24, 24));
        grid->addWidget(sourceCard_, 0, 0);
        grid->addWidget(arrow_, 1, 0);
        grid->addWidget(destCard_, 2, 0);
        // Undoes the stretch of the wide layout. Otherwise the third column, now empty, would go
        // on taking half of the width.
        grid->setColumnStretch(2, 0);
    } else {
        arrow_->setPixmap(AppTheme::icon("arrow_forward", grey, 24).pixmap(24, 24));
        grid->addWidget(sourceCard_, 0, 0);
        grid->addWidget(arrow_, 0, 1);
        grid->addWidget(destCard_, 0, 2);
        // Equal stretch gives the two cards the same share of the width, while the arrow's column
        // keeps just the room it needs.
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(2, 1);
    }
    articlesView_->doItemsLayout();
}

bool TransfertStockScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == historyView_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The position is relative to the viewport, as are indexAt and visualRect, so no
        // conversion is needed.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = historyView_->indexAt(at);
        if (index.isValid() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // A copy, because a change of vouchers while the document is printed resets the model
            // and would leave a reference hanging.
            const BonStock bon = historyModel_->bonAt(index.row());
            const QRect card = historyView_->visualRect(index).adjusted(4, 3, -4, -3);
            // The print button lies inside the card, so it is tested first; the rest of the row
            // opens the details.
            if (TransfertBonDelegate::printButtonRect(card).contains(at)) genererBonPdf(bon);
            else showBonDetailsDialog(bon);
            // The release is used up here and the view does not see it. Releases of other buttons,
            // or outside a row, go on as usual.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TransfertStockScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Laying out again at each step of a resize would be wasted work; it is needed only when the
    // layout changes. The articles follow because chosen rows gain or lose their extra band and
    // their fields move.
    if (isMobile(this) != mobile_) {
        refreshLayout();
        refreshArticles();
    }
}

}  // namespace tavrin::stocks
