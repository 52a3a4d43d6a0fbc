/*
 * Builds the form for a new lead, fills its contact and agent pickers from a background load, and
 * hands the finished Lead to the opener's callback. The constructor lays out a header, a scrolling
 * page and a footer, then draws the pickers and starts loadData. The chosen contact and agent are
 * held as optional id and name pairs, which refreshPickers turns into button text after a change.
 * saveLead validates, builds the Lead and waits for the callback's answer; a stored lead with a
 * known agent goes on to sendLeadAssignmentNotification. The load result and the callback's answer
 * both check a QPointer first, since the form may be gone by then.
 */
#include "features/crm/leads/widgets/lead_form_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_text_field.h"
#include "core/widgets/message_bar.h"
#include "features/crm/leads/services/lead_service.h"
#include "features/crm/services/prospect_service.h"
#include "features/crm/widgets/add_prospect_form.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/notifications/services/notification_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/log.h"
#include "core/widgets/number_field.h"

namespace tavrin::crm {

namespace {

// Returned without a parent: the layout it is added to hands it to that layout's widget, which
// then deletes it. The same goes for the two helpers below.
QLabel* leadFormLabel(const QString& t) {
    auto* l = new QLabel(t);
    l->setStyleSheet("font-weight: 600; color: #374151;");
    return l;
}

QLabel* leadFormSection(const QString& t) {
    auto* l = new QLabel(t);
    l->setStyleSheet("font-size: 15px; font-weight: 700; color: #006699; margin-top: 8px;");
    return l;
}

// The row comes back without text or icon; refreshPickers supplies both according to whether
// something is chosen.
QPushButton* leadFormPickerRow(const char* name) {
    auto* b = new QPushButton;
    b->setObjectName(name);
    b->setStyleSheet("QPushButton { text-align: left; background: white; color: #374151; border: 1px solid #E5E5E5;"
                     " border-radius: 8px; padding: 10px 12px; font-weight: 400; }");
    return b;
}

// A picker of rows: its answer is the chosen row, or none.
std::optional<int> leadFormPick(QWidget* parent, const char* name, const QString& title,
                                const std::vector<std::pair<QIcon, QString>>& rows) {
    QDialog d(parent);
    d.setObjectName(name);
    d.setWindowTitle(title);
    d.resize(440, 480);
    auto* v = new QVBoxLayout(&d);
    auto* t = new QLabel(title);
    t->setStyleSheet("font-size: 16px; font-weight: 700;");
    v->addWidget(t);
    auto* list = new QListWidget;
    list->setObjectName("pickerList");
    for (const auto& [icon, text] : rows) list->addItem(new QListWidgetItem(icon, text));
    v->addWidget(list, 1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("pickerCancel");
    v->addWidget(annuler, 0, Qt::AlignRight);
    // Stays empty unless a row is clicked, so Annuler, Escape and closing the window all mean no
    // choice. The click handler writes it by reference, which works because exec() does not return
    // until the dialog has ended.
    std::optional<int> chosen;
    QObject::connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemClicked, &d, [&](QListWidgetItem* item) {
        // Rows count from 0 in the order of `rows`, so a click on the third one returns 2. The
        // caller maps that index back onto its own list.
        chosen = list->row(item);
        d.accept();
    });
    d.exec();
    return chosen;
}

}  // namespace

// The order of the steps matters: the service defaults are settled before loadData copies the
// pointers, and the picker buttons exist before refreshPickers writes to them.
LeadFormDialog::LeadFormDialog(SaveCallback onSave, LeadFormServices services, QWidget* parent)
    : QDialog(parent), onSave_(std::move(onSave)), services_(services), load_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("leadFormDialog");
    setWindowTitle(QStringLiteral("Nouveau Lead"));
    if (!services_.prospects) {
        // services_.prospects becomes a non-owning view of ownProspects_, so the rest of the class
        // uses one pointer whether the service was given or made here.
        ownProspects_ = std::make_shared<ProspectService>(ProspectService::Options{.database = services_.database});
        services_.prospects = ownProspects_.get();
    }
    // Users and prospects are resolved here once. A null database, notifications or messaging
    // pointer stays null in services_ and is replaced by the shared instance at the point of use.
    if (!services_.users) services_.users = &users::UserService::instance();
    resize(640, 760);
    // The object name in the selector keeps the background on the dialog itself; a bare rule would
    // cascade to the child widgets.
    setStyleSheet("QDialog#leadFormDialog { background: #F8FAFC; }");

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* entete = new QFrame;
    entete->setObjectName("leadFormHeader");
    entete->setStyleSheet("QFrame#leadFormHeader { background: #006699; } QLabel { color: white; }"
                          "QPushButton { color: white; background: transparent; border: none; }");
    auto* eh = new QHBoxLayout(entete);
    eh->setContentsMargins(20, 14, 12, 14);
    auto* icone = new QLabel(AppTheme::iconText("lightbulb"));
    icone->setFont(AppTheme::iconFont(24));
    eh->addWidget(icone);
    auto* titre = new QLabel(QStringLiteral("Nouveau Lead"));
    titre->setStyleSheet("font-size: 18px; font-weight: 700;");
    eh->addWidget(titre, 1);
    auto* fermer = new QPushButton(AppTheme::iconText("close"));
    fermer->setObjectName("leadFormClose");
    fermer->setFont(AppTheme::iconFont(22));
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    eh->addWidget(fermer);
    racine->addWidget(entete);

    // Only the page between header and footer scrolls: it alone gets a stretch factor in the root
    // layout, so the save and cancel buttons stay visible at any window height.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    page->setObjectName("leadFormPage");
    page->setStyleSheet("QWidget#leadFormPage { background: #F8FAFC; }");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(20, 16, 20, 16);
    v->setSpacing(6);

    v->addWidget(leadFormLabel(QStringLiteral("Titre du lead *")));
    titre_ = new LumoTextField({.hint = QStringLiteral("Ex: Refonte site web e-commerce"),
                                .prefixIcon = "title",
                                .validator = [this](const QString& t) -> std::optional<QString> {
                                    // An empty title counts as an error only while saveLead holds
                                    // saving_ true, so the form does not complain about fields the
                                    // user has yet to reach. The amount and probability validators
                                    // follow the same rule.
                                    if (saving_ && t.isEmpty()) return QStringLiteral("Le titre est obligatoire");
                                    return std::nullopt;
                                }});
    titre_->setObjectName("titreController");
    v->addWidget(titre_);
    v->addWidget(leadFormLabel(QStringLiteral("Description")));
    description_ = new LumoTextField(
        {.hint = QStringLiteral("Détails de l'opportunité..."), .prefixIcon = "description", .maxLines = 3});
    description_->setObjectName("descriptionController");
    v->addWidget(description_);

    auto* montants = new QHBoxLayout;
    auto* colM = new QVBoxLayout;
    colM->addWidget(leadFormLabel(QStringLiteral("Montant estimé (€) *")));
    montant_ = new LumoTextField({.hint = QStringLiteral("45000"),
                                  .prefixIcon = "euro",
                                  .keyboardType = LumoKeyboardType::number,
                                  .validator = [this](const QString& t) -> std::optional<QString> {
                                      if (saving_ && t.isEmpty()) return QStringLiteral("Le montant est obligatoire");
                                      return std::nullopt;
                                  },
                                  .number = NumberField::money()});
    montant_->setObjectName("montantController");
    colM->addWidget(montant_);
    montants->addLayout(colM, 1);
    auto* colP = new QVBoxLayout;
    colP->addWidget(leadFormLabel(QStringLiteral("Probabilité (%) *")));
    // Starts at 50 and takes a whole number from 0 to 100. The field must not be empty on save,
    // although buildLead would read a missing number as 0.
    probabilite_ = new LumoTextField({.text = QStringLiteral("50"),
                                      .hint = QStringLiteral("50"),
                                      .prefixIcon = "percent",
                                      .keyboardType = LumoKeyboardType::number,
                                      .validator = [this](const QString& t) -> std::optional<QString> {
                                          if (!saving_) return std::nullopt;
                                          if (t.isEmpty()) return QStringLiteral("Obligatoire");
                                          return std::nullopt;
                                      },
                                      .number = NumberRule{.decimals = 0, .min = 0.0, .max = 100.0}});
    probabilite_->setObjectName("probabiliteController");
    colP->addWidget(probabilite_);
    montants->addLayout(colP, 1);
    v->addLayout(montants);

    v->addWidget(leadFormSection(QStringLiteral("Statut et priorité")));
    auto* choix = new QHBoxLayout;
    auto* colS = new QVBoxLayout;
    colS->addWidget(leadFormLabel(QStringLiteral("Statut")));
    status_ = new QComboBox;
    status_->setObjectName("statusCombo");
    // Each item carries its enum value as data, which buildLead casts back, so the display order
    // can change without altering what is saved. The first item is the one preselected, here
    // nouveau. Labels are string views, hence the explicit length passed to fromUtf8.
    for (const auto s : {LeadStatus::nouveau, LeadStatus::contactEtabli, LeadStatus::qualifie, LeadStatus::negociation,
                         LeadStatus::factureEmise, LeadStatus::gagne, LeadStatus::perdu, LeadStatus::reporte})
        status_->addItem(AppTheme::icon("circle", QColor::fromRgba(leadStatusColor(s)), 12),
                         QString::fromUtf8(leadStatusLabel(s).data(), static_cast<int>(leadStatusLabel(s).size())),
                         static_cast<int>(s));
    colS->addWidget(status_);
    choix->addLayout(colS, 1);
    auto* colPr = new QVBoxLayout;
    colPr->addWidget(leadFormLabel(QStringLiteral("Priorité")));
    priorite_ = new QComboBox;
    priorite_->setObjectName("prioriteCombo");
    for (const auto p : {LeadPriority::basse, LeadPriority::moyenne, LeadPriority::haute, LeadPriority::urgente})
        priorite_->addItem(AppTheme::icon("flag", QColor::fromRgba(leadPriorityColor(p)), 16),
                           QString::fromUtf8(leadPriorityLabel(p).data(), static_cast<int>(leadPriorityLabel(p).size())),
                           static_cast<int>(p));
    // Selects by position, not by item data, so this needs the numeric value of moyenne to equal
    // its place in the list above: second, index 1. Reordering either one would preselect another
    // priority.
    priorite_->setCurrentIndex(static_cast<int>(LeadPriority::moyenne));
    colPr->addWidget(priorite_);
    choix->addLayout(colPr, 1);
    v->addLayout(choix);
    v->addWidget(leadFormLabel(QStringLiteral("Source du lead")));
    source_ = new QComboBox;
    source_->setObjectName("sourceCombo");
    // With no explicit selection afterwards, the first entry, web, is the default source.
    for (const auto s : {LeadSource::web, LeadSource::email, LeadSource::telephone, LeadSource::reseauxSociaux,
                         LeadSource::recommandation, LeadSource::salon, LeadSource::publicite, LeadSource::autre})
        source_->addItem(AppTheme::icon(leadSourceIcon(s), QColor(0x6B, 0x72, 0x80), 16),
                         QString::fromUtf8(leadSourceLabel(s).data(), static_cast<int>(leadSourceLabel(s).size())),
                         static_cast<int>(s));
    v->addWidget(source_);

    v->addWidget(leadFormSection(QStringLiteral("Associations")));
    v->addWidget(leadFormLabel(QStringLiteral("Contact associé")));
    auto* contactRow = new QHBoxLayout;
    contactButton_ = leadFormPickerRow("contactSelector");
    connect(contactButton_, &QPushButton::clicked, this, [this] {
        // A filled row ignores the click, so changing the contact means clearing it first with the
        // button beside it. The agent row works the same way.
        if (!contactId_) selectProspect();
    });
    contactRow->addWidget(contactButton_, 1);
    contactClear_ = new QPushButton(AppTheme::iconText("close"));
    contactClear_->setObjectName("contactClear");
    contactClear_->setFont(AppTheme::iconFont(18));
    contactClear_->setStyleSheet("QPushButton { background: transparent; color: #6B7280; border: none; }");
    connect(contactClear_, &QPushButton::clicked, this, [this] { clearContact(); });
    contactRow->addWidget(contactClear_);
    v->addLayout(contactRow);
    v->addWidget(leadFormLabel(QStringLiteral("Agent assigné")));
    auto* agentRow = new QHBoxLayout;
    agentButton_ = leadFormPickerRow("agentSelector");
    connect(agentButton_, &QPushButton::clicked, this, [this] {
        if (!agentId_) selectAgent();
    });
    agentRow->addWidget(agentButton_, 1);
    agentClear_ = new QPushButton(AppTheme::iconText("close"));
    agentClear_->setObjectName("agentClear");
    agentClear_->setFont(AppTheme::iconFont(18));
    agentClear_->setStyleSheet("QPushButton { background: transparent; color: #6B7280; border: none; }");
    connect(agentClear_, &QPushButton::clicked, this, [this] { clearAgent(); });
    agentRow->addWidget(agentClear_);
    v->addLayout(agentRow);
    v->addStretch();
    scroll->setWidget(page);
    racine->addWidget(scroll, 1);

    auto* pied = new QFrame;
    pied->setObjectName("leadFormFooter");
    pied->setStyleSheet("QFrame#leadFormFooter { background: white; border-top: 1px solid #E5E7EB; }");
    auto* ph = new QHBoxLayout(pied);
    ph->setContentsMargins(20, 12, 20, 12);
    ph->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("leadFormCancel");
    annuler->setStyleSheet("QPushButton { background: white; color: #374151; border: 1px solid #D1D5DB;"
                           " border-radius: 8px; padding: 8px 18px; }");
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    ph->addWidget(annuler);
    saveButton_ = new QPushButton(QStringLiteral("Créer le lead"));
    saveButton_->setObjectName("leadFormSave");
    // As the default button it can also be pressed with Enter, so saveLead is reachable from the
    // keyboard.
    saveButton_->setDefault(true);
    saveButton_->setStyleSheet("QPushButton { background: #006699; color: white; border-radius: 8px; padding: 8px 18px;"
                               " font-weight: 600; } QPushButton:disabled { background: #9CA3AF; }");
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveLead(); });
    ph->addWidget(saveButton_);
    racine->addWidget(pied);

    // Draws the unselected state at once; the pickers can be opened before the load ends and then
    // offer whatever lists are held at that moment.
    refreshPickers();
    loadData();
}

// Defined here because the header only forward-declares LatestLoad, and destroying the unique_ptr
// to it needs the complete type.
LeadFormDialog::~LeadFormDialog() = default;

// Works in two stages: the first lambda does the slow reads without touching the dialog, and the
// function it returns applies the results to the services and the members. `then` runs after
// either outcome, provided the dialog still exists.
void LeadFormDialog::loadData(std::function<void()> then) {
    // Copied into locals so that the reading stage needs no access to `this`, which may be
    // destroyed while the reads are going on.
    IsarDatabaseService* database = services_.database;
    ProspectService* prospects = services_.prospects;
    users::UserService* users = services_.users;
    QPointer<LeadFormDialog> moi(this);
    // Holds the dialog's own prospect service for the duration of the load; it is null, and
    // harmlessly so, when the caller supplied the service.
    std::shared_ptr<ProspectService> keep = ownProspects_;
    load_->start(
        [database, prospects, users, moi, then, keep]() -> std::function<void()> {
            IsarDatabaseService& db = database ? *database : IsarDatabaseService::instance();
            // Prospects are read in two forms: this list becomes prospects_, used for full names
            // and companies, while getProspects below feeds the rows of the contact picker.
            auto liste = prospects->fetchProspects();
            auto comptes = users->fetchData();
            auto clients = db.getClients();
            auto prosp = db.getProspects();
            std::vector<LeadContactEntry> entries;
            // Clients go in before prospects, and the picker shows them in that order. The flag
            // decides the icon and the second line of each row.
            for (const auto& c : clients) entries.push_back({c.id, c.nomComplet(), true});
            for (const auto& p : prosp) entries.push_back({p.id, p.nom, false});
            return [moi, prospects, users, then, liste = std::move(liste), comptes = std::move(comptes),
                    entries = std::move(entries)]() mutable {
                // This check has to come before `prospects` is used: when the service is the
                // dialog's own, a living dialog is what guarantees that the raw pointer is still
                // valid here.
                if (!moi) return;
                // The service takes a copy first because the next use moves the list away. users_
                // is then read back from the user service, so the dialog holds the accounts as the
                // service exposes them after applyData.
                prospects->setProspects(liste);
                users->applyData(std::move(comptes));
                moi->prospects_ = std::move(liste);
                moi->contacts_ = std::move(entries);
                moi->users_ = users->users();
                // Last, so that a callback searching prospects_ sees the new lists.
                if (then) then();
            };
        },
        [moi, then](const QString& e) {
            log::warning("Erreur lors du chargement des données: " + e.toStdString());
            // The callback also runs after a failure and then finds the earlier lists; it must
            // cope with an entry it expects not being there.
            if (moi && then) then();
        });
}

// Derives the text, icon and clear button of both pickers from the optional ids alone. Any change
// to contactId_ or agentId_ has to be followed by this call, or the buttons keep showing the old
// choice.
void LeadFormDialog::refreshPickers() {
    if (contactId_) {
        contactButton_->setIcon(AppTheme::icon("business", QColor(0x00, 0x66, 0x99), 18));
        // The id decides whether a contact is set; the name is only for display, and a generic
        // word stands in when there is none.
        contactButton_->setText(contactNom_ ? QString::fromStdString(*contactNom_) : QStringLiteral("Prospect"));
    } else {
        contactButton_->setIcon(AppTheme::icon("add", QColor(0x00, 0x66, 0x99), 18));
        contactButton_->setText(QStringLiteral("Sélectionner un Contact"));
    }
    contactClear_->setVisible(contactId_.has_value());
    if (agentId_) {
        const QString nom = agentNom_ ? QString::fromStdString(*agentNom_) : QStringLiteral("Agent");
        agentButton_->setIcon({});
        // Puts the first letter in front of the name: "Paul" shows as "P  ·  Paul". The emptiness
        // test protects front(), which must not be called on an empty string.
        agentButton_->setText((agentNom_ && !agentNom_->empty() ? QString(nom.front()) + QStringLiteral("  ·  ") : QString()) + nom);
    } else {
        agentButton_->setIcon(AppTheme::icon("add", QColor(0x00, 0x66, 0x99), 18));
        agentButton_->setText(QStringLiteral("Sélectionner un agent"));
    }
    agentClear_->setVisible(agentId_.has_value());
}

// Id and name are set as a pair before the redraw, so a button never shows the name of one contact
// with the id of another. chooseAgent and the two clear methods keep the same pairing.
void LeadFormDialog::chooseContact(const LeadContactEntry& entry) {
    contactId_ = entry.id;
    contactNom_ = entry.nom;
    refreshPickers();
}
void LeadFormDialog::clearContact() {
    contactId_.reset();
    contactNom_.reset();
    refreshPickers();
}
void LeadFormDialog::chooseAgent(const users::User& agent) {
    agentId_ = agent.id;
    agentNom_ = agent.fullName();
    refreshPickers();
}
void LeadFormDialog::clearAgent() {
    agentId_.reset();
    agentNom_.reset();
    refreshPickers();
}

void LeadFormDialog::selectProspect() {
    std::vector<std::pair<QIcon, QString>> rows;
    // The creation entry takes row 0, which shifts each contact down by one.
    rows.emplace_back(AppTheme::icon("person_add", QColor(0x00, 0x66, 0x99), 20),
                      QStringLiteral("Nouveau prospect\nCréer un nouveau prospect"));
    for (const auto& c : contacts_)
        rows.emplace_back(AppTheme::icon(c.client ? "business" : "person",
                                         c.client ? QColor(0x00, 0x66, 0x99) : QColor(0xF5, 0x9E, 0x0B), 20),
                          QString::fromStdString(c.nom) + "\n" + (c.client ? QStringLiteral("Client") : QStringLiteral("Prospect")));
    QPointer<LeadFormDialog> moi(this);
    const auto chosen = leadFormPick(this, "contactPicker", QStringLiteral("Sélectionner un contact"), rows);
    // The picker ran its own event loop, during which the form may have been deleted, so this
    // check precedes any use of a member.
    if (!moi || !chosen) return;
    if (*chosen == 0) {
        createNewProspect();
        return;
    }
    // Undoes the shift made by the creation entry: row 1 is contacts_[0] and row 3 is
    // contacts_[2].
    chooseContact(contacts_.at(static_cast<std::size_t>(*chosen - 1)));
}

void LeadFormDialog::createNewProspect() {
    // Remains empty when the form is cancelled. The lists are reloaded even then, but the current
    // contact is left alone.
    std::optional<std::string> cree;
    {
        AddProspectForm form(*services_.prospects, this);
        if (form.exec() == QDialog::Accepted && form.lastBuilt()) cree = form.lastBuilt()->id;
    }
    QPointer<LeadFormDialog> moi(this);
    loadData([moi, cree] {
        if (!moi || !cree) return;
        // The prospect just stored, wherever the reload put it.
        for (const auto& p : moi->prospects_)
            if (p.id == *cree) {
                // Set directly because the match comes from prospects_, which gives the full name,
                // while the entries in contacts_ hold only `nom` for a prospect. If the id is not
                // found, the previous choice stands.
                moi->contactId_ = p.id;
                moi->contactNom_ = p.fullName();
                moi->refreshPickers();
                return;
            }
    });
}

void LeadFormDialog::selectAgent() {
    std::vector<std::pair<QIcon, QString>> rows;
    for (const auto& u : users_)
        rows.emplace_back(QIcon(), QString::fromStdString(u.initials() + "   " + u.fullName() + "\n" + u.email));
    QPointer<LeadFormDialog> moi(this);
    const auto chosen = leadFormPick(this, "agentPicker", QStringLiteral("Sélectionner un agent"), rows);
    if (!moi || !chosen) return;
    // There is no extra row in this picker, so the index is used without an offset: row 0 is
    // users_[0].
    chooseAgent(users_.at(static_cast<std::size_t>(*chosen)));
}

bool LeadFormDialog::validate() {
    bool ok = true;
    for (LumoTextField* f : {titre_, montant_, probabilite_}) {
        // No early exit after the first error: each of the three fields must be revalidated so
        // that they all show their message in one pass.
        f->revalidate();
        if (!f->errorText().isEmpty()) ok = false;
    }
    return ok;
}

Lead LeadFormDialog::buildLead() const {
    // A single reading serves both dates, so a new lead has dateCreation equal to updatedAt.
    // Another attempt takes a new time but keeps the id.
    const DateTime now = DateTime::now();
    const QString description = description_->text();
    return Lead{.id = idCreation_,
                .titre = titre_->text().toStdString(),
                .description = description.isEmpty() ? std::nullopt : std::optional<std::string>(description.toStdString()),
                .montantEstime = montant_->number().value_or(0),
                // not typed: list items' own values
                .status = static_cast<LeadStatus>(status_->currentData().toInt()),
                .priorite = static_cast<LeadPriority>(priorite_->currentData().toInt()),
                .source = static_cast<LeadSource>(source_->currentData().toInt()),
                .prospectId = contactId_,
                .prospectNom = contactNom_,
                .agentId = agentId_,
                .agentNom = agentNom_,
                .dateCreation = now,
                .probabilite = static_cast<std::int64_t>(probabilite_->number().value_or(0)),
                .updatedAt = now};
}

// The path is validate, fix the id, build, look up the agent and company, lock the button, then
// call onSave_. Everything the answer will need is gathered before the callback, since the answer
// may come after the form has gone.
void LeadFormDialog::saveLead() {
    // The disabled button doubles as the mark of a save in progress, so a second call made
    // directly, not only a click, is ignored until the callback answers.
    if (!saveButton_->isEnabled()) return;
    saving_ = true;  // the validators speak from the first save on
    const bool valid = validate();
    // Lowered again straight away, so that later edits are not checked for emptiness until the
    // next save.
    saving_ = false;
    if (!valid) return;
    // Drawn only when empty. If the first save is refused and the user presses the button again,
    // the second Lead carries the same id as the first.
    if (idCreation_.empty()) idCreation_ = LeadService::generateNewId(DateTime::now());
    const Lead lead = buildLead();
    // Recorded before the store is asked, so lastBuilt() gives the last lead submitted and says
    // nothing about whether it was stored.
    lastBuilt_ = lead;
    std::optional<users::User> agent;
    if (lead.agentId)
        for (const auto& u : users_)
            if (u.id == *lead.agentId) {
                agent = u;
                break;
            }
    // Stays empty when no contact is chosen or when the contact's id is not among prospects_; the
    // email is then sent without a company.
    std::optional<std::string> entreprise;
    if (lead.prospectId)
        for (const auto& p : prospects_)
            if (p.id == *lead.prospectId) {
                entreprise = p.entreprise;
                break;
            }
    saveButton_->setEnabled(false);
    QPointer<LeadFormDialog> moi(this);
    // The notice and its messages are shown on the opener, because the dialog is about to close.
    // It may be null or disappear too, hence a guarded pointer of its own.
    QPointer<QWidget> opener(parentWidget());
    const LeadFormServices services = services_;
    // Captures copies of the lead, agent, company and services, and reaches the dialog only
    // through `moi`, so the callback can keep it and answer later.
    const auto done = [moi, opener, lead, agent, entreprise, services](bool stored) {
        if (!stored) {
            // Unlocks the form for another attempt; neither the notification nor accept() is
            // reached.
            if (moi) moi->saveButton_->setEnabled(true);
            return;
        }
        if (lead.agentId) {
            // The agent is missing when its id was not found in users_ at save time. The lead is
            // already stored by now, so this gives only a warning and the dialog still closes.
            if (agent) {
                log::info("Envoi de la notification d'assignation du lead " + lead.id);
                sendLeadAssignmentNotification(opener ? opener.data() : nullptr, lead, *agent, entreprise, services);
            } else {
                log::warning("Erreur lors de l'envoi de la notification: Agent non trouvé");
                if (opener)
                    showMessage(opener, QStringLiteral("Lead créé (erreur d'envoi de notification: Agent non trouvé)"),
                                MessageKind::warning, std::chrono::seconds(3));
            }
        } else {
            log::info("Aucun agent assigné: pas de notification");
        }
        if (moi) moi->accept();
    };
    if (onSave_) onSave_(lead, done);
}

// Static and given copies of everything, so it does not depend on a dialog instance. The three
// channels run one after the other on the worker: in-app notice, email, then WhatsApp.
void LeadFormDialog::sendLeadAssignmentNotification(QWidget* context, const Lead& lead, const users::User& agent,
                                                    std::optional<std::string> entreprise, LeadFormServices services) {
    QPointer<QWidget> where(context);
    // Owned by the application: the notice goes on after the dialog closed.
    ventes::LatestLoad(context ? static_cast<QObject*>(context) : qApp)
        .start([lead, agent, entreprise, services, where]() -> std::function<void()> {
            auto& notices = services.notifications ? *services.notifications : notifications::NotificationService::instance();
            // An exception here is caught and logged on the spot, so a failed in-app notice does
            // not prevent the email and the WhatsApp message.
            try {
                notices.createNotification({.userId = agent.id,
                                            .type = notifications::NotificationType::leadAssigned,
                                            .title = "Nouveau lead assigné",
                                            .message = "Lead: " + lead.titre,
                                            .targetId = lead.id,
                                            .metadata = Json{{"leadTitre", lead.titre},
                                                             {"leadMontant", lead.montantEstime},
                                                             {"leadStatus", std::string(enumName(lead.status))},
                                                             {"leadPriorite", std::string(enumName(lead.priorite))}}});
            } catch (const std::exception& e) {
                log::warning(std::string("Erreur lors de la notification: ") + e.what());
            }
            const MessagingService& messaging = services.messaging ? *services.messaging : MessagingService::instance();
            const LeadNotificationExtension sends(messaging);
            // An empty company name is turned into no value, so the email sees a single form of
            // "none".
            const std::optional<std::string> company =
                entreprise && !entreprise->empty() ? entreprise : std::optional<std::string>();
            // Each outside channel is skipped when the agent has no address for it; with an email
            // but no phone, only the email goes out.
            if (!agent.email.empty()) {
                const auto r = sends.sendLeadAssignmentEmail({.email = agent.email,
                                                              .firstName = agent.firstName,
                                                              .lastName = agent.lastName,
                                                              .description = lead.description.value_or(""),
                                                              .priorite = std::string(leadPriorityLabel(lead.priorite)),
                                                              .source = std::string(leadSourceLabel(lead.source)),
                                                              .montantEstime = lead.montantEstime,
                                                              .statut = std::string(leadStatusLabel(lead.status)),
                                                              .titre = lead.titre,
                                                              .probabilite = static_cast<int>(lead.probabilite),
                                                              .entreprise = company,
                                                              .prospect = lead.prospectNom});
                log::info(r.success ? "✅ Email envoyé à " + agent.email : "❌ Erreur email: " + r.error.value_or(""));
            }
            if (agent.phone && !agent.phone->empty()) {
                const auto r = sends.sendLeadAssignmentWhatsApp(agent.firstName, *agent.phone,
                                                                std::string(leadPriorityLabel(lead.priorite)), lead.titre,
                                                                lead.prospectNom, lead.montantEstime);
                log::info(r.success ? "✅ WhatsApp envoyé à " + *agent.phone : "❌ Erreur WhatsApp: " + r.error.value_or(""));
            }
            // The message is left to the returned function and not shown from the worker, because
            // widgets may be touched only on the main thread. The guard covers an opener that
            // closed during the sending.
            return [where, nom = agent.fullName()] {
                if (where)
                    showMessage(where, QStringLiteral("Lead créé et notification envoyée à ") + QString::fromStdString(nom),
                                MessageKind::success, std::chrono::seconds(3));
            };
        });
}

}  // namespace tavrin::crm
