/*
 * Draws and runs a modal radar screen on which the user picks one of the servers heard on the
 * local network. Showing the dialog starts two endless animations and the discovery service; each
 * list the service publishes goes to showServers, which updates the status line, the number of
 * blips and the cards. The sweep animation drives both the radar and the scanning dots, and the
 * pulse drives the radar and the top icon. A card's signal stores its server and accepts the
 * dialog, while closing in other ways leaves the choice empty. Accepting and rejecting both pass
 * through done, which ends the subscription, the animations and the listening before the dialog
 * hides.
 */
#include "core/widgets/lan_radar_dialog.h"

#include <QEnterEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QConicalGradient>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

#include <cmath>
#include <numbers>
#include <random>

#include "core/theme/app_theme.h"
#include "core/theme/lumo.h"
#include "core/theme/radar_palette.h"

namespace tavrin {

namespace {

constexpr int kRadarPanelWidth = 520;
// The painters take their radius from the width: 240 / 2 - 4 = 116 pixels.
constexpr int kRadarSize = 240;
constexpr int kSweepMs = 3000;
// One way only: the pulse animation lasts twice this, 2400 ms for rise and fall.
constexpr int kPulseMs = 1200;

// The opacity multiplies the colour's own alpha instead of replacing it, so a half-transparent
// palette colour at 0.5 ends at a quarter. The value must carry its alpha byte, since fromRgba
// reads it.
QColor radarColor(QRgb rgb, qreal opacity = 1) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    return c;
}

// Blends each channel in a straight line, alpha included: 100 to 200 at t = 0.25 gives 125. t must
// stay within 0 to 1, or a channel can leave 0 to 255 and make the colour invalid.
QColor radarBlend(QRgb from, QRgb to, qreal t) {
    const QColor a = QColor::fromRgba(from);
    const QColor b = QColor::fromRgba(to);
    const auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

// The colour goes into the palette and not into a style sheet, so radarSetTextColor can change it
// later. The parent owns the label.
QLabel* radarLabel(const QString& text, QRgb color, int pixelSize, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(AppTheme::textFont(pixelSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    return label;
}

void radarSetTextColor(QLabel* label, QRgb color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
}

QLabel* radarIcon(std::string_view name, QRgb color, int pixelSize, QWidget* parent) {
    auto* label = new QLabel(AppTheme::iconText(name), parent);
    label->setFont(AppTheme::iconFont(pixelSize));
    radarSetTextColor(label, color);
    return label;
}

// The round icon of the top bar, whose glow and border breathe with the pulse.
class RadarPulseIcon : public QWidget {
public:
    // 44 pixels leave room for the halo of radius 21 that paintEvent draws.
    explicit RadarPulseIcon(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }
    void setPulse(qreal pulse) {
        pulse_ = pulse;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = rect().center() + QPointF(0.5, 0.5);
        p.setPen(Qt::NoPen);
        // As the pulse goes from 0 to 1, the halo's opacity goes from 0.10 to 0.25 and the
        // border's from 0.4 to 0.9; the inner disc stays at 0.18.
        p.setBrush(radarColor(RadarPalette::accent, 0.10 + 0.15 * pulse_));
        p.drawEllipse(c, 21.0, 21.0);
        p.setBrush(radarColor(RadarPalette::accent, 0.18));
        p.setPen(QPen(radarColor(RadarPalette::accent, 0.4 + 0.5 * pulse_), 1.5));
        p.drawEllipse(c, 17.0, 17.0);
        p.setFont(AppTheme::iconFont(20));
        p.setPen(QColor::fromRgba(RadarPalette::accent));
        p.drawText(rect(), Qt::AlignCenter, AppTheme::iconText("wifi_tethering"));
    }

private:
    qreal pulse_ = 0;
};

}  // namespace

// --- radar -------------------------------------------------------------------------

RadarPainter::RadarPainter(QWidget* parent) : QWidget(parent) {
    setObjectName("radar");
    setFixedSize(kRadarSize, kRadarSize);
}

// Takes radians, clockwise on screen with 0 pointing right. An unchanged value asks for no
// repaint.
void RadarPainter::setSweepAngle(qreal radians) {
    if (radians == sweepAngle_) return;
    sweepAngle_ = radians;
    update();
}

void RadarPainter::setPulse(qreal pulse) {
    if (pulse == pulse_) return;
    pulse_ = pulse;
    update();
}

void RadarPainter::setServerCount(std::size_t count) {
    if (count == servers_) return;
    servers_ = count;
    update();
}

// Each blip uses two draws, first the angle and then the distance. Adding a draw or swapping the
// two would move the blips to other places.
std::vector<QPointF> RadarPainter::blipCentres(std::size_t count, qreal radius, QPointF centre) {
    // The 32-bit Mersenne Twister gives the same numbers on every platform;
    // the uniform value is made here for the same reason.
    std::mt19937 generator(42);
    // Dividing a 32-bit draw by 2 to the power 32 gives a value from 0 up to, but not including,
    // 1.
    const auto uniform = [&] { return static_cast<qreal>(generator()) / 4294967296.0; };
    std::vector<QPointF> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const qreal angle = 2 * std::numbers::pi * uniform();
        // The distance lies between 0.28 and 0.76 of the radius, which keeps blips clear of the
        // centre dot and inside the outline. With a radius of 116 that is about 32 to 88 pixels.
        const qreal distance = (0.28 + 0.48 * uniform()) * radius;
        out.emplace_back(centre.x() + distance * std::cos(angle), centre.y() + distance * std::sin(angle));
    }
    return out;
}

// The radius and centre must match those in paintEvent, or the positions given here would differ
// from the blips drawn. At 240 by 240 they are 116 and (120, 120).
std::vector<QPointF> RadarPainter::blipCentres() const {
    return blipCentres(servers_, width() / 2.0 - 4, QPointF(width() / 2.0, height() / 2.0));
}

void RadarPainter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const QPointF c(w / 2.0, height() / 2.0);
    // The 4 pixels held back are the halo's: its radius r + 4 reaches exactly to the widget's
    // edge.
    const qreal r = w / 2.0 - 4;
    p.setPen(Qt::NoPen);

    // Halo that breathes with the pulse, then the disc and its outline.
    p.setBrush(radarColor(RadarPalette::accent, 0.08 + 0.06 * pulse_));
    p.drawEllipse(c, r + 4, r + 4);
    QRadialGradient disc(c, r);
    disc.setColorAt(0, radarColor(RadarPalette::accent, 0.12));
    disc.setColorAt(1, radarColor(RadarPalette::accent, 0.03));
    p.setBrush(disc);
    p.setPen(QPen(radarColor(RadarPalette::accent, 0.5), 1.5));
    p.drawEllipse(c, r, r);

    // Rings (the outer one a little stronger) and the two diameters.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(radarColor(RadarPalette::accent, 0.25), 0.8));
    p.drawEllipse(c, r / 3, r / 3);
    p.drawEllipse(c, 2 * r / 3, 2 * r / 3);
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    p.setPen(QPen(radarColor(RadarPalette::accent, 0.4), 1.2));
    p.drawEllipse(c, r, r);

    // The sweep: a 72° sector ending at the sweep angle, transparent at its
    // trailing edge and green at its leading edge. Angles grow clockwise on
    // screen; Qt's grow counter-clockwise, hence the signs.
    const qreal sector = 2 * std::numbers::pi / 5;
    // For example, a sweep angle of π/2 gives 90 degrees. The line below then points straight
    // down, as y grows downwards, and Qt's angle for the same direction is -90.
    const qreal sweepDeg = sweepAngle_ * 180 / std::numbers::pi;
    QConicalGradient shade(c, -sweepDeg);
    shade.setColorAt(0, radarColor(RadarPalette::signal, 0.45));
    // The sector is a fifth of the turn, so the green has faded out at 0.2. Gradient positions run
    // counter-clockwise from the leading edge, that is, back over the part already swept.
    shade.setColorAt(sector / (2 * std::numbers::pi), radarColor(RadarPalette::signal, 0));
    shade.setColorAt(1, radarColor(RadarPalette::signal, 0));
    QPainterPath wedge;
    wedge.moveTo(c);
    // The 72 here is the sector above in degrees; the two must change together or the fade would
    // no longer end at the wedge's edge. A positive length runs counter-clockwise, so the wedge
    // trails behind the line.
    wedge.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), -sweepDeg, 72);
    wedge.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawPath(wedge);
    p.setPen(QPen(QColor::fromRgba(RadarPalette::signal), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, QPointF(c.x() + r * std::cos(sweepAngle_), c.y() + r * std::sin(sweepAngle_)));

    // One blip per server.
    for (const QPointF& b : blipCentres(servers_, r, c)) {
        // The pen is cleared first because the sweep line's pen is still set when the first blip
        // is drawn.
        p.setPen(Qt::NoPen);
        // The glow fades from 0.12 to 0.04 while its radius grows from 10 to 15, so each blip
        // seems to send out a wave.
        p.setBrush(radarColor(RadarPalette::signal, 0.12 - 0.08 * pulse_));
        const qreal glow = 10 + 5 * pulse_;
        p.drawEllipse(b, glow, glow);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(radarColor(RadarPalette::signal, 0.6), 1));
        p.drawEllipse(b, 6.0, 6.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(RadarPalette::signal));
        p.drawEllipse(b, 3.5, 3.5);
        p.setBrush(radarColor(RadarPalette::white, 0.9));
        // A small light spot up and to the left of the blip's centre makes it look raised.
        p.drawEllipse(b + QPointF(-1, -1), 1.2, 1.2);
    }

    // The centre: this machine.
    p.setBrush(QColor::fromRgba(RadarPalette::accent));
    p.drawEllipse(c, 5.0, 5.0);
    p.setBrush(QColor::fromRgba(RadarPalette::white));
    p.drawEllipse(c, 2.5, 2.5);
}

// --- scanning dots -----------------------------------------------------------------

ScanDots::ScanDots(QWidget* parent) : QWidget(parent) {
    setObjectName("scanDots");
    // Three dots of 4 pixels and two gaps of 3 make 18 pixels; paintEvent's step of 7 is one dot
    // and one gap.
    setFixedSize(3 * 4 + 2 * 3, 8);
}

// The sweep changes on each animation step, but the picture only changes when another dot becomes
// the bright one, so the other steps cost no repaint.
void ScanDots::setSweep(qreal sweep) {
    const int before = brightDot();
    sweep_ = sweep;
    if (brightDot() != before) update();
}

// A sweep of 0.5 gives floor(1.5) = 1, the middle dot. The remainder matters at the end value 1.0,
// where 3 becomes 0 and not a fourth dot that does not exist.
int ScanDots::brightDot() const { return static_cast<int>(std::floor(sweep_ * 3)) % 3; }

void ScanDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(radarColor(RadarPalette::accent, i == brightDot() ? 0.9 : 0.25));
        p.drawEllipse(QRectF(i * 7.0, height() / 2.0 - 2, 4, 4));
    }
}

// --- server card -------------------------------------------------------------------

ServerCard::ServerCard(QWidget* parent) : QWidget(parent), hoverAnimation_(new QVariantAnimation(this)) {
    setObjectName("serverCard");
    setCursor(Qt::PointingHandCursor);
    // Lets the card take focus by Tab as well as by click; without focus keyPressEvent would not
    // be reached.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    hoverAnimation_->setDuration(Lumo::kAnimationMs);
    hoverAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    // The animation is what changes hoverAmount_, and paintEvent reads it as the blend between the
    // resting and the hovered look.
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hoverAmount_ = v.toReal();
        update();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    // This holder has no layout: the glyph and the status dot overlap, so both are placed by hand
    // inside its 40 by 40 square.
    auto* icon = new QWidget(this);
    icon->setFixedSize(40, 40);
    auto* iconGlyph = radarIcon("dns", RadarPalette::accent, 24, icon);
    iconGlyph->setGeometry(0, 0, 40, 40);
    iconGlyph->setAlignment(Qt::AlignCenter);
    // The status dot at the icon's lower right.
    auto* dot = new QFrame(icon);
    // The dot is made after the glyph and so lies above it. It ends at pixel 38, just inside the
    // holder.
    dot->setGeometry(29, 29, 9, 9);
    dot->setStyleSheet(QString("background:%1;border-radius:4px;border:1px solid %2;")
                           .arg(QColor::fromRgba(RadarPalette::signal).name(),
                                QColor::fromRgba(RadarPalette::card).name()));
    row->addWidget(icon);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    name_ = radarLabel({}, RadarPalette::text, 14, QFont::Bold, this);
    name_->setObjectName("serverName");
    // What a beacon says is any device's text: shown as it is, never as markup.
    name_->setTextFormat(Qt::PlainText);
    address_ = new QLabel(this);
    address_->setObjectName("serverAddress");
    address_->setTextFormat(Qt::PlainText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    address_->setFont(mono);
    radarSetTextColor(address_, RadarPalette::dimText);
    texts->addWidget(name_);
    texts->addWidget(address_);
    // The texts take all spare width, which pushes the connect label to the right edge.
    row->addLayout(texts, 1);

    connect_ = radarLabel(QString("Se connecter  ") + AppTheme::iconText("arrow_forward"), RadarPalette::accent, 12,
                          QFont::DemiBold, this);
    connect_->setObjectName("connectLabel");
    // The arrow comes from the icon font; the words from the text font.
    connect_->setTextFormat(Qt::RichText);
    connect_->setText(QString("Se connecter&nbsp;<span style=\"font-family:'%1';font-size:14px\">%2</span>")
                          .arg(AppTheme::iconFontFamily(), AppTheme::iconText("arrow_forward")));
    // The margins leave room around the words for the filled background that setHovered gives the
    // label.
    connect_->setContentsMargins(10, 5, 10, 5);
    connect_->setAutoFillBackground(false);
    row->addWidget(connect_);
}

// Keeps the whole record, since selected passes it on. Cards are reused for other servers, so
// everything that shows a server must be set again here, the accessible name included.
void ServerCard::setServer(const LanServerInfo& server) {
    server_ = server;
    name_->setText(QString::fromStdString(server.name));
    address_->setText(QString::fromStdString(server.displayUrl()));
    setAccessibleName(QString::fromStdString(server.name));
}

void ServerCard::setHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    hoverAnimation_->stop();
    // Starts from the amount reached so far, not from 0 or 1. A pointer that leaves when the fade
    // is at 0.6 makes it run from 0.6 back to 0 without a jump.
    hoverAnimation_->setStartValue(hoverAmount_);
    hoverAnimation_->setEndValue(hovered ? 1.0 : 0.0);
    hoverAnimation_->start();
    // The label changes its colours at once, while the card's box fades with the animation.
    radarSetTextColor(connect_, hovered ? RadarPalette::white : RadarPalette::accent);
    connect_->setStyleSheet(hovered ? QString("background:%1;border-radius:6px;")
                                          .arg(QColor::fromRgba(RadarPalette::accent).name())
                                    : QString());
}

void ServerCard::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void ServerCard::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

void ServerCard::mouseReleaseEvent(QMouseEvent* event) {
    // The choice is made on release and only inside the card, so a user can press, drag away and
    // let go without choosing. The slot runs before the base call below, so it must not delete
    // this card; the dialog's slot only closes the dialog.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit selected(server_);
    QWidget::mouseReleaseEvent(event);
}

void ServerCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit selected(server_);
        // The key stops here. Passed on, Enter would go up to the dialog, which has its own
        // handling for that key.
        return;
    }
    // Other keys go on to the parents, so Escape still reaches the dialog and rejects it.
    QWidget::keyPressEvent(event);
}

void ServerCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of one pixel keeps the border inside the widget and lets the glow show around it.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal t = hoverAmount_;
    if (t > 0) {
        // The accent glow of the hovered card.
        p.setPen(Qt::NoPen);
        p.setBrush(radarColor(RadarPalette::accent, 0.10 * t));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    // At t = 0 both ends equal the card colour, so the fill is flat. Towards 1 they part into a
    // stronger and a weaker accent tint, and their alpha is blended as well.
    fill.setColorAt(0, radarBlend(RadarPalette::card, radarColor(RadarPalette::accent, 0.28).rgba(), t));
    fill.setColorAt(1, radarBlend(RadarPalette::card, radarColor(RadarPalette::accent, 0.12).rgba(), t));
    p.setBrush(fill);
    p.setPen(QPen(radarBlend(RadarPalette::panelBorder, RadarPalette::accent, t), 1));
    p.drawRoundedRect(box, 10, 10);
    if (hasFocus()) Lumo::paintFocusRing(p, box, 10);
}

// --- dialog ------------------------------------------------------------------------

LanRadarDialog::LanRadarDialog(LanDiscoveryService& discovery, QWidget* parent)
    : QDialog(parent),
      discovery_(discovery),
      sweepCtrl_(new QVariantAnimation(this)),
      pulseCtrl_(new QVariantAnimation(this)) {
    // The discovery service is held by reference and is still used by the destructor, so it must
    // outlive the dialog.
    setObjectName("lanRadarDialog");
    setModal(true);
    // The dialog is the barrier: frameless, see-through, over the window.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    if (parent) {
        const QWidget* window = parent->window();
        // The dialog is a window of its own, so its place is in global coordinates. It covers the
        // parent's whole window, not just the parent widget.
        setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    } else {
        resize(kRadarPanelWidth + 80, 760);
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    // This stretch and the one after the panel share the spare height equally, which centres the
    // panel.
    outer->addStretch(1);
    panel_ = new QWidget(this);
    panel_->setObjectName("panel");
    panel_->setFixedWidth(kRadarPanelWidth);
    panel_->setAttribute(Qt::WA_StyledBackground);
    // The rule names the panel by its object name; without the selector, the border and background
    // would also apply to the widgets inside it. The empty note below does the same.
    panel_->setStyleSheet(QString("#panel{background:%1;border:1px solid %2;border-radius:20px;}")
                              .arg(QColor::fromRgba(RadarPalette::panel).name(),
                                   QColor::fromRgba(RadarPalette::panelBorder).name()));
    outer->addWidget(panel_, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(16);

    // Top bar.
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    auto* icon = new RadarPulseIcon(panel_);
    // Kept as a plain QWidget because RadarPulseIcon is local to this source file and the header
    // cannot name it.
    topIcon_ = icon;
    topIcon_->setObjectName("topIcon");
    top->addWidget(topIcon_);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    auto* title = radarLabel("Découverte réseau", RadarPalette::text, 17, QFont::Bold, panel_);
    title->setObjectName("title");
    titles->addWidget(title);
    auto* statusRow = new QHBoxLayout();
    statusRow->setSpacing(8);
    scanDots_ = new ScanDots(panel_);
    statusRow->addWidget(scanDots_, 0, Qt::AlignVCenter);
    status_ = radarLabel(statusText(0), RadarPalette::searching, 12, QFont::Medium, panel_);
    status_->setObjectName("status");
    statusRow->addWidget(status_, 1);
    titles->addLayout(statusRow);
    top->addLayout(titles, 1);
    auto* close = new QToolButton(panel_);
    close->setObjectName("closeButton");
    close->setIcon(AppTheme::icon("close", QColor::fromRgba(RadarPalette::dimText), 20));
    close->setAutoRaise(true);
    close->setToolTip("Fermer");
    close->setCursor(Qt::PointingHandCursor);
    // The close button takes the same path as Escape and a press on the barrier: reject, then
    // done, which stops everything.
    connect(close, &QToolButton::clicked, this, &LanRadarDialog::reject);
    top->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(top);

    // Radar.
    radar_ = new RadarPainter(panel_);
    column->addWidget(radar_, 0, Qt::AlignHCenter);

    // Divider.
    auto* divider = new QFrame(panel_);
    divider->setObjectName("divider");
    divider->setFixedHeight(1);
    divider->setStyleSheet(QString("background:%1;").arg(QColor::fromRgba(RadarPalette::panelBorder).name()));
    column->addWidget(divider);

    // Server section: the note while nothing is heard, else the cards.
    emptyNote_ = new QWidget(panel_);
    emptyNote_->setObjectName("emptyNote");
    emptyNote_->setAttribute(Qt::WA_StyledBackground);
    emptyNote_->setStyleSheet(QString("#emptyNote{background:%1;border:1px solid %2;border-radius:10px;}")
                                  .arg(QColor::fromRgba(RadarPalette::card).name(),
                                       QColor::fromRgba(RadarPalette::panelBorder).name()));
    auto* note = new QHBoxLayout(emptyNote_);
    note->setContentsMargins(14, 12, 14, 12);
    note->setSpacing(10);
    note->addWidget(radarIcon("info_outline", RadarPalette::dimText, 20, emptyNote_), 0, Qt::AlignTop);
    auto* noteText = radarLabel("Assurez-vous que le mode Serveur est activé\nsur la machine principale du réseau.",
                                RadarPalette::dimText, 12, QFont::Normal, emptyNote_);
    noteText->setObjectName("emptyNoteText");
    note->addWidget(noteText, 1);
    column->addWidget(emptyNote_);

    serverList_ = new QWidget(panel_);
    serverList_->setObjectName("serverList");
    cardsLayout_ = new QVBoxLayout(serverList_);
    cardsLayout_->setContentsMargins(0, 0, 0, 0);
    cardsLayout_->setSpacing(8);
    auto* heading = radarLabel("SERVEURS DISPONIBLES", RadarPalette::dimText, 11, QFont::Bold, serverList_);
    heading->setObjectName("serversHeading");
    QFont spaced = heading->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    heading->setFont(spaced);
    cardsLayout_->addWidget(heading);
    // Matches the start state of no servers; from then on showServers shows either this list or
    // the note.
    serverList_->hide();
    column->addWidget(serverList_);

    // Animations: the sweep turns every 3 s, the pulse goes and comes back in 1.2 s each way.
    sweepCtrl_->setStartValue(0.0);
    sweepCtrl_->setEndValue(1.0);
    sweepCtrl_->setDuration(kSweepMs);
    // Loops without end, so the animation runs until stopAll stops it.
    sweepCtrl_->setLoopCount(-1);
    // One value drives both widgets and keeps them in step: a turn of the radar is one pass over
    // the three dots. At 0.25 the angle is π/2, the line points down and the first dot is bright.
    connect(sweepCtrl_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        radar_->setSweepAngle(v.toReal() * 2 * std::numbers::pi);
        scanDots_->setSweep(v.toReal());
    });
    pulseCtrl_->setDuration(2 * kPulseMs);
    pulseCtrl_->setKeyValueAt(0, 0.0);
    // The peak lies halfway through the 2400 ms, and equal values at both ends let the loop
    // restart without a jump.
    pulseCtrl_->setKeyValueAt(0.5, 1.0);
    pulseCtrl_->setKeyValueAt(1, 0.0);
    pulseCtrl_->setLoopCount(-1);
    connect(pulseCtrl_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { onPulse(v.toReal()); });

    // The subscription starts here, but showServers ignores lists until showEvent sets listening_.
    // The callback holds this dialog's pointer, so the subscription must end before the dialog
    // does; stopAll sees to that.
    serversSubscription_ =
        discovery_.serversNotifier().listen([this](const LanServerList& list) { showServers(list.servers); });
}

// Covers a dialog destroyed without having been closed. After done has run, listening_ is false
// and the service is not stopped a second time.
LanRadarDialog::~LanRadarDialog() { stopAll(); }

// Both words take the plural from 2 on: "1 serveur TavrinERP détecté", "2 serveurs TavrinERP
// détectés".
QString LanRadarDialog::statusText(std::size_t servers) {
    if (servers == 0) return "Analyse du réseau local";
    const QString plural = servers >= 2 ? "s" : "";
    return QString::number(servers) + " serveur" + plural + " TavrinERP détecté" + plural;
}

void LanRadarDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can receive several show events; the flag makes only the first one start the
    // service.
    if (listening_) return;
    // Set before the service starts, because showServers drops every list while the flag is false,
    // including one delivered during startListening.
    listening_ = true;
    sweepCtrl_->start();
    pulseCtrl_->start();
    discovery_.startListening();
    showServers({});
}

// Accept and reject both end here, so this one override covers a chosen card as well as a
// cancelled dialog. Stopping comes first, so the base class hides a dialog that no longer changes.
void LanRadarDialog::done(int result) {
    stopAll();
    QDialog::done(result);
}

void LanRadarDialog::stopAll() {
    // Dropped before the service is told to stop, so a list published while it stops no longer
    // reaches this dialog.
    serversSubscription_.reset();
    sweepCtrl_->stop();
    pulseCtrl_->stop();
    // Makes a repeated call harmless and gives each startListening exactly one stopListening.
    if (!listening_) return;
    listening_ = false;
    discovery_.stopListening();
}

void LanRadarDialog::onPulse(qreal pulse) {
    pulse_ = pulse;
    radar_->setPulse(pulse);
    // The cast holds only while the constructor puts a RadarPulseIcon into topIcon_.
    static_cast<RadarPulseIcon*>(topIcon_)->setPulse(pulse);
}

void LanRadarDialog::showServers(const std::vector<LanServerInfo>& servers) {
    // Before the first show and after closing, a list must not touch the cards or the status.
    if (!listening_) return;
    status_->setText(statusText(servers.size()));
    radarSetTextColor(status_, servers.empty() ? RadarPalette::searching : RadarPalette::signal);
    radar_->setServerCount(servers.size());
    emptyNote_->setVisible(servers.empty());
    serverList_->setVisible(!servers.empty());
    // Cards are reused in place: the n-th card shows the n-th server.
    while (cards_.size() > servers.size()) {
        // Deleting a widget also takes it out of its layout and its parent, so only the vector
        // needs its own clean-up.
        delete cards_.back();
        cards_.pop_back();
    }
    while (cards_.size() < servers.size()) {
        auto* card = new ServerCard(serverList_);
        // Connected once per card, at creation. The server comes from the signal and is not
        // captured, because the card may show another one by the time it is clicked.
        connect(card, &ServerCard::selected, this, [this](const LanServerInfo& server) {
            // Copied before accept, so the choice is in place when exec returns and the caller
            // asks for it.
            chosen_ = server;
            accept();
        });
        cardsLayout_->addWidget(card);
        // A child made after its parent was shown stays hidden until told.
        card->show();
        cards_.push_back(card);
    }
    // Runs over reused cards as well, as servers may have shifted: when A, B, C becomes A, C, the
    // third card is deleted and the second changes from B to C.
    for (std::size_t i = 0; i < servers.size(); ++i) cards_[i]->setServer(servers[i]);
}

// Fills the whole window behind the panel; the translucent background set in the constructor lets
// the barrier's alpha show what lies beneath.
void LanRadarDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(RadarPalette::barrier));
}

// Presses that a child widget ignores also come up to the dialog, with their position in its
// coordinates. The check on the panel is therefore needed, or a press on a card or on empty panel
// space would close the dialog.
void LanRadarDialog::mousePressEvent(QMouseEvent* event) {
    // A tap on the barrier, outside the panel, closes without a server.
    if (!panel_->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

// Builds a new dialog for each call: the subscription is made in the constructor and dropped on
// closing, so one dialog serves one showing. The result code of exec is not needed, since chosen_
// is set only when a card was picked.
std::optional<LanServerInfo> showLanRadarDialog(QWidget* parent, LanDiscoveryService& discovery) {
    LanRadarDialog dialog(discovery, parent);
    dialog.exec();
    return dialog.chosenServer();
}

}  // namespace tavrin
