/*
 * Builds and paints the bar above the desktop home: a search field, a connection badge and the
 * user chip, laid out in one row. The bar works by push: setInputs stores the shell's values first
 * and then hands them to the child widgets, while the callbacks run later from clicks and typing.
 * The badge also works by itself, since two watched states and a timer all lead to its refresh,
 * which recomputes one data record that the label, tooltip, cursor, click and painting share. The
 * choice of that record sits in a static function that depends only on its arguments.
 */
#include "features/home/widgets/erp_topbar.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/repository/dadud_service.h"
#include "core/repository/lan_http.h"
#include "core/responsive/device_type.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/synced_image_widget.h"
#include "platform/clock.h"
#include "features/home/widgets/erp_avatar.h"
#include "features/home/widgets/shell_palette.h"
#include "features/home/widgets/shell_style.h"
#include "features/notifications/widgets/notification_bell.h"
#include "features/notifications/widgets/notification_palette.h"

namespace tavrin::home {
namespace {

// Gives the "#rrggbb" form that style sheets take; any alpha in the value is dropped.
QString topbarHex(QRgb c) { return QColor(c).name(); }

// Resolved anew at each call and returned by reference, so listening and reading reach the same
// object. An object handed in through the sources is not owned here and must outlive the badge.
DadudService& topbarConnection(const StatusSources& s) { return s.connection ? *s.connection : DadudService::instance(); }
ValueNotifier<MongoSyncStatus>& topbarStatus(const StatusSources& s) {
    return s.status ? *s.status : MongoSyncService::instance().statusNotifier;
}

}  // namespace

// --- search bar -----------------------------------------------------------------------

ErpSearchBar::ErpSearchBar(std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("searchBar"));
    setFixedHeight(40);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(8);
    icon_ = new QLabel(AppTheme::iconText("search"), this);
    icon_->setFont(AppTheme::iconFont(18));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("searchField"));
    field_->setFrame(false);
    field_->setFont(AppTheme::textFont(13));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    // The frame is painted by this widget but the focus belongs to the field, so the field's focus
    // events have to be watched from here.
    field_->installEventFilter(this);
    clear_ = new QPushButton(this);
    clear_->setObjectName(QStringLiteral("searchClear"));
    clear_->setFixedSize(20, 20);
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setIcon(AppTheme::icon("close", QColor(Qt::white), 12));
    // A radius of 10 on a 20 px button makes it a full circle.
    clear_->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 10px; }")
                              .arg(topbarHex(ShellPalette::statusGrey)));
    clear_->hide();
    row->addWidget(icon_);
    row->addWidget(field_, 1);
    row->addWidget(clear_);
    // The callback is looked up at each change, so setOnChanged can swap it without reconnecting.
    // An empty one is allowed: the clear button still follows the text.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (onChanged_) onChanged_(text);
        clear_->setVisible(!text.isEmpty());
    });
    connect(clear_, &QPushButton::clicked, this, [this] {
        field_->clear();  // reports "" through textChanged
        // The click may have taken the focus to the button; giving it back lets the user type the
        // next search at once.
        field_->setFocus(Qt::OtherFocusReason);
    });
    // Needs the field and the icon to exist already, so it comes last.
    refreshLook();
}

void ErpSearchBar::reset() {
    // With the field's signals blocked, the textChanged handler does not run: the owner hears
    // nothing, but the clear button is not updated either, which is why it is hidden by hand
    // below.
    const QSignalBlocker quiet(field_);
    field_->clear();
    clear_->hide();
}

bool ErpSearchBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) refreshLook();
    // The event is only observed; passing it on lets the field still handle its own focus change.
    return QWidget::eventFilter(watched, event);
}

// Placeholder and icon colour are set here, while the background and outline are chosen in
// paintEvent from the same focus state; the update() call keeps the two in step.
void ErpSearchBar::refreshLook() {
    const bool focused = field_->hasFocus();
    field_->setPlaceholderText(focused ? QStringLiteral("Nom du module…") : QStringLiteral("Rechercher un module…"));
    icon_->setStyleSheet(QStringLiteral("color: %1;").arg(focused ? topbarHex(AppTheme::primary) : topbarHex(ShellPalette::greyIcon)) +
                         glyphCss(18));
    update();
}

void ErpSearchBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = field_->hasFocus();
    QPainterPath path;
    // The half-pixel inset centres the outline on the edge pixels: a 320 by 40 widget gets a path
    // from 0.5 to 319.5 across and 0.5 to 39.5 down.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(path, QColor(focused ? QRgb(0xFFFFFFFF) : ShellPalette::searchIdle));
    if (focused) {
        p.setPen(QPen(QColor(AppTheme::primary), 1.2));
        p.drawPath(path);
    }
}

// --- status badge -----------------------------------------------------------------------

ErpStatusBadge::ErpStatusBadge(bool clientMode, std::function<void()> onOpenSyncSettings, StatusSources sources,
                               QWidget* parent)
    : QWidget(parent), clientMode_(clientMode), onOpenSyncSettings_(std::move(onOpenSyncSettings)),
      sources_(std::move(sources)) {
    setObjectName(QStringLiteral("statusBadge"));
    auto* row = new QHBoxLayout(this);
    // The 22 px on the left keep the text clear of the painted dot, which spans x = 10 to 16.
    row->setContentsMargins(22, 5, 10, 5);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("statusLabel"));
    text_->setFont(AppTheme::textFont(11, QFont::DemiBold));
    row->addWidget(text_);
    serverWatch_ = topbarConnection(sources_).connectedNotifier().listen([this](const bool&) { refresh(); });
    statusWatch_ = topbarStatus(sources_).addListener([this](const MongoSyncStatus&) { refresh(); });
    {
        // Clients come and go without a notice: the count is asked again;
        // on a client machine, whether the server said it was removed.
        QPointer<ErpStatusBadge> self(this);
        // The tick holds a QPointer, which reads null once the badge is destroyed, so a late tick
        // does nothing. The scope object is created before refresh and lives through it, so it
        // covers the connection calls made there.
        clientsTimer_ = Clock::instance().startTimer(std::chrono::duration_cast<Duration>(std::chrono::seconds(3)),
                                                     true, [self] {
                                                         const LanBackgroundScope own;
                                                         if (self) self->refresh();
                                                     });
    }
    // Fills the data record before the first paint; until then it has colour 0, no text and no
    // action.
    refresh();
}

// An empty onTap in the result means the badge is not clickable. In client mode the sync status,
// the client count and syncNow are ignored, and removal is tested before the connection: removed
// and connected together still give the red "Poste retiré du serveur".
ErpStatusBadge::Data ErpStatusBadge::dataFor(bool clientMode, bool serverConnected, MongoSyncStatus status,
                                             std::function<void()> openSyncSettings, std::function<void()> syncNow,
                                             std::size_t clients, bool removed) {
    if (clientMode) {
        // Reached but no longer known: the till must be joined again, which
        // its section offers.
        if (removed)
            return {ShellPalette::statusRed, QStringLiteral("Poste retiré du serveur"), std::move(openSyncSettings),
                    QString::fromUtf8(DadudService::kRemoved)};
        if (serverConnected) return {ShellPalette::statusGreen, QStringLiteral("Serveur connecté"), {}, {}};
        return {ShellPalette::statusRed, QStringLiteral("Serveur déconnecté"), std::move(openSyncSettings),
                QStringLiteral("Paramètres de synchronisation")};
    }
    // The client count matters only in the disconnected case. With 0 clients the badge is grey
    // "Non synchronisé", with 1 it is green in the singular, with 3 it reads "Serveur local · 3
    // postes connectés"; with 3 clients and a connected status it stays "Synchronisé".
    switch (status) {
    case MongoSyncStatus::disconnected:
        // Serving client machines without the cloud is not "unsynchronised":
        // the machines of the site share their data through this one.
        if (clients > 0)
            return {ShellPalette::statusGreen,
                    clients == 1 ? QStringLiteral("Serveur local · 1 poste connecté")
                                 : QStringLiteral("Serveur local · %1 postes connectés").arg(clients),
                    std::move(syncNow), QStringLiteral("Non synchronisé avec le cloud — Lancer la synchronisation")};
        return {ShellPalette::statusGrey, QStringLiteral("Non synchronisé"), std::move(syncNow),
                QStringLiteral("Lancer la synchronisation")};
    // No action while a connection or a sync is under way, so a click cannot start another one;
    // reconnecting below has none either.
    case MongoSyncStatus::connecting:
        return {ShellPalette::statusBlue, QStringLiteral("Connexion…"), {}, QStringLiteral("Connexion en cours…")};
    case MongoSyncStatus::connected:
        return {ShellPalette::statusGreen, QStringLiteral("Synchronisé"), std::move(syncNow),
                QStringLiteral("Synchroniser maintenant")};
    case MongoSyncStatus::syncing:
        return {ShellPalette::statusBlue, QStringLiteral("Synchronisation…"), {},
                QStringLiteral("Synchronisation en cours…")};
    // Unlike reconnecting, an error keeps the click, which is how the user retries.
    case MongoSyncStatus::error:
        return {ShellPalette::statusRed, QStringLiteral("Erreur sync"), std::move(syncNow),
                QStringLiteral("Réessayer la synchronisation")};
    case MongoSyncStatus::reconnecting:
        return {ShellPalette::statusRed, QStringLiteral("Déconnecté"), {},
                QStringLiteral("Connexion perdue — reconnexion automatique en cours")};
    }
    // Reached only for a value outside the cases above; it gives a blank record without action.
    return {};
}

void ErpStatusBadge::setClientMode(bool clientMode, std::function<void()> onOpenSyncSettings) {
    clientMode_ = clientMode;
    onOpenSyncSettings_ = std::move(onOpenSyncSettings);
    refresh();
}

QString ErpStatusBadge::label() const { return data_.label; }

// The single place that writes the data record. Whatever changes an input of the badge has to end
// here, or the text, tooltip, cursor and painted colours would go on showing the old state.
void ErpStatusBadge::refresh() {
    // A copy, because it is moved into dataFor below and the stored source must still be there for
    // the next refresh.
    auto syncNow = sources_.syncNow;
    if (!syncNow)
        syncNow = [] {
            // Not waited for: the badge follows the status it publishes.
            (void)MongoSyncService::instance().syncNow();
        };
    // Stays 0 on a client machine and when no counter was given, so the local server wording
    // cannot appear there.
    const std::size_t clients = !clientMode_ && sources_.connectedClients ? sources_.connectedClients() : 0;
    // The settings callback is passed as a copy for the same reason. The removed state is asked
    // for only in client mode.
    data_ = dataFor(clientMode_, topbarConnection(sources_).connectedNotifier().value(), topbarStatus(sources_).value(),
                    onOpenSyncSettings_, std::move(syncNow), clients,
                    clientMode_ && topbarConnection(sources_).removedFromServer());
    text_->setText(data_.label);
    text_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(topbarHex(data_.color)));
    setToolTip(data_.tooltip);
    setCursor(data_.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void ErpStatusBadge::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && data_.onTap) {
        // Runs a copy, since the action may change a watched state and so bring refresh back here,
        // which would replace the stored function while it is still running.
        const auto tap = data_.onTap;
        tap();
    }
}

void ErpStatusBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill(data_.color);
    fill.setAlphaF(0.08);
    QColor border(data_.color);
    border.setAlphaF(0.22);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 20, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(data_.color));
    // The dot is centred at x = 13 with radius 3, inside the 22 px left margin of the row.
    p.drawEllipse(QPointF(13, height() / 2.0), 3, 3);
}

// --- top bar ---------------------------------------------------------------------------

ErpTopbar::ErpTopbar(StatusSources sources, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("erpTopbar"));
    setFixedHeight(72);
    auto* row = new QHBoxLayout(this);
    // The 1 px at the bottom is kept free for the separator line drawn in paintEvent.
    row->setContentsMargins(20, 0, 20, 1);
    row->setSpacing(12);

    auto* logo = new SyncedImageWidget(this);
    logo->setObjectName(QStringLiteral("topbarLogo"));
    logo->setCategory("logos");
    logo->setImageSize(40, 40);
    logo->setFit(SyncedImageWidget::Fit::cover);
    logo->setBorderRadius(20);
    logo->hide();
    logo_ = logo;
    logoGap_ = new QWidget(this);
    logoGap_->setObjectName(QStringLiteral("logoGap"));
    logoGap_->setFixedSize(12, 1);
    logoGap_->hide();
    // The image can settle after setInputs has returned, so the choice between logo and gap is
    // made again at that moment.
    connect(logo, &SyncedImageWidget::settled, this, [this] { showLogoOrGap(); });
    company_ = new QLabel(this);
    company_->setObjectName(QStringLiteral("companyName"));
    company_->setFont(AppTheme::textFont(15, QFont::Bold));
    company_->setMaximumWidth(180);
    // Starts without a callback; setInputs supplies it and decides whether the field shows at all.
    search_ = new ErpSearchBar({}, this);
    badge_ = new ErpStatusBadge(false, {}, std::move(sources), this);

    auto* chip = new QWidget(this);
    chip->setObjectName(QStringLiteral("userChip"));
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(6, 4, 6, 4);
    chipRow->setSpacing(8);
    avatar_ = new ErpAvatar(std::nullopt, QStringLiteral("U"), 28, chip);
    // Both names sit in one widget so that the tablet form can hide them together, while an empty
    // group name hides only its own label.
    chipTexts_ = new QWidget(chip);
    auto* texts = new QVBoxLayout(chipTexts_);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    userName_ = new QLabel(chipTexts_);
    userName_->setObjectName(QStringLiteral("chipUserName"));
    userName_->setFont(AppTheme::textFont(13, QFont::Bold));
    groupName_ = new QLabel(chipTexts_);
    groupName_->setObjectName(QStringLiteral("chipGroupName"));
    groupName_->setFont(AppTheme::textFont(11));
    groupName_->setStyleSheet(QStringLiteral("color: %1;").arg(topbarHex(ShellPalette::greyIcon)));
    texts->addWidget(userName_);
    texts->addWidget(groupName_);
    logout_ = new QPushButton(chip);
    logout_->setObjectName(QStringLiteral("logoutButton"));
    logout_->setToolTip(QStringLiteral("Se déconnecter"));
    logout_->setCursor(Qt::PointingHandCursor);
    logout_->setFixedSize(30, 30);
    logout_->setIcon(AppTheme::icon("logout", QColor(ShellPalette::greyIcon), 16));
    logout_->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 8px; background: transparent; }"
                                          "QPushButton:hover { background: %1; }")
                               .arg(topbarHex(ShellPalette::logoutTint)));
    // Reads the callback at click time, so the latest inputs count, and runs a copy because
    // logging out may lead to new inputs that replace the stored one.
    connect(logout_, &QPushButton::clicked, this, [this] {
        const auto logout = inputs_.onLogout;
        if (logout) logout();
    });
    chipRow->addWidget(avatar_);
    chipRow->addWidget(chipTexts_);
    chipRow->addWidget(logout_);
    // The id selector keeps the border on the chip itself; without it the labels and other
    // children would inherit the rule.
    chip->setStyleSheet(QStringLiteral("#userChip { border: 1px solid %1; border-radius: 12px; }")
                            .arg(topbarHex(ShellPalette::topbarLine)));
    chip->setAttribute(Qt::WA_StyledBackground);

    row->addWidget(logo_, 0, Qt::AlignVCenter);
    row->addWidget(logoGap_, 0, Qt::AlignVCenter);
    row->addWidget(company_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(search_, 0, Qt::AlignVCenter);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    row->addWidget(chip, 0, Qt::AlignVCenter);
}

// Three outcomes: no path hides both widgets; a path whose image is loaded or still unresolved
// shows the logo; a path resolved to the placeholder shows the 12 px gap. Calling it again with
// the same state changes nothing, which its two callers rely on.
void ErpTopbar::showLogoOrGap() {
    // A logo that cannot be shown leaves a narrow gap, not an empty 40 px box.
    auto* logo = static_cast<SyncedImageWidget*>(logo_);
    const bool wanted = !inputs_.logoPath.isEmpty();
    const auto failed = [&] { return wanted && logo->resolved() && logo->showsPlaceholder(); };
    // Showing the logo resolves it, which may come back here first.
    if (!failed()) logo->setVisible(wanted);
    // Asked a second time because setVisible may just have resolved the image; the earlier answer
    // could be stale.
    const bool gap = failed();
    if (gap) logo->hide();
    logoGap_->setVisible(gap);
}

void ErpTopbar::setInputs(TopbarInputs inputs) {
    // Stored first: showLogoOrGap and placeBell read the stored inputs, not the argument.
    inputs_ = std::move(inputs);
    const bool tablet = isTablet(this);
    auto* logo = static_cast<SyncedImageWidget*>(logo_);
    // Must precede showLogoOrGap, which judges the image the widget currently holds.
    logo->setImage(inputs_.logoPath.isEmpty() ? std::nullopt : std::optional(inputs_.logoPath.toStdString()));
    showLogoOrGap();
    company_->setVisible(!inputs_.companyName.isEmpty() && !tablet);
    // Shortened to the same 180 px as the label's maximum width, so a long name ends in an
    // ellipsis instead of being cut.
    company_->setText(QFontMetrics(company_->font()).elidedText(inputs_.companyName, Qt::ElideRight, 180));
    search_->setVisible(bool(inputs_.onSearch));
    // Only the callback is replaced: text already typed stays and is not reported again.
    search_->setOnChanged(inputs_.onSearch);
    // setFixedWidth sets both the minimum and the maximum to 320, so going from desktop to tablet
    // has to release the minimum; the field can then shrink anywhere from 320 down.
    if (tablet) {
        search_->setMinimumWidth(0);
        search_->setMaximumWidth(320);
    } else {
        search_->setFixedWidth(320);
    }
    badge_->setClientMode(inputs_.clientMode, inputs_.onOpenSyncSettings);
    avatar_->setAvatar(inputs_.avatar, inputs_.initials);
    userName_->setText(inputs_.userName);
    groupName_->setText(inputs_.groupName);
    groupName_->setVisible(!inputs_.groupName.isEmpty());
    chipTexts_->setVisible(!tablet);
    placeBell();
}

// The bell of the signed-in user, before the user chip; none without a user.
void ErpTopbar::placeBell() {
    // No member points to the bell box: it is found by object name among the direct children, and
    // its bellUser property tells whose it is.
    auto* current = findChild<QWidget*>(QStringLiteral("notificationBellBox"), Qt::FindDirectChildrenOnly);
    const QString user = inputs_.userId ? QString::fromStdString(*inputs_.userId) : QString();
    // An unchanged user keeps the same bell across rebuilds. Going from "a" to "b" replaces it,
    // and going from "a" to no user deletes it; a missing id and an empty one count alike.
    if (current && current->property("bellUser").toString() == user) return;
    // Deleted at once, which also takes it out of the layout, before a new box goes in. Deleting
    // null does nothing on the first call.
    delete current;
    if (user.isEmpty()) return;
    auto* box = notifications::notificationBellBox(*inputs_.userId, notifications::NotificationPalette::erpBell, this);
    box->setProperty("bellUser", user);
    auto* row = static_cast<QHBoxLayout*>(layout());
    // The chip's position is looked up rather than fixed. Without a bell the chip is item 6 of the
    // row, counting the stretch, so the bell takes 6 and the chip moves to 7.
    row->insertWidget(row->indexOf(findChild<QWidget*>(QStringLiteral("userChip"))), box, 0, Qt::AlignVCenter);
}

void ErpTopbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // On the 72 px bar this is the row y = 71, the one left free by the layout's bottom margin.
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor(ShellPalette::topbarLine));
}

}  // namespace tavrin::home
