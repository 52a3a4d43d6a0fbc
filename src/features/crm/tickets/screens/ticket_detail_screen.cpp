/*
 * Shows one ticket as a page with a title bar, a scrolled body and a message input, and passes the
 * user's changes to the ticket service. The constructor builds the fixed frame, reads the rights,
 * then loads; loadTicket takes the ticket from the service and rebuild remakes the menu and the
 * cards from it. Changes made on the page end in runChange, which runs the service call and then
 * either reloads or hands over to a closing step. Editing goes through a separate form dialog
 * whose callback reloads the page.
 */
#include "features/crm/tickets/screens/ticket_detail_screen.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/refresh_follower.h"
#include "features/crm/services/crm_rights.h"
#include "features/crm/tickets/screens/ticket_presentation.h"
#include "features/crm/tickets/services/ticket_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::crm {

namespace {

// Gives the colour as "#AARRGGBB", a form that Qt style sheets accept, so the result can be put
// straight into a rule. With alpha 30 (hex 1e), the red EF4444 becomes "#1eef4444".
QString ticketDetTint(const QColor& c, int alpha) {
    return QColor(c.red(), c.green(), c.blue(), alpha).name(QColor::HexArgb);
}

// The name serves both as object name and as style selector, which keeps the card's border and
// background off the frames and labels inside it. The card has no parent yet: the caller has to
// add it to a layout, and fills it through the layout handed back in body.
QWidget* ticketDetCard(const QString& title, QVBoxLayout** body, const char* name) {
    auto* card = new QFrame;
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid #ECEFF3; border-radius: 12px; }")
                            .arg(QString::fromLatin1(name)));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 14, 16, 14);
    if (!title.isEmpty()) {
        auto* t = new QLabel(title);
        t->setObjectName(QStringLiteral("%1Title").arg(QString::fromLatin1(name)));
        t->setStyleSheet("font-size: 15px; font-weight: 700; color: #1A1A1A; border: none;");
        v->addWidget(t);
    }
    *body = v;
    return card;
}

// The label is rich text so that the icon glyph and the words can use different fonts. The text is
// escaped because it may hold "<" or "&"; the icon is inserted as it is. All three values go into
// one arg call, so a "%1" inside the text is not replaced in turn.
QLabel* ticketDetBadge(const QString& icon, const QString& text, const QColor& c, const char* name) {
    auto* l = new QLabel(QStringLiteral("<span style=\"font-family:'%1'\">%2</span> %3")
                             .arg(AppTheme::iconFontFamily(), icon, text.toHtmlEscaped()));
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 3px 10px; font-weight: 600;"
                                    " border: none;")
                         .arg(ticketDetTint(c, 30), c.name()));
    return l;
}

// One line of the choice dialog. The icon is an icon name, drawn through AppTheme::icon, not a
// glyph as in the badges. A non-empty sub becomes a second line on the button, and highlighted
// marks the current value.
struct TicketDetChoice {
    QString icon;
    QColor colour;
    QString label;
    QString sub{};
    bool highlighted = false;
    bool separatorAfter = false;
};

// A list of entries in a small dialog; the index tapped, none when closed.
std::optional<int> ticketDetChoose(QWidget* parent, const char* name, const QString& title,
                                   const std::vector<TicketDetChoice>& entries) {
    // The dialog lives on the stack and exec blocks until it closes, so the click handlers can
    // refer to the dialog and to chosen, and the buttons go away with the dialog on return.
    QDialog d(parent);
    d.setObjectName(name);
    d.setWindowTitle(title);
    auto* v = new QVBoxLayout(&d);
    auto* t = new QLabel(title);
    t->setStyleSheet("font-size: 16px; font-weight: 700;");
    v->addWidget(t);
    std::optional<int> chosen;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        auto* b = new QPushButton(e.sub.isEmpty() ? e.label : e.label + "\n" + e.sub);
        b->setObjectName(QStringLiteral("choice_%1").arg(i));
        b->setIcon(AppTheme::icon(e.icon.toStdString(), e.colour, 20));
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border-radius: 8px; border: none;"
                                        " background: %1; font-weight: %2; }")
                             .arg(e.highlighted ? ticketDetTint(e.colour, 36) : QStringLiteral("transparent"),
                                  e.highlighted ? QStringLiteral("700") : QStringLiteral("400")));
        // The index is captured by value because the loop variable moves on before any click
        // arrives. chosen is set only here, so closing the window or pressing Escape leaves it
        // empty, which callers take as no change.
        QObject::connect(b, &QPushButton::clicked, &d, [&d, &chosen, i] {
            chosen = static_cast<int>(i);
            d.accept();
        });
        v->addWidget(b);
        if (e.separatorAfter) {
            auto* sep = new QFrame;
            sep->setFrameShape(QFrame::HLine);
            sep->setStyleSheet("color: #EBEBEB;");
            v->addWidget(sep);
        }
    }
    d.exec();
    return chosen;
}

// Fixes the order in which the status dialog lists its entries. The list is built at the first
// call and then shared, so the returned reference stays valid.
const std::vector<StatutTicket>& ticketDetStatuts() {
    static const std::vector<StatutTicket> s{StatutTicket::nouveau, StatutTicket::enCours, StatutTicket::enAttente,
                                             StatutTicket::resolu,  StatutTicket::ferme,   StatutTicket::annule};
    return s;
}
// The priority dialog offers this whole list, and changePriority uses the tapped index directly on
// it, so both uses have to see the same order.
const std::vector<PrioriteTicket>& ticketDetPriorites() {
    static const std::vector<PrioriteTicket> p{PrioriteTicket::faible, PrioriteTicket::normal, PrioriteTicket::eleve,
                                               PrioriteTicket::urgent, PrioriteTicket::critique};
    return p;
}

}  // namespace

// Builds only what stays for the life of the page: the bar, the three body pages and the input.
// Everything that depends on the ticket is left to rebuild, which the loadTicket call at the end
// reaches, so the members it touches must all exist by then.
TicketDetailScreen::TicketDetailScreen(std::string ticketId, TicketScreensServices services,
                                       PostedValueNotifier<int>* refreshCounter, QWidget* parent)
    : QWidget(parent),
      ticketId_(std::move(ticketId)),
      services_(services) {
    setObjectName("ticketDetailScreen");
    // A subclass of QWidget does not paint a style sheet background by itself; this attribute
    // makes it do so, and without it the grey set on the next line would not show.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("QWidget#ticketDetailScreen { background: #F4F6FA; }");
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName("ticketDetailBar");
    bar->setStyleSheet("QWidget#ticketDetailBar { background: #006699; } QToolButton { border: none; color: white; }");
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton;
    back->setObjectName("ticketBack");
    back->setIcon(AppTheme::icon("arrow_back", Qt::white, 22));
    connect(back, &QToolButton::clicked, this, &TicketDetailScreen::leave);
    bh->addWidget(back);
    title_ = new QLabel;
    title_->setObjectName("ticketDetailTitle");
    title_->setStyleSheet("color: white; font-size: 18px; font-weight: 700;");
    bh->addWidget(title_, 1);
    editButton_ = new QToolButton;
    editButton_->setObjectName("ticketEdit");
    editButton_->setToolTip(QStringLiteral("Modifier"));
    editButton_->setIcon(AppTheme::icon("edit", Qt::white, 22));
    connect(editButton_, &QToolButton::clicked, this, &TicketDetailScreen::editTicket);
    bh->addWidget(editButton_);
    menuButton_ = new QToolButton;
    menuButton_->setObjectName("ticketMenu");
    menuButton_->setIcon(AppTheme::icon("more_vert", Qt::white, 22));
    // A single press opens the menu. The menu itself is attached in rebuild, since its entries
    // depend on the rights and on the ticket.
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    bh->addWidget(menuButton_);
    racine->addWidget(bar);

    // The order of the addWidget calls gives the page numbers used later: 0 is the waiting text, 1
    // the not-found text, 2 the scrolled ticket. A page inserted before these would shift the
    // numbers in loadTicket and rebuild.
    body_ = new QStackedWidget;
    auto* attente = new QLabel(QStringLiteral("Chargement..."));
    attente->setAlignment(Qt::AlignCenter);
    body_->addWidget(attente);
    notFound_ = new QLabel(QStringLiteral("Ticket introuvable"));
    notFound_->setObjectName("ticketNotFound");
    notFound_->setAlignment(Qt::AlignCenter);
    notFound_->setStyleSheet("font-size: 16px; color: #6B7280;");
    body_->addWidget(notFound_);
    scroll_ = new QScrollArea;
    scroll_->setObjectName("ticketDetailScroll");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setStyleSheet("QScrollArea { background: #F4F6FA; border: none; }");
    body_->addWidget(scroll_);
    racine->addWidget(body_, 1);

    inputBar_ = new QFrame;
    inputBar_->setObjectName("ticketInputBar");
    inputBar_->setStyleSheet("QFrame#ticketInputBar { background: white; border-top: 1px solid #E5E7EB; }");
    auto* iv = new QVBoxLayout(inputBar_);
    iv->setContentsMargins(16, 8, 16, 10);
    visible_ = new QCheckBox(QStringLiteral("Message visible par le client"));
    visible_->setObjectName("ticketVisible");
    // A message is visible to the client unless the user unticks the box, the same default as
    // TicketMessage::estPublic.
    visible_->setChecked(true);
    iv->addWidget(visible_);
    auto* ih = new QHBoxLayout;
    messageField_ = new QPlainTextEdit;
    messageField_->setObjectName("ticketMessageField");
    messageField_->setPlaceholderText(QStringLiteral("Ajouter un message ou une note..."));
    // The field's height is kept between one and three lines of its own font, plus 16 pixels. With
    // a line spacing of 17 that is 33 to 67 pixels; longer text scrolls inside the field.
    const int ligne = messageField_->fontMetrics().lineSpacing();
    messageField_->setMinimumHeight(ligne + 16);
    messageField_->setMaximumHeight(3 * ligne + 16);
    messageField_->setStyleSheet("QPlainTextEdit { border: 1px solid #E5E5E5; border-radius: 8px; padding: 4px; }");
    ih->addWidget(messageField_, 1);
    sendButton_ = new QPushButton;
    sendButton_->setObjectName("ticketSend");
    sendButton_->setIcon(AppTheme::icon("send", Qt::white, 20));
    sendButton_->setStyleSheet("QPushButton { background: #006699; border-radius: 20px; padding: 10px; }");
    connect(sendButton_, &QPushButton::clicked, this, &TicketDetailScreen::addMessage);
    ih->addWidget(sendButton_);
    iv->addLayout(ih);
    racine->addWidget(inputBar_);

    // The callback holds a guarded pointer, which turns null when the page is destroyed, so a
    // refresh that arrives late does nothing.
    QPointer<TicketDetailScreen> moi(this);
    follower_ = new RefreshFollower(this, refreshCounter, [moi] {
        if (moi) moi->loadTicket();
    });
    // The rights have to be read before the first load, because rebuild decides from them which
    // buttons, menu entries and input to show.
    loadPermissions();
    loadTicket();
}

TicketDetailScreen::~TicketDetailScreen() = default;

// Asks for each right of the current user and stores the answers, so rebuild can run many times
// without asking again. The constructor is the only caller here, and loadTicket does not refresh
// the rights: an open page keeps those it started with.
void TicketDetailScreen::loadPermissions() {
    const auto& user = services_.userService().currentUser();
    const auto holds = [&](const char* feature) { return crmUserHolds(user, crmTicketRight(feature)); };
    permissions_ = {.edit = holds("modifier"),
                    .changeStatus = holds("changer_statut"),
                    .close = holds("cloturer"),
                    .assign = holds("assigner"),
                    .remove = holds("supprimer"),
                    .reply = holds("repondre")};
}

// Safe to call again after each change: it replaces the ticket and redraws everything from it. It
// runs straight through, and rebuild leaves the waiting page for 1 or 2 before it returns. A
// ticket that the service does not know leaves ticket_ empty and leads to the not-found page.
void TicketDetailScreen::loadTicket() {
    loading_ = true;
    body_->setCurrentIndex(0);
    // The service's loaded list, never the database: the page shows what the
    // service last loaded or changed.
    ticket_ = services_.ticketService().getTicketById(ticketId_);
    loading_ = false;
    rebuild();
}

// Remakes everything that depends on the ticket or the rights. The bar and input are settled
// before the check for a missing ticket, so that they are hidden on the not-found page as well.
void TicketDetailScreen::rebuild() {
    // False for a missing ticket and for resolu, ferme and annule. A ticket in one of those states
    // is shown without edit button, menu or message input, whatever the user's rights.
    const bool actif = ticket_ && !statutTicketEstFinal(ticket_->statut);
    title_->setText(ticket_ ? QStringLiteral("Ticket ") + QString::fromStdString(ticket_->numero) : QString());
    editButton_->setVisible(actif && permissions_.edit);
    auto* menu = new QMenu(menuButton_);
    if (permissions_.changeStatus) menu->addAction(QStringLiteral("Changer le statut"), this, &TicketDetailScreen::changeStatus);
    if (permissions_.edit) menu->addAction(QStringLiteral("Changer la priorité"), this, &TicketDetailScreen::changePriority);
    if (permissions_.assign) menu->addAction(QStringLiteral("Assigner/Réassigner"), this, &TicketDetailScreen::assignAgent);
    if (permissions_.remove) {
        // The separator only makes sense below another entry: a user who holds nothing but the
        // right to delete gets a menu with that single line.
        if (!menu->isEmpty()) menu->addSeparator();
        QAction* a = menu->addAction(AppTheme::icon("delete", QColor(0xEF, 0x44, 0x44), 18), QStringLiteral("Supprimer"),
                                     this, &TicketDetailScreen::deleteTicket);
        a->setObjectName("menuSupprimer");
    }
    // setMenu does not take ownership, so old menus would pile up under the button. The deletion
    // is deferred because this code can be reached while an action of the old menu is still being
    // handled.
    if (QMenu* old = menuButton_->menu()) old->deleteLater();
    menuButton_->setMenu(menu);
    // An empty menu hides its button too, so a user without any of the four rights does not get a
    // button that opens nothing.
    menuButton_->setVisible(actif && !menu->isEmpty());
    inputBar_->setVisible(actif && permissions_.reply);
    if (!ticket_) {
        body_->setCurrentIndex(1);
        return;
    }
    const Ticket& t = *ticket_;
    auto* page = new QWidget;
    page->setObjectName("ticketDetailPage");
    page->setStyleSheet("QWidget#ticketDetailPage { background: #F4F6FA; } QLabel { border: none; }");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(20, 16, 20, 16);
    v->setSpacing(14);

    // Header card.
    const QColor pc = ticketColor(prioriteTicketColor(t.priorite));
    const QColor sc = ticketColor(statutTicketColor(t.statut));
    auto* header = new QFrame;
    header->setObjectName("ticketHeaderCard");
    header->setStyleSheet("QFrame#ticketHeaderCard { background: white; border: 1px solid #ECEFF3; border-radius: 12px; }");
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(0, 0, 16, 0);
    auto* strip = new QFrame;
    strip->setFixedWidth(6);
    strip->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(pc.name()));
    hh->addWidget(strip);
    auto* hv = new QVBoxLayout;
    hv->setContentsMargins(12, 14, 0, 14);
    auto* top = new QHBoxLayout;
    top->addWidget(ticketDetBadge(AppTheme::iconText("confirmation_number"), QString::fromStdString(t.numero),
                                  QColor::fromRgba(AppTheme::primary), "ticketNumero"));
    top->addStretch();
    auto* pill = new QLabel(QStringLiteral("<span style=\"font-family:'%1'\">%2</span> %3")
                                .arg(AppTheme::iconFontFamily(), AppTheme::iconText(statutTicketIcon(t.statut)),
                                     ticketText(statutTicketLabel(t.statut))));
    pill->setObjectName("ticketStatut");
    pill->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 12px; padding: 4px 12px;"
                                       " font-weight: 600;")
                            .arg(sc.name()));
    top->addWidget(pill);
    hv->addLayout(top);
    auto* sujet = new QLabel(QString::fromStdString(t.sujet));
    sujet->setObjectName("ticketSujet");
    sujet->setWordWrap(true);
    sujet->setStyleSheet("font-size: 20px; font-weight: 700; color: #1A1A1A;");
    hv->addWidget(sujet);
    auto* badges = new QHBoxLayout;
    // typeId is text, while the label, icon and colour tables are indexed by TypeTicket, so it has
    // to be turned into an enum value first.
    const TypeTicket type = ticketTypeOf(t.typeId);
    badges->addWidget(ticketDetBadge(AppTheme::iconText(typeTicketIcon(type)), ticketText(typeTicketLabel(type)),
                                     ticketColor(typeTicketColor(type)), "ticketTypeBadge"));
    badges->addWidget(ticketDetBadge(AppTheme::iconText(prioriteTicketIcon(t.priorite)),
                                     ticketText(prioriteTicketLabel(t.priorite)), pc, "ticketPrioriteBadge"));
    // Lateness is judged against the clock at the moment of the rebuild. An enAttente ticket of
    // normal priority gets the badge in a rebuild from 49 whole hours after its creation.
    if (t.estEnRetard())
        badges->addWidget(ticketDetBadge(AppTheme::iconText("warning"), QStringLiteral("En retard"), QColor(0xEF, 0x44, 0x44),
                                         "ticketRetard"));
    badges->addStretch();
    hv->addLayout(badges);
    hh->addLayout(hv, 1);
    v->addWidget(header);

    // Informations.
    QVBoxLayout* info = nullptr;
    v->addWidget(ticketDetCard(QStringLiteral("Informations"), &info, "ticketInfoCard"));
    // Appends one line of icon, caption and value to the information card. The value's object name
    // is built from the caption, for example "info_Client", so rewording a caption also changes
    // the name by which the label can be found.
    const auto row = [&](const char* icon, const QString& caption, const QString& value) {
        auto* h = new QHBoxLayout;
        auto* i = new QLabel(AppTheme::iconText(icon));
        i->setFont(AppTheme::iconFont(18));
        i->setStyleSheet("color: #006699;");
        h->addWidget(i);
        auto* c = new QLabel(caption);
        c->setStyleSheet("color: #6B7280;");
        c->setMinimumWidth(150);
        h->addWidget(c);
        auto* val = new QLabel(value);
        val->setObjectName(QStringLiteral("info_") + caption);
        val->setStyleSheet("font-weight: 600; color: #1A1A1A;");
        h->addWidget(val, 1);
        info->addLayout(h);
    };
    row("event", QStringLiteral("Date de création"), ticketDateTimeText(t.dateCreation));
    // Both rows hang on the same date, and tempsResolution is empty only when that date is, so its
    // result can be dereferenced here. A ticket resolved after 2 h 30 shows "2 heures".
    if (t.dateResolution) {
        row("check_circle", QStringLiteral("Date de résolution"), ticketDateTimeText(*t.dateResolution));
        row("timer", QStringLiteral("Temps de résolution"), QString::number(*t.tempsResolution()) + " heures");
    }
    if (t.clientNom) row("business", QStringLiteral("Client"), QString::fromStdString(*t.clientNom));
    if (t.agentNom) row("person", QStringLiteral("Agent assigné"), QString::fromStdString(*t.agentNom));
    if (t.emailContact) row("email", QStringLiteral("Email"), QString::fromStdString(*t.emailContact));
    if (t.telContact) row("phone", QStringLiteral("Téléphone"), QString::fromStdString(*t.telContact));
    // With no tags the widget is not created at all, so no empty area is left at the foot of the
    // card.
    if (!t.tags.empty()) {
        auto* tags = new QWidget;
        auto* flow = new FlowLayout(tags);
        for (const auto& tag : t.tags) {
            auto* chip = new QLabel(QString::fromStdString(tag));
            chip->setObjectName("ticketTag");
            chip->setStyleSheet("background: #E6F0F5; color: #006699; border-radius: 10px; padding: 3px 10px;");
            flow->addWidget(chip);
        }
        info->addWidget(tags);
    }

    QVBoxLayout* desc = nullptr;
    v->addWidget(ticketDetCard(QStringLiteral("Description"), &desc, "ticketDescriptionCard"));
    auto* d = new QLabel(QString::fromStdString(t.description));
    d->setObjectName("ticketDescription");
    d->setWordWrap(true);
    d->setStyleSheet("color: #374151;");
    desc->addWidget(d);

    // The card appears only when there is something in the thread. Messages keep the order in
    // which the ticket stores them; nothing is sorted here, and the title carries their number.
    if (!t.messages.empty()) {
        QVBoxLayout* hist = nullptr;
        v->addWidget(ticketDetCard(QStringLiteral("Historique (%1)").arg(t.messages.size()), &hist, "ticketHistoryCard"));
        for (std::size_t i = 0; i < t.messages.size(); ++i) {
            const auto& m = t.messages[i];
            // Lines go between messages and not before the first, so three messages get two of
            // them.
            if (i > 0) {
                auto* sep = new QFrame;
                sep->setFrameShape(QFrame::HLine);
                sep->setStyleSheet("color: #EBEBEB;");
                hist->addWidget(sep);
            }
            // The tint tells visibility, not the kind of message: blue for public, amber for
            // private. The kind shows in the icon. The same tint gives the pale background (alpha
            // 22), the stronger disc (alpha 50) and the icon itself.
            const QColor tint = m.estPublic ? QColor(0x3B, 0x82, 0xF6) : QColor(0xF5, 0x9E, 0x0B);
            auto* mw = new QFrame;
            mw->setObjectName("ticketMessage");
            mw->setStyleSheet(QStringLiteral("QFrame#ticketMessage { background: %1; border-radius: 8px; }")
                                  .arg(ticketDetTint(tint, 22)));
            auto* mh = new QHBoxLayout(mw);
            auto* ic = new QLabel(AppTheme::iconText(typeMessageIcon(m.type)));
            ic->setFont(AppTheme::iconFont(18));
            // The radius of 17 in the style is half of 34, which makes the square a circle.
            // Changing the size means changing both.
            ic->setFixedSize(34, 34);
            ic->setAlignment(Qt::AlignCenter);
            ic->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 17px;")
                                  .arg(ticketDetTint(tint, 50), tint.name()));
            mh->addWidget(ic, 0, Qt::AlignTop);
            auto* mv = new QVBoxLayout;
            auto* entete = new QHBoxLayout;
            auto* auteur = new QLabel(QString::fromStdString(m.auteurNom));
            auteur->setStyleSheet("font-weight: 700;");
            entete->addWidget(auteur);
            if (!m.estPublic) {
                auto* prive = new QLabel(QStringLiteral("Privé"));
                prive->setObjectName("ticketPrive");
                prive->setStyleSheet("background: #FDE68A; color: #92400E; border-radius: 6px; padding: 1px 6px;"
                                     " font-size: 11px;");
                entete->addWidget(prive);
            }
            entete->addStretch();
            auto* date = new QLabel(ticketDateTimeText(m.date));
            date->setStyleSheet("color: #8A8A8A; font-size: 11px;");
            entete->addWidget(date);
            mv->addLayout(entete);
            auto* contenu = new QLabel(QString::fromStdString(m.contenu));
            contenu->setObjectName("ticketMessageText");
            contenu->setWordWrap(true);
            mv->addWidget(contenu);
            mh->addLayout(mv, 1);
            hist->addWidget(mw);
        }
    }
    v->addSpacing(80);
    v->addStretch();
    // The scroll area takes ownership of the new page and deletes the previous one with all its
    // labels. For that reason nothing outside this method should keep a pointer into the page; the
    // members point only at the fixed frame.
    scroll_->setWidget(page);
    body_->setCurrentIndex(2);
    if (!animated_) {
        // The entry fade plays once; later loads show the cards at once.
        animated_ = true;
        auto* effect = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(effect);
        auto* anim = new QPropertyAnimation(effect, "opacity", page);
        anim->setDuration(400);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        // The effect is removed when the fade ends, so the page is painted directly from then on.
        // With page as the context, a reload in the middle of the fade destroys the page and the
        // connection together, and the handler cannot run on a deleted widget.
        connect(anim, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// Announces the departure, then looks for the nearest PageStack above. Inside a stack, the page is
// popped only if it is on top, so that another page opened over it is not removed by mistake, and
// the search ends either way. Outside any stack, the page closes only when it is a window of its
// own.
void TicketDetailScreen::leave() {
    emit leaveRequested();
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(p)) {
            if (stack->top() == this) stack->pop();
            return;
        }
    if (isWindow()) close();
}

// Shared path of the changes made on this page. action names the kind of change, and arguments
// says what was asked: the message text, the new value's name, the agent's id, or an empty string
// for unassigning and deleting. With onDone, the caller takes over the reload and the
// confirmation; without it, both happen here.
void TicketDetailScreen::runChange(const char* action, const std::string& arguments,
                                   std::function<void(TicketService&)> work, QString confirmation,
                                   std::function<void()> onDone) {
    // Taken here so that the work reaches the service without going through the page, which may be
    // gone by then. The page itself is used only after moi has been checked.
    TicketService* service = &services_.ticketService();
    QPointer<TicketDetailScreen> moi(this);
    // One key per action on this ticket, kept until a press goes through: a
    // press again after a lost answer meets the server's first result.
    const std::string document = ticketId_ + "/" + action;
    // A shared copy keeps this object alive until the work has finished with it, even if the page
    // is destroyed meanwhile. The key joins ticket and action, as in "t1/statut", so a status
    // change and a message on the same ticket have separate keys.
    std::shared_ptr<LanActionsParDocument> actions = actions_;
    // Each change on a runner of its own: a second change starting meanwhile
    // must not drop the first one's outcome, its failure above all.
    auto tache = std::make_shared<ventes::LatestLoad>(this);
    // The first callable does the work and returns the step that shows the outcome; the second
    // receives the error text. Both hold tache, so the runner lives as long as the callables do,
    // although the local pointer ends with this method.
    tache->start(
        [service, work = std::move(work), moi, confirmation, onDone, tache, actions, document,
         arguments]() -> std::function<void()> {
            actions->executer(document, arguments, [&] { work(*service); });
            return [moi, confirmation, onDone, tache] {
                if (!moi) return;
                // onDone confirms by itself: it may leave the page.
                if (onDone) {
                    onDone();
                    return;
                }
                moi->loadTicket();
                showMessage(moi, confirmation, MessageKind::success);
            };
        },
        [moi, tache](const QString& e) {
            // A failure shows the error and leaves the page as it was: nothing is reloaded, and
            // onDone does not run.
            if (moi) showError(moi, e);
        });
}

// Surrounding blanks are removed, and a text of blanks alone is ignored without a message. Text,
// author and visibility are copied at the press, so what is sent does not change if the user goes
// on typing or unticks the box.
void TicketDetailScreen::addMessage() {
    if (!ticket_) return;
    const QString text = messageField_->toPlainText().trimmed();
    if (text.isEmpty()) return;
    const auto auteur = ticketAuteur(services_.userService());
    const std::string auteurId = auteur.first, auteurNom = auteur.second;
    const bool estPublic = visible_->isChecked();
    const std::string id = ticketId_;
    QPointer<TicketDetailScreen> moi(this);
    runChange(
        "message", text.toStdString(),
        [id, auteurId, auteurNom, text, estPublic](TicketService& s) {
            s.ajouterMessage(id, auteurId, auteurNom, text.toStdString(), estPublic);
        },
        QStringLiteral("Message ajouté"), [moi] {
            // The field is emptied only here, after success, so a message that failed to go
            // through is still there to be sent again. runChange has already checked moi before it
            // calls this step.
            moi->messageField_->clear();
            moi->loadTicket();
            showMessage(moi, QStringLiteral("Message ajouté"), MessageKind::success);
        });
}

void TicketDetailScreen::changeStatus() {
    if (!ticket_) return;
    std::vector<TicketDetChoice> entries;
    // Runs in step with entries, because the dialog returns a position and a status can be left
    // out. Without the right to close, annule is at position 4 here but at 5 in the full list, so
    // indexing the full list would pick ferme.
    std::vector<StatutTicket> offered;
    for (StatutTicket s : ticketDetStatuts()) {
        if (s == StatutTicket::ferme && !permissions_.close) continue;
        offered.push_back(s);
        entries.push_back({ticketText(statutTicketIcon(s)), ticketColor(statutTicketColor(s)), ticketText(statutTicketLabel(s)), {},
                           s == ticket_->statut});
    }
    const auto chosen = ticketDetChoose(this, "statusDialog", QStringLiteral("Changer le statut"), entries);
    if (chosen) applyStatus(offered[static_cast<std::size_t>(*chosen)]);
}

// Choosing the status already shown does nothing, so no change is sent for it.
void TicketDetailScreen::applyStatus(StatutTicket statut) {
    if (!ticket_ || statut == ticket_->statut) return;
    const auto auteur = ticketAuteur(services_.userService());
    const std::string auteurId = auteur.first, auteurNom = auteur.second;
    const std::string id = ticketId_;
    // The status the page was showing goes to the service together with the new one. It is copied
    // now because ticket_ may be replaced by a reload before the work runs.
    const StatutTicket vu = ticket_->statut;
    runChange("statut", std::string(enumName(statut)),
              [=](TicketService& s) { s.changerStatut(id, vu, statut, auteurId, auteurNom); },
              QStringLiteral("Statut modifié"));
}

void TicketDetailScreen::changePriority() {
    if (!ticket_) return;
    std::vector<TicketDetChoice> entries;
    for (PrioriteTicket p : ticketDetPriorites())
        entries.push_back({ticketText(prioriteTicketIcon(p)), ticketColor(prioriteTicketColor(p)),
                           ticketText(prioriteTicketLabel(p)), {}, p == ticket_->priorite});
    // Every priority is offered, so the position returned is also the position in
    // ticketDetPriorites and no second list is needed, unlike for the statuses.
    const auto chosen = ticketDetChoose(this, "priorityDialog", QStringLiteral("Changer la priorité"), entries);
    if (chosen) applyPriority(ticketDetPriorites()[static_cast<std::size_t>(*chosen)]);
}

// The current priority is refused as a choice, like the current status in applyStatus. The work
// captures only local copies, so it holds no pointer to the page.
void TicketDetailScreen::applyPriority(PrioriteTicket priorite) {
    if (!ticket_ || priorite == ticket_->priorite) return;
    const auto auteur = ticketAuteur(services_.userService());
    const std::string auteurId = auteur.first, auteurNom = auteur.second;
    const std::string id = ticketId_;
    runChange("priorite", std::string(enumName(priorite)),
              [=](TicketService& s) { s.changerPriorite(id, priorite, auteurId, auteurNom); },
              QStringLiteral("Priorité modifiée"));
}

void TicketDetailScreen::assignAgent() {
    if (!ticket_) return;
    // A copy of the active users, which keeps the positions shown in the dialog valid even if the
    // service's list changes while it is open.
    std::vector<users::User> agents;
    for (const auto& u : services_.userService().users())
        if (u.isActive) agents.push_back(u);
    // The first entry stands for nobody and is highlighted when the ticket has no agent. It puts
    // each user one position further down in the dialog than in agents.
    std::vector<TicketDetChoice> entries{{QStringLiteral("person_off"), QColor(0x9E, 0x9E, 0x9E),
                                          QStringLiteral("Non assigné"), {}, !ticket_->agentId, true}};
    for (const auto& u : agents)
        entries.push_back({QStringLiteral("account_circle"), QColor::fromRgba(AppTheme::primary),
                           QString::fromStdString(u.initials() + "  " + u.fullName()), QString::fromStdString(u.email),
                           ticket_->agentId == u.id});
    const auto chosen = ticketDetChoose(this, "assignDialog", QStringLiteral("Assigner le ticket"), entries);
    if (!chosen) return;
    // Position 0 removes the agent, and the others are shifted back by one: position 3 is
    // agents[2].
    if (*chosen == 0) applyAgent(std::nullopt);
    else applyAgent(agents[static_cast<std::size_t>(*chosen - 1)]);
}

void TicketDetailScreen::applyAgent(const std::optional<users::User>& agent) {
    if (!ticket_) return;
    const std::string id = ticketId_;
    const auto auteur = ticketAuteur(services_.userService());
    const std::string auteurId = auteur.first, auteurNom = auteur.second;
    // Removing the agent is an action of its own, with its own key and no argument, so it is kept
    // apart from an assignment on the same ticket.
    if (!agent) {
        runChange("desassignation", "", [=](TicketService& s) { s.desassignerTicket(id, auteurId, auteurNom); },
                  QStringLiteral("Ticket désassigné"));
        return;
    }
    // Copied because agent refers to a value of the caller, which can be gone by the time the work
    // runs.
    const std::string agentId = agent->id, agentNom = agent->fullName();
    runChange("assignation", agentId,
              [=](TicketService& s) { s.assignerTicket(id, agentId, agentNom, auteurId, auteurNom); },
              QStringLiteral("Ticket assigné à ") + QString::fromStdString(agentNom));
}

void TicketDetailScreen::deleteTicket() {
    if (!ticket_) return;
    QDialog d(this);
    d.setObjectName("deleteDialog");
    d.setWindowTitle(QStringLiteral("Supprimer le ticket"));
    auto* v = new QVBoxLayout(&d);
    auto* t = new QLabel(QStringLiteral("Supprimer le ticket"));
    t->setStyleSheet("font-size: 16px; font-weight: 700;");
    v->addWidget(t);
    v->addWidget(new QLabel(QStringLiteral("Êtes-vous sûr de vouloir supprimer ce ticket ?\n\nCette action est irréversible.")));
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("deleteCancel");
    connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
    h->addWidget(annuler);
    auto* supprimer = new QPushButton(QStringLiteral("Supprimer"));
    supprimer->setObjectName("deleteConfirm");
    supprimer->setStyleSheet("QPushButton { background: #EF4444; color: white; border-radius: 6px; padding: 6px 14px; }");
    connect(supprimer, &QPushButton::clicked, &d, &QDialog::accept);
    h->addWidget(supprimer);
    v->addLayout(h);
    QPointer<TicketDetailScreen> moi(this);
    // exec runs its own event loop, during which the page can go away, so moi is checked before
    // the page is used again. Cancel, Escape and closing the window all end as a rejection and
    // delete nothing.
    if (d.exec() == QDialog::Accepted && moi) confirmDelete();
}

// Passes its own closing step instead of the usual reload, since after the deletion the service
// has no ticket left to show and the page would turn to the not-found text.
void TicketDetailScreen::confirmDelete() {
    const std::string id = ticketId_;
    QPointer<TicketDetailScreen> moi(this);
    runChange("suppression", "", [id](TicketService& s) { s.deleteTicket(id); }, QStringLiteral("Ticket supprimé"),
              [moi] {
                  // The message is attached to the window and not to the page, because leave takes
                  // the page away right after. The window has to be fetched first, while the page
                  // is still in place.
                  QWidget* context = moi->window();
                  showMessage(context, QStringLiteral("Ticket supprimé"), MessageKind::success);
                  moi->leave();
              });
}

void TicketDetailScreen::editTicket() {
    if (!ticket_) return;
    QPointer<TicketDetailScreen> moi(this);
    auto* dialog = new TicketFormDialog(*ticket_, [moi] {
        if (moi) moi->loadTicket();
    }, services_, this);
    // open returns at once, so the dialog cannot live on the stack; it is created on the heap and
    // deletes itself when closed. The page is redrawn only through the callback given to the form.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace tavrin::crm
