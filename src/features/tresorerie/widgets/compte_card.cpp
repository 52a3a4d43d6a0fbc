/*
 * Paints a treasury account as a card and turns clicks and key presses on it into the callbacks
 * handed to the constructor. The small text and colour methods derive what is shown from the
 * stored account, and paintEvent lays their results out from the edges inwards, so tests can check
 * the content without reading pixels. The pencil is the one real child widget: it exists when an
 * edit callback was given, and both resizeEvent and paintEvent must allow for its absence.
 * Constants and pill helpers are shared by the drawing and placing code.
 */
#include "features/tresorerie/widgets/compte_card.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/tresorerie/widgets/tresorerie_palette.h"

namespace tavrin::tresorerie {

namespace {

constexpr int kCcPad = 14;
// Counts in the content's left edge too: text and icon start at stripe plus padding, 18 px inside
// the outline.
constexpr int kCcStripe = 4;

QString ccText(const std::string& s) { return QString::fromStdString(s); }

// Matches on the very words puces() produces, so a chip reworded there must be reworded here or it
// falls through to the neutral colour, as "Aucun flux" does on purpose.
QColor ccPuceColour(const QString& puce) {
    if (puce == QString::fromUtf8("Entrée")) return QColor::fromRgba(palette::entree);
    if (puce == QStringLiteral("Sortie")) return QColor::fromRgba(palette::sortie);
    return QColor::fromRgba(palette::neutre);
}

// A small text on its colour at 10 %; returns its width.
qreal ccPill(QPainter& p, qreal x, qreal y, const QString& text, const QColor& colour, const QFont& font) {
    // 12 is 6 px of room on either side of the text; the radius of 9 below is half the height of
    // 18, which gives round ends.
    const qreal w = QFontMetrics(font).horizontalAdvance(text) + 12;
    const QRectF box(x, y, w, 18);
    QColor tint = colour;
    tint.setAlphaF(0.1);
    QPainterPath path;
    path.addRoundedRect(box, 9, 9);
    p.fillPath(path, tint);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
    return w;
}

}  // namespace

CompteCard::CompteCard(CompteTresorerie compte, std::function<void()> onTap, std::function<void()> onEdit,
                       QWidget* parent)
    : QWidget(parent), compte_(std::move(compte)), onTap_(std::move(onTap)), onEdit_(std::move(onEdit)) {
    setObjectName("compteCard");
    setAttribute(Qt::WA_Hover);
    // Without a tap callback the card takes no focus and shows no hand, so it does not look
    // clickable.
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    // edit_ stays null without a callback. The card is its Qt parent and deletes it.
    if (onEdit_) {
        edit_ = new QToolButton(this);
        edit_->setObjectName("editButton");
        edit_->setAutoRaise(true);
        edit_->setToolTip(QStringLiteral("Modifier"));
        edit_->setIcon(AppTheme::icon("edit", QColor::fromRgba(palette::texteGris), 18));
        edit_->setIconSize(QSize(18, 18));
        edit_->setFixedSize(28, 28);
        edit_->setCursor(Qt::PointingHandCursor);
        connect(edit_, &QToolButton::clicked, this, [this] {
            if (onEdit_) onEdit_();
        });
    }
}

QString CompteCard::libelleType(TypeCompte type) {
    switch (type) {
    case TypeCompte::banque: return QStringLiteral("Banque");
    case TypeCompte::caisse: return QStringLiteral("Caisse");
    case TypeCompte::mobileMoney: return QStringLiteral("Mobile Money");
    }
    return {};
}

QColor CompteCard::couleurType(TypeCompte type) {
    switch (type) {
    case TypeCompte::banque: return QColor::fromRgba(palette::banque);
    case TypeCompte::caisse: return QColor::fromRgba(palette::caisse);
    case TypeCompte::mobileMoney: return QColor::fromRgba(palette::mobileMoney);
    }
    // Reached for a value outside the enumerators above; the bank's colour and icon serve as the
    // fallback, while libelleType gives an empty text.
    return QColor::fromRgba(palette::banque);
}

const char* CompteCard::iconeType(TypeCompte type) {
    switch (type) {
    case TypeCompte::banque: return "account_balance";
    case TypeCompte::caisse: return "point_of_sale";
    case TypeCompte::mobileMoney: return "phone_android";
    }
    return "account_balance";
}

QString CompteCard::ligneType() const { return libelleType(compte_.type) + " - " + ccText(compte_.numero); }

// The list has at least one entry, so the chip row is not left blank.
QStringList CompteCard::puces() const {
    QStringList p;
    if (compte_.peutEncaisser) p << QString::fromUtf8("Entrée");
    if (compte_.peutDecaisser) p << QStringLiteral("Sortie");
    if (p.isEmpty()) p << QStringLiteral("Aucun flux");
    return p;
}

// At most one badge: inactivity hides the default mark, so an inactive default account shows
// "Inactif" alone.
QStringList CompteCard::badges() const {
    if (!compte_.estActif) return {QStringLiteral("Inactif")};
    if (compte_.estParDefaut) return {QStringLiteral("Defaut")};
    return {};
}

QString CompteCard::texteSolde() const {
    return ccText(AppConstants::montantFormat().format(compte_.soldeCourant)) + " " + ccText(compte_.devise);
}

// Zero counts as positive: 0 is green, -1 is red.
QColor CompteCard::couleurSolde() const {
    return QColor::fromRgba(compte_.soldeCourant >= 0 ? palette::entree : palette::sortie);
}

QSize CompteCard::sizeHint() const { return {300, 140}; }

void CompteCard::resizeEvent(QResizeEvent* e) {
    // Keeps the pencil in the top right corner: on a card 300 wide, x = 300 - 14 - 28 = 258 and y
    // = 14.
    if (edit_) edit_->move(width() - kCcPad - edit_->width(), kCcPad);
    QWidget::resizeEvent(e);
}

void CompteCard::mouseReleaseEvent(QMouseEvent* e) {
    // Acts on release inside the card, so dragging out before letting go cancels the tap. A click
    // on the pencil goes to that child button and does not come here.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
    QWidget::mouseReleaseEvent(e);
}

// Gives the keyboard the same action as a click. A handled key returns early, since the base
// handler would ignore it and let it travel on to the parent.
void CompteCard::keyPressEvent(QKeyEvent* e) {
    if (onTap_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        onTap_();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CompteCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Fades what this painter draws; the pencil paints itself and keeps its full strength.
    p.setOpacity(opacite());
    const QColor type = couleurType(compte_.type);
    // The half pixel inset keeps the 1 px outline wholly inside the widget and on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    QPainterPath card;
    card.addRoundedRect(box, 12, 12);
    p.fillPath(card, Qt::white);
    // The clip cuts the square stripe to the rounded corners. It must be lifted before the outline
    // is drawn, as half of that pen lies outside the path.
    p.save();
    p.setClipPath(card);
    p.fillRect(QRectF(box.left(), box.top(), kCcStripe, box.height()), type);
    p.restore();
    QColor outline = compte_.estActif ? QColor::fromRgba(palette::cardOutline) : palette::teinte(palette::sortie, 0.3);
    p.setPen(QPen(outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card);

    const qreal left = box.left() + kCcStripe + kCcPad;
    const qreal right = box.right() - kCcPad;
    const qreal top = box.top() + kCcPad;

    // Icon tile.
    const QRectF iconBox(left, top, 44, 44);
    QPainterPath iconPath;
    iconPath.addRoundedRect(iconBox, 10, 10);
    QColor tint = type;
    tint.setAlphaF(0.1);
    p.fillPath(iconPath, tint);
    p.setFont(AppTheme::iconFont(24));
    p.setPen(type);
    p.drawText(iconBox, Qt::AlignCenter, AppTheme::iconText(iconeType(compte_.type)));

    // Right end: badges, then the pencil.
    const QFont badgeFont = AppTheme::textFont(10, QFont::DemiBold);
    // end is the right limit still free and moves left with whatever is placed. With a card 300
    // wide it starts at 285.5, and the pencil takes 28 + 6, leaving 251.5.
    qreal end = right;
    if (edit_) end -= edit_->width() + 6;
    for (const QString& b : badges()) {
        // Measured ahead because the pill is placed by its right end; the 12 must equal the
        // padding in ccPill.
        const qreal w = QFontMetrics(badgeFont).horizontalAdvance(b) + 12;
        const QColor c = QColor::fromRgba(b == QStringLiteral("Inactif") ? palette::sortie : palette::moduleBlue);
        ccPill(p, end - w, top + 5, b, c, badgeFont);
        end -= w + 6;
    }

    // Name, type line and chips.
    const qreal textLeft = iconBox.right() + 12;
    // Clamped at zero for a card too narrow for any name. At 300 wide with a pencil and no badge,
    // 251.5 - 74.5 leaves 177.
    const qreal textW = std::max<qreal>(0, end - textLeft);
    const QFont nameFont = AppTheme::textFont(15, QFont::DemiBold);
    p.setFont(nameFont);
    p.setPen(QColor::fromRgba(palette::texte));
    p.drawText(QRectF(textLeft, top, textW, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(nameFont).elidedText(ccText(compte_.nom), Qt::ElideRight, int(textW)));
    const QFont lineFont = AppTheme::textFont(12);
    p.setFont(lineFont);
    p.setPen(QColor::fromRgba(palette::texteGris));
    p.drawText(QRectF(textLeft, top + 20, textW, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(lineFont).elidedText(ligneType(), Qt::ElideRight, int(textW)));
    qreal x = textLeft;
    const QFont puceFont = AppTheme::textFont(10, QFont::Medium);
    // Chips take 18 px from top + 40, so they end 10 px above the divider.
    for (const QString& puce : puces()) x += ccPill(p, x, top + 40, puce, ccPuceColour(puce), puceFont) + 6;

    // Divider and balance.
    const qreal divY = top + 68;
    p.setPen(QPen(QColor::fromRgba(palette::separateur), 1));
    p.drawLine(QPointF(left, divY), QPointF(right, divY));
    p.setFont(AppTheme::textFont(12));
    p.setPen(QColor::fromRgba(palette::texteGris));
    // One rectangle serves both texts, the label aligned left and the amount right, which keeps
    // them on the same line.
    const QRectF soldeRow(left, divY + 8, right - left, 24);
    p.drawText(soldeRow, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Solde courant"));
    p.setFont(AppTheme::textFont(16, QFont::Bold));
    p.setPen(couleurSolde());
    p.drawText(soldeRow, Qt::AlignRight | Qt::AlignVCenter, texteSolde());
}

}  // namespace tavrin::tresorerie
