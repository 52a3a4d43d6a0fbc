/*
 * Shows the points of sale handed in with the options as selectable tiles and, on confirmation,
 * makes a working location of the chosen one active for the user. Every change of choice or busy
 * state ends in refreshLook(), which derives the tiles' look and the button's state from
 * selection_ and busy_. Confirming splits into a work step, which touches the database and the
 * session but no widget, and a done step, which updates the screen. The two steps share one result
 * object, and the done step first checks that the screen still exists. A successful confirmation
 * leaves the screen busy, while a failure unlocks it for another try.
 */
#include "features/stocks/screens/emplacement_selection_screen.h"

#include "core/widgets/screen_load.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <thread>

#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/stocks/services/emplacement_connexion.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "platform/dispatcher.h"

namespace tavrin::stocks {

namespace {

const QColor kPosChoiceBrand(0x00, 0x66, 0x99);
const QColor kPosChoiceBorder(0xE0, 0xE0, 0xE0);

// Linear blend of each channel, alpha included: t = 0 gives a, t = 1 gives b. White towards a
// colour with no red at t = 0.08 gives a red of 1 + (0 - 1) * 0.08 = 0.92. t is not clamped, so
// callers keep it within 0 to 1.
QColor posChoiceMix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// One point of sale of the choice: its icon, name and code; the selected
// one is tinted, framed in the brand colour and checked, the change of look
// animated over 150 ms.
class PosChoiceTile : public QAbstractButton {
public:
    PosChoiceTile(const Entrepot& e, QWidget* parent) : QAbstractButton(parent), nom_(QString::fromStdString(e.nom)),
                                                        code_(QString::fromStdString(e.code)) {
        setObjectName(QStringLiteral("posChoiceTile_") + QString::fromStdString(e.id));
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        anim_.setDuration(150);
        // The animation does not paint: it stores its progress in t_ and asks for a repaint, and
        // paintEvent() derives border, fill and check mark from that one number.
        connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            // not typed: an animation's value
            t_ = v.toDouble();
            update();
        });
    }
    // refreshLook() calls this on every tile at each change, so an unchanged state must return
    // early or the running animations would restart.
    void setSelected(bool on) {
        if (on == selected_) return;
        selected_ = on;
        anim_.stop();
        // Starting from the current t_ rather than from 0 or 1 avoids a jump when the choice flips
        // midway: a tile deselected at t_ = 0.4 fades from 0.4 down to 0.
        anim_.setStartValue(t_);
        anim_.setEndValue(on ? 1.0 : 0.0);
        anim_.start();
    }
    bool selected() const { return selected_; }
    QSize sizeHint() const override { return {400, 64}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = kPosChoiceBrand;
        tint.setAlphaF(0.08);
        // The frame grows from 1 to 2 pixels with t_. A pen is centred on its outline, so the box
        // is inset by half the width to keep the stroke from being cut at the widget's edge.
        const double border = 1.0 + t_;
        const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        p.setPen(QPen(posChoiceMix(kPosChoiceBorder, kPosChoiceBrand, t_), border));
        p.setBrush(posChoiceMix(Qt::white, posChoiceMix(Qt::white, kPosChoiceBrand, 0.08), t_));
        p.drawRoundedRect(box, 10, 10);
        p.setPen(kPosChoiceBrand);
        p.setFont(AppTheme::iconFont(26));
        p.drawText(QRect(14, 0, 32, height()), Qt::AlignCenter, AppTheme::iconText("storefront"));
        p.setPen(QColor(0x21, 0x21, 0x21));
        p.setFont(AppTheme::textFont(15, QFont::DemiBold));
        const int textLeft = 58;
        // The 48 pixels held back on the right are for the check mark, drawn from width() - 44. A
        // tile 400 wide leaves 400 - 58 - 48 = 294 for the name, which is elided beyond that.
        const int textWidth = width() - textLeft - 48;
        p.drawText(QRect(textLeft, 10, textWidth, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(nom_, Qt::ElideRight, textWidth));
        p.setPen(QColor(0x75, 0x75, 0x75));
        p.setFont(AppTheme::textFont(12));
        p.drawText(QRect(textLeft, 34, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, code_);
        // The check mark's opacity is t_ itself, so it fades in step with the frame; at 0 there is
        // nothing to draw.
        if (t_ > 0) {
            QColor c = kPosChoiceBrand;
            c.setAlphaF(t_);
            p.setPen(c);
            p.setFont(AppTheme::iconFont(24));
            p.drawText(QRect(width() - 44, 0, 32, height()), Qt::AlignCenter, AppTheme::iconText("check_circle"));
        }
    }

private:
    QString nom_;
    QString code_;
    bool selected_ = false;
    // Progress of the selected look, from 0 (plain) to 1 (selected). During an animation it lags
    // behind selected_, which changes at once.
    double t_ = 0;
    QVariantAnimation anim_;
};

// A small white ring turning in the busy "Confirmer" button.
class PosChoiceBusyRing : public QWidget {
public:
    explicit PosChoiceBusyRing(QWidget* parent) : QWidget(parent) {
        setFixedSize(20, 20);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // With a tick each 50 ms, 12 steps of 30 degrees make a full turn in 600 ms. The
            // modulo keeps the angle below 360 however long the ring runs.
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

protected:
    // The timer is tied to visibility, so showing or hiding the ring is all setBusy() has to do,
    // and a hidden ring causes no wake-ups.
    void showEvent(QShowEvent*) override { timer_.start(50); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        // drawArc() counts in sixteenths of a degree and counter-clockwise, hence the factor 16
        // and the minus sign that makes the ring turn clockwise. The 270 degree span leaves a
        // quarter open, without which the turning would not show.
        p.drawArc(QRectF(2, 2, 16, 16), -angle_ * 16, 270 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 0;
};

}  // namespace

EmplacementSelectionScreen::EmplacementSelectionScreen(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("emplacementSelectionScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF5));
    setPalette(pal);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 24, 24, 24);
    page->addStretch(1);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("posChoiceCard"));
    card->setMaximumWidth(480);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    card->setStyleSheet(QStringLiteral("#posChoiceCard { background: white; border-radius: 16px; }"));
    page->addWidget(card, 0, Qt::AlignHCenter);
    page->addStretch(1);

    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(28, 28, 28, 28);
    col->setSpacing(12);
    auto* icon = new QLabel(AppTheme::iconText("storefront"));
    icon->setFont(AppTheme::iconFont(48));
    icon->setStyleSheet(QStringLiteral("color: #006699;"));
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    auto* titre = new QLabel(QString::fromUtf8(kTitre));
    titre->setObjectName(QStringLiteral("posChoiceTitle"));
    titre->setFont(AppTheme::textFont(20, QFont::Bold));
    titre->setAlignment(Qt::AlignCenter);
    titre->setWordWrap(true);
    col->addWidget(titre);
    auto* texte = new QLabel(QString::fromUtf8(kTexte));
    texte->setFont(AppTheme::textFont(13));
    texte->setStyleSheet(QStringLiteral("color: #616161;"));
    texte->setAlignment(Qt::AlignCenter);
    texte->setWordWrap(true);
    col->addWidget(texte);
    col->addSpacing(8);

    // These pointers lead into options_.entrepots, which the constructor leaves unchanged. They
    // serve the building of the tiles and are not kept.
    std::vector<const Entrepot*> pdv;
    for (const auto& e : options_.entrepots)
        if (e.type == TypeEmplacement::pointVente) pdv.push_back(&e);
    if (pdv.empty()) {
        auto* vide = new QLabel(QString::fromUtf8(kAucunPdv));
        vide->setObjectName(QStringLiteral("posChoiceEmpty"));
        vide->setWordWrap(true);
        vide->setStyleSheet(QStringLiteral(
            "background: #FFF3E0; border: 1px solid #FFB74D; border-radius: 8px; padding: 12px; color: #E65100;"));
        col->addWidget(vide);
    } else {
        auto* holder = new QWidget;
        auto* list = new QVBoxLayout(holder);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(8);
        for (const Entrepot* e : pdv) {
            auto* tile = new PosChoiceTile(*e, holder);
            // The click handler outlives the local pointer list, so it captures its own copy of
            // the id.
            const std::string id = e->id;
            connect(tile, &QAbstractButton::clicked, this, [this, id] { select(id); });
            list->addWidget(tile);
            // The id is stored beside its tile because refreshLook() matches the selection by id;
            // the insertion order is also what listed() returns.
            tiles_.emplace_back(id, tile);
        }
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(holder);
        scroll->viewport()->setAutoFillBackground(false);
        holder->setAutoFillBackground(false);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Up to five tiles show without scrolling.
        scroll->setMaximumHeight(static_cast<int>(std::min<std::size_t>(pdv.size(), 5)) * 72);
        // A tile takes 64 pixels plus 8 of spacing, and the last needs no spacing. One tile asks
        // for 72 - 8 = 64, three or more for 3 * 72 - 8 = 208, so a long list can shrink to three
        // visible tiles in a low window.
        scroll->setMinimumHeight(std::min(static_cast<int>(pdv.size()), 3) * 72 - 8);
        col->addWidget(scroll);
    }
    col->addSpacing(12);
    confirmer_ = new QPushButton(QStringLiteral("Confirmer"));
    confirmer_->setObjectName(QStringLiteral("posChoiceConfirm"));
    confirmer_->setMinimumHeight(46);
    confirmer_->setCursor(Qt::PointingHandCursor);
    confirmer_->setFont(AppTheme::textFont(15, QFont::DemiBold));
    confirmer_->setStyleSheet(QStringLiteral(
        "QPushButton { background: #006699; color: white; border: none; border-radius: 8px; }"
        "QPushButton:disabled { background: #B0BEC5; color: #ECEFF1; }"));
    connect(confirmer_, &QPushButton::clicked, this, [this] { confirmer(); });
    // The layout sits inside the button itself, so the ring stays centred in it at any width.
    auto* ringRow = new QHBoxLayout(confirmer_);
    ringRow->setContentsMargins(0, 0, 0, 0);
    ring_ = new PosChoiceBusyRing(confirmer_);
    ringRow->addWidget(ring_, 0, Qt::AlignCenter);
    ring_->hide();
    col->addWidget(confirmer_);
    // Nothing is selected yet, so this first call leaves the button disabled.
    refreshLook();
}

EmplacementSelectionScreen::~EmplacementSelectionScreen() { *alive_ = false; }

std::vector<std::string> EmplacementSelectionScreen::listed() const {
    std::vector<std::string> out;
    for (const auto& [id, tile] : tiles_) out.push_back(id);
    return out;
}

// Ignored while a confirmation runs, so the choice on screen stays the one being applied. An id
// that is unknown or not a point of sale leaves the previous selection in place.
void EmplacementSelectionScreen::select(const std::string& entrepotId) {
    if (busy_) return;
    for (const auto& e : options_.entrepots)
        if (e.id == entrepotId && e.type == TypeEmplacement::pointVente) selection_ = e;
    refreshLook();
}

// The cast holds because the constructor is the one place that fills tiles_, and it puts nothing
// but PosChoiceTile in it.
void EmplacementSelectionScreen::refreshLook() {
    for (const auto& [id, tile] : tiles_)
        static_cast<PosChoiceTile*>(tile)->setSelected(selection_ && selection_->id == id);
    confirmer_->setEnabled(selection_ && !busy_);
}

// The label is emptied so that the ring stands alone in the button. busy_ must be set before
// refreshLook(), which reads it to disable or enable the button.
void EmplacementSelectionScreen::setBusy(bool busy) {
    busy_ = busy;
    confirmer_->setText(busy ? QString() : QStringLiteral("Confirmer"));
    ring_->setVisible(busy);
    refreshLook();
}

void EmplacementSelectionScreen::confirmer() {
    // The method is public, so it checks for itself what the disabled button already prevents for
    // clicks: no selection, or a second run during the first.
    if (!selection_ || busy_) return;
    setBusy(true);
    // Both services are resolved here and captured by reference, so an injected one must live
    // until the work step has ended.
    IsarDatabaseService& db = options_.db ? *options_.db : IsarDatabaseService::instance();
    EmplacementSessionService& session = options_.session ? *options_.session : EmplacementSessionService::instance();
    struct Issue {
        bool choisi = false;
        std::string erreur;
    };
    // Shared by both steps so that it lives until the later of them is finished. It has three
    // outcomes: choisi set, an error text, or neither, which means that no location was found.
    auto issue = std::make_shared<Issue>();
    // The user and entrepot ids are copied in and this is not captured, so the step does not
    // depend on the screen still being there.
    auto work = [&db, &session, userId = options_.user.id, entrepotId = selection_->id, issue] {
        try {
            if (auto e = EmplacementConnexion::emplacementDeTravail(db.getEmplacementsByEntrepot(entrepotId))) {
                session.setEmplacementActif(userId, *e);
                issue->choisi = true;
            }
        } catch (const std::exception& e) {
            issue->erreur = e.what();
            // An exception with an empty text would look like the outcome without a location, so
            // it gets a text of its own.
            if (issue->erreur.empty()) issue->erreur = "erreur inconnue";
        }
    };
    auto done = [this, alive = std::weak_ptr<bool>(alive_), issue] {
        // alive_ is owned by the screen and held weakly here, so lock() fails once the screen is
        // destroyed, and the members below are not touched.
        if (!alive.lock()) return;
        if (issue->choisi) {
            // Busy until the next screen takes this one's place.
            if (options_.openNext) options_.openNext();
            return;
        }
        // selection_ is kept, so the button is enabled again and the same point of sale can be
        // retried.
        setBusy(false);
        if (!issue->erreur.empty()) {
            showMessage(this, QStringLiteral("Erreur : ") + QString::fromStdString(issue->erreur), MessageKind::failure);
        } else {
            showMessage(this, QString::fromUtf8(kAucunEmplacement), MessageKind::failure, std::chrono::seconds(4));
        }
    };
    if (options_.worker) {
        options_.worker(std::move(work), std::move(done));
        // Both steps have been moved into the runner and are no longer usable here, so the path
        // below must not follow.
        return;
    }
    // The screens' worker pool, whose end the application waits for: a
    // detached thread could still write the session while the process ends.
    ScreenLoad(this).start([work = std::move(work), done = std::move(done)]() -> std::function<void()> {
        // The work runs inside the job, and done is returned from it instead of being called,
        // which keeps the widget updates out of the job.
        work();
        return done;
    });
}

}  // namespace tavrin::stocks
