/*
 * Shows what a payer organisation owes on its sales and lets the user invoice the unpaid ones
 * together. loadData() builds an EcheancesTiersPayant statement in the background and swaps it in
 * as a whole; redraw() then derives the totals, filters, sale cards and button states from it. The
 * sale list is painted by a delegate from cards that the model prepares and caches.
 * FactureGlobaleSheet collects the chosen sales and a due date and hands them back to the page,
 * which creates the invoice and reloads. Jobs that outlive a click hold the page through a
 * QPointer and test it before touching widgets.
 */
#include "features/clients/screens/tiers_payant_echeances_screen.h"

#include <QAbstractListModel>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/widgets/commentaire_thread.h"
#include "core/widgets/message_bar.h"
#include "features/clients/screens/tiers_payant_form_screen.h"
#include "features/clients/screens/tiers_payant_widgets.h"
#include "features/clients/services/tiers_payant_echeances_pdf_service.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/user_service.h"

namespace tavrin::clients {

using ventes::Vente;

namespace {

QString tesMoney(double v) { return tpQ(AppConstants::formatCurrency(v)); }

// The date is converted to local time before the day is taken; a moment shortly before or after
// midnight could otherwise show the neighbouring day.
QString tesJour(const DateTime& d) {
    const DateTime l = d.toLocal();
    return QDate(l.year(), l.month(), l.day()).toString("dd/MM/yyyy");
}

struct TesBadge {
    QColor fg;
    QColor bg;
};

// Gives a strong text colour and a pale background for each status. The final return is reached
// only by a value outside the four cases and yields invalid colours.
TesBadge tesBadge(EcheanceStat s) {
    switch (s) {
    case EcheanceStat::enAttente: return {QColor(0xEA, 0x58, 0x0C), QColor(0xFF, 0xF1, 0xEE)};
    case EcheanceStat::facturee: return {QColor(0x08, 0x91, 0xB2), QColor(0xEC, 0xFE, 0xFF)};
    case EcheanceStat::partielle: return {QColor(0xF5, 0x9E, 0x0B), QColor(0xFF, 0xF7, 0xE6)};
    case EcheanceStat::reglee: return {QColor(0x16, 0xA3, 0x4A), QColor(0xEC, 0xFD, 0xF3)};
    }
    return {};
}

// Empty space under each card. It is part of the row height but is left out of the painted
// rectangle.
constexpr int tesCardGap = 8;

// Must stay in step with the vertical steps in EcheancesVenteDelegate::paint, or cards are cut off
// or leave holes. With two articles and nothing settled: 16 + 38 + 18 + 36 + 44 = 152, plus 12 and
// the gap of 8, gives 172. A settled amount adds a row of 40, making 212.
int tesCardHeight(const CarteVente& c) {
    int h = 16 + 38 + 18 + static_cast<int>(c.articles.size()) * 18 + (c.autres.isEmpty() ? 0 : 18) + 44;
    if (!c.dejaRegle.isEmpty()) h += 40;
    return h + 12 + tesCardGap;
}

}  // namespace

QString libelleEcheanceStat(EcheanceStat s) {
    switch (s) {
    case EcheanceStat::enAttente: return QString::fromUtf8("À facturer");
    case EcheanceStat::facturee: return QString::fromUtf8("Facturée");
    case EcheanceStat::partielle: return "Partielle";
    case EcheanceStat::reglee: return QString::fromUtf8("Réglée");
    }
    return {};
}

// Turns one sale into the finished texts that the card shows, so that measuring and painting need
// no further calculation. The sale's own figures come from static helpers, while the status and
// the paid amounts depend on the statement.
CarteVente carteVente(const EcheancesTiersPayant& etat, const Vente& v) {
    CarteVente c;
    c.client = v.clientNom ? tpQ(*v.clientNom) : QString("Client inconnu");
    c.date = tesJour(v.date);
    c.statut = libelleEcheanceStat(etat.statut(v));
    c.reference = tpQ(v.reference);
    // This line has no matching entry in montantsLignes, so the two lists can differ in length and
    // the painter has to check the index.
    if (v.lignes.empty()) c.articles << "Aucun article";
    // At most three articles are listed, which bounds the height of a card.
    for (std::size_t i = 0; i < v.lignes.size() && i < 3; ++i) {
        const auto& l = v.lignes[i];
        c.articles << tpQ(l.articleNom + " x " + texteQuantite(l.quantite));
        c.montantsLignes << tesMoney(l.montantHT());
    }
    if (v.lignes.size() > 3) {
        // With five lines the text is "+ 2 autres articles", with four it is "+ 1 autre article".
        const std::size_t n = v.lignes.size() - 3;
        c.autres = "+ " + QString::number(n) + " autre" + (n >= 2 ? "s" : "") + " article" + (n >= 2 ? "s" : "");
    }
    const double total = EcheancesTiersPayant::totalVente(v);
    const double tiers = EcheancesTiersPayant::montantTiers(v);
    // A total of 10000 with 8000 for the payer leaves 2000 for the client; a payer share above the
    // total gives 0, not a negative amount. The inner max keeps the upper bound at 0 or more,
    // because std::clamp requires bounds in order even for a negative total.
    c.partClient = tesMoney(std::clamp(total - tiers, 0.0, std::max(total, 0.0)));
    c.partTiers = tesMoney(tiers);
    c.totalVente = tesMoney(total);
    const double paye = etat.montantTiersPaye(v);
    // Amounts up to 0.01 are treated as rounding residue. When nothing counts as paid, dejaRegle
    // stays empty, and that emptiness is what removes the second amount row from both the height
    // and the painting.
    if (paye > 0.01) {
        c.dejaRegle = tesMoney(paye);
        const double reste = etat.resteAPayer(v);
        c.resteAPayer = tesMoney(reste);
        c.resteDu = reste > 0.01;
    }
    return c;
}

// --- the sale list ----------------------------------------------------------------

class EcheancesVenteModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The rows point at sales that belong to the statement, so the shared pointer is kept beside
    // them to hold those sales alive. Both must come from the same statement. The cached cards are
    // emptied because they describe the former rows.
    void set(std::shared_ptr<const EcheancesTiersPayant> etat, std::vector<const Vente*> rows) {
        beginResetModel();
        etat_ = std::move(etat);
        rows_ = std::move(rows);
        cartes_.assign(rows_.size(), std::nullopt);
        endResetModel();
    }
    // A flat list: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
    // The reference is the one text offered through the standard role; the delegate gets the full
    // card from carte().
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.isValid()) return carte(index.row()).reference;
        return {};
    }
    // Builds the card at the first request and returns the cached one afterwards. The row must lie
    // within rowCount(), and the reference holds until the next set().
    const CarteVente& carte(int row) const {
        auto& c = cartes_[static_cast<std::size_t>(row)];
        if (!c) c = carteVente(*etat_, *rows_[static_cast<std::size_t>(row)]);
        return *c;
    }
    EcheanceStat statut(int row) const { return etat_->statut(*rows_[static_cast<std::size_t>(row)]); }

private:
    std::shared_ptr<const EcheancesTiersPayant> etat_;
    std::vector<const Vente*> rows_;
    // Mutable because the const accessor carte() fills it on demand.
    mutable std::vector<std::optional<CarteVente>> cartes_;
};

class EcheancesVenteDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The width follows the view, the height follows the card's content. The cast is unchecked, so
    // this delegate may serve only a view whose model is an EcheancesVenteModel; paint() has the
    // same need.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* m = static_cast<const EcheancesVenteModel*>(index.model());
        return {option.rect.width(), tesCardHeight(m->carte(index.row()))};
    }
    // Draws the card from top to bottom with y as a running position. Any change to a step here
    // needs the same change in tesCardHeight.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* m = static_cast<const EcheancesVenteModel*>(index.model());
        const CarteVente& c = m->carte(index.row());
        const TesBadge badge = tesBadge(m->statut(index.row()));
        // Paired with restore() at the end, so that the pen, font and antialiasing set here do not
        // leak into the next row.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // One pixel is taken off the right so the border stays inside the row, and the gap is
        // taken off the bottom to separate the cards.
        QRectF card = QRectF(option.rect).adjusted(0, 0, -1, -tesCardGap);
        QPainterPath path;
        path.addRoundedRect(card, 12, 12);
        p->fillPath(path, Qt::white);
        p->setPen(QColor(0xE5, 0xE5, 0xE5));
        p->drawPath(path);
        const double x = card.left() + 14;
        const double w = card.width() - 28;
        double y = card.top() + 12;
        // One font object is shared by the drawing below. The text helper resets its size, weight
        // and slant at each call but not its family, so a change of family lasts until it is
        // undone.
        QFont f = option.font;
        auto text = [&](const QRectF& r, const QString& s, int px, bool bold, QColor col, int align = Qt::AlignLeft | Qt::AlignVCenter) {
            f.setPixelSize(px);
            f.setBold(bold);
            f.setItalic(false);
            p->setFont(f);
            p->setPen(col);
            // Text that is too wide ends in an ellipsis instead of running into its neighbour.
            p->drawText(r, align, QFontMetrics(f).elidedText(s, Qt::ElideRight, static_cast<int>(r.width())));
        };
        // Client, date and badge.
        p->drawPixmap(QPointF(x, y + 2), AppTheme::icon("person", QColor(0x6B, 0x72, 0x80), 18).pixmap(18, 18));
        // 140 pixels on the right are kept free for the status badge.
        text(QRectF(x + 24, y, w - 140, 20), c.client, 14, true, QColor(0x1F, 0x29, 0x37));
        text(QRectF(x + 24, y + 18, w - 140, 16), c.date, 11, false, QColor(0x6B, 0x72, 0x80));
        f.setPixelSize(11);
        f.setBold(true);
        // The font is set to 11 pixels bold first, because the badge must be measured in the font
        // it is drawn with. The extra 18 pixels are the margins around the word.
        const int bw = QFontMetrics(f).horizontalAdvance(c.statut) + 18;
        QRectF br(x + w - bw, y + 4, bw, 22);
        QPainterPath bp;
        bp.addRoundedRect(br, 11, 11);
        p->fillPath(bp, badge.bg);
        text(br, c.statut, 11, true, badge.fg, Qt::AlignCenter);
        y += 38;
        f.setFamily("monospace");
        text(QRectF(x, y, w, 16), c.reference, 10, false, QColor(0x6B, 0x72, 0x80));
        // Puts the family back; without this the article lines and amounts would also be
        // monospaced.
        f.setFamily(option.font.family());
        y += 18;
        for (int i = 0; i < c.articles.size(); ++i) {
            text(QRectF(x, y, w - 110, 18), QString::fromUtf8("• ") + c.articles[i], 12, false, QColor(0x37, 0x41, 0x51));
            // The "Aucun article" line has no amount, so the index is checked before drawing one.
            if (i < c.montantsLignes.size())
                text(QRectF(x + w - 110, y, 110, 18), c.montantsLignes[i], 12, false, QColor(0x37, 0x41, 0x51),
                     Qt::AlignRight | Qt::AlignVCenter);
            y += 18;
        }
        if (!c.autres.isEmpty()) {
            // Drawn without the text helper, which would clear the italic. The size and weight are
            // those left by the article lines, which are present whenever this text is.
            f.setItalic(true);
            p->setFont(f);
            p->setPen(QColor(0x6B, 0x72, 0x80));
            p->drawText(QRectF(x, y, w, 18), Qt::AlignLeft | Qt::AlignVCenter, c.autres);
            y += 18;
        }
        // Splits the width into equal columns and puts a small label above its value. The 16 and
        // 22 pixels make 38, within the step of 40 taken after the row.
        auto amount = [&](int col, int cols, const QString& label, const QString& value, QColor colour, bool bold) {
            const double cw = w / cols;
            text(QRectF(x + col * cw, y, cw, 16), label, 10, false, QColor(0x9C, 0xA3, 0xAF));
            text(QRectF(x + col * cw, y + 16, cw, 22), value, 13, bold, colour);
        };
        // These 4 pixels and the 40 after the row are the 44 counted in tesCardHeight.
        y += 4;
        amount(0, 3, "Part client", c.partClient, QColor(0x16, 0xA3, 0x4A), false);
        amount(1, 3, "Part tiers payant", c.partTiers, QColor(0x25, 0x63, 0xEB), true);
        amount(2, 3, "Total vente", c.totalVente, QColor(0x6B, 0x72, 0x80), false);
        y += 40;
        // The same condition as in tesCardHeight, where this row accounts for the extra 40. The
        // remaining amount turns orange and bold while something is still due, and is green
        // otherwise.
        if (!c.dejaRegle.isEmpty()) {
            amount(0, 2, "Deja regle", c.dejaRegle, QColor(0x16, 0xA3, 0x4A), false);
            amount(1, 2, "Reste a payer", c.resteAPayer, c.resteDu ? QColor(0xEA, 0x58, 0x0C) : QColor(0x16, 0xA3, 0x4A), c.resteDu);
        }
        p->restore();
    }
};

// --- the global invoice sheet -------------------------------------------------------

FactureGlobaleSheet::FactureGlobaleSheet(const TiersPayant& tp, std::vector<Vente> offertes, std::map<std::string, double> restes,
                                         Confirm onConfirm, QWidget* parent)
    : QDialog(parent), offertes_(std::move(offertes)), restes_(std::move(restes)), confirm_(std::move(onConfirm)) {
    setObjectName("factureGlobaleSheet");
    setWindowTitle("Creer une facture globale");
    // The sheet opens with the whole offer selected, and the check boxes created below start
    // checked to match.
    for (const Vente& v : offertes_) selected_.insert(v.id);
    // In 30 days, as a day (what the date picker gives): the sheet opened
    // again after a lost answer proposes the same due date.
    const DateTime dans30Jours = (DateTime::now() + std::chrono::seconds(2592000)).toLocal();
    dateEcheance_ = DateTime::local(dans30Jours.year(), dans30Jours.month(), dans30Jours.day());
    auto* v = new QVBoxLayout(this);
    auto* handle = new QFrame;
    handle->setFixedSize(40, 4);
    handle->setStyleSheet("background: #D1D5DB; border-radius: 2px;");
    v->addWidget(handle, 0, Qt::AlignHCenter);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("receipt_long", QColor(AppTheme::primary), 26).pixmap(26, 26));
    head->addWidget(icon);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel("Creer une facture globale");
    title->setStyleSheet("font-size: 17px; font-weight: 700;");
    titles->addWidget(title);
    titles->addWidget(new QLabel(tpQ(tp.nom)));
    head->addLayout(titles, 1);
    v->addLayout(head);
    auto* info = new QLabel("Une facture sera creee dans Facturation. Elle pourra etre reglee depuis ce module.");
    info->setObjectName("info");
    info->setWordWrap(true);
    info->setStyleSheet("background: #EFF6FF; color: #1E3A8A; border-radius: 8px; padding: 8px;");
    v->addWidget(info);
    dateBtn_ = new QPushButton;
    dateBtn_->setObjectName("dateRow");
    dateBtn_->setIcon(AppTheme::icon("event", QColor(AppTheme::primary), 18));
    dateBtn_->setStyleSheet("QPushButton { text-align: left; color: #1F2937; border: 1px solid #E5E5E5; border-radius: 8px; padding: 8px; background: white; }");
    connect(dateBtn_, &QPushButton::clicked, this, [this] {
        // The picker: a calendar within today and today plus 730 days.
        auto* d = new QDialog(this);
        d->setObjectName("datePicker");
        auto* dv = new QVBoxLayout(d);
        auto* cal = new QCalendarWidget;
        const QDate today = QDate::currentDate();
        cal->setMinimumDate(today);
        cal->setMaximumDate(today.addDays(730));
        const DateTime l = dateEcheance_.toLocal();
        cal->setSelectedDate(QDate(l.year(), l.month(), l.day()));
        dv->addWidget(cal);
        // The calendar's handler may run after the sheet has gone, so it reaches the sheet through
        // a guarded pointer.
        QPointer<FactureGlobaleSheet> self(this);
        // activated comes with a double click or Enter, so a single click on a day does not yet
        // choose it.
        connect(cal, &QCalendarWidget::activated, d, [self, d](const QDate& date) {
            if (self) self->pickDate(date);
            d->accept();
        });
        // A new picker is built at each click, so a closed one deletes itself instead of piling up
        // as a child of the sheet.
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->open();
    });
    v->addWidget(dateBtn_);
    auto* row = new QHBoxLayout;
    count_ = new QLabel;
    count_->setObjectName("offerCount");
    count_->setStyleSheet("font-weight: 600;");
    toggleAll_ = new QPushButton;
    toggleAll_->setObjectName("toggleAll");
    toggleAll_->setFlat(true);
    connect(toggleAll_, &QPushButton::clicked, this, [this] { toggleAll(); });
    row->addWidget(count_, 1);
    row->addWidget(toggleAll_);
    v->addLayout(row);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* lv = new QVBoxLayout(list);
    for (const Vente& s : offertes_) {
        auto* r = new QFrame;
        r->setObjectName("offerRow");
        auto* h = new QHBoxLayout(r);
        auto* texts = new QVBoxLayout;
        auto* nom = new QLabel(tpQ(s.clientNom.value_or(s.reference)));
        nom->setStyleSheet("font-weight: 700;");
        texts->addWidget(nom);
        texts->addWidget(new QLabel(tpQ(s.reference) + QString::fromUtf8(" — ") + tesJour(s.date)));
        h->addLayout(texts, 1);
        // An id without a remaining amount gets an entry of 0 through operator[], so the row shows
        // zero.
        auto* amount = new QLabel(tesMoney(restes_[s.id]));
        amount->setObjectName("offerAmount");
        h->addWidget(amount);
        auto* box = new QCheckBox;
        box->setObjectName("offerCheck");
        box->setProperty("venteId", tpQ(s.id));
        // Checked before toggled is connected. The other way round, the signal would reach
        // redraw() while the total labels and the buttons do not exist yet.
        box->setChecked(true);
        const std::string id = s.id;
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { toggle(id, on); });
        // Kept by sale id so that redraw() can bring the boxes in line after "Tout selectionner".
        boxes_[s.id] = box;
        h->addWidget(box);
        lv->addWidget(r);
    }
    lv->addStretch();
    scroll->setWidget(list);
    v->addWidget(scroll, 1);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    v->addWidget(line);
    auto* tr = new QHBoxLayout;
    total_ = new QLabel;
    total_->setObjectName("totalLabel");
    totalAmount_ = new QLabel;
    totalAmount_->setObjectName("totalAmount");
    totalAmount_->setStyleSheet("font-weight: 700; font-size: 15px;");
    tr->addWidget(total_, 1);
    tr->addWidget(totalAmount_);
    v->addLayout(tr);
    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton("Annuler");
    cancel_->setObjectName("cancelBtn");
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    create_ = new QPushButton("Creer la facture");
    create_->setObjectName("createBtn");
    create_->setIcon(AppTheme::icon("receipt_long", Qt::white, 18));
    create_->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 8px; padding: 9px; }"
                           " QPushButton:disabled { background: #9CA3AF; }");
    connect(create_, &QPushButton::clicked, this, [this] { confirm(); });
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(create_, 2);
    v->addLayout(buttons);
    // Sized against the parent's window when there is one: at most 640 wide and 85 % of its
    // height. The page passes no parent and sets the same size itself.
    if (parent) {
        const QSize s = parent->window()->size();
        resize(std::min(640, s.width()), static_cast<int>(s.height() * 0.85));
    }
    // Fills in the texts left blank above. It has to come last because it uses the widgets created
    // in this constructor.
    redraw();
}

// Walks the offer and not the set of ids, so the result keeps the order shown on the sheet. The
// sales are copied and remain usable after the sheet is closed.
std::vector<Vente> FactureGlobaleSheet::selectedVentes() const {
    std::vector<Vente> out;
    for (const Vente& v : offertes_)
        if (selected_.count(v.id)) out.push_back(v);
    return out;
}

// Adds the remaining amounts, not the sale totals: a sale with 8000 due of which 3000 is paid adds
// 5000. An id without an amount adds 0.
double FactureGlobaleSheet::totalSelectionne() const {
    double t = 0;
    for (const Vente& v : offertes_)
        if (selected_.count(v.id)) t += restes_.count(v.id) ? restes_.at(v.id) : 0;
    return t;
}

// Working on a set makes repeated calls harmless: adding an id twice or removing an absent one
// changes nothing.
void FactureGlobaleSheet::toggle(const std::string& venteId, bool on) {
    if (on)
        selected_.insert(venteId);
    else
        selected_.erase(venteId);
    redraw();
}

// Clears the selection only when it is complete; otherwise it completes it. With two of three
// sales ticked, the first press selects three and the next one none.
void FactureGlobaleSheet::toggleAll() {
    if (selected_.size() == offertes_.size())
        selected_.clear();
    else
        for (const Vente& v : offertes_) selected_.insert(v.id);
    redraw();
}

// Accepts days from today up to 730 days ahead, both ends included. An invalid or out-of-range day
// returns false and leaves the due date as it was. The check is repeated here although the
// calendar has limits, because this method can be called without it.
bool FactureGlobaleSheet::pickDate(const QDate& d) {
    const QDate today = QDate::currentDate();
    if (!d.isValid() || d < today || d > today.addDays(730)) return false;
    dateEcheance_ = DateTime::local(d.year(), d.month(), d.day());
    redraw();
    return true;
}

// Hands over the selection once. submitting_ is set before the callback and is not cleared here,
// so a second press does nothing. The callback comes last because it may close this sheet.
void FactureGlobaleSheet::confirm() {
    if (submitting_ || selected_.empty()) return;
    submitting_ = true;
    redraw();
    if (confirm_) confirm_(selectedVentes(), dateEcheance_);
}

void FactureGlobaleSheet::redraw() {
    dateBtn_->setText("Date d'echeance : " + tesJour(dateEcheance_) + QString::fromUtf8("  ✎"));
    count_->setText("Echeances (" + QString::number(offertes_.size()) + ")");
    toggleAll_->setText(selected_.size() == offertes_.size() ? "Tout deselectionner" : "Tout selectionner");
    for (auto& [id, box] : boxes_) {
        // Without the blocker, setChecked would emit toggled, which changes the selection and
        // calls redraw() again from inside this loop.
        const QSignalBlocker b(box);
        box->setChecked(selected_.count(id) > 0);
    }
    const std::size_t n = selected_.size();
    // The plural starts at two, so the label reads "0 ligne" and "1 ligne" but "2 lignes".
    total_->setText("Total (" + QString::number(n) + " ligne" + (n >= 2 ? "s" : "") + ")");
    totalAmount_->setText(tesMoney(totalSelectionne()));
    cancel_->setEnabled(!submitting_);
    create_->setEnabled(!submitting_ && n > 0);
}

// --- the statement ------------------------------------------------------------------

TiersPayantEcheancesScreen::TiersPayantEcheancesScreen(TiersPayant tiersPayant, ClientScreensServices services,
                                                       facturation::FacturationService* facturation, QWidget* parent)
    : QWidget(parent),
      tp_(std::move(tiersPayant)),
      services_(services),
      facturation_(facturation ? facturation : &facturation::FacturationService::instance()),
      pdf_(std::make_unique<TiersPayantEcheancesPdfService>()) {
    setObjectName("tiersPayantEcheancesScreen");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#tiersPayantEcheancesScreen { background: #F3F3F3; }");
    // buildFrame() ends with redraw(), which reads etat_ before any load has finished. etat_
    // therefore has to hold a statement, even an empty one, from construction on.
    buildFrame();
    QPointer<TiersPayantEcheancesScreen> self(this);
    // The invoicing tells its changes on the thread that made them (a worker,
    // for the global invoice): the page reloads on the main thread.
    facturationWatch_ = facturation::FacturationService::facturationChangeNotifier().addListener([self](const std::int64_t&) {
        // The call is posted to the application object, which outlives the page, and the guarded
        // pointer is tested once the function runs on the main thread. Testing it on the notifying
        // thread could race with the page's destruction.
        QMetaObject::invokeMethod(
            qApp, [self] { if (self) self->loadData(); }, Qt::QueuedConnection);
    });
    // Coming back to the application reloads the figures, since they may have changed while
    // another window was in front.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) loadData();
    });
    loadData();
    thread_->loadCommentaires();
}

TiersPayantEcheancesScreen::~TiersPayantEcheancesScreen() = default;

// Creates the widgets once. Texts that depend on the statement are left blank here and filled by
// redraw(), which closes the method.
void TiersPayantEcheancesScreen::buildFrame() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    auto* top = new QHBoxLayout;
    auto* back = new QToolButton;
    back->setObjectName("backBtn");
    back->setIcon(AppTheme::icon("arrow_back", QColor(0x1F, 0x29, 0x37), 22));
    connect(back, &QToolButton::clicked, this, [this] { facturation::closePage(this); });
    top->addWidget(back);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(tpQ(tp_.nom));
    title->setObjectName("title");
    title->setStyleSheet("font-size: 20px; font-weight: 700; color: #1F2937;");
    auto* sub = new QLabel("Echeances");
    sub->setStyleSheet("color: #6B7280;");
    titles->addWidget(title);
    titles->addWidget(sub);
    top->addLayout(titles, 1);
    pdfBtn_ = new QToolButton;
    pdfBtn_->setObjectName("pdfBtn");
    pdfBtn_->setToolTip("Exporter PDF");
    pdfBtn_->setIcon(AppTheme::icon("picture_as_pdf", QColor(0xDC, 0x26, 0x26), 22));
    connect(pdfBtn_, &QToolButton::clicked, this, [this] { showPdfOptions(); });
    auto* busy = new QProgressBar;
    busy->setObjectName("pdfBusy");
    // An empty range makes the bar an endless busy animation, as no progress figure is available.
    busy->setRange(0, 0);
    busy->setFixedWidth(28);
    busy->setTextVisible(false);
    pdfBusy_ = busy;
    auto* edit = new QToolButton;
    edit->setObjectName("editBtn");
    edit->setToolTip("Modifier");
    edit->setIcon(AppTheme::icon("edit", QColor(0x37, 0x41, 0x51), 22));
    connect(edit, &QToolButton::clicked, this, [this] { openForm(); });
    top->addWidget(pdfBtn_);
    top->addWidget(pdfBusy_);
    top->addWidget(edit);
    outer->addLayout(top);

    body_ = new QStackedWidget;
    auto* loading = new QProgressBar;
    loading->setObjectName("loadingIndicator");
    loading->setRange(0, 0);
    // The loading bar must be page 0 of the stack and the scrolling content page 1, because
    // redraw() switches between them by index.
    body_->addWidget(loading);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName("content");
    content->setStyleSheet("#content { background: transparent; }");
    auto* col = new QVBoxLayout(content);
    // The 80 pixels at the bottom let the last card scroll clear of the floating button.
    col->setContentsMargins(0, 0, 0, 80);

    // Metrics and comments, two fifths and three fifths.
    auto* header = new QHBoxLayout;
    auto* metrics = new QFrame;
    metrics->setObjectName("metrics");
    metrics->setStyleSheet("#metrics { background: white; border: 1px solid #E5E5E5; border-radius: 12px; }");
    auto* mv = new QVBoxLayout(metrics);
    auto* first = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("health_and_safety", QColor(AppTheme::primary), 28).pixmap(28, 28));
    first->addWidget(icon);
    auto* kind = new QVBoxLayout;
    auto* type = new QLabel(tpQ(tp_.typeOrganisme));
    type->setObjectName("typeOrganisme");
    type->setStyleSheet("font-weight: 700;");
    couverture_ = new QLabel;
    couverture_->setObjectName("couvertureText");
    kind->addWidget(type);
    kind->addWidget(couverture_);
    first->addLayout(kind, 1);
    count_ = new QLabel;
    count_->setObjectName("countText");
    first->addWidget(count_);
    mv->addLayout(first);
    // Builds one coloured figure card and hands its value label back through the pointer, so that
    // redraw() can update it. The caption is fixed and needs no member.
    auto stat = [](const char* name, const QString& caption, QColor colour, QLabel** value) {
        auto* f = new QFrame;
        f->setObjectName("statCard");
        f->setStyleSheet(QString("#statCard { background: rgba(%1,%2,%3,20); border-radius: 10px; }")
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue()));
        auto* v = new QVBoxLayout(f);
        auto* c = new QLabel(caption);
        c->setStyleSheet("color: #6B7280; font-size: 11px;");
        *value = new QLabel;
        (*value)->setObjectName(name);
        (*value)->setStyleSheet(QString("color: %1; font-size: 16px; font-weight: 700;").arg(colour.name()));
        v->addWidget(c);
        v->addWidget(*value);
        return f;
    };
    auto* r1 = new QHBoxLayout;
    r1->addWidget(stat("totalAFacturer", QString::fromUtf8("À facturer"), QColor(0x25, 0x63, 0xEB), &totalAFacturer_));
    r1->addWidget(stat("totalFacture", QString::fromUtf8("Facturé"), QColor(0x0D, 0x94, 0x88), &totalFacture_));
    auto* r2 = new QHBoxLayout;
    r2->addWidget(stat("totalEncaisse", QString::fromUtf8("Encaissé"), QColor(0x16, 0xA3, 0x4A), &totalEncaisse_));
    r2->addWidget(stat("totalRestantDu", QString::fromUtf8("Reste à payer"), QColor(0xEA, 0x58, 0x0C), &totalRestantDu_));
    mv->addLayout(r1);
    mv->addLayout(r2);
    header->addWidget(metrics, 2);
    thread_ = new CommentaireThread(CommentaireThreadServices{.database = &services_.db(), .users = &services_.userService()},
                                    "tiers_payant", tp_.id, QString::fromUtf8("Aucun commentaire pour l'instant."));
    thread_->setDateFormat(QStringLiteral("dd/MM/yy HH:mm"));
    header->addWidget(thread_, 3);
    col->addLayout(header);

    factures_ = new QWidget;
    factures_->setObjectName("facturesGlobales");
    facturesLayout_ = new QVBoxLayout(factures_);
    facturesLayout_->setContentsMargins(0, 0, 0, 0);
    col->addWidget(factures_);

    auto* filters = new QHBoxLayout;
    // The order must follow the numeric values of FiltreStat, because redraw() decides which
    // button is checked by comparing its position with the current filter.
    const std::pair<FiltreStat, const char*> fs[] = {{FiltreStat::toutes, "Toutes"},
                                                     {FiltreStat::aFacturer, "À facturer"},
                                                     {FiltreStat::facturees, "Facturées"},
                                                     {FiltreStat::reglees, "Réglées"}};
    for (const auto& [f, label] : fs) {
        auto* b = new QPushButton(QString::fromUtf8(label));
        b->setObjectName(QString("filter_%1").arg(static_cast<int>(f)));
        b->setCheckable(true);
        b->setStyleSheet("QPushButton { background: white; color: #374151; border: 1px solid #E5E5E5; border-radius: 14px; padding: 5px 12px; }"
                         " QPushButton:checked { background: #006699; color: white; border-color: #006699; }");
        connect(b, &QPushButton::clicked, this, [this, f = f] { setFiltre(f); });
        filtres_.push_back(b);
        filters->addWidget(b);
    }
    filters->addStretch();
    col->addLayout(filters);

    list_ = new QListView;
    list_->setObjectName("venteList");
    list_->setFrameShape(QFrame::NoFrame);
    // The list gets its full height in redraw(), so it has nothing to scroll and its bars stay
    // off; the outer scroll area moves the whole page.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setStyleSheet("QListView { background: transparent; }");
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    model_ = new EcheancesVenteModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new EcheancesVenteDelegate(list_));
    col->addWidget(list_);
    empty_ = new QLabel;
    empty_->setObjectName("emptyText");
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet("color: #6B7280; padding: 30px;");
    col->addWidget(empty_);
    col->addStretch();
    scroll->setWidget(content);
    body_->addWidget(scroll);
    outer->addWidget(body_, 1);

    // A child of the page and not of the layout, so that it floats over the scrolling content.
    // placeFab() positions it.
    fab_ = new QPushButton("Facture globale", this);
    fab_->setObjectName("factureGlobaleBtn");
    fab_->setIcon(AppTheme::icon("receipt_long", Qt::white, 18));
    fab_->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 22px; padding: 11px 18px;"
                        " font-weight: 700; } QPushButton:disabled { background: #7FA9C2; }");
    connect(fab_, &QPushButton::clicked, this, [this] { showFactureGlobaleSheet(); });
    redraw();
}

// The floating button is outside any layout, so it has to be moved by hand whenever the page
// changes size.
void TiersPayantEcheancesScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeFab();
}

// The button is resized to its text first, because its position depends on its width. In a page
// 1000 wide, a button of 180 lands at x = 1000 - 180 - 24 = 796. Raising it keeps it above the
// content.
void TiersPayantEcheancesScreen::placeFab() {
    fab_->adjustSize();
    fab_->move(width() - fab_->width() - 24, height() - fab_->height() - 24);
    fab_->raise();
}

void TiersPayantEcheancesScreen::failure(const QString& text) { showMessage(this, text, MessageKind::failure); }

// Shows the loading page, reads the sales, invoices and rules in the background, then installs
// them in one step on success. It is used for the first load and for the reloads after a change.
void TiersPayantEcheancesScreen::loadData() {
    loading_ = true;
    redraw();
    IsarDatabaseService* db = &services_.db();
    facturation::FacturationService* fs = facturation_;
    // The id and the service pointers are copied so that the background function does not read the
    // page's members.
    const std::string id = tp_.id;
    QPointer<TiersPayantEcheancesScreen> self(this);
    load_.start(
        [db, fs, id, self]() -> std::function<void()> {
            // The statement is complete before it is shared and is const from then on, so the
            // page, the model and a running export can hold it together.
            auto etat = std::make_shared<const EcheancesTiersPayant>(id, db->getVentesByTiersPayant(id), fs->getFacturesByClient(id));
            auto regles = db->getReglesCouverture(id);
            return [self, etat, regles = std::move(regles)] {
                if (!self) return;
                // The former statement is not necessarily destroyed here: the model holds it until
                // redraw() passes the new one, and an export that started earlier keeps its own
                // share.
                self->etat_ = etat;
                self->regles_ = regles;
                self->loading_ = false;
                // The invoice cards are rebuilt here and not in redraw(), since they change with
                // the statement and not with the filter or the button states.
                self->rebuildFactures();
                self->redraw();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            // The previous statement is left in place, so after a failed reload the page shows its
            // last figures again together with the error.
            self->loading_ = false;
            self->redraw();
            self->failure("Erreur: " + error);
        });
}

void TiersPayantEcheancesScreen::rebuildFactures() {
    // takeAt() hands the layout item to the caller, which has to delete it; the widget in it is a
    // separate object. deleteLater() waits for the event loop, in case an event of that widget is
    // still being handled.
    while (QLayoutItem* item = facturesLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const auto& fs = etat_->facturesGlobales();
    // The whole block is hidden when there is no invoice, so no lone heading remains.
    factures_->setVisible(!fs.empty());
    if (fs.empty()) return;
    auto* title = new QLabel("Factures globales");
    title->setStyleSheet("font-weight: 700; font-size: 14px;");
    facturesLayout_->addWidget(title);
    for (const auto& f : fs) {
        // The waiting badge is the starting value, so a status that is neither paid nor partly
        // paid is shown as "En attente".
        QString badge = "En attente";
        QColor colour(0xEA, 0x58, 0x0C);
        if (f.statut == facturation::StatutFacture::payee) {
            badge = "Reglee";
            colour = QColor(0x16, 0xA3, 0x4A);
        } else if (f.statut == facturation::StatutFacture::partiellementPayee) {
            badge = "Partielle";
            colour = QColor(0xF5, 0x9E, 0x0B);
        }
        auto* card = new QFrame;
        card->setObjectName("factureCard");
        // arg() replaces each occurrence of its marker, so three values fill both the background
        // and the border colour.
        card->setStyleSheet(QString("#factureCard { background: rgba(%1,%2,%3,18); border: 1px solid rgba(%1,%2,%3,70); border-radius: 10px; }")
                                .arg(colour.red())
                                .arg(colour.green())
                                .arg(colour.blue()));
        auto* h = new QHBoxLayout(card);
        auto* left = new QVBoxLayout;
        auto* numero = new QLabel(tpQ(f.numero));
        numero->setObjectName("factureNumero");
        numero->setStyleSheet("font-family: monospace; font-weight: 700; border: none;");
        left->addWidget(numero);
        left->addWidget(new QLabel(tesJour(f.dateFacture)));
        h->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        auto* total = new QLabel(tesMoney(f.totalTTC()));
        total->setObjectName("factureTotal");
        total->setStyleSheet("font-weight: 700; border: none;");
        right->addWidget(total, 0, Qt::AlignRight);
        const double reste = f.totalTTC() - f.montantRegle;
        // The remainder is shown only for a partly settled invoice: 50000 with 20000 settled gives
        // "Reste : 30000" in the currency format. Untouched and fully settled invoices get no such
        // line.
        if (f.montantRegle > 0.01 && reste > 0.01) {
            auto* r = new QLabel("Reste : " + tesMoney(reste));
            r->setObjectName("factureReste");
            r->setStyleSheet("color: #EA580C; border: none;");
            right->addWidget(r, 0, Qt::AlignRight);
        }
        h->addLayout(right);
        auto* b = new TiersPayantChip(badge, colour);
        b->setObjectName("factureBadge");
        h->addWidget(b);
        facturesLayout_->addWidget(card);
    }
}

// Brings the widgets in line with the statement, the filter and the progress flags. It is called
// after a change to any of these, so the callers set their fields first and leave the widgets to
// it.
void TiersPayantEcheancesScreen::redraw() {
    body_->setCurrentIndex(loading_ ? 0 : 1);
    couverture_->setText("Couverture : " + tpQ(texteCouverture(tp_, regles_)));
    count_->setText(tpQ(texteNombreVentes(etat_->ventes().size())));
    totalAFacturer_->setText(tesMoney(etat_->totalAFacturer()));
    totalFacture_->setText(tesMoney(etat_->totalFacture()));
    totalEncaisse_->setText(tesMoney(etat_->totalEncaisse()));
    totalRestantDu_->setText(tesMoney(etat_->totalRestantDu()));
    // Sets the state of all the buttons: a checkable button flips itself when clicked, so pressing
    // the active filter would otherwise leave it unchecked.
    for (std::size_t i = 0; i < filtres_.size(); ++i) filtres_[i]->setChecked(static_cast<int>(i) == static_cast<int>(filtre_));
    auto rows = etat_->ventesFiltered(filtre_);
    // Read before the rows are moved into the model, since they cannot be relied on after the
    // move.
    const bool none = rows.empty();
    model_->set(etat_, std::move(rows));
    // The list lays out all of its rows: the page scrolls, not the list.
    int h = 0;
    // Adds up the row heights, for example three cards of 172 give 516. This prepares the card of
    // each row, and the painting then reuses the cached ones.
    for (int r = 0; r < model_->rowCount(); ++r) h += tesCardHeight(model_->carte(r));
    list_->setFixedHeight(h);
    list_->setVisible(!none);
    empty_->setVisible(none);
    // An empty list has two meanings: the payer has no sales, or the chosen filter matches none of
    // them.
    empty_->setText(filtre_ == FiltreStat::toutes ? "Aucune vente avec ce tiers payant"
                                                  : QString::fromUtf8("Aucune échéance dans cette catégorie"));
    pdfBtn_->setVisible(!pdfInProgress_);
    pdfBtn_->setEnabled(!etat_->ventes().empty());
    pdfBusy_->setVisible(pdfInProgress_);
    // Hidden while loading and when nothing is left to settle; during an invoice it stays visible
    // but disabled.
    fab_->setVisible(!loading_ && !etat_->ventesNonReglees().empty());
    fab_->setEnabled(!invoiceInProgress_);
    fab_->setIcon(invoiceInProgress_ ? QIcon() : AppTheme::icon("receipt_long", Qt::white, 18));
    // The icon has just been set or removed, which can change the button's width and therefore its
    // position.
    placeFab();
}

// Filters the statement already in memory; nothing is read from the database.
void TiersPayantEcheancesScreen::setFiltre(FiltreStat f) {
    filtre_ = f;
    redraw();
}

void TiersPayantEcheancesScreen::openForm() {
    auto* form = new TiersPayantFormScreen(tp_, services_);
    // The flag is shared by the saved signal and by the function run on closing, both of which
    // outlive this method. Closing the form without saving therefore triggers no reload.
    auto saved = std::make_shared<bool>(false);
    connect(form, &TiersPayantFormScreen::saved, form, [saved](const TiersPayant&) { *saved = true; });
    QPointer<TiersPayantEcheancesScreen> self(this);
    facturation::openPage(this, form, [self, saved] {
        if (self && *saved) self->loadData();
    });
}

// Offers preview or sharing; both lead to generatePdf() and differ only in the flag they pass.
void TiersPayantEcheancesScreen::showPdfOptions() {
    auto* d = new QDialog;
    d->setObjectName("pdfOptions");
    d->setWindowTitle("Exporter en PDF");
    auto* v = new QVBoxLayout(d);
    auto* t = new QLabel("Exporter en PDF");
    t->setStyleSheet("font-size: 16px; font-weight: 700;");
    v->addWidget(t);
    auto option = [&](const char* name, const QString& title, const QString& subtitle, bool share) {
        auto* b = new QPushButton(title + "\n" + subtitle);
        b->setObjectName(name);
        b->setStyleSheet("QPushButton { text-align: left; padding: 10px; }");
        QPointer<TiersPayantEcheancesScreen> self(this);
        connect(b, &QPushButton::clicked, d, [self, d, share] {
            // The choice dialog is closed first, so it is not in the way when the export starts.
            d->accept();
            if (self) self->generatePdf(share);
        });
        v->addWidget(b);
    };
    option("apercuBtn", "Apercu", "Visualiser avant impression", false);
    option("partagerBtn", "Partager / Telecharger", "Envoyer par email, WhatsApp...", true);
    tpOuvrirDialogue(this, d);
}

// Generates the document in the background, then previews or shares it from the page.
// pdfInProgress_ refuses a second export and swaps the button for the busy bar; each path that
// finds the page still open clears it.
void TiersPayantEcheancesScreen::generatePdf(bool share) {
    if (pdfInProgress_) return;
    pdfInProgress_ = true;
    redraw();
    std::map<std::string, double> parts;
    std::map<std::string, double> payes;
    // The payer's share and the paid amount of each sale are worked out beforehand and passed by
    // sale id, so the document uses the same figures as the cards.
    for (const Vente& v : etat_->ventes()) {
        parts[v.id] = EcheancesTiersPayant::montantTiers(v);
        payes[v.id] = etat_->montantTiersPaye(v);
    }
    TiersPayantEcheancesPdfService* pdf = pdf_.get();
    // The export keeps its own share of the statement, so a reload in the meantime does not change
    // the sales being written.
    auto etat = etat_;
    const TiersPayant tp = tp_;
    QPointer<TiersPayantEcheancesScreen> self(this);
    pdfJob_.start(
        [pdf, etat, tp, regles = regles_, parts = std::move(parts), payes = std::move(payes), self,
         share]() -> std::function<void()> {
            auto bytes = pdf->generate(payes, parts, tp, etat->ventes(), regles);
            return [self, bytes = std::move(bytes), share, pdf, nom = tp.nom] {
                if (!self) return;
                // This part runs after the generation has succeeded, outside the reach of the
                // failure function below, so errors in the preview or the sharing are caught here.
                try {
                    if (share)
                        pdf->sharePdf(self, bytes, nom);
                    else
                        pdf->previewPdf(self, bytes);
                } catch (const std::exception& e) {
                    if (self) self->failure("Erreur PDF : " + QString::fromUtf8(e.what()));
                }
                // Tested again because the page may have been closed while the preview or the
                // sharing was going on.
                if (!self) return;
                self->pdfInProgress_ = false;
                self->redraw();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            self->pdfInProgress_ = false;
            self->redraw();
            self->failure("Erreur PDF : " + error);
        });
}

// Prepares the unpaid sales with their remaining amounts, opens the sheet on them and passes its
// selection to creerFactureGlobale().
void TiersPayantEcheancesScreen::showFactureGlobaleSheet() {
    const auto offertes = etat_->ventesNonReglees();
    if (offertes.empty()) {
        showMessage(this, "Toutes les echeances sont deja reglees.", MessageKind::info, std::chrono::seconds(4));
        return;
    }
    std::vector<Vente> ventes;
    std::map<std::string, double> restes;
    for (const Vente* v : offertes) {
        // Copied, because the pointers belong to the current statement and a reload can replace it
        // while the sheet is open.
        ventes.push_back(*v);
        restes[v->id] = etat_->resteAPayer(*v);
    }
    QPointer<TiersPayantEcheancesScreen> self(this);
    // The callback has to name the sheet that is being constructed with it. The shared holder is
    // empty at first and receives the pointer right after the construction.
    auto holder = std::make_shared<QPointer<FactureGlobaleSheet>>();
    // Confirming closes the sheet first, then invoices.
    auto* sheet = new FactureGlobaleSheet(
        tp_, std::move(ventes), std::move(restes),
        [self, holder](std::vector<Vente> selection, DateTime due) {
            if (*holder) (*holder)->accept();
            if (self) self->creerFactureGlobale(selection, due);
        },
        nullptr);
    *holder = sheet;
    if (QWidget* w = window()) sheet->resize(std::min(640, w->width()), static_cast<int>(w->height() * 0.85));
    tpOuvrirDialogue(this, sheet);
}

// Creates one invoice for the given sales in the background, then reloads the page.
// invoiceInProgress_ lets one run at a time and disables the floating button meanwhile.
void TiersPayantEcheancesScreen::creerFactureGlobale(const std::vector<Vente>& ventes, const DateTime& dateEcheance) {
    if (invoiceInProgress_) return;
    invoiceInProgress_ = true;
    redraw();
    FactureGlobaleDemande d{.tiersPayantId = tp_.id, .dateEcheance = dateEcheance, .acteur = services_.userService().currentUser()};
    // The request carries the ids and not the amounts shown on the sheet.
    for (const Vente& v : ventes) d.venteIds.push_back(v.id);
    IsarDatabaseService* db = &services_.db();
    facturation::FacturationService* fs = facturation_;
    QPointer<TiersPayantEcheancesScreen> self(this);
    invoice_.start(
        [db, fs, d, self, action = invoiceAction_]() -> std::function<void()> {
            // Stays empty when no invoice was created, which the page reports as everything being
            // settled already.
            std::optional<facturation::Facture> f;
            // The function writes to f by reference, and f is read as soon as executer() returns.
            // The action belongs to the page and is shared by successive presses, so a retry goes
            // through the same one.
            action->executer(d.tiersPayantId, {}, [&] { f = creerFactureGlobaleTiersPayant(*db, *fs, d); });
            return [self, f] {
                if (!self) return;
                // Cleared before loadData(), whose redraw() uses the flag for the state of the
                // button.
                self->invoiceInProgress_ = false;
                self->loadData();
                if (f)
                    showMessage(self, "Facture " + tpQ(f->numero) + " creee dans Facturation", MessageKind::success);
                else
                    showMessage(self, "Toutes les echeances sont deja reglees.", MessageKind::info, std::chrono::seconds(4));
            };
        },
        [self](const QString& error) {
            if (!self) return;
            self->invoiceInProgress_ = false;
            // No reload follows a failure, so redraw() is needed here to enable the button again
            // for another try.
            self->redraw();
            self->failure("Erreur : " + error);
        });
}

}  // namespace tavrin::clients
