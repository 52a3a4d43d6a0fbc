/*
 * Paints one client's grid card into a given box, maps a point of that box to one of the card's
 * parts and runs the callback set for that part. Painting and hit testing both take the two button
 * rectangles from menuButtonRect and fidelityButtonRect, so what is drawn and what reacts stay
 * aligned. The body text comes from bodyLines and emptyLines, which paint reads side by side. The
 * client is reached through a plain pointer that the card does not own, so it has to outlive each
 * call that uses it.
 */
#include "features/clients/widgets/client_card.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo.h"
#include "features/clients/screens/client_screen_state.h"
#include "features/clients/widgets/client_palette.h"

namespace tavrin::clients {

namespace pal = client_palette;

namespace {

// Height of the tinted top band. The selection mark and the start of the body text are placed from
// it too, so changing it moves them, but not the avatar.
constexpr qreal kCardBand = 96;
constexpr qreal kCardRadius = 12;

QString ccText(const std::string& s) { return QString::fromStdString(s); }

// Sizes are in pixels, to match the fixed pixel offsets used in paint.
QFont ccFont(int px, bool bold = false, bool italic = false) {
    QFont f;
    f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// The icon is drawn as text of the icon font. Its font and pen stay set on the painter, so text
// drawn afterwards needs its own.
void ccIcon(QPainter& p, const char* name, const QRectF& r, const QColor& c, int px) {
    p.setFont(AppTheme::iconFont(px));
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, AppTheme::iconText(name));
}

}  // namespace

QRectF ClientCard::menuButtonRect(const QRectF& box) { return {box.left() + 6, box.top() + 6, 28, 28}; }

QRectF ClientCard::fidelityButtonRect(const QRectF& box) { return {box.left() + 12, box.bottom() - 42, 30, 30}; }

// The buttons are tested before the body because they lie inside the box. The loyalty badge is not
// a part of its own: a point on it gives body.
ClientCard::Part ClientCard::partAt(const QRectF& box, const QPointF& point) {
    if (!box.contains(point)) return Part::none;
    if (menuButtonRect(box).contains(point)) return Part::menu;
    if (fidelityButtonRect(box).contains(point)) return Part::fidelity;
    return Part::body;
}

// "Détails" is listed even when onTap is not set; choosing it then does nothing.
QStringList ClientCard::menuEntries() const {
    QStringList e{QString::fromUtf8("Détails")};
    if (onEdit) e << "Modifier";
    if (onDelete) e << "Supprimer";
    return e;
}

// Entries are recognised by their text, so these literals must stay identical to those of
// menuEntries. Any other text is ignored.
void ClientCard::runMenuEntry(const QString& entry) const {
    if (entry == QString::fromUtf8("Détails") && onTap) onTap();
    if (entry == "Modifier" && onEdit) onEdit();
    if (entry == "Supprimer" && onDelete) onDelete();
}

// selected and selectionMode play no part here: whoever fills the card changes what a tap does by
// changing the callbacks.
void ClientCard::tap(const QRectF& box, const QPointF& point, const std::function<void(const QPoint&)>& openMenu) const {
    switch (partAt(box, point)) {
    case Part::menu:
        // The menu's anchor is the button's bottom left corner, in the same coordinates as the
        // box, rounded to whole pixels.
        if (openMenu) openMenu(menuButtonRect(box).bottomLeft().toPoint());
        break;
    case Part::fidelity:
        if (onFidelity) onFidelity();
        break;
    case Part::body:
        if (onTap) onTap();
        break;
    case Part::none: break;
    }
}

void ClientCard::longPress() const {
    if (onLongPress) onLongPress();
}

bool ClientCard::showsBadge(const Client& c) { return c.pointsFidelite > 0 || c.numeroCarteFidelite.has_value(); }

// Any kind other than "montant" is shown as a percentage. A whole value has no decimals and others
// have two: 10 gives "10 %" and 7.5 gives "7,50 %".
QString ClientCard::remiseText(const Client& c) {
    if (!c.remiseIndividuelleType || !c.remiseIndividuelleValeur) return {};
    const double v = *c.remiseIndividuelleValeur;
    if (*c.remiseIndividuelleType == "montant")
        return "Remise: " + ccText(AppConstants::montantFormat().format(v)) + " FCFA";
    const QString n = v == std::floor(v) ? QString::number(static_cast<long long>(v)) : QString::fromStdString(MontantFormat{.decimals = 2}.format(v));
    return "Remise: " + n + " %";
}

QStringList ClientCard::bodyLines() const {
    QStringList out;
    if (!fields.empty()) {
        for (const auto& f : fields) out << (f.value.isEmpty() ? "Pas de " + f.label.toLower() : f.value);
        return out;
    }
    // Without fields the line is the first entry of the "telephones" map. A null client, a missing
    // value, one that is not a map and an empty map all end in the same "Pas de téléphone".
    const ValeurChamp* tel = client ? client->champsPersonnalises.find("telephones") : nullptr;
    const MapChamps* m = tel ? tel->asMap() : nullptr;
    if (!m || m->empty())
        out << QString::fromUtf8("Pas de téléphone");
    else
        out << ccText(valeurTexte(m->begin()->second));
    return out;
}

// Must hold as many flags as bodyLines has lines, since paint indexes both with the same counter
// and no bounds check. The phone line counts as not empty, even when it says there is no phone.
std::vector<bool> ClientCard::emptyLines() const {
    std::vector<bool> out;
    for (const auto& f : fields) out.push_back(f.value.isEmpty());
    if (fields.empty()) out.push_back(false);
    return out;
}

void ClientCard::paint(QPainter& p, const QRectF& box, bool hovered, const QPixmap* photo) const {
    if (!client) return;
    const Client& c = *client;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    Lumo::paintShadows(p, box, kCardRadius, hovered ? Lumo::shadowMedium() : Lumo::shadowSmall());
    QPainterPath frame;
    frame.addRoundedRect(box, kCardRadius, kCardRadius);
    p.fillPath(frame, selected ? pal::withAlpha(pal::accent, 0.06) : QColor(Qt::white));
    // Band tinted by the accent colour, clipped to the card's round corners.
    p.save();
    // The inner save and restore limit the clip to the band; left in place, it would also cut off
    // the outer half of the border drawn next.
    p.setClipPath(frame);
    QColor band = accent;
    band.setAlphaF(0.12);
    p.fillRect(QRectF(box.left(), box.top(), box.width(), kCardBand), band);
    p.restore();
    p.setPen(QPen(selected ? QColor::fromRgba(pal::accent) : QColor::fromRgba(hovered ? pal::hoverBorder : pal::border),
                  selected ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(frame);

    // Avatar: the photo when one is at hand, else the initials disc.
    const QRectF avatar(box.center().x() - 28, box.top() + 20, 56, 56);
    if (photo && !photo->isNull()) {
        QPainterPath circle;
        circle.addEllipse(avatar);
        p.save();
        // The round clip must likewise end with the photo, or everything painted after it would be
        // confined to the avatar's circle.
        p.setClipPath(circle);
        p.drawPixmap(avatar.toRect(), *photo);
        p.restore();
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(avatar);
        p.setPen(Qt::white);
        p.setFont(ccFont(22, true));
        p.drawText(avatar, Qt::AlignCenter, ccText(c.initiales()));
    }
    if (showsBadge(c)) {
        const QRectF badge(box.right() - 32, box.top() + 8, 24, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(badge);
        ccIcon(p, "favorite", badge, QColor::fromRgba(pal::heart), 15);
    }
    ccIcon(p, "more_vert", menuButtonRect(box), QColor::fromRgba(pal::greyText), 18);
    if (selectionMode) {
        // The 20-pixel mark starts 28 above the band's lower edge, which leaves 8 pixels under it.
        const QRectF mark(box.left() + 10, box.top() + kCardBand - 28, 20, 20);
        p.setPen(selected ? Qt::NoPen : QPen(QColor::fromRgba(pal::dash), 1.5));
        p.setBrush(selected ? QColor::fromRgba(pal::accent) : QColor(Qt::white));
        p.drawRoundedRect(mark, 5, 5);
        if (selected) ccIcon(p, "check", mark, Qt::white, 15);
    }

    // Body.
    const qreal left = box.left() + 14;
    const qreal width = box.width() - 28;
    qreal y = box.top() + kCardBand + 10;
    const QFont nameFont = ccFont(14, true);
    p.setFont(nameFont);
    p.setPen(QColor::fromRgba(pal::darkText));
    const QFontMetricsF nm(nameFont);
    // The name may wrap onto two lines, so it is shortened to about twice the line width, less 8
    // for the space lost at the break. In a box 240 wide, width is 212 and the limit is 416.
    const QString name = nm.elidedText(ccText(c.nom), Qt::ElideRight, width * 2 - 8);
    p.drawText(QRectF(left, y, width, 38), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, name);
    // The step is the same for a name of one or two lines, so the body lines start at the same
    // height on every card.
    y += 40;
    const QStringList lines = bodyLines();
    const std::vector<bool> empties = emptyLines();
    for (int i = 0; i < lines.size(); ++i) {
        const bool empty = empties[i];
        const QFont f = ccFont(12, false, empty);
        p.setFont(f);
        p.setPen(QColor::fromRgba(empty ? pal::dash : pal::fieldText));
        QString t = lines[i];
        // Only the phone line gets the sign; custom fields are shown as they are.
        if (fields.empty()) t = QString::fromUtf8("☎ ") + t;
        p.drawText(QRectF(left, y, width, 22), Qt::AlignHCenter | Qt::AlignVCenter,
                   QFontMetricsF(f).elidedText(t, Qt::ElideRight, width));
        y += 24;
    }
    const QString remise = remiseText(c);
    if (!remise.isEmpty()) {
        p.setFont(ccFont(12, true));
        p.setPen(QColor::fromRgba(pal::success));
        p.drawText(QRectF(left, y, width, 20), Qt::AlignHCenter | Qt::AlignVCenter, "% " + remise);
    }

    // Bottom row: the fidelity button and the order count.
    const QRectF gift = fidelityButtonRect(box);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(pal::giftBackground));
    p.drawRoundedRect(gift, 8, 8);
    ccIcon(p, "card_giftcard", gift, QColor::fromRgba(pal::gift), 17);
    const QString cmd = QString::number(c.nombreCommandes) + " cmd";
    const QFont chipFont = ccFont(11, true);
    // The chip grows with its text, 10 pixels of room on each side, and keeps its right edge 12
    // from the card's. Its height of 22, set 4 below the button's top, centres it on the 30-pixel
    // button.
    const qreal chipW = QFontMetricsF(chipFont).horizontalAdvance(cmd) + 20;
    const QRectF chip(box.right() - 12 - chipW, gift.top() + 4, chipW, 22);
    QColor chipBg = accent;
    chipBg.setAlphaF(0.12);
    p.setBrush(chipBg);
    p.drawRoundedRect(chip, 11, 11);
    p.setFont(chipFont);
    p.setPen(accent);
    p.drawText(chip, Qt::AlignCenter, cmd);
    p.restore();
}

}  // namespace tavrin::clients
