/*
 * Lets the user tell an employee about a recorded leave by email or WhatsApp, then shows how the
 * sending went. The dialog keeps its own copies of the employee and the leave, and each change of
 * channel or text goes through refresh(), which redraws everything that depends on the state.
 * send() hands copies to a background-style loader and sets sending_, which blocks a second send
 * and holds the dialog open until an answer comes. A log entry, good or bad, closes the dialog and
 * opens a result window, while a thrown failure leaves it open for another try. The runner at the
 * end wraps this for a caller, who learns from the service's log which channel succeeded, if one
 * did.
 */
#include "features/personnel/widgets/notification_dialog.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/lumo_button.h"
#include "core/widgets/message_bar.h"
#include "features/personnel/widgets/conge_labels.h"
#include "features/personnel/widgets/personnel_palette.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::personnel {

namespace {

constexpr QRgb kNoticeWhatsAppGreen = 0xFF25D366;

// A channel's option card: a click anywhere on it picks the channel.
class NoticeChannelCard : public QFrame {
public:
    explicit NoticeChannelCard(std::function<void()> onClick) : onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on the press, with the left button only. Presses on the card's plain labels reach it
    // too, since a QLabel passes them to its parent; the radio button keeps its own clicks and
    // needs a separate connection.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && onClick_) onClick_();
        QFrame::mousePressEvent(e);
    }

private:
    std::function<void()> onClick_;
};

// The icon is a character drawn with the icon font, so its size is the font's size and its colour
// is the text colour.
QLabel* noticeIcon(const char* name, QRgb colour, int px) {
    auto* l = new QLabel(AppTheme::iconText(name));
    l->setFont(AppTheme::iconFont(px));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(personnelCss(colour)));
    return l;
}

// The given style is joined to more declarations, so it must be empty or end with a semicolon.
// Without one, its last declaration would run into "background" and the sheet would not parse.
QLabel* noticeText(const QString& text, const QString& style, const char* name = nullptr) {
    auto* l = new QLabel(text);
    if (name) l->setObjectName(QString::fromUtf8(name));
    l->setStyleSheet(style + QStringLiteral(" background: transparent; border: none;"));
    l->setWordWrap(true);
    return l;
}

// Replaces the colour's alpha instead of scaling it, and writes #AARRGGBB, the form in which style
// sheets accept transparency. An alpha of 0.1 gives a faint wash for a background, 0.3 a stronger
// one for its border.
QString noticeTint(QRgb c, float alpha) {
    QColor q = QColor::fromRgba(c);
    q.setAlphaF(alpha);
    return q.name(QColor::HexArgb);
}

}  // namespace

NotificationDialog::NotificationDialog(Personnel personnel, Conge conge, std::shared_ptr<NotificationService> service,
                                       QWidget* parent)
    : QDialog(parent),
      personnel_(std::move(personnel)),
      conge_(std::move(conge)),
      service_(std::move(service)),
      sends_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName(QStringLiteral("notificationDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("Notifier l'employé"));
    setFixedWidth(600);
    setMaximumHeight(700);
    // The selector names the object, so the white background and the radius stay off the child
    // widgets. The object name set above must keep matching it.
    setStyleSheet(QStringLiteral("QDialog#notificationDialog { background: white; border-radius: 12px; }"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    auto* tete = new QFrame;
    tete->setObjectName(QStringLiteral("noticeHeader"));
    tete->setStyleSheet(QStringLiteral("QFrame#noticeHeader { background: %1; border-top-left-radius: 12px;"
                                       " border-top-right-radius: 12px; }")
                            .arg(personnelCss(palette::accent)));
    auto* th = new QHBoxLayout(tete);
    th->setContentsMargins(20, 16, 12, 16);
    auto* cloche = noticeIcon("notifications_active", 0xFFFFFFFF, 24);
    cloche->setFixedSize(44, 44);
    cloche->setAlignment(Qt::AlignCenter);
    // Replaces the whole sheet that noticeIcon() set, so the colour has to be given again here.
    cloche->setStyleSheet(QStringLiteral("color: white; background: rgba(255,255,255,0.2); border-radius: 8px;"));
    th->addWidget(cloche);
    auto* tv = new QVBoxLayout;
    tv->addWidget(noticeText(QStringLiteral("Notifier l'employé"), QStringLiteral("color: white; font-size: 18px; font-weight: 700;")));
    tv->addWidget(noticeText(QStringLiteral("Envoyer une notification de congé"), QStringLiteral("color: rgba(255,255,255,0.85);")));
    th->addLayout(tv, 1);
    auto* fermer = new QToolButton;
    fermer->setObjectName(QStringLiteral("noticeClose"));
    fermer->setIcon(AppTheme::icon("close", Qt::white, 22));
    fermer->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    connect(fermer, &QToolButton::clicked, this, &NotificationDialog::reject);
    th->addWidget(fermer, 0, Qt::AlignTop);
    racine->addWidget(tete);

    auto* defile = new QScrollArea;
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* milieu = new QWidget;
    milieu->setObjectName(QStringLiteral("noticeBody"));
    milieu->setStyleSheet(QStringLiteral("QWidget#noticeBody { background: white; }"));
    auto* v = new QVBoxLayout(milieu);
    v->setContentsMargins(20, 16, 20, 16);
    v->setSpacing(12);

    auto* banniere = new QFrame;
    banniere->setObjectName(QStringLiteral("noticeBanner"));
    banniere->setStyleSheet(QStringLiteral("QFrame#noticeBanner { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                .arg(noticeTint(palette::actif, 0.1f), noticeTint(palette::actif, 0.3f)));
    auto* bh = new QHBoxLayout(banniere);
    bh->addWidget(noticeIcon("check_circle", palette::actif, 24));
    auto* bv = new QVBoxLayout;
    bv->addWidget(noticeText(QStringLiteral("Congé enregistré avec succès !"),
                             QStringLiteral("color: %1; font-weight: 700;").arg(personnelCss(palette::actif))));
    // congeDateText() prints in the value's own zone, so the dates are turned to local time first.
    // A start stored as 23:30 UTC on the 30th shows as the 31st in a zone one hour ahead.
    bv->addWidget(noticeText(QString::fromStdString(personnel_.fullName()) + QStringLiteral(" - Du ") +
                                 congeDateText(conge_.dateDebut.toLocal()) + QStringLiteral(" au ") +
                                 congeDateText(conge_.dateFin.toLocal()),
                             QStringLiteral("color: %1;").arg(personnelCss(palette::texte)), "noticeBannerText"));
    bh->addLayout(bv, 1);
    v->addWidget(banniere);

    v->addWidget(noticeText(QStringLiteral("Canal de notification"), QStringLiteral("font-weight: 700;")));
    auto* canaux = new QHBoxLayout;
    canaux->setSpacing(12);
    // Captures by reference because it is only called within this constructor. The click handlers
    // inside outlive it, so they capture the channel by value.
    auto carte = [&](NotificationChannel ch, const char* icon, QRgb iconColour, const QString& titre, const QString& detail,
                     bool manque, QRadioButton** radio) {
        auto* c = new NoticeChannelCard([this, ch] { selectChannel(ch); });
        c->setObjectName(ch == NotificationChannel::email ? QStringLiteral("noticeEmailCard") : QStringLiteral("noticeWhatsAppCard"));
        auto* h = new QHBoxLayout(c);
        auto* r = new QRadioButton;
        r->setObjectName(ch == NotificationChannel::email ? QStringLiteral("noticeEmailRadio") : QStringLiteral("noticeWhatsAppRadio"));
        // The radios sit in different cards, so Qt would not pair them; refresh() sets both
        // instead. Without auto-exclusion a click on the checked radio unchecks it, and the
        // handler below puts the mark back through refresh().
        r->setAutoExclusive(false);
        // Uses clicked, which setChecked() does not emit, so refresh() can set the radios without
        // calling itself again.
        connect(r, &QRadioButton::clicked, this, [this, ch] { selectChannel(ch); });
        h->addWidget(r);
        h->addWidget(noticeIcon(icon, iconColour, 22));
        auto* cv = new QVBoxLayout;
        cv->addWidget(noticeText(titre, QStringLiteral("font-weight: 700;")));
        // A missing address or number turns the detail red but leaves the card clickable: the
        // channel can still be picked, and refresh() then shows the warning and withholds the
        // send.
        cv->addWidget(noticeText(detail,
                                 QStringLiteral("color: %1; font-size: 12px;").arg(personnelCss(manque ? palette::rouge : palette::gris)),
                                 ch == NotificationChannel::email ? "noticeEmailDetail" : "noticeWhatsAppDetail"));
        h->addLayout(cv, 1);
        *radio = r;
        canaux->addWidget(c, 1);
        return c;
    };
    // The number comes from the service's own rule, and an empty string counts as none.
    const std::string tel = NotificationService::phoneOf(personnel_);
    emailCard_ = carte(NotificationChannel::email, "email", palette::accent, QStringLiteral("Email"),
                       personnel_.email.empty() ? QStringLiteral("Aucun email configuré") : QString::fromStdString(personnel_.email),
                       personnel_.email.empty(), &emailRadio_);
    whatsAppCard_ = carte(NotificationChannel::whatsapp, "chat", kNoticeWhatsAppGreen, QStringLiteral("WhatsApp"),
                          tel.empty() ? QStringLiteral("Aucun numéro configuré") : QString::fromStdString(tel), tel.empty(),
                          &whatsAppRadio_);
    v->addLayout(canaux);

    v->addWidget(noticeText(QStringLiteral("Message personnalisé (optionnel)"), QStringLiteral("font-weight: 700;")));
    message_ = new QPlainTextEdit;
    message_->setObjectName(QStringLiteral("noticeCustomMessage"));
    message_->setPlaceholderText(QStringLiteral("Ajouter un message personnalisé..."));
    // Room for three lines plus 16 pixels for the frame and margins: with a line spacing of 17 the
    // box is 67 high.
    message_->setFixedHeight(message_->fontMetrics().lineSpacing() * 3 + 16);
    // Rebuilds the preview on each edit. refresh() writes to preview_ and never to message_, so
    // this does not loop. No text may be set before the widgets below exist, since refresh() uses
    // them.
    connect(message_, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    v->addWidget(message_);

    v->addWidget(noticeText(QStringLiteral("Aperçu du message"), QStringLiteral("font-weight: 700;")));
    preview_ = new QPlainTextEdit;
    preview_->setObjectName(QStringLiteral("noticePreview"));
    preview_->setReadOnly(true);
    preview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    preview_->setMaximumHeight(200);
    preview_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #F3F3F3; border: 1px solid #E5E5E5; border-radius: 8px; }"));
    v->addWidget(preview_);

    warning_ = new QFrame;
    warning_->setObjectName(QStringLiteral("noticeWarning"));
    warning_->setStyleSheet(QStringLiteral("QFrame#noticeWarning { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                .arg(noticeTint(palette::rouge, 0.1f), noticeTint(palette::rouge, 0.3f)));
    auto* wh = new QHBoxLayout(warning_);
    wh->addWidget(noticeIcon("warning", palette::rouge, 20));
    // Left empty here; refresh() fills in the text that fits the chosen channel.
    warningText_ = noticeText(QString(), QStringLiteral("color: %1;").arg(personnelCss(palette::rouge)), "noticeWarningText");
    wh->addWidget(warningText_, 1);
    v->addWidget(warning_);
    v->addStretch();
    defile->setWidget(milieu);
    racine->addWidget(defile, 1);

    auto* pied = new QFrame;
    pied->setObjectName(QStringLiteral("noticeFooter"));
    pied->setStyleSheet(QStringLiteral("QFrame#noticeFooter { background: #FAFAFA; border-top: 1px solid #EEEEEE; }"));
    auto* ph = new QHBoxLayout(pied);
    ph->setContentsMargins(20, 10, 20, 10);
    ph->addStretch();
    // Goes through this class's reject(), so it does nothing while a send runs.
    auto* plusTard = new LumoButton(QStringLiteral("Plus tard"), {.icon = "schedule", .onPressed = [this] { reject(); }});
    plusTard->setObjectName(QStringLiteral("noticeLater"));
    ph->addWidget(plusTard);
    // Created without a handler: refresh() attaches or removes it as the channel and the send
    // state change.
    sendButton_ = new LumoButton(QStringLiteral("Envoyer la notification"), {.icon = "send", .isPrimary = true});
    sendButton_->setObjectName(QStringLiteral("noticeSend"));
    ph->addWidget(sendButton_);
    racine->addWidget(pied);

    resize(600, 700);
    // Must stay last: it dereferences the radios, cards, message, preview, warning and send
    // button, all created above.
    refresh();
}

// Defined here because destroying the unique_ptr in sends_ needs the complete LatestLoad type,
// which this file has.
NotificationDialog::~NotificationDialog() = default;

// An empty box means no custom message. Text made of spaces alone still counts as one, since
// nothing is trimmed.
std::optional<std::string> NotificationDialog::customMessage() const {
    const QString t = message_->toPlainText();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

QString NotificationDialog::previewText() const { return preview_->toPlainText(); }

// May run during a send: that send works on its own copy of the channel, so only the display and a
// later send change.
void NotificationDialog::selectChannel(NotificationChannel channel) {
    channel_ = channel;
    refresh();
}

// Setting the text emits textChanged, which brings the preview up to date without a call to
// refresh() here.
void NotificationDialog::setCustomMessage(const QString& text) { message_->setPlainText(text); }

// Derives the whole display from channel_, sending_ and the message text. Code that changes
// channel_ or sending_ while the dialog stays open must call it, or the button and the preview
// show the old state.
void NotificationDialog::refresh() {
    const bool email = channel_ == NotificationChannel::email;
    emailRadio_->setChecked(email);
    whatsAppRadio_->setChecked(!email);
    // Builds the selector from the card's object name, so the name must be set before the first
    // refresh(). The chosen card gets a tinted fill and a 2px accent border, the other a white
    // fill and a 1px grey one.
    auto look = [](QFrame* card, bool on) {
        card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3px solid %4; border-radius: 10px; }")
                                .arg(card->objectName(), on ? noticeTint(palette::accent, 0.08f) : QStringLiteral("white"),
                                     on ? QStringLiteral("2") : QStringLiteral("1"),
                                     on ? personnelCss(palette::accent) : QStringLiteral("#E5E5E5")));
    };
    look(emailCard_, email);
    look(whatsAppCard_, !email);
    // The preview comes from the service with the same leave, message and employee that send()
    // passes on.
    preview_->setPlainText(QString::fromStdString(service_->getMessagePreview(channel_, conge_, customMessage(), personnel_)));
    const bool possible = NotificationService::canSend(channel_, personnel_);
    warning_->setVisible(!possible);
    warningText_->setText(email ? QStringLiteral("Aucun email configuré pour cet employé")
                                : QStringLiteral("Aucun numéro de téléphone configuré pour cet employé"));
    sendButton_->setText(sending_ ? QStringLiteral("Envoi en cours...") : QStringLiteral("Envoyer la notification"));
    sendButton_->setIconName(email ? "send" : "chat");
    // The handler is present only when the channel can reach the employee and no send runs. For an
    // employee with an email but no number, picking WhatsApp removes it and picking email brings
    // it back.
    if (possible && !sending_) sendButton_->setOnPressed([this] { send(); });
    else sendButton_->setOnPressed(nullptr);
}

void NotificationDialog::send() {
    // Tested again here, since send() does not rely on the button's state alone.
    if (sending_ || !NotificationService::canSend(channel_, personnel_)) return;
    // Set before refresh(), so the button changes its text and loses its handler before the work
    // starts.
    sending_ = true;
    refresh();
    // The dialog can be destroyed before the answer comes, so both answers go through a QPointer
    // that turns null with it.
    QPointer<NotificationDialog> moi(this);
    // The work gets copies of everything it needs and a share of the service, so later edits in
    // the form do not change what is sent. It returns a second function that carries the entry
    // back to the dialog.
    sends_->start(
        [service = service_, channel = channel_, conge = conge_, custom = customMessage(), personnel = personnel_,
         moi]() -> std::function<void()> {
            // A refused send can also come back as an entry whose success is false. That takes the
            // path through finishSend(), not the failure handler below.
            const NotificationLog entry = channel == NotificationChannel::email
                                              ? service->sendEmailNotification(conge, custom, personnel)
                                              : service->sendWhatsAppNotification(conge, custom, personnel);
            return [moi, entry] {
                if (moi) moi->finishSend(entry);
            };
        },
        [moi](const QString& message) {
            // Reached with an error message instead of an entry. Clearing sending_ before
            // refresh() gives the button its handler back, so the user can try again in the same
            // dialog.
            if (!moi) return;
            moi->sending_ = false;
            moi->refresh();
            showMessage(moi, message, MessageKind::failure);
        });
}

// The result window is parented to this dialog's parent, not to the dialog itself, which is
// closing and would take a child window with it.
void NotificationDialog::finishSend(const NotificationLog& entry) {
    sending_ = false;
    QWidget* host = parentWidget();
    // accept() emits finished, so the handler in congeNoticeRunner() reports to its caller before
    // the result window opens. With WA_DeleteOnClose the deletion waits for the event loop, which
    // leaves result_ still writable on the next line.
    accept();
    result_ = showNotificationResult(host, entry);
}

// The cross, "Plus tard", Escape and the window's own close all end up here, so one test holds
// them all back during a send. finishSend() uses accept() and is not held.
void NotificationDialog::reject() {
    // The answer of a running send still has to reach the log and the leave.
    if (sending_) return;
    QDialog::reject();
}

// Opens the window and returns without waiting for it to close. The window deletes itself on
// closing, so the returned pointer must not be used after that.
QDialog* showNotificationResult(QWidget* parent, const NotificationLog& entry) {
    auto* d = new QDialog(parent);
    d->setObjectName(QStringLiteral("notificationResult"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setModal(true);
    // The flag alone picks the layout: recipient and time on success, the error box otherwise.
    const bool ok = entry.success;
    d->setWindowTitle(ok ? QStringLiteral("Notification envoyée") : QStringLiteral("Erreur d'envoi"));
    d->setMinimumWidth(420);
    auto* v = new QVBoxLayout(d);
    v->setContentsMargins(20, 20, 20, 16);
    v->setSpacing(10);
    auto* tete = new QHBoxLayout;
    tete->addWidget(noticeIcon(ok ? "check_circle" : "error", ok ? palette::actif : palette::rouge, 28));
    tete->addWidget(noticeText(d->windowTitle(), QStringLiteral("font-size: 18px; font-weight: 700;"), "resultTitle"), 1);
    v->addLayout(tete);
    if (ok) {
        const bool email = entry.channel == NotificationChannel::email;
        v->addWidget(noticeText((email ? QStringLiteral("📧 Email") : QStringLiteral("💬 WhatsApp")) +
                                    QStringLiteral(" envoyé avec succès à"),
                                QString(), "resultSentVia"));
        v->addWidget(noticeText(QString::fromStdString(entry.recipientInfo),
                                QStringLiteral("color: %1; font-weight: 700;").arg(personnelCss(palette::accent)), "resultRecipient"));
        auto* quand = new QHBoxLayout;
        quand->addWidget(noticeIcon("schedule", palette::gris, 16));
        // Shown in local time with two digits for hour and minute, so five past nine ends in "à
        // 09:05".
        quand->addWidget(noticeText(QStringLiteral("Envoyé le ") + congeDateTimeText(entry.sentAt.toLocal()),
                                    QStringLiteral("color: %1;").arg(personnelCss(palette::gris)), "resultSentAt"),
                         1);
        v->addLayout(quand);
    } else {
        v->addWidget(noticeText(QStringLiteral("Une erreur est survenue lors de l'envoi :"), QString()));
        auto* boite = new QFrame;
        boite->setObjectName(QStringLiteral("resultErrorBox"));
        boite->setStyleSheet(QStringLiteral("QFrame#resultErrorBox { background: %1; border-radius: 8px; }").arg(noticeTint(palette::rouge, 0.1f)));
        auto* bv = new QVBoxLayout(boite);
        // The message is optional: a failed entry without one shows "Erreur inconnue".
        bv->addWidget(noticeText(entry.errorMessage ? QString::fromStdString(*entry.errorMessage) : QStringLiteral("Erreur inconnue"),
                                 QStringLiteral("color: %1;").arg(personnelCss(palette::rouge)), "resultError"));
        v->addWidget(boite);
    }
    auto* pied = new QHBoxLayout;
    pied->addStretch();
    QPointer<QDialog> guard(d);
    // accept() closes the window, and WA_DeleteOnClose then frees it along with this button.
    auto* okButton = new LumoButton(QStringLiteral("OK"), {.onPressed = [guard] { if (guard) guard->accept(); }, .isPrimary = true});
    okButton->setObjectName(QStringLiteral("resultOk"));
    pied->addWidget(okButton);
    v->addLayout(pied);
    // open() makes the window modal to its parent and returns at once, unlike exec(), so no nested
    // event loop runs here.
    d->open();
    return d;
}

// The returned function holds a share of the service, so the service lives at least as long as the
// runner or a dialog it opened.
CongeNoticeRunner congeNoticeRunner(std::shared_ptr<NotificationService> service) {
    return [service](QWidget* parent, const Personnel& p, const Conge& c, std::function<void(std::optional<std::string>)> done) {
        auto* dialog = new NotificationDialog(p, c, service, parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // finished comes after both accept and reject, so the caller gets an answer even when the
        // user puts the notice off. The id is copied because the leave is only a reference here
        // and may be gone by then. done must hold a function, as it is called untested.
        QObject::connect(dialog, &QDialog::finished, dialog, [service, id = c.id, done] {
            // The log keeps every attempt while the screen lives: the last one decides.
            const auto logs = service->getLogsForConge(id);
            // A failed email followed by a sent WhatsApp reports WhatsApp; a sent email followed
            // by a failed WhatsApp reports none, and so does an empty log.
            if (!logs.empty() && logs.back().success) done(std::string(enumName(logs.back().channel)));
            else done(std::nullopt);
        });
        dialog->open();
    };
}

}  // namespace tavrin::personnel
