/*
 * Draws one payment transaction either as a wide list row or as a small receipt card. Both
 * constructors turn the status text into a label, colour and icon through tpeStatutVue, then build
 * their child widgets once from the transaction, without keeping a reference to it. Afterwards
 * only the look changes: enter and leave events flip hovered_ and applyLook rebuilds the frame's
 * style from it, while the card also refits its amount whenever it is resized. Printing is left to
 * the caller's callback, and the button exists only when one is given.
 */
#include "features/tpe/screens/tpe_transaction_entries.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "features/tpe/services/tpe_service.h"
#include "features/tpe/widgets/tpe_ui.h"

namespace tavrin::tpe {

namespace {

// Pads with a zero to at least two digits: 7 gives "07" and 12 gives "12". Longer numbers are not
// cut, which is why tpeDateStr reduces the year first.
QString tpeEntryTwo(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// onPrint must hold a function, because calling an empty std::function throws; both constructors
// test it before coming here. The callback is stored in the connection and lives as long as the
// button, so whatever it captures must remain valid that long.
QToolButton* tpeEntryPrint(std::function<void()> onPrint, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("printButton"));
    b->setIcon(AppTheme::icon("print", QColor(AppTheme::primary), 16));
    b->setToolTip(QString::fromUtf8("Imprimer le reçu"));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    QObject::connect(b, &QToolButton::clicked, b, [onPrint = std::move(onPrint)] { onPrint(); });
    return b;
}

// The glyph scales with the tile: a size of 36 asks for a 20 pixel icon and 30 asks for 17. The
// text colour is repeated in the sheet because setStyleSheet replaces any sheet the label already
// had.
QLabel* tpeEntryStatusTile(const TpeStatutVue& v, int size, QWidget* parent) {
    auto* l = ui::icone(v.icone, size / 2 + 2, v.couleur, parent);
    l->setObjectName(QStringLiteral("statusIcon"));
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(size, size);
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                         .arg(ui::hex(v.couleur), ui::hexAlpha(v.couleur, 30)));
    return l;
}

}  // namespace

// The comparison is exact and case-sensitive, so an empty or unfamiliar status is shown as waiting
// rather than as an error. icone points to string literals, so the returned value can be copied
// and kept freely.
TpeStatutVue tpeStatutVue(const std::string& status) {
    if (status == kStatutSuccessful) return {QString::fromUtf8("Réussie"), ui::kVert, "check_circle"};
    if (status == kStatutFailed) return {QString::fromUtf8("Échouée"), ui::kRouge, "cancel"};
    return {QStringLiteral("En attente"), ui::kOrange, "hourglass_empty"};
}

QString tpeDateStr(const DateTime& d) {
    // Converted before any part is read, since the shift can change the day, month or year: 23:30
    // UTC on 31/12/24 in a zone one hour ahead prints as "01/01/25 • 00:30".
    const DateTime l = d.toLocal();
    return tpeEntryTwo(l.day()) + "/" + tpeEntryTwo(l.month()) + "/" + tpeEntryTwo(l.year() % 100) +
           QString::fromUtf8(" • ") + tpeEntryTwo(l.hour()) + ":" + tpeEntryTwo(l.minute());
}

// Presence decides, not content: a description that is set but empty is returned as it is, and the
// reason is not tried. Callers leave the subject line out when the result is empty.
QString tpeObjet(const TpeTransaction& t) {
    if (t.description) return QString::fromStdString(*t.description);
    if (t.reason) return QString::fromStdString(*t.reason);
    return {};
}

TpeTransactionRow::TpeTransactionRow(const TpeTransaction& t, std::function<void()> onPrint, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("transactionRow"));
    const TpeStatutVue v = tpeStatutVue(t.status);
    couleur_ = v.couleur;
    auto* h = new QHBoxLayout(this);
    // No left margin, so the status stripe sits against the row's edge.
    h->setContentsMargins(0, 6, 12, 6);
    h->setSpacing(10);
    auto* stripe = new QFrame(this);
    stripe->setFixedSize(4, 54);
    stripe->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(ui::hex(v.couleur)));
    h->addWidget(stripe);
    h->addWidget(tpeEntryStatusTile(v, 36, this));
    auto* main = new QVBoxLayout;
    main->setSpacing(2);
    auto* compte = ui::texte(t.phoneNumber.empty() ? QString::fromUtf8("—") : QString::fromStdString(t.phoneNumber), 14,
                             QFont::Bold, AppTheme::onSurface, this);
    compte->setObjectName(QStringLiteral("account"));
    main->addWidget(compte);
    if (const QString objet = tpeObjet(t); !objet.isEmpty()) {
        auto* o = ui::texte(objet, 12, QFont::Normal, ui::kGrisTexte, this);
        o->setObjectName(QStringLiteral("subject"));
        // An explicit minimum replaces the one QLabel derives from its text, so a long subject can
        // be squeezed in a narrow window instead of forcing the row wider.
        o->setMinimumWidth(40);
        // The label is created first because the cut is measured with its own font. The limit is a
        // fixed 260 pixels and is not recomputed on resize; the tooltip keeps the full text.
        o->setText(o->fontMetrics().elidedText(objet, Qt::ElideRight, 260));
        o->setToolTip(objet);
        main->addWidget(o);
    }
    h->addLayout(main, 1);
    if (t.docNumber) {
        auto* chip = ui::texte(QString::fromStdString(*t.docNumber), 11, QFont::Medium, ui::kGrisTexte, this);
        chip->setObjectName(QStringLiteral("docChip"));
        chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 2px 6px;")
                                .arg(ui::hex(ui::kGrisTexte), ui::hex(AppTheme::pageBackground)));
        h->addWidget(chip);
    }
    // Without a callback print_ stays null, so users of printButton() must check it. The test has
    // to come before the move, which empties onPrint.
    if (onPrint) {
        print_ = tpeEntryPrint(std::move(onPrint), this);
        h->addWidget(print_);
    }
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    auto* montant = ui::texte(QString::fromStdString(AppConstants::formatCurrency(t.amount)), 14, QFont::Bold,
                              AppTheme::onSurface, this);
    montant->setObjectName(QStringLiteral("amount"));
    montant->setAlignment(Qt::AlignRight);
    right->addWidget(montant);
    auto* statut = new QHBoxLayout;
    // The stretch takes the spare width and pushes the icon and label right, in line with the
    // amount and date.
    statut->addStretch();
    statut->addWidget(ui::icone(v.icone, 12, v.couleur, this));
    auto* label = ui::texte(v.label, 11, QFont::DemiBold, v.couleur, this);
    label->setObjectName(QStringLiteral("statusLabel"));
    statut->addWidget(label);
    right->addLayout(statut);
    auto* date = ui::texte(tpeDateStr(t.createdAt), 11, QFont::Normal, AppTheme::mutedText, this);
    date->setObjectName(QStringLiteral("date"));
    date->setAlignment(Qt::AlignRight);
    right->addWidget(date);
    h->addLayout(right);
    applyLook();
}

// The flag must change before applyLook, which reads it to choose the colours.
void TpeTransactionRow::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    applyLook();
    QFrame::enterEvent(e);
}
void TpeTransactionRow::leaveEvent(QEvent* e) {
    hovered_ = false;
    applyLook();
    QFrame::leaveEvent(e);
}
// Replaces the whole sheet on each hover change. The selector relies on the object name set in the
// constructor, and keeps the border off the child labels, which are frames too.
void TpeTransactionRow::applyLook() {
    setStyleSheet(QStringLiteral("#transactionRow { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(ui::hex(hovered_ ? ui::kSurvol : AppTheme::surface),
                           ui::hex(hovered_ ? AppTheme::hint : AppTheme::cardBorder)));
}

TpeTransactionBill::TpeTransactionBill(const TpeTransaction& t, std::function<void()> onPrint, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("transactionBill"));
    const TpeStatutVue v = tpeStatutVue(t.status);
    couleur_ = v.couleur;
    auto* col = new QVBoxLayout(this);
    // Zero side and top margins let the coloured band reach the card's edges; its 12 pixel top
    // corners match the card's radius in applyLook. The texts get their own margins from the inner
    // layout.
    col->setContentsMargins(0, 0, 0, 10);
    col->setSpacing(6);
    auto* band = new QFrame(this);
    band->setFixedHeight(6);
    band->setStyleSheet(QStringLiteral("background: %1; border-top-left-radius: 12px; border-top-right-radius: 12px;")
                            .arg(ui::hex(v.couleur)));
    col->addWidget(band);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(12, 4, 12, 0);
    inner->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->addWidget(tpeEntryStatusTile(v, 30, this));
    head->addStretch();
    if (onPrint) {
        print_ = tpeEntryPrint(std::move(onPrint), this);
        head->addWidget(print_);
    }
    auto* pill = ui::texte(v.label, 11, QFont::DemiBold, v.couleur, this);
    pill->setObjectName(QStringLiteral("statusLabel"));
    pill->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 2px 8px;")
                            .arg(ui::hex(v.couleur), ui::hexAlpha(v.couleur, 30)));
    head->addWidget(pill);
    inner->addLayout(head);
    // 22 is only the starting size, the same one fitAmount begins with. The pointer is kept
    // because fitAmount changes the font later; Qt sends the resize event once the card is resized
    // or shown, by which time the label exists.
    montant_ = ui::texte(QString::fromStdString(AppConstants::formatCurrency(t.amount)), 22, QFont::ExtraBold,
                         AppTheme::onSurface, this);
    montant_->setObjectName(QStringLiteral("amount"));
    inner->addWidget(montant_);
    inner->addWidget(ui::texte(QStringLiteral("FCFA"), 10, QFont::Normal, AppTheme::mutedText, this));
    auto* div = new QFrame(this);
    div->setFixedHeight(1);
    div->setStyleSheet(QStringLiteral("background: %1;").arg(ui::hex(AppTheme::divider)));
    inner->addWidget(div);
    auto* phone = new QHBoxLayout;
    phone->addWidget(ui::icone("phone", 13, AppTheme::mutedText, this));
    auto* compte = ui::texte(QString::fromStdString(t.phoneNumber), 12, QFont::Bold, AppTheme::onSurface, this);
    compte->setObjectName(QStringLiteral("account"));
    phone->addWidget(compte, 1);
    inner->addLayout(phone);
    if (const QString objet = tpeObjet(t); !objet.isEmpty()) {
        auto* o = ui::texte(objet, 11, QFont::Normal, ui::kGrisTexte, this);
        o->setObjectName(QStringLiteral("subject"));
        o->setText(o->fontMetrics().elidedText(objet, Qt::ElideRight, 150));
        o->setToolTip(objet);
        inner->addWidget(o);
    }
    if (t.docNumber) {
        auto* doc = new QHBoxLayout;
        doc->addWidget(ui::icone("receipt", 13, AppTheme::mutedText, this));
        auto* d = ui::texte(QString::fromStdString(*t.docNumber), 11, QFont::Normal, ui::kGrisTexte, this);
        d->setObjectName(QStringLiteral("docNumber"));
        doc->addWidget(d, 1);
        inner->addLayout(doc);
    }
    // Absorbs the spare height so the date stays at the bottom, whether or not the subject and
    // document lines are present. It works because inner is added to the column with a stretch
    // factor.
    inner->addStretch();
    auto* date = ui::texte(tpeDateStr(t.createdAt), 10, QFont::Normal, AppTheme::mutedText, this);
    date->setObjectName(QStringLiteral("date"));
    inner->addWidget(date);
    col->addLayout(inner, 1);
    applyLook();
}

void TpeTransactionBill::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    applyLook();
    QFrame::enterEvent(e);
}
void TpeTransactionBill::leaveEvent(QEvent* e) {
    hovered_ = false;
    applyLook();
    QFrame::leaveEvent(e);
}
// The amount's text is fixed after construction, so the card's width is the one input that can
// change the fit.
void TpeTransactionBill::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    fitAmount();
}
void TpeTransactionBill::fitAmount() {
    // Shrinks the amount until it fits the card.
    const int room = std::max(40, width() - 24);
    // Each pass restarts at 22, so the amount grows back when the card widens. The font is applied
    // before it is measured, leaving the largest size that fits; if even 10 is too wide, 10 stays
    // and the text may be cut off.
    for (int px = 22; px >= 10; --px) {
        const QFont f = AppTheme::textFont(px, QFont::ExtraBold);
        montant_->setFont(f);
        if (QFontMetrics(f).horizontalAdvance(montant_->text()) <= room) break;
    }
}
// On hover the border takes a translucent form of the status colour, which is why couleur_ is kept
// after construction.
void TpeTransactionBill::applyLook() {
    setStyleSheet(QStringLiteral("#transactionBill { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(ui::hex(hovered_ ? ui::kSurvol : AppTheme::surface),
                           hovered_ ? ui::hexAlpha(couleur_, 102) : ui::hex(AppTheme::cardBorder)));
}

}  // namespace tavrin::tpe
