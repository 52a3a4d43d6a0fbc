/*
 * Builds the modal form that creates a ticket or edits an existing one, and saves it in the
 * background. The constructor lays out the fields, then fills them from ticket_ or with defaults.
 * save() checks the two required texts, copies the widgets' values into locals and hands them to
 * save_, on either the edit or the creation road. The work lambdas touch no widget; the closures
 * they return reach the dialog through a QPointer and end in finished() or in an error message.
 * created_, creationId_, actions_ and session_ survive a failed press, so the next one carries on
 * from there.
 */
#include "features/crm/tickets/widgets/ticket_form_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/lumo_text_field.h"
#include "core/database/record_patch.h"
#include "core/widgets/message_bar.h"
#include "features/crm/tickets/screens/ticket_presentation.h"
#include "features/crm/tickets/services/ticket_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::crm {

// Both accessors return a reference, so a service supplied by the caller must outlive the dialog
// and the saves it starts.
TicketService& TicketScreensServices::ticketService() const { return tickets ? *tickets : TicketService::instance(); }
users::UserService& TicketScreensServices::userService() const {
    return users ? *users : users::UserService::instance();
}

namespace {

QLabel* ticketFormSection(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("font-size: 14px; font-weight: 700; color: #006699; margin-top: 8px;");
    return l;
}

QLabel* ticketFormCaption(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("font-size: 12px; font-weight: 600; color: #374151;");
    return l;
}

QLabel* ticketFormError(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setStyleSheet("color: #C62828; font-size: 11px;");
    l->hide();
    return l;
}

// Draws the initials on a 24 by 24 disc. Without the transparent fill, the corners outside the
// disc would hold undefined pixels.
QIcon ticketFormInitials(const QString& initials) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(AppTheme::primary));
    p.drawEllipse(0, 0, 24, 24);
    QFont f = AppTheme::textFont(10, QFont::Bold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, initials);
    return QIcon(pm);
}

}  // namespace

// A ticket in hand means editing, none means creating: the title, the button label, the prefill
// and the road taken in save() follow from that. onSaved may be empty.
TicketFormDialog::TicketFormDialog(std::optional<Ticket> ticket, std::function<void()> onSaved,
                                   TicketScreensServices services, QWidget* parent)
    : QDialog(parent),
      ticket_(std::move(ticket)),
      onSaved_(std::move(onSaved)),
      services_(services),
      save_(std::make_unique<ventes::LatestLoad>(this)),
      actions_(std::make_shared<LanActionsParDocument>()),
      session_(std::make_shared<RecordPatchSession>()) {
    setObjectName("ticketFormDialog");
    setWindowTitle(ticket_ ? QStringLiteral("Modifier le ticket") : QStringLiteral("Nouveau ticket"));
    setModal(true);
    resize(640, 720);
    setStyleSheet("QDialog#ticketFormDialog { background: white; }");
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);

    auto* header = new QWidget;
    header->setObjectName("ticketFormHeader");
    header->setStyleSheet("QWidget#ticketFormHeader { background: #006699; }");
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(20, 14, 12, 14);
    auto* icone = new QLabel(AppTheme::iconText("confirmation_number"));
    icone->setFont(AppTheme::iconFont(24));
    icone->setStyleSheet("color: white;");
    hh->addWidget(icone);
    auto* titre = new QLabel(windowTitle());
    titre->setObjectName("ticketFormTitle");
    titre->setStyleSheet("color: white; font-size: 18px; font-weight: 700;");
    hh->addWidget(titre, 1);
    auto* fermer = new QPushButton;
    fermer->setObjectName("ticketFormClose");
    fermer->setIcon(AppTheme::icon("close", Qt::white, 20));
    fermer->setFlat(true);
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    hh->addWidget(fermer);
    racine->addWidget(header);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(20, 12, 20, 12);
    v->setSpacing(8);

    v->addWidget(ticketFormSection(QStringLiteral("Informations générales")));
    auto* ligne = new QHBoxLayout;
    auto* colType = new QVBoxLayout;
    colType->addWidget(ticketFormCaption(QStringLiteral("Type *")));
    type_ = new QComboBox;
    type_->setObjectName("ticketType");
    // The order of this list matters: an edited ticket is shown by casting its type to a row
    // number, so row and enum value have to agree. The row's data is the enum's name, which save()
    // sends as typeId.
    for (TypeTicket t : {TypeTicket::question, TypeTicket::incident, TypeTicket::probleme,
                         TypeTicket::demandeFonctionnalite, TypeTicket::sav})
        type_->addItem(AppTheme::icon(typeTicketIcon(t), ticketColor(typeTicketColor(t)), 18),
                       ticketText(typeTicketLabel(t)), ticketText(enumName(t)));
    colType->addWidget(type_);
    ligne->addLayout(colType, 1);
    auto* colPrio = new QVBoxLayout;
    colPrio->addWidget(ticketFormCaption(QStringLiteral("Priorité *")));
    priorite_ = new QComboBox;
    priorite_->setObjectName("ticketPriorite");
    // Same rule as for the types: rows are selected by the enum's numeric value, also for the
    // default, normal. The data is that number, which save() casts back.
    for (PrioriteTicket p : {PrioriteTicket::faible, PrioriteTicket::normal, PrioriteTicket::eleve,
                             PrioriteTicket::urgent, PrioriteTicket::critique})
        priorite_->addItem(AppTheme::icon(prioriteTicketIcon(p), ticketColor(prioriteTicketColor(p)), 18),
                           ticketText(prioriteTicketLabel(p)), static_cast<int>(p));
    colPrio->addWidget(priorite_);
    ligne->addLayout(colPrio, 1);
    v->addLayout(ligne);

    v->addWidget(ticketFormCaption(QStringLiteral("Sujet *")));
    sujet_ = new LumoTextField({.hint = QStringLiteral("Ex: Problème de connexion")});
    sujet_->setObjectName("sujetController");
    v->addWidget(sujet_);
    sujetError_ = ticketFormError("sujetError");
    v->addWidget(sujetError_);
    v->addWidget(ticketFormCaption(QStringLiteral("Description *")));
    description_ = new LumoTextField({.hint = QStringLiteral("Décrivez le problème ou la demande en détail..."),
                                      .maxLines = 5});
    description_->setObjectName("descriptionController");
    description_->setMinimumHeight(110);
    v->addWidget(description_);
    descriptionError_ = ticketFormError("descriptionError");
    v->addWidget(descriptionError_);

    // No operation fills a ticket's contact details yet: the heading stays
    // so the form reads as the others, and the fields show on the detail page
    // when a stored ticket carries them.
    v->addWidget(ticketFormSection(QStringLiteral("Contact")));

    v->addWidget(ticketFormSection(QStringLiteral("Assignation")));
    v->addWidget(ticketFormCaption(QStringLiteral("Assigner à un agent")));
    agent_ = new QComboBox;
    agent_->setObjectName("ticketAgent");
    agent_->setPlaceholderText(QStringLiteral("Sélectionner un utilisateur"));
    // Row 0 carries an empty id and stands for no agent. It has to stay first, since save() reads
    // an id only from rows above 0.
    agent_->addItem(AppTheme::icon("person_off", QColor(0x9E, 0x9E, 0x9E), 18), QStringLiteral("Non assigné"), QString());
    // Inactive users get no row. For a ticket held by one of them findData returns -1, the box
    // shows its placeholder, and save() finds no new agent to write.
    for (const auto& u : services_.userService().users())
        if (u.isActive) agent_->addItem(ticketFormInitials(QString::fromStdString(u.initials())),
                                        QString::fromStdString(u.fullName()), QString::fromStdString(u.id));
    v->addWidget(agent_);
    v->addWidget(ticketFormCaption(QStringLiteral("Tags")));
    tags_ = new LumoTextField({.hint = QStringLiteral("urgent, facturation, bug (séparés par des virgules)")});
    tags_->setObjectName("tagsController");
    v->addWidget(tags_);
    v->addStretch();
    scroll->setWidget(page);
    racine->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 10, 20, 16);
    footer->addStretch();
    cancelButton_ = new QPushButton(QStringLiteral("Annuler"));
    cancelButton_->setObjectName("ticketFormCancel");
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancelButton_);
    saveButton_ = new QPushButton(ticket_ ? QStringLiteral("Enregistrer") : QStringLiteral("Créer le ticket"));
    saveButton_->setObjectName("ticketFormSave");
    saveButton_->setDefault(true);
    saveButton_->setIcon(AppTheme::icon("save", Qt::white, 18));
    saveButton_->setStyleSheet("QPushButton { background: #006699; color: white; border-radius: 8px; padding: 8px 18px;"
                               " font-weight: 600; } QPushButton:disabled { background: #7FB2CC; }");
    connect(saveButton_, &QPushButton::clicked, this, &TicketFormDialog::save);
    footer->addWidget(saveButton_);
    racine->addLayout(footer);

    if (ticket_) {
        sujet_->setText(QString::fromStdString(ticket_->sujet));
        description_->setText(QString::fromStdString(ticket_->description));
        // Joined with the separator the hint asks for; save() sends the text back through
        // parseTicketTags even if nobody touched the field.
        QStringList tags;
        for (const auto& t : ticket_->tags) tags << QString::fromStdString(t);
        tags_->setText(tags.join(QStringLiteral(", ")));
        type_->setCurrentIndex(static_cast<int>(ticketTypeOf(ticket_->typeId)));
        priorite_->setCurrentIndex(static_cast<int>(ticket_->priorite));
        // An agent who is no longer active shows no selection and stays.
        agent_->setCurrentIndex(ticket_->agentId ? agent_->findData(QString::fromStdString(*ticket_->agentId)) : 0);
    } else {
        type_->setCurrentIndex(0);
        priorite_->setCurrentIndex(static_cast<int>(PrioriteTicket::normal));
        agent_->setCurrentIndex(0);
    }
}

// Defined here and not in the header, where LatestLoad is only forward-declared: destroying the
// unique_ptr save_ needs the complete type.
TicketFormDialog::~TicketFormDialog() = default;

// saving_ is the guard save() tests, and the disabled buttons show it to the user. An end that
// leaves the form open must pass false here, or the form can't be sent again.
void TicketFormDialog::setSaving(bool saving) {
    saving_ = saving;
    saveButton_->setEnabled(!saving);
    cancelButton_->setEnabled(!saving);
    saveButton_->setIcon(saving ? AppTheme::icon("hourglass_top", Qt::white, 18) : AppTheme::icon("save", Qt::white, 18));
}

// Common end of both roads. The message goes to the parent when there is one, because the dialog
// is about to close. It is accepted before onSaved_ runs, so the callback finds it closed already;
// an empty callback is skipped, since calling one would throw.
void TicketFormDialog::finished(bool creation) {
    QWidget* opener = parentWidget();
    setSaving(false);
    showMessage(opener ? opener : this,
                creation ? QStringLiteral("Ticket créé avec succès") : QStringLiteral("Ticket mis à jour avec succès"),
                MessageKind::success);
    accept();
    if (onSaved_) onSaved_();
}

void TicketFormDialog::save() {
    // save() is public and can be called without the button, so disabling the button alone
    // wouldn't stop a second run.
    if (saving_) return;
    const QString sujet = sujet_->text().trimmed();
    const QString description = description_->text().trimmed();
    // Both labels are refreshed before the return, so a press with two blank fields shows both
    // messages, and a corrected field loses its own on the next press. Text made of spaces trims
    // to empty and counts as blank.
    sujetError_->setText(QStringLiteral("Le sujet est obligatoire"));
    sujetError_->setVisible(sujet.isEmpty());
    descriptionError_->setText(QStringLiteral("La description est obligatoire"));
    descriptionError_->setVisible(description.isEmpty());
    if (sujet.isEmpty() || description.isEmpty()) return;
    setSaving(true);

    const auto tags = parseTicketTags(tags_->text());
    const std::string typeId = type_->currentData().toString().toStdString();
    // not typed: a list item's own priority
    const auto priorite = static_cast<PrioriteTicket>(priorite_->currentData().toInt());
    std::optional<users::User> agent;
    // Index 0 is the unassigned row and -1 is no selection; both give an empty id and so no agent.
    const QString agentId = agent_->currentIndex() > 0 ? agent_->currentData().toString() : QString();
    // The id is looked up again for the full name the service calls need. If the user has left the
    // list meanwhile, agent stays empty, as if none had been chosen.
    if (!agentId.isEmpty())
        for (const auto& u : services_.userService().users())
            if (u.id == agentId.toStdString()) agent = u;
    const auto auteur = ticketAuteur(services_.userService());
    const std::string auteurId = auteur.first, auteurNom = auteur.second;
    // The worker gets the service's address and not the dialog's, as the dialog may be destroyed
    // before the work ends.
    TicketService* service = &services_.ticketService();
    QPointer<TicketFormDialog> moi(this);
    // An error keeps the form open with what was typed and gives the buttons back for another
    // press. If the dialog is gone, the error is dropped.
    const auto onError = [moi](const QString& e) {
        if (!moi) return;
        moi->setSaving(false);
        showError(moi->parentWidget() ? moi->parentWidget() : moi.data(), e);
    };

    if (ticket_) {
        // Starts from the ticket as opened and replaces only these five fields, so whatever else
        // it carries is the same in ouvert and edit.
        Ticket edit = ticket_->copyWith({.sujet = sujet.toStdString(),
                                         .description = description.toStdString(),
                                         .typeId = typeId,
                                         .priorite = priorite,
                                         .tags = tags});
        // "Non assigné" keeps the agent: unassigning is the detail page's.
        if (agent) edit = edit.copyWith({.agentId = agent->id, .agentNom = agent->fullName()});
        const Ticket ouvert = *ticket_;
        // Shared ownership keeps the session alive while the worker uses it, even if the dialog
        // goes. As a member, the same session serves a retry.
        std::shared_ptr<RecordPatchSession> session = session_;
        save_->start(
            [service, ouvert, edit, session, moi]() -> std::function<void()> {
                service->modifierTicket(ouvert, edit, *session);
                return [moi] {
                    if (moi) moi->finished(false);
                };
            },
            onError);
        return;
    }

    // Set only when an earlier press stored the ticket but failed to assign it.
    const std::optional<Ticket> dejaCree = created_;
    const NouveauTicket nouveau{.sujet = sujet.toStdString(),
                                .description = description.toStdString(),
                                .typeId = typeId,
                                .priorite = priorite,
                                .tags = tags,
                                .agentId = agent ? std::optional(agent->id) : std::nullopt,
                                .agentNom = agent ? std::optional(agent->fullName()) : std::nullopt};
    // Drawn at the first press and kept until one goes through: a press
    // again after a lost answer finds the ticket the first one stored.
    if (creationId_.empty()) creationId_ = TicketService::nouvelIdTicket(DateTime::now());
    const std::string id = creationId_;
    std::shared_ptr<LanActionsParDocument> actions = actions_;
    save_->start(
        [service, nouveau, dejaCree, agent, auteurId, auteurNom, moi, id, actions]() -> std::function<void()> {
            // The ticket a failed assignment left behind is the one to assign.
            Ticket t;
            if (dejaCree) t = *dejaCree;
            else actions->executer("creation/" + id, "", [&] { t = service->creerTicket(nouveau, id); });
            // Holds the assignment's error text. It is caught here rather than left to onError,
            // because the ticket is already stored and t has to reach the dialog with the error.
            // An exception from creerTicket is not caught, and created_ then stays as it was.
            std::optional<QString> echec;
            if (agent) {
                try {
                    // The key names the ticket and the second argument the agent, so a retry for
                    // the same agent repeats the same pair, while another agent gives a different
                    // one.
                    actions->executer("assignation/" + t.id, agent->id, [&] {
                        service->assignerTicket(t.id, agent->id, agent->fullName(), auteurId, auteurNom,
                                                AssignationVoie::apresCreation);
                    });
                } catch (const std::exception& e) {
                    echec = QString::fromUtf8(e.what());
                }
            }
            // Three outcomes: the dialog is gone and nothing is done; the assignment failed, so
            // the ticket is remembered and the form stays open; or all went through, with or
            // without an agent, and the dialog closes.
            return [moi, t, echec] {
                if (!moi) return;
                if (echec) {
                    moi->created_ = t;
                    moi->setSaving(false);
                    showError(moi->parentWidget() ? moi->parentWidget() : moi.data(), *echec);
                    return;
                }
                moi->created_.reset();
                moi->finished(true);
            };
        },
        onError);
}

}  // namespace tavrin::crm
