/*
 * Builds a fixed-size modal window that shows one client's messages as a column of cards. The
 * constructor lays out the header and a stack of three pages (progress bar, empty state, scrolling
 * list), then starts the single read. Control passes through two members, isLoading_ and
 * messages_: the load callbacks set them and call redraw, which rebuilds the cards and picks the
 * page. The small helpers at the top turn a message's type, status and dates into icon names,
 * colours and French text.
 */
#include "features/clients/widgets/message_history_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>

#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::clients {

namespace {

constexpr QRgb mhdAccent = 0xFF006699;
constexpr QRgb mhdReadGreen = 0xFF25D366;

// The icon is a name handed to AppTheme::iconText; the colour serves twice in the tile, at full
// strength for the glyph and through mhdTint for the background.
struct MhdChannel {
    const char* icon;
    QRgb colour;
};

MhdChannel mhdChannel(MessageType t) {
    switch (t) {
    case MessageType::whatsapp: return {"local_fire_department", 0xFF25D366};
    case MessageType::email: return {"mail", 0xFF0078D4};
    case MessageType::sms: return {"sms", 0xFF9333EA};
    case MessageType::notification: return {"notifications", 0xFFEAB308};
    }
    // Reached only by a value outside the four enumerators; it is then drawn as a notification, so
    // the caller always has an icon name and a colour.
    return {"notifications", 0xFFEAB308};
}

// The label holds UTF-8 bytes ("Envoyé"), so buildStatusBadge decodes it with fromUtf8.
struct MhdStatus {
    const char* label;
    QRgb colour;
};

MhdStatus mhdStatus(MessageStatut s) {
    switch (s) {
    case MessageStatut::envoye: return {"Envoyé", 0xFF0078D4};
    case MessageStatut::lu: return {"Lu", 0xFF10B981};
    case MessageStatut::erreur: return {"Erreur", 0xFFEF4444};
    }
    return {"Envoyé", 0xFF0078D4};
}

// "rgba(r,g,b,a)" of `c` at a tenth of its strength, for tiles and pills.
QString mhdTint(QRgb c) {
    const QColor q = QColor::fromRgba(c);
    // In a style sheet an alpha without a percent sign runs from 0 to 255, so 26 is about a tenth.
    // For mhdReadGreen the result is "rgba(37,211,102,26)".
    return QString("rgba(%1,%2,%3,26)").arg(q.red()).arg(q.green()).arg(q.blue());
}

// Pads to two digits, so 8 h 5 reads "08:05" and March reads "03". Longer numbers pass unchanged.
QString mhdTwo(int v) { return QString::number(v).rightJustified(2, '0'); }

}  // namespace

QString MessageHistoryDialog::formatDate(const DateTime& date, const DateTime& now) {
    const DateTime d = date.toLocal();
    // The age is taken between the two instants, not between calendar days, so the local zone
    // affects only the printed digits. A negative age skips the whole block and falls through to
    // the full date.
    const auto elapsed = now - date;
    if (elapsed.count() >= 0) {
        // The division drops the remainder: 47 hours give 1 and "Hier", 167 hours give 6 and "Il y
        // a 6 jours", 168 hours give 7 and the full date.
        const auto days = elapsed / std::chrono::hours(24);
        if (days == 0) return mhdTwo(d.hour()) + ":" + mhdTwo(d.minute());
        if (days == 1) return "Hier";
        if (days <= 6) return "Il y a " + QString::number(days) + " jours";
    }
    return mhdTwo(d.day()) + "/" + mhdTwo(d.month()) + "/" + QString::number(d.year());
}

// Everything redraw touches, content_ and cards_ above all, must be built before the two calls at
// the end. client_ is filled in the initialiser list because buildHeader already reads the name
// from it.
MessageHistoryDialog::MessageHistoryDialog(Client client, IsarDatabaseService* database, QWidget* parent)
    : QDialog(parent),
      client_(std::move(client)),
      database_(database ? database : &IsarDatabaseService::instance()),
      load_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("messageHistoryDialog");
    setWindowTitle("Historique des messages");
    setModal(true);
    setFixedSize(500, 600);
    setStyleSheet("QDialog#messageHistoryDialog { background: white; border-radius: 16px; }");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet("color: #EBEBEB;");
    root->addWidget(rule);

    // The pages are known by position: 0 is the progress bar, 1 the empty state, 2 the list.
    // redraw selects them by these numbers, so the order of the addWidget calls below must not
    // change without it.
    content_ = new QStackedWidget(this);
    auto* spinner = new QProgressBar(content_);
    spinner->setObjectName("chargement");
    // An equal minimum and maximum of 0 puts a QProgressBar in its busy state, which moves without
    // any known progress.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    spinner->setStyleSheet(QString("QProgressBar { border: none; background: #E6F0F5; border-radius: 3px; }"
                                   "QProgressBar::chunk { background: %1; border-radius: 3px; }")
                               .arg(QColor::fromRgba(mhdAccent).name()));
    auto* spinnerPage = new QWidget(content_);
    auto* sp = new QVBoxLayout(spinnerPage);
    sp->addWidget(spinner, 0, Qt::AlignCenter);
    content_->addWidget(spinnerPage);
    content_->addWidget(buildEmptyState());

    auto* scroll = new QScrollArea(content_);
    scroll->setObjectName("messages");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    cards_ = new QVBoxLayout(list);
    cards_->setContentsMargins(16, 16, 16, 16);
    cards_->setSpacing(12);
    // This stretch keeps a short list of cards at the top of the page. It is also the one item
    // redraw leaves in the layout, and it must stay last.
    cards_->addStretch(1);
    scroll->setWidget(list);
    content_->addWidget(scroll);
    root->addWidget(content_, 1);

    redraw();
    loadMessages();
}

// Defined here and not in the header, because destroying the unique_ptr needs the full LatestLoad
// type, which the header only declares.
MessageHistoryDialog::~MessageHistoryDialog() = default;

QWidget* MessageHistoryDialog::buildHeader() {
    auto* header = new QWidget(this);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(20, 16, 12, 16);
    h->setSpacing(12);
    auto* tile = new QLabel(AppTheme::iconText("message"), header);
    tile->setFont(AppTheme::iconFont(22));
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QString("background: %1; color: %2; border-radius: 10px;")
                            .arg(mhdTint(mhdReadGreen), QColor::fromRgba(mhdReadGreen).name()));
    h->addWidget(tile);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel("Historique des messages", header);
    title->setFont(AppTheme::textFont(17, QFont::DemiBold));
    auto* name = new QLabel(QString::fromStdString(client_.nom), header);
    name->setObjectName("nomClient");
    name->setStyleSheet("color: #8A8A8A;");
    titles->addWidget(title);
    titles->addWidget(name);
    h->addLayout(titles, 1);
    auto* close = new QPushButton(AppTheme::icon("close", QColor(0x55, 0x55, 0x55), 20), QString(), header);
    close->setObjectName("fermer");
    close->setFlat(true);
    close->setProperty("variant", "text");
    close->setToolTip("Fermer");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    h->addWidget(close);
    return header;
}

QWidget* MessageHistoryDialog::buildEmptyState() {
    auto* page = new QWidget(this);
    page->setObjectName("aucunMessage");
    auto* v = new QVBoxLayout(page);
    v->addStretch(1);
    auto* icon = new QLabel(AppTheme::iconText("chat_bubble_outline"), page);
    icon->setFont(AppTheme::iconFont(56));
    icon->setStyleSheet("color: #C4C4C4;");
    icon->setAlignment(Qt::AlignCenter);
    v->addWidget(icon);
    auto* line = new QLabel("Aucun message", page);
    line->setFont(AppTheme::textFont(16, QFont::DemiBold));
    line->setAlignment(Qt::AlignCenter);
    v->addWidget(line);
    auto* hint = new QLabel(QString::fromUtf8("L'historique des messages apparaîtra ici"), page);
    hint->setStyleSheet("color: #8A8A8A;");
    hint->setAlignment(Qt::AlignCenter);
    v->addWidget(hint);
    v->addStretch(1);
    return page;
}

// The tile is created without a parent; it gets one when the row holding it is added to the card's
// layout. The same goes for the status badge.
QWidget* MessageHistoryDialog::buildTypeIcon(MessageType type) {
    const auto c = mhdChannel(type);
    auto* tile = new QLabel(AppTheme::iconText(c.icon));
    tile->setObjectName("typeIcone");
    tile->setFont(AppTheme::iconFont(18));
    tile->setFixedSize(32, 32);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(
        QString("background: %1; color: %2; border-radius: 8px;").arg(mhdTint(c.colour), QColor::fromRgba(c.colour).name()));
    return tile;
}

QWidget* MessageHistoryDialog::buildStatusBadge(MessageStatut statut) {
    const auto s = mhdStatus(statut);
    auto* badge = new QLabel(QString::fromUtf8(s.label));
    badge->setObjectName("statut");
    badge->setFont(AppTheme::textFont(12, QFont::DemiBold));
    badge->setStyleSheet(QString("background: %1; color: %2; border-radius: 10px; padding: 2px 10px;")
                             .arg(mhdTint(s.colour), QColor::fromRgba(s.colour).name()));
    return badge;
}

QWidget* MessageHistoryDialog::buildMessageCard(const Message& m) {
    auto* card = new QFrame;
    card->setObjectName("messageCard");
    card->setStyleSheet("QFrame#messageCard { background: #F5F5F5; border-radius: 12px; }");
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);

    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    first->addWidget(buildTypeIcon(m.type));
    // Only an absent subject is replaced. One that is present but empty stays empty.
    const QString subject = m.objet ? QString::fromStdString(*m.objet) : QStringLiteral("Sans objet");
    auto* objet = new QLabel(card);
    objet->setObjectName("objet");
    objet->setFont(AppTheme::textFont(14, QFont::DemiBold));
    objet->setMinimumWidth(40);
    // The Ignored policy stops the text's own width from counting in the layout, so a long subject
    // cannot push the status badge out of the card.
    objet->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The whole subject stays readable from the tooltip; the label shows one line.
    objet->setToolTip(subject);
    // The cut is measured with the label's own metrics, so the font has to be set before this
    // line.
    objet->setText(objet->fontMetrics().elidedText(subject, Qt::ElideRight, 300));
    // text() now returns the shortened form, so the uncut subject is kept in this property; the
    // content label below does the same.
    objet->setProperty("texteComplet", subject);
    first->addWidget(objet, 1);
    first->addWidget(buildStatusBadge(m.statut));
    v->addLayout(first);

    auto* contenu = new QLabel(card);
    contenu->setObjectName("contenu");
    contenu->setWordWrap(true);
    contenu->setStyleSheet("color: #444444;");
    const QString text = QString::fromStdString(m.contenu);
    contenu->setProperty("texteComplet", text);
    const QFontMetrics fm(contenu->font());
    // At most three lines of the card's width, the last one cut with an ellipsis.
    const int width = 420;
    // The dialog is 500 wide; the list margins take 32 and the card margins 28, which leaves 440.
    // Lines are cut at 420, a little inside that.
    QStringList lines;
    // Line breaks and runs of spaces in the message become single spaces, so the only breaks in
    // the shown text are those put in by the join below.
    QString rest = text.simplified();
    // The loop makes at most two full lines and leaves the remainder for the elided third. Text
    // that fits in one line skips it entirely, and empty text gives no line at all.
    while (!rest.isEmpty() && lines.size() < 2 && fm.horizontalAdvance(rest) > width) {
        // The prefix shrinks one character at a time until it fits, but never below one, so every
        // pass consumes something and the loop ends.
        int cut = static_cast<int>(rest.size());
        while (cut > 1 && fm.horizontalAdvance(rest.left(cut)) > width) --cut;
        // Looking one character past the cut keeps a word that ends exactly there. With "Votre
        // commande est" and a cut of 14, the space at 14 is found and "Votre commande" stays
        // whole; without the extra character the line would end after "Votre". A word wider than
        // the line has no such space and is split where it stands.
        const auto space = rest.left(cut + 1).lastIndexOf(' ');
        if (space > 0) cut = static_cast<int>(space);
        lines << rest.left(cut);
        rest = rest.mid(cut).trimmed();
    }
    if (!rest.isEmpty()) lines << fm.elidedText(rest, Qt::ElideRight, width);
    const QString shown = lines.join('\n');
    contenu->setText(shown);
    v->addWidget(contenu);

    auto* last = new QHBoxLayout;
    last->setSpacing(4);
    // Taken once so that the sent and read dates of a card are measured from the same instant.
    const DateTime now = DateTime::now();
    auto* clock = new QLabel(AppTheme::iconText("schedule"), card);
    clock->setFont(AppTheme::iconFont(14));
    clock->setStyleSheet("color: #8A8A8A;");
    last->addWidget(clock);
    auto* envoi = new QLabel(formatDate(m.dateEnvoi, now), card);
    envoi->setObjectName("dateEnvoi");
    envoi->setStyleSheet("color: #8A8A8A;");
    last->addWidget(envoi);
    // This part depends on the read date alone, not on the status: a message marked "Lu" without a
    // date has the badge but no "Lu le" text.
    if (m.dateLecture) {
        last->addSpacing(10);
        const QString green = QColor::fromRgba(mhdReadGreen).name();
        auto* ticks = new QLabel(AppTheme::iconText("done_all"), card);
        ticks->setFont(AppTheme::iconFont(14));
        ticks->setStyleSheet("color: " + green + ";");
        last->addWidget(ticks);
        auto* lu = new QLabel("Lu le " + formatDate(*m.dateLecture, now), card);
        lu->setObjectName("dateLecture");
        lu->setStyleSheet("color: " + green + ";");
        last->addWidget(lu);
    }
    last->addStretch(1);
    v->addLayout(last);
    return card;
}

// Shows the progress bar first, then starts the read. The service pointer and the client id are
// copied into locals so that the reading step uses no member of the dialog. Its result comes back
// as a second closure, and only that closure and the failure callback change the dialog's state.
void MessageHistoryDialog::loadMessages() {
    isLoading_ = true;
    redraw();
    IsarDatabaseService* db = database_;
    const std::string id = client_.id;
    QPointer<MessageHistoryDialog> self(this);
    load_->start(
        [db, id, self]() -> std::function<void()> {
            auto messages = db->getMessagesByClient(id);
            return [self, messages = std::move(messages)] {
                self->messages_ = messages;
                self->isLoading_ = false;
                self->redraw();
            };
        },
        [self](const QString&) {
            // A failed read leaves the list as it was: the empty state, said no more.
            self->isLoading_ = false;
            // messages_ is not touched on this path. Since the only load starts from the
            // constructor, it is still empty and redraw ends on page 1.
            self->redraw();
        });
}

// Rebuilds the cards from messages_ each time, so it can be called in any state. The order shown
// is the order of the vector; nothing is sorted here.
void MessageHistoryDialog::redraw() {
    while (cards_->count() > 1) {
        // takeAt hands the item over to the caller, and deleting a layout item does not delete its
        // widget, so both are deleted.
        auto* item = cards_->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (std::size_t i = 0; i < messages_.size(); ++i)
        cards_->insertWidget(static_cast<int>(i), buildMessageCard(messages_[i]));
    // Loading wins over the content: the progress bar shows even if messages_ is filled. Otherwise
    // an empty vector gives page 1 and any message gives page 2.
    content_->setCurrentIndex(isLoading_ ? 0 : (messages_.empty() ? 1 : 2));
}

}  // namespace tavrin::clients
