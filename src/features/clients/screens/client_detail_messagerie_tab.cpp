/*
 * Draws the messaging tab of a client's page, one card per campaign, and the dialog that records a
 * message to that client. setData() rebuilds the whole tab from the loaded data, and ouvrirEnvoi()
 * opens the dialog with a copy of the client. A press on "Envoyer" checks the text and the
 * contact, then hands the database write to save_, whose result comes back as a closure that
 * updates the dialog. The dialog then signals the tab, which calls onRecorded_ so that its owner
 * can load the data again.
 */
#include "features/clients/screens/client_detail_messagerie_tab.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/repository/data_repository.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "core/widgets/message_bar.h"
#include "features/clients/screens/client_detail_sections.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::clients {

namespace {

struct CdmStatut {
    const char* label;
    QColor couleur;
};

CdmStatut cdmStatut(messagerie::StatutCampagne s) {
    using enum messagerie::StatutCampagne;
    // The switch has no default, so a compiler that warns about unhandled enum values points here
    // when a status is added. A value outside the four gets the last return: an empty label in
    // grey.
    switch (s) {
    case brouillon: return {"Brouillon", QColor(0xFF, 0x98, 0x00)};
    case programmee: return {"Programmée", QColor(0x21, 0x96, 0xF3)};
    case envoyee: return {"Envoyée", QColor(0x4C, 0xAF, 0x50)};
    case annulee: return {"Annulée", QColor(0xF4, 0x43, 0x36)};
    }
    return {"", QColor(0x9E, 0x9E, 0x9E)};
}

QString cdmCanal(messagerie::CanalDiffusion c) {
    using enum messagerie::CanalDiffusion;
    switch (c) {
    case whatsapp: return "WhatsApp";
    case email: return "Email";
    case sms: return "SMS";
    case notification: return "Notification";
    }
    return {};
}

// Builds one card from top to bottom: a band tinted with the status colour, the message if there
// is one, then a grey box with the channel and the dates. The card is returned without a parent,
// so the caller has to place it in a layout or delete it.
QWidget* cdmCampagne(const messagerie::Campagne& k) {
    const auto st = cdmStatut(k.statut);
    const QColor c = st.couleur;
    auto* card = new QFrame;
    card->setObjectName("campagne");
    // Selected by object name because QLabel is itself a QFrame: a plain QFrame rule would put the
    // border around each label in the card too.
    card->setStyleSheet("QFrame#campagne { background: white; border: 1px solid #E6E6E6; border-radius: 12px; }");
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 10);
    auto* band = new QWidget(card);
    band->setObjectName("bandeau");
    // Alpha is on a 0 to 255 scale, so 20 is about 8% of the status colour. A draft, QColor(0xFF,
    // 0x98, 0x00), gives rgba(255,152,0,20), while its icon takes the full colour, #ff9800.
    band->setStyleSheet(QString("QWidget#bandeau { background: rgba(%1,%2,%3,20); border-top-left-radius: 12px; "
                                "border-top-right-radius: 12px; }")
                            .arg(c.red())
                            .arg(c.green())
                            .arg(c.blue()));
    auto* h = new QHBoxLayout(band);
    h->setContentsMargins(14, 10, 14, 10);
    auto* icone = new QLabel(AppTheme::iconText("campaign"), band);
    icone->setFont(AppTheme::iconFont(22));
    icone->setStyleSheet(QString("color: %1;").arg(c.name()));
    h->addWidget(icone);
    auto* tv = new QVBoxLayout;
    auto* nom = new QLabel(QString::fromStdString(k.nom), band);
    nom->setObjectName("nom");
    nom->setFont(AppTheme::textFont(14, QFont::Bold));
    tv->addWidget(nom);
    auto* objet = new QLabel(QString::fromStdString(k.objet), band);
    objet->setStyleSheet("color: #757575;");
    tv->addWidget(objet);
    h->addLayout(tv, 1);
    auto* badge = new LumoBadge(QString::fromUtf8(st.label), {.color = c}, band);
    badge->setObjectName("statut");
    h->addWidget(badge);
    v->addWidget(band);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 4, 14, 0);
    if (!k.message.empty()) {
        auto* m = new QLabel(QString::fromStdString(k.message), card);
        m->setWordWrap(true);
        body->addWidget(m);
    }
    auto* box = new QFrame(card);
    box->setObjectName("canalBox");
    box->setStyleSheet("QFrame#canalBox { background: #F5F5F5; border-radius: 8px; }");
    auto* bv = new QVBoxLayout(box);
    auto* bh = new QHBoxLayout;
    bh->addWidget(new QLabel("Canal : " + cdmCanal(k.canal), box));
    bh->addStretch(1);
    bh->addWidget(new QLabel(QString::fromUtf8("Créée le ") + ventes::cashDayText(k.createdAt), box));
    bv->addLayout(bh);
    if (k.dateEnvoi) {
        auto* e = new QLabel(QString::fromUtf8("Envoyée le ") + ventes::cashDayTimeText(*k.dateEnvoi), box);
        e->setObjectName("envoyeeLe");
        bv->addWidget(e);
    }
    body->addWidget(box);
    v->addLayout(body);
    return card;
}

}  // namespace

// --- the dialog -------------------------------------------------------------------------------

ClientDetailMessageDialog::ClientDetailMessageDialog(Client client, ClientDetailServices services, QWidget* parent)
    : QDialog(parent), client_(std::move(client)), services_(services),
      messageId_(DataRepository::generateId("msg")), envoi_(std::make_shared<LanActionEnAttente>()),
      save_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("envoiMessageDialog");
    setWindowTitle("Envoyer un message");
    setModal(true);
    resize(460, 480);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 18, 20, 16);
    v->setSpacing(10);
    auto* titre = clientDetailIconText("message", "Envoyer un message", "titre", QColor(0x00, 0x66, 0x99), false, 22);
    titre->findChild<QLabel*>("titre")->setFont(AppTheme::textFont(17, QFont::Bold));
    v->addWidget(titre);
    auto* regle = new QFrame(this);
    regle->setObjectName("regle");
    regle->setFixedHeight(1);
    regle->setStyleSheet("QFrame#regle { border-top: 1px dashed #BDBDBD; }");
    v->addWidget(regle);
    auto* qui = clientDetailIconText("person", QString::fromStdString(client_.nom), "destinataire", QColor(0x33, 0x33, 0x33));
    qui->setAttribute(Qt::WA_StyledBackground);
    qui->setStyleSheet("QWidget#destinataireBloc { background: #F1F7FA; border-radius: 8px; }");
    qui->layout()->setContentsMargins(10, 8, 10, 8);
    v->addWidget(qui);
    v->addWidget(new QLabel("Type de message", this));
    canal_ = new QComboBox(this);
    canal_->setObjectName("typeMessage");
    canal_->addItem(AppTheme::icon("email", QColor(0x21, 0x96, 0xF3), 18), "Email", static_cast<int>(MessageType::email));
    canal_->addItem(AppTheme::icon("sms", QColor(0x4C, 0xAF, 0x50), 18), "SMS", static_cast<int>(MessageType::sms));
    canal_->addItem(AppTheme::icon("chat", QColor(0x25, 0xD3, 0x66), 18), "WhatsApp", static_cast<int>(MessageType::whatsapp));
    // Connected after the items are added: the first addItem() on an empty combo box already emits
    // currentIndexChanged, and choisirType() needs sujetLabel_ and sujet_, which are created
    // further down. No call is missed, as type_ starts as email and that is the first item.
    connect(canal_, &QComboBox::currentIndexChanged, this,
            // not typed: a list item's own kind
            [this](int i) { choisirType(static_cast<MessageType>(canal_->itemData(i).toInt())); });
    v->addWidget(canal_);
    sujetLabel_ = new QLabel("Sujet", this);
    v->addWidget(sujetLabel_);
    sujet_ = new QLineEdit(this);
    sujet_->setObjectName("sujet");
    sujet_->setPlaceholderText("Entrez le sujet");
    v->addWidget(sujet_);
    v->addWidget(new QLabel("Message", this));
    texte_ = new QPlainTextEdit(this);
    texte_->setObjectName("message");
    texte_->setPlaceholderText(QString::fromUtf8("Écrivez votre message ici..."));
    texte_->setFixedHeight(texte_->fontMetrics().lineSpacing() * 5 + 16);
    v->addWidget(texte_);
    v->addStretch(1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* annuler = new QPushButton("Annuler", this);
    annuler->setObjectName("annuler");
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(annuler);
    envoyer_ = new QPushButton(AppTheme::icon("send", Qt::white, 18), "Envoyer", this);
    envoyer_->setObjectName("envoyer");
    // Enter in the subject field presses this button. In the message field Enter still starts a
    // new line, because the text edit handles the key itself.
    envoyer_->setDefault(true);
    connect(envoyer_, &QPushButton::clicked, this, &ClientDetailMessageDialog::envoyer);
    actions->addWidget(envoyer_);
    v->addLayout(actions);
}

// Defined here because the header only forward-declares LatestLoad, and the unique_ptr save_ needs
// the complete type to delete it.
ClientDetailMessageDialog::~ClientDetailMessageDialog() = default;

// Serves the combo box and direct callers alike. setCurrentIndex() emits the change signal, which
// enters this method a second time with the same type; the index then matches already, so it goes
// no deeper.
void ClientDetailMessageDialog::choisirType(MessageType t) {
    type_ = t;
    const int i = canal_->findData(static_cast<int>(t));
    if (i >= 0 && canal_->currentIndex() != i) canal_->setCurrentIndex(i);
    // The subject shows for e-mail only, but what was typed is kept and recorded.
    const bool email = t == MessageType::email;
    sujetLabel_->setVisible(email);
    sujet_->setVisible(email);
}

void ClientDetailMessageDialog::envoyer() {
    if (sending_) return;
    // Trimmed first, so a text of spaces or line breaks counts as empty and is refused; the
    // trimmed form is also what gets recorded.
    const QString texte = texte_->toPlainText().trimmed();
    if (texte.isEmpty()) {
        MessageBar::of(this)->showMessage("Veuillez entrer un message", MessageKind::warning);
        return;
    }
    // SMS and WhatsApp both need the phone number, e-mail needs the address. The check only
    // refuses a client without that contact: the number or address itself is not put in the
    // message.
    const bool email = type_ == MessageType::email;
    const auto contact = email ? client_.emailEffectif() : client_.telephoneEffectif();
    if (!contact || contact->empty()) {
        const QString mot = email ? "email" : type_ == MessageType::sms ? "SMS" : "WhatsApp";
        MessageBar::of(this)->showMessage("Pas de " + mot + " pour ce client", MessageKind::failure);
        return;
    }
    Message m;
    m.id = messageId_;
    m.clientId = client_.id;
    if (!sujet_->text().isEmpty()) m.objet = sujet_->text().toStdString();
    m.contenu = texte.toStdString();
    m.type = type_;
    m.statut = MessageStatut::envoye;
    sending_ = true;
    envoyer_->setEnabled(false);
    // The work gets copies and a database pointer and touches no widget; what changes the dialog
    // is in the closure it returns and in the error callback. The copied shared_ptr keeps the
    // pending action alive even if the dialog goes away first.
    IsarDatabaseService* db = &services_.clients.db();
    const auto envoi = envoi_;
    QPointer<ClientDetailMessageDialog> self(this);
    save_->start(
        [db, m, envoi, self]() -> std::function<void()> {
            // Only this exception is turned into a normal result, since it means an earlier press
            // was recorded with another text, and premierEnvoiGarde() then takes a new id. Any
            // other failure leaves the work as an exception and messageId_ unchanged, so the next
            // press repeats the same id.
            try {
                envoi->executer({m.id}, [&] { enregistrerMessageClient(*db, m); });
            } catch (const LanOperationAppliedOtherwise& e) {
                return [self, raison = QString::fromUtf8(e.what())] { self->premierEnvoiGarde(raison); };
            }
            return [self] {
                self->sending_ = false;
                self->envoyer_->setEnabled(true);
                // Announced before accept(), as the tab opens this dialog with WA_DeleteOnClose
                // and closing it schedules its deletion.
                emit self->recorded();
                self->accept();
            };
        },
        [self](const QString& error) {
            self->sending_ = false;
            self->envoyer_->setEnabled(true);
            MessageBar::of(self)->showMessage("Erreur lors de l'envoi: " + error, MessageKind::failure);
        });
}

void ClientDetailMessageDialog::premierEnvoiGarde(const QString& raison) {
    // The first press's text is the message recorded: that message is done
    // and the client's page shows it. The dialog keeps what the user typed
    // since, which a press now sends as a message of its own.
    sending_ = false;
    envoyer_->setEnabled(true);
    messageId_ = DataRepository::generateId("msg");
    MessageBar::of(this)->showMessage("Erreur lors de l'envoi: " + raison, MessageKind::failure);
    emit recordedWithFirstText();
}

// --- the tab ----------------------------------------------------------------------------------

ClientDetailMessagerieTab::ClientDetailMessagerieTab(Client client, ClientDetailServices services, QWidget* parent)
    : QWidget(parent), client_(std::move(client)), services_(services) {
    setObjectName("messagerieTab");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    v->addWidget(scroll_);
    setData({}, false);
}

// Throws away the page and builds a new one, so no widget made from the former data survives. The
// constructor calls it with empty data, which shows "Aucune campagne" until the first real call.
void ClientDetailMessagerieTab::setData(const ClientDetailData& data, bool canSendMessage) {
    QList<QWidget*> children;
    if (canSendMessage) {
        auto* nouveau = new QPushButton(AppTheme::icon("add", Qt::white, 18), "Nouveau message");
        nouveau->setObjectName("nouveauMessage");
        connect(nouveau, &QPushButton::clicked, this, &ClientDetailMessagerieTab::ouvrirEnvoi);
        children << nouveau;
    }
    if (data.campagnes.empty()) {
        children << clientDetailIconText("campaign", "Aucune campagne", "aucuneCampagne", QColor(0x8A, 0x8A, 0x8A), true, 36);
    }
    for (const auto& k : data.campagnes) children << cdmCampagne(k);
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 16);
    v->addWidget(clientDetailBuildSection(children, "campaign", "Campagnes"));
    v->addStretch(1);
    // takeWidget() hands the former page back to the caller, who has to delete it. On the first
    // call there is none, and deleting a null pointer does nothing.
    auto* old = scroll_->takeWidget();
    scroll_->setWidget(page);
    delete old;
}

void ClientDetailMessagerieTab::ouvrirEnvoi() {
    auto* d = new ClientDetailMessageDialog(client_, services_, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    // A QPointer, so it turns null by itself when the closed dialog is deleted, and envoiOuvert()
    // then returns null.
    envoi_ = d;
    QPointer<ClientDetailMessagerieTab> self(this);
    connect(d, &ClientDetailMessageDialog::recorded, this, [self] {
        if (!self) return;
        MessageBar::of(self)->showMessage(QString::fromUtf8("Message envoyé et sauvegardé"), MessageKind::success);
        if (self->onRecorded_) self->onRecorded_();
    });
    // The dialog stays open here and has shown its own message, so the tab only asks for a reload
    // and says nothing of success.
    connect(d, &ClientDetailMessageDialog::recordedWithFirstText, this, [self] {
        if (self && self->onRecorded_) self->onRecorded_();
    });
    d->open();
}

}  // namespace tavrin::clients
