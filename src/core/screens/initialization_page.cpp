#include "core/screens/initialization_page.h"

#include <QEasingCurve>
#include <numbers>
#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/responsive/device_type.h"
#include "core/screens/auth_brand_panel.h"
#include "core/theme/app_theme.h"
#include "core/theme/pattern_painter.h"
#include "platform/build_info.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace tavrin {

namespace {

// Animation frames: about sixty a second, on the application clock.
constexpr std::chrono::milliseconds kFrame{16};

std::int64_t clockNowUs() { return Clock::instance().nowMicrosecondsUtc(); }

QLabel* whiteLabel(const QString& text, const QFont& font, int alpha, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,%1); background: transparent;").arg(alpha));
    return label;
}

}  // namespace

// --- spinner ------------------------------------------------------------------------

RotatingSpinner::RotatingSpinner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("rotatingSpinner"));
    setFixedSize(40, 40);
    setAttribute(Qt::WA_TranslucentBackground);
}

void RotatingSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QPointer<RotatingSpinner> self(this);
    tick_ = Clock::instance().startTimer(kFrame, true, [self] {
        if (self) self->update();
    });
}

void RotatingSpinner::hideEvent(QHideEvent* event) {
    tick_.reset();
    QWidget::hideEvent(event);
}

void RotatingSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = 2.5;
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    p.setPen(QPen(QColor(255, 255, 255, 38), stroke));
    p.drawEllipse(box);
    // One turn a second; the arc's length breathes between a quarter and three quarters.
    const double phase = static_cast<double>(clockNowUs() % 1000000) / 1000000.0;
    const double breathe = static_cast<double>(clockNowUs() % 1400000) / 1400000.0;
    const int span = static_cast<int>((90 + 180 * (0.5 - 0.5 * std::cos(breathe * 2 * std::numbers::pi))) * 16);
    QPen arc(Qt::white, stroke);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    p.drawArc(box, static_cast<int>(-phase * 360 * 16), span);
}

// --- step indicator ------------------------------------------------------------------

InitializationStepIndicator::InitializationStepIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("initializationStep"));
    setAttribute(Qt::WA_TranslucentBackground);
    QFont f = AppTheme::textFont(14);
    f.setItalic(true);
    setFont(f);
    current_ = QString::fromStdString(InitializationPage::stepNotifier().value());
    QPointer<InitializationStepIndicator> self(this);
    step_ = InitializationPage::stepNotifier().addListener([self](const std::string& text) {
        if (self) self->setText(QString::fromStdString(text));
    });
}

QSize InitializationStepIndicator::sizeHint() const { return {fontMetrics().horizontalAdvance(current_) + 24, fontMetrics().height() + 4}; }

void InitializationStepIndicator::setText(const QString& text) {
    if (text == current_) return;
    previous_ = current_;
    current_ = text;
    progress_ = 0;
    fadeStart_ = clockNowUs();
    updateGeometry();
    QPointer<InitializationStepIndicator> self(this);
    fade_ = Clock::instance().startTimer(kFrame, true, [self] {
        if (!self) return;
        const double elapsed = static_cast<double>(clockNowUs() - self->fadeStart_);
        self->progress_ = std::min(1.0, elapsed / static_cast<double>(std::chrono::microseconds(kFade).count()));
        self->update();
        if (self->progress_ >= 1.0) self->fade_.reset();
    });
    update();
}

void InitializationStepIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    const auto draw = [&](const QString& text, double opacity) {
        if (opacity <= 0 || text.isEmpty()) return;
        p.setPen(QColor(255, 255, 255, static_cast<int>(255 * 0.7 * opacity)));
        p.drawText(rect(), Qt::AlignCenter, text);
    };
    draw(previous_, 1.0 - progress_);
    draw(current_, progress_);
}

// --- loading view ---------------------------------------------------------------------

LoadingScreenContent::LoadingScreenContent(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loadingView"));
    centre_ = new QWidget(this);
    auto* centre = new QVBoxLayout(centre_);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(0);

    // No application picture is shipped: the tile holds the business icon.
    auto* tile = new QLabel(AppTheme::iconText("business"), centre_);
    tile->setObjectName(QStringLiteral("loadingLogoTile"));
    tile->setFixedSize(120, 120);
    tile->setAlignment(Qt::AlignCenter);
    tile->setFont(AppTheme::iconFont(60));
    tile->setStyleSheet(QStringLiteral("font-family: \"%1\"; background: white; color: %2; border-radius: 24px;")
                            .arg(AppTheme::iconFontFamily(), QColor(AppTheme::primary).name()));
    centre->addWidget(tile, 0, Qt::AlignHCenter);
    centre->addSpacing(32);
    QFont nameFont = AppTheme::textFont(36, QFont::Bold);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    auto* name = whiteLabel(QStringLiteral("TavrinERP"), nameFont, 255, centre_);
    name->setObjectName(QStringLiteral("loadingProductName"));
    centre->addWidget(name, 0, Qt::AlignHCenter);
    centre->addSpacing(8);
    auto* tagline = whiteLabel(QStringLiteral("Système de gestion intégré"), AppTheme::textFont(16), 204, centre_);
    tagline->setObjectName(QStringLiteral("loadingTagline"));
    centre->addWidget(tagline, 0, Qt::AlignHCenter);

    // The bottom column, 80 above the bottom edge.
    bottom_ = new QWidget(this);
    auto* column = new QVBoxLayout(bottom_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new RotatingSpinner(bottom_), 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(new InitializationStepIndicator(bottom_));
    column->addSpacing(10);
    QFont waitFont = AppTheme::textFont(13);
    waitFont.setItalic(true);
    auto* wait = whiteLabel(QStringLiteral("Veuillez patienter..."), waitFont, 153, bottom_);
    wait->setObjectName(QStringLiteral("loadingWait"));
    column->addWidget(wait);
    failure_ = new QWidget(bottom_);
    auto* failure = new QVBoxLayout(failure_);
    failure->setContentsMargins(24, 10, 24, 0);
    failure->setSpacing(10);
    error_ = whiteLabel(QString(), AppTheme::textFont(13, QFont::DemiBold), 255, failure_);
    error_->setObjectName(QStringLiteral("initializationError"));
    error_->setWordWrap(true);
    failure->addWidget(error_);
    failure_->hide();
    column->addWidget(failure_);
    retry_ = new QPushButton(QStringLiteral("Réessayer"), failure_);
    retry_->setObjectName(QStringLiteral("initializationRetry"));
    retry_->setStyleSheet(QStringLiteral("QPushButton { color: white; border: 1px solid white; border-radius: 8px; "
                                         "padding: 6px 16px; background: transparent; }"));
    retry_->hide();
    connect(retry_, &QPushButton::clicked, this, [this] {
        failure_->hide();
        resizeEvent(nullptr);
        if (onRetry_) onRetry_();
    });
    failure->addWidget(retry_, 0, Qt::AlignHCenter);

    version_ = whiteLabel(QString::fromLatin1(applicationVersion()), AppTheme::textFont(12), 153, this);
    version_->setObjectName(QStringLiteral("loadingVersion"));
}

void LoadingScreenContent::showError(const QString& text, std::function<void()> retry) {
    error_->setText(text);
    failure_->show();
    onRetry_ = std::move(retry);
    retry_->setVisible(static_cast<bool>(onRetry_));
    resizeEvent(nullptr);
}

void LoadingScreenContent::resizeEvent(QResizeEvent* event) {
    if (event) QWidget::resizeEvent(event);
    const int h = bottom_->sizeHint().height();
    const int bottomTop = height() - 80 - h;
    bottom_->setGeometry(0, bottomTop, width(), h);
    bottom_->raise();
    // Centred in the window, but lifted on a short one rather than run
    // under the bottom column.
    const int ch = centre_->sizeHint().height();
    const int cw = std::max(centre_->sizeHint().width(), width());
    const int y = std::max(0, std::min((height() - ch) / 2, bottomTop - 24 - ch));
    centre_->setGeometry((width() - cw) / 2, y, cw, ch);
    version_->adjustSize();
    version_->move(24, height() - 24 - version_->height());
}

void LoadingScreenContent::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor(0x00, 0x66, 0x99));
    gradient.setColorAt(1, QColor(0x00, 0x44, 0x66));
    p.fillRect(rect(), gradient);
    PatternPainter::paint(p, QSizeF(size()));
    // The logo tile's soft shadow.
    if (const auto* tile = findChild<QLabel*>(QStringLiteral("loadingLogoTile"))) {
        const QRect box(tile->mapTo(this, QPoint(0, 0)), tile->size());
        for (int i = 1; i <= 6; ++i) {
            QPainterPath path;
            path.addRoundedRect(QRectF(box).adjusted(-i, -i + 4, i, i + 4), 24.0 + i, 24.0 + i);
            p.fillPath(path, QColor(0, 0, 0, 10));
        }
    }
}

// --- page -----------------------------------------------------------------------------

ValueNotifier<std::string>& InitializationPage::stepNotifier() {
    static ValueNotifier<std::string> notifier{"Démarrage..."};
    return notifier;
}

InitializationPage::InitializationPage(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("initializationPage"));
    setWindowTitle(QStringLiteral("Tavrin ERP"));
    loading_ = new LoadingScreenContent(this);
    initializeApp();
}

InitializationPage::~InitializationPage() { *alive_ = false; }

QString InitializationPage::stepText() const {
    const auto* indicator = findChild<InitializationStepIndicator*>();
    return indicator ? indicator->text() : QString();
}

void InitializationPage::initializeApp() {
    StartupHandle run;
    if (!waitedOnce_) {
        run = options_.startup;
        waitedOnce_ = true;
    } else if (options_.restart) {
        run = options_.restart();
    }
    if (!run) return fail(QStringLiteral("aucune séquence de démarrage"));
    std::weak_ptr<bool> alive = alive_;
    run->whenDone([this, alive] {
        if (alive.expired()) return;  // the page left the screen first
        onStartupDone();
    });
}

void InitializationPage::onStartupDone() {
    if (ready_ && login_) return;
    try {
        QWidget* login = options_.createLogin ? options_.createLogin() : nullptr;
        if (!login) throw std::runtime_error("écran de connexion indisponible");
        login_ = login;
        login->setParent(this);
        panel_ = new AuthBrandPanel(120, false, QStringLiteral("Systeme de gestion integré"), this);
        panel_->setObjectName(QStringLiteral("loginLeftPanel"));
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    ready_ = true;
    fraction_ = 1.0;
    handedOver_ = false;
    layoutLayers();
    std::weak_ptr<bool> alive = alive_;
    pause_ = Clock::instance().startTimer(kPause, false, [this, alive] {
        if (alive.expired()) return;
        afterPause();
    });
}

void InitializationPage::afterPause() {
    pause_.reset();
    if (!isMobileOrTablet(this)) {
        shrinkStart_ = clockNowUs();
        std::weak_ptr<bool> alive = alive_;
        shrink_ = Clock::instance().startTimer(kFrame, true, [this, alive] {
            if (alive.expired()) return;
            onShrinkTick();
        });
        return;
    }
    finishHandOver();
}

void InitializationPage::onShrinkTick() {
    const double total = static_cast<double>(std::chrono::microseconds(kShrink).count());
    const double t = std::min(1.0, static_cast<double>(clockNowUs() - shrinkStart_) / total);
    fraction_ = 1.0 - (1.0 - kFinalFraction) * QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t);
    layoutLayers();
    if (t < 1.0) return;
    shrink_.reset();
    finishHandOver();
}

void InitializationPage::finishHandOver() {
    if (handedOver_ || !login_) return;
    handedOver_ = true;
    QWidget* login = login_;
    login_ = nullptr;
    // The handler takes the login screen away and removes this page.
    if (options_.handOver) options_.handOver(login);
}

void InitializationPage::fail(const QString& message) {
    error_ = QString::fromUtf8(kErrorPrefix) + message;
    log::error(error_.toStdString());
    std::weak_ptr<bool> alive = alive_;
    loading_->showError(error_, [this, alive] {
        if (alive.expired()) return;
        error_.clear();
        initializeApp();
    });
}

void InitializationPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutLayers();
}

void InitializationPage::layoutLayers() {
    loading_->setGeometry(rect());
    const bool layers = ready_ && login_ && !isMobileOrTablet(this);
    if (login_) {
        login_->setGeometry(rect());
        login_->setVisible(layers);
    }
    if (panel_) {
        panel_->setGeometry(0, 0, static_cast<int>(width() * fraction_), height());
        panel_->setVisible(layers);
        if (layers) panel_->raise();
    }
    loading_->setVisible(!layers);
    if (!layers) loading_->raise();
}

}  // namespace tavrin
