/*
 * Builds the modal form for a calendar activity, in three tabs, and saves a new or edited one in
 * the background. Days and times are held apart, as startDate_ and endDate_ plus minutes since
 * midnight; the pick methods change them and refreshDateTime() redraws the buttons. The
 * constructor builds the widgets first, then loads the activity, lead or client given in params_,
 * and refreshes last. save() turns the form into an Activite, checks the right and passes copies
 * to save_; a new activity opened from a lead is also added to that lead's log.
 */
#include "features/crm/widgets/activite_form_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "core/database/record_patch.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_text_field.h"
#include "core/widgets/message_bar.h"
#include "features/crm/services/activite_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/log.h"
#include "platform/timed_id.h"

namespace tavrin::crm {

namespace {

QColor actFormColor(std::uint32_t argb) { return QColor::fromRgba(argb); }

QString actFormTwo(int n) { return QString::number(n).rightJustified(2, '0'); }

// Minutes may run past one day, because pickStartTime can push the end beyond midnight. The double
// modulo folds them back: 1460 shows as 00:20, and a negative count folds too, -30 giving 23:30.
QString actFormTime(int minutes) {
    const int m = ((minutes % 1440) + 1440) % 1440;
    return actFormTwo(m / 60) + ":" + actFormTwo(m % 60);
}

// The conversion to local time comes first: an instant close to midnight can fall on another day
// in UTC, and the form works with the user's day.
QDate actFormDate(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QDate(l.year(), l.month(), l.day());
}

// A local instant of the day at a time of day; minutes past 24:00 run into
// the next day.
DateTime actFormCombine(const QDate& d, int minutes) {
    return DateTime::local(d.year(), d.month(), d.day()) + std::chrono::minutes(minutes);
}

QDateTime actFormQt(const DateTime& t) {
    return QDateTime::fromMSecsSinceEpoch(t.millisecondsSinceEpoch());
}

// Blank text, spaces included, becomes an absent value, so clearing a field removes it from the
// activity instead of storing an empty string.
std::optional<std::string> actFormOpt(const LumoTextField* f) {
    const QString t = f->text().trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

QLabel* actFormSection(const QString& titre) {
    auto* l = new QLabel(titre);
    l->setStyleSheet("font-weight: 600; font-size: 14px; color: #1A1A1A; margin-top: 8px;");
    return l;
}

// With an icon name the tinted icon is returned. Without one a disc is drawn, 10 pixels wide
// inside 12, so that its smoothed edge isn't cut off.
QIcon actFormDot(QColor c, const char* icon = nullptr) {
    if (icon) return AppTheme::icon(icon, c, 16);
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 10, 10);
    return QIcon(pm);
}

// The order here only sets how the chips follow each other; a chip is identified by its enum
// value, used as its id in the button group.
constexpr TypeActivite kActFormTypes[] = {TypeActivite::rendezvous, TypeActivite::appel,  TypeActivite::reunion,
                                          TypeActivite::tache,      TypeActivite::email,  TypeActivite::visite,
                                          TypeActivite::autre};
// Row order must match the enum's numeric values, because loadActivite selects a row by casting
// the status. A status inserted in only one of the two would make the box show the wrong row.
constexpr StatutActivite kActFormStatuts[] = {StatutActivite::planifie, StatutActivite::enCours,
                                              StatutActivite::termine, StatutActivite::annule,
                                              StatutActivite::reporte};
// Bound to the enum's order in the same way; row 1, normale, is also the default set in
// buildInformationsTab.
constexpr PrioriteActivite kActFormPriorites[] = {PrioriteActivite::basse, PrioriteActivite::normale,
                                                  PrioriteActivite::haute, PrioriteActivite::urgente};
// Minutes before the activity. Each value is also its button's id, which is how refreshRappel
// finds the button to check.
constexpr int kActFormRappels[] = {15, 30, 60, 120, 1440};

// Gives 30 as 30 min and 120 as 2h. Hours are cut to whole ones and everything from 1440 up reads
// as one day, so a choice such as 90 or 2880 would need a case of its own.
QString actFormRappelLabel(int m) {
    if (m < 60) return QString::number(m) + " min";
    if (m < 1440) return QString::number(m / 60) + "h";
    return QStringLiteral("1 jour");
}

}  // namespace

// A null service selects the shared instance; one passed in must outlive the saves started here.
// With params_.activite the form edits, without it the form creates.
ActiviteFormDialog::ActiviteFormDialog(ActiviteFormParams params, ActiviteService* service, QWidget* parent)
    : QDialog(parent),
      params_(std::move(params)),
      service_(service ? service : &ActiviteService::instance()),
      save_(std::make_unique<ventes::LatestLoad>(this)),
      leadLoad_(std::make_unique<ventes::LatestLoad>(this)),
      patchSession_(std::make_shared<RecordPatchSession>()) {
    setObjectName("activiteFormDialog");
    setWindowTitle(params_.activite ? QStringLiteral("Modifier l'activité") : QStringLiteral("Nouvelle activité"));
    setModal(true);
    int hauteur = 680;
    // The height is 85 percent of the parent's window, or of the screen without a parent, with a
    // floor of 480. A window of 1000 gives 850; one of 500 gives 425, raised to 480.
    if (QWidget* w = parent ? parent->window() : nullptr)
        hauteur = static_cast<int>(w->height() * 0.85);
    else if (QScreen* s = QApplication::primaryScreen())
        hauteur = static_cast<int>(s->availableGeometry().height() * 0.85);
    resize(800, std::max(480, hauteur));
    setStyleSheet("QDialog#activiteFormDialog { background: white; }");
    startDate_ = endDate_ = QDate::currentDate();

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    // Creates header_, which the next line adds to the layout and selectType later colours, so it
    // has to come before both.
    buildHeader();
    racine->addWidget(header_);
    tabs_ = new QTabWidget;
    tabs_->setObjectName("activiteTabs");
    tabs_->addTab(buildInformationsTab(), QStringLiteral("Informations"));
    tabs_->addTab(buildDetailsTab(), QStringLiteral("Détails"));
    tabs_->addTab(buildNotesTab(), QStringLiteral("Notes && Résultat"));
    // Page 0 is the form and page 1 the waiting bar. setSaving switches by these numbers, so the
    // order of the two addWidget calls counts.
    body_ = new QStackedWidget;
    body_->addWidget(tabs_);
    auto* attente = new QWidget;
    auto* av = new QVBoxLayout(attente);
    auto* barre = new QProgressBar;
    barre->setObjectName("activiteSaving");
    barre->setRange(0, 0);
    barre->setMaximumWidth(200);
    av->addWidget(barre, 0, Qt::AlignCenter);
    body_->addWidget(attente);
    racine->addWidget(body_, 1);
    buildFooter();

    if (params_.activite) {
        loadActivite(*params_.activite);
    } else if (params_.dateInitiale) {
        startDate_ = endDate_ = actFormDate(*params_.dateInitiale);
    }
    // Needs both the id and the title; with only one of them the form is left as it is. The client
    // block comes later, so when a lead and a client are both given, the client's title is the one
    // that stays.
    if (params_.leadId && params_.leadTitre) {
        titre_->setText(QStringLiteral("Activité pour: ") + QString::fromStdString(*params_.leadTitre));
        notes_->setText(QStringLiteral("Lié au lead: ") + QString::fromStdString(*params_.leadTitre) + " (ID: " +
                        QString::fromStdString(*params_.leadId) + ")");
        loadProspectInfoFromLead();
    }
    if (params_.clientId && params_.clientNom) {
        titre_->setText(QStringLiteral("Activité pour: ") + QString::fromStdString(*params_.clientNom));
        clientNom_->setText(QString::fromStdString(*params_.clientNom));
    }
    // These come last because they draw what the steps above left in type_, the dates and the
    // reminder. The date and time buttons have no text until refreshDateTime runs.
    selectType(type_);
    refreshDateTime();
    refreshRappel();
}

ActiviteFormDialog::~ActiviteFormDialog() = default;

namespace {

// The lead log's kind for a calendar kind.
ActivityType actFormLeadType(TypeActivite t) {
    // A rendezvous is logged as a demo, and both visite and autre as a note; the other kinds map
    // to their namesake.
    switch (t) {
        case TypeActivite::rendezvous: return ActivityType::demo;
        case TypeActivite::appel: return ActivityType::appel;
        case TypeActivite::reunion: return ActivityType::reunion;
        case TypeActivite::tache: return ActivityType::tache;
        case TypeActivite::email: return ActivityType::email;
        case TypeActivite::visite:
        case TypeActivite::autre: return ActivityType::note;
    }
    return ActivityType::note;
}

}  // namespace

LeadService::Options ActiviteFormDialog::leadServiceOptions() const {
    LeadService::Options o = params_.leadOptions.value_or(LeadService::Options{});
    // The user at hand, read here on the main thread, is the one the worker checks.
    const auto user = o.currentUser ? o.currentUser() : crmLoggedInUser()();
    o.currentUser = [user] { return user; };
    return o;
}

// Fills the prospect field from the lead in the background. The worker builds its own LeadService
// from a copy of the options and loads the leads before asking for one by id. A failure is only
// logged, since the form can be completed without the name.
void ActiviteFormDialog::loadProspectInfoFromLead() {
    if (!params_.leadId) return;
    const std::string id = *params_.leadId;
    const LeadService::Options options = leadServiceOptions();
    QPointer<ActiviteFormDialog> moi(this);
    leadLoad_->start(
        [id, options, moi]() -> std::function<void()> {
            LeadService leads(options);
            leads.loadLeads();
            const auto lead = leads.getLeadById(id);
            // An unknown lead and a lead without a name end alike: nom is empty and the field
            // keeps its text.
            std::optional<std::string> nom = lead ? lead->prospectNom : std::nullopt;
            return [moi, nom] {
                if (moi && nom) moi->prospectNom_->setText(QString::fromStdString(*nom));
            };
        },
        [](const QString& e) { log::warning("Erreur lors du chargement du prospect: " + e.toStdString()); });
}

// Returns a dialog that isn't shown yet. With a parent, Qt deletes it along with the parent;
// without one, it belongs to the caller.
ActiviteFormDialog* ActiviteFormDialog::forClient(const std::string& clientId, const std::string& clientNom,
                                                  QWidget* parent, ActiviteService* service) {
    return new ActiviteFormDialog(
        {.dateInitiale = MongoSyncService::now(), .clientId = clientId, .clientNom = clientNom}, service, parent);
}

// Leaves the colour, the icon and the type label unset: selectType fills them at the end of the
// constructor and again at each change of type.
void ActiviteFormDialog::buildHeader() {
    header_ = new QWidget;
    header_->setObjectName("activiteHeader");
    header_->setAttribute(Qt::WA_StyledBackground);
    auto* h = new QHBoxLayout(header_);
    h->setContentsMargins(20, 16, 12, 16);
    headerIcon_ = new QLabel;
    headerIcon_->setFixedSize(44, 44);
    headerIcon_->setAlignment(Qt::AlignCenter);
    headerIcon_->setFont(AppTheme::iconFont(26));
    h->addWidget(headerIcon_);
    auto* textes = new QVBoxLayout;
    auto* titre = new QLabel(params_.activite ? QStringLiteral("Modifier l'activité") : QStringLiteral("Nouvelle activité"));
    titre->setObjectName("activiteHeaderTitle");
    titre->setStyleSheet("color: white; font-size: 18px; font-weight: 700;");
    textes->addWidget(titre);
    headerType_ = new QLabel;
    headerType_->setObjectName("activiteHeaderType");
    headerType_->setStyleSheet("color: rgba(255,255,255,0.85);");
    textes->addWidget(headerType_);
    h->addLayout(textes, 1);
    auto* fermer = new QPushButton(AppTheme::iconText("close"));
    fermer->setObjectName("activiteClose");
    fermer->setFont(AppTheme::iconFont(22));
    fermer->setFlat(true);
    fermer->setStyleSheet("color: white; border: none;");
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    h->addWidget(fermer, 0, Qt::AlignTop);
}

// Creates the fields that loadActivite, selectType and refreshDateTime write to, so it has to run
// before them. Type, dates and times are backed by members, while status and priority are read
// from their boxes when the activity is built.
QWidget* ActiviteFormDialog::buildInformationsTab() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(20, 12, 20, 12);
    v->addWidget(actFormSection(QStringLiteral("Type d'activité")));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    types_ = new QButtonGroup(this);
    types_->setExclusive(true);
    for (TypeActivite t : kActFormTypes) {
        auto* b = new QPushButton(AppTheme::icon(typeActiviteIcon(t), actFormColor(typeActiviteColor(t)), 16),
                                  QString::fromUtf8(typeActiviteLabel(t).data(), typeActiviteLabel(t).size()));
        b->setObjectName(QStringLiteral("typeChip_") + QString::fromUtf8(enumName(t).data()));
        b->setCheckable(true);
        types_->addButton(b, static_cast<int>(t));
        // setChecked doesn't raise clicked, so selectType can check the chips without being called
        // again.
        connect(b, &QPushButton::clicked, this, [this, t] { selectType(t); });
        chips->addWidget(b);
    }
    chips->addStretch();
    v->addLayout(chips);
    v->addWidget(actFormSection(QStringLiteral("Titre *")));
    titre_ = new LumoTextField({.hint = QStringLiteral("Ex: Rendez-vous avec client ABC"),
                                .prefixIcon = "title",
                                .validator = [](const QString& t) -> std::optional<QString> {
                                    // Gives the message only; save() makes its own test of the
                                    // trimmed title before it goes on.
                                    if (t.trimmed().isEmpty()) return QStringLiteral("Le titre est obligatoire");
                                    return std::nullopt;
                                }});
    titre_->setObjectName("titreField");
    v->addWidget(titre_);
    v->addWidget(actFormSection(QStringLiteral("Description")));
    description_ = new LumoTextField(
        {.hint = QStringLiteral("Description détaillée de l'activité"), .prefixIcon = "description", .maxLines = 3});
    description_->setObjectName("descriptionField");
    v->addWidget(description_);

    v->addWidget(actFormSection(QStringLiteral("Date et heure")));
    journeeBox_ = new QCheckBox(QStringLiteral("Journée entière"));
    journeeBox_->setObjectName("journeeEntiere");
    connect(journeeBox_, &QCheckBox::toggled, this, [this](bool on) { setJourneeEntiere(on); });
    v->addWidget(journeeBox_);
    auto* grille = new QHBoxLayout;
    // Builds one captioned column and returns its button. The caption is handed back through label
    // only for the two times, since those are hidden for a whole day while the dates stay.
    auto bouton = [&](const char* nom, const QString& libelle, QLabel** label) {
        auto* col = new QVBoxLayout;
        auto* l = new QLabel(libelle);
        l->setStyleSheet("color: #6B7280; font-size: 12px;");
        col->addWidget(l);
        auto* b = new QPushButton;
        b->setObjectName(nom);
        b->setStyleSheet("QPushButton { text-align: left; padding: 8px 10px; border: 1px solid #E5E5E5; border-radius: 8px; background: white; color: #1A1A1A; }");
        col->addWidget(b);
        grille->addLayout(col);
        if (label) *label = l;
        return b;
    };
    dateDebut_ = bouton("dateDebut", QStringLiteral("Date début"), nullptr);
    heureDebut_ = bouton("heureDebut", QStringLiteral("Heure début"), &heureDebutLabel_);
    dateFin_ = bouton("dateFin", QStringLiteral("Date fin"), nullptr);
    heureFin_ = bouton("heureFin", QStringLiteral("Heure fin"), &heureFinLabel_);
    connect(dateDebut_, &QPushButton::clicked, this, [this] { selectDate(true); });
    connect(dateFin_, &QPushButton::clicked, this, [this] { selectDate(false); });
    connect(heureDebut_, &QPushButton::clicked, this, [this] { selectTime(true); });
    connect(heureFin_, &QPushButton::clicked, this, [this] { selectTime(false); });
    v->addLayout(grille);
    duree_ = new QLabel;
    duree_->setObjectName("dureeLabel");
    duree_->setStyleSheet("color: #006699; font-weight: 600;");
    v->addWidget(duree_);

    auto* ligne = new QHBoxLayout;
    auto* cs = new QVBoxLayout;
    cs->addWidget(actFormSection(QStringLiteral("Statut")));
    statut_ = new QComboBox;
    statut_->setObjectName("statutCombo");
    for (StatutActivite s : kActFormStatuts)
        statut_->addItem(actFormDot(actFormColor(statutActiviteColor(s))),
                         QString::fromUtf8(statutActiviteLabel(s).data(), statutActiviteLabel(s).size()),
                         static_cast<int>(s));
    cs->addWidget(statut_);
    ligne->addLayout(cs);
    auto* cp = new QVBoxLayout;
    cp->addWidget(actFormSection(QStringLiteral("Priorité")));
    priorite_ = new QComboBox;
    priorite_->setObjectName("prioriteCombo");
    for (PrioriteActivite p : kActFormPriorites)
        priorite_->addItem(actFormDot(actFormColor(prioriteActiviteColor(p)), "flag"),
                           QString::fromUtf8(prioriteActiviteLabel(p).data(), prioriteActiviteLabel(p).size()),
                           static_cast<int>(p));
    priorite_->setCurrentIndex(1);
    cp->addWidget(priorite_);
    ligne->addLayout(cp);
    v->addLayout(ligne);
    v->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

// Typing here changes names only: buildActivite takes the client's id from params_ or the opened
// activity, so another name doesn't link another client.
QWidget* ActiviteFormDialog::buildDetailsTab() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(20, 12, 20, 12);
    v->addWidget(actFormSection(QStringLiteral("Contact associé")));
    clientNom_ = new LumoTextField({.hint = QStringLiteral("Client"), .prefixIcon = "business"});
    clientNom_->setObjectName("clientNomField");
    prospectNom_ = new LumoTextField({.hint = QStringLiteral("Prospect"), .prefixIcon = "person_search"});
    prospectNom_->setObjectName("prospectNomField");
    contactNom_ = new LumoTextField({.hint = QStringLiteral("Contact"), .prefixIcon = "person"});
    contactNom_->setObjectName("contactNomField");
    v->addWidget(clientNom_);
    v->addWidget(prospectNom_);
    v->addWidget(contactNom_);
    v->addWidget(actFormSection(QStringLiteral("Lieu")));
    lieu_ = new LumoTextField({.hint = QStringLiteral("Ex: Bureaux ABC, Salle de réunion A"), .prefixIcon = "place"});
    lieu_->setObjectName("lieuField");
    v->addWidget(lieu_);
    v->addWidget(actFormSection(QStringLiteral("Adresse complète")));
    adresse_ = new LumoTextField(
        {.hint = QStringLiteral("Adresse complète du lieu"), .prefixIcon = "map", .maxLines = 2});
    adresse_->setObjectName("adresseField");
    v->addWidget(adresse_);
    v->addWidget(actFormSection(QStringLiteral("Rappel")));
    rappelBox_ = new QCheckBox(QStringLiteral("Activer le rappel"));
    rappelBox_->setObjectName("rappelSwitch");
    connect(rappelBox_, &QCheckBox::toggled, this, [this](bool on) {
        rappel_ = on;
        refreshRappel();
    });
    v->addWidget(rappelBox_);
    rappelChoix_ = new QWidget;
    auto* rc = new QVBoxLayout(rappelChoix_);
    rc->setContentsMargins(0, 0, 0, 0);
    rc->addWidget(new QLabel(QStringLiteral("Me rappeler avant")));
    auto* choix = new QHBoxLayout;
    // A QButtonGroup is exclusive by default, so checking one delay unchecks the previous one.
    rappelGroup_ = new QButtonGroup(this);
    for (int m : kActFormRappels) {
        auto* b = new QPushButton(actFormRappelLabel(m));
        b->setObjectName(QStringLiteral("rappel_") + QString::number(m));
        b->setCheckable(true);
        b->setStyleSheet("QPushButton { padding: 6px 12px; border: 1px solid #E5E5E5; border-radius: 14px; }"
                         "QPushButton:checked { background: #006699; color: white; border-color: #006699; }");
        rappelGroup_->addButton(b, m);
        connect(b, &QPushButton::clicked, this, [this, m] {
            rappelMinutes_ = m;
            refreshRappel();
        });
        choix->addWidget(b);
    }
    choix->addStretch();
    rc->addLayout(choix);
    v->addWidget(rappelChoix_);
    v->addStretch();
    return page;
}

QWidget* ActiviteFormDialog::buildNotesTab() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(20, 12, 20, 12);
    v->addWidget(actFormSection(QStringLiteral("Notes internes")));
    notes_ = new LumoTextField(
        {.hint = QStringLiteral("Notes pour vous ou votre équipe..."), .prefixIcon = "note", .maxLines = 5});
    notes_->setObjectName("notesField");
    v->addWidget(notes_);
    v->addWidget(actFormSection(QStringLiteral("Résultat / Compte-rendu")));
    resultat_ = new LumoTextField(
        {.hint = QStringLiteral("Résultat de l'activité après réalisation..."), .prefixIcon = "assignment", .maxLines = 5});
    resultat_->setObjectName("resultatField");
    v->addWidget(resultat_);
    v->addStretch();
    return page;
}

// Appends to the dialog's own layout, so it has to be called once racine exists and after the body
// is added, or the buttons would sit above the form.
void ActiviteFormDialog::buildFooter() {
    auto* pied = new QWidget;
    pied->setObjectName("activiteFooter");
    pied->setStyleSheet("QWidget#activiteFooter { border-top: 1px solid #EBEBEB; }");
    auto* h = new QHBoxLayout(pied);
    h->setContentsMargins(20, 12, 20, 12);
    h->addStretch();
    cancelButton_ = new QPushButton(QStringLiteral("Annuler"));
    cancelButton_->setObjectName("activiteCancel");
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    h->addWidget(cancelButton_);
    saveButton_ = new QPushButton(AppTheme::icon("check", Qt::white, 18),
                                  params_.activite ? QStringLiteral("Enregistrer") : QStringLiteral("Créer"));
    saveButton_->setObjectName("activiteSave");
    saveButton_->setDefault(true);
    saveButton_->setStyleSheet("QPushButton { background: #006699; color: white; border-radius: 8px; padding: 8px 18px; }"
                               "QPushButton:disabled { background: #9CC3D5; }");
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    h->addWidget(saveButton_);
    layout()->addWidget(pied);
}

void ActiviteFormDialog::loadActivite(const Activite& a) {
    // An absent value is shown as an empty field, and actFormOpt turns an empty field back into an
    // absent value, so the round trip doesn't store an empty string.
    auto put = [](LumoTextField* f, const std::optional<std::string>& v) {
        f->setText(QString::fromStdString(v.value_or("")));
    };
    titre_->setText(QString::fromStdString(a.titre));
    put(description_, a.description);
    put(lieu_, a.lieu);
    put(adresse_, a.adresse);
    put(notes_, a.notes);
    put(resultat_, a.resultat);
    put(contactNom_, a.contactNom);
    put(clientNom_, a.clientNom);
    put(prospectNom_, a.prospectNom);
    type_ = a.type;
    statut_->setCurrentIndex(static_cast<int>(a.statut));
    priorite_->setCurrentIndex(static_cast<int>(a.priorite));
    startDate_ = actFormDate(a.dateDebut);
    endDate_ = actFormDate(a.dateFin);
    // Local time, to agree with the local days above: 14:30 gives 870. An end stored at 00:20 of
    // the next day comes back as that day and 20 minutes, not as 1460.
    const DateTime d = a.dateDebut.toLocal(), f = a.dateFin.toLocal();
    startMinutes_ = d.hour() * 60 + d.minute();
    endMinutes_ = f.hour() * 60 + f.minute();
    journee_ = a.journeeEntiere;
    rappel_ = a.rappelActive;
    rappelMinutes_ = static_cast<int>(a.rappelMinutesAvant.value_or(15));
    // Without the blockers, setChecked would raise toggled and run the handlers while loading is
    // still under way. The constructor refreshes afterwards.
    QSignalBlocker b1(journeeBox_), b2(rappelBox_);
    journeeBox_->setChecked(journee_);
    rappelBox_->setChecked(rappel_);
}

// Sets the type and redraws what depends on it, the header's colour, icon and label and the chips,
// so they can't disagree. buildActivite reads type_, not the checked chip.
void ActiviteFormDialog::selectType(TypeActivite t) {
    type_ = t;
    const QColor c = actFormColor(typeActiviteColor(t));
    header_->setStyleSheet(QStringLiteral("QWidget#activiteHeader { background: %1; }").arg(c.name()));
    headerIcon_->setText(AppTheme::iconText(typeActiviteIcon(t)));
    headerIcon_->setStyleSheet(QStringLiteral("background: white; border-radius: 10px; color: %1;").arg(c.name()));
    headerType_->setText(QString::fromUtf8(typeActiviteLabel(t).data(), typeActiviteLabel(t).size()));
    for (QAbstractButton* b : types_->buttons()) {
        const auto bt = static_cast<TypeActivite>(types_->id(b));
        const QColor bc = actFormColor(typeActiviteColor(bt));
        const bool on = bt == t;
        b->setChecked(on);
        // The chosen chip uses its type's colour for text and border, and the same colour at alpha
        // 30 of 255, about 12 percent, behind them. HexArgb is needed to carry that alpha into the
        // style sheet; the plain name() leaves it out.
        b->setStyleSheet(on ? QStringLiteral("QPushButton { background: %1; border: 2px solid %2; border-radius: 14px;"
                                             " padding: 6px 10px; font-weight: 700; color: %2; }")
                                  .arg(QColor(bc.red(), bc.green(), bc.blue(), 30).name(QColor::HexArgb), bc.name())
                            : QStringLiteral("QPushButton { background: white; border: 1px solid #E5E5E5;"
                                             " border-radius: 14px; padding: 6px 10px; color: #374151; }"));
    }
}

// Asks for a day in a modal calendar and passes it to pickStartDate or pickEndDate, so that the
// rules tying the two ends together stay in those methods.
void ActiviteFormDialog::selectDate(bool start) {
    QDialog d(this);
    d.setObjectName("activiteDatePicker");
    d.setWindowTitle(QStringLiteral("Choisir une date"));
    auto* v = new QVBoxLayout(&d);
    auto* cal = new QCalendarWidget;
    cal->setLocale(QLocale(QLocale::French, QLocale::France));
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setMinimumDate(QDate::currentDate());
    cal->setMaximumDate(QDate(2030, 1, 1));
    cal->setSelectedDate(start ? startDate_ : endDate_);
    v->addWidget(cal);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(boutons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    connect(cal, &QCalendarWidget::activated, &d, &QDialog::accept);
    v->addWidget(boutons);
    QPointer<ActiviteFormDialog> moi(this);
    // exec runs its own event loop, so other events are handled before it returns; moi is tested
    // before the form's members are used. The calendar lives as long as d and can still be read
    // below.
    if (d.exec() != QDialog::Accepted || !moi) return;
    start ? pickStartDate(cal->selectedDate()) : pickEndDate(cal->selectedDate());
}

void ActiviteFormDialog::selectTime(bool start) {
    QDialog d(this);
    d.setObjectName("activiteTimePicker");
    d.setWindowTitle(QStringLiteral("Choisir une heure"));
    auto* v = new QVBoxLayout(&d);
    auto* edit = new QTimeEdit;
    edit->setDisplayFormat("HH:mm");
    // endMinutes_ may be past midnight, and QTime takes hours up to 23 only: 1460 is folded to 20
    // and shown as 00:20.
    const int m = ((start ? startMinutes_ : endMinutes_) % 1440 + 1440) % 1440;
    edit->setTime(QTime(m / 60, m % 60));
    v->addWidget(edit);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(boutons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    v->addWidget(boutons);
    QPointer<ActiviteFormDialog> moi(this);
    if (d.exec() != QDialog::Accepted || !moi) return;
    const int choisi = edit->time().hour() * 60 + edit->time().minute();
    start ? pickStartTime(choisi) : pickEndTime(choisi);
}

// The end day follows only when it would fall before the new start. For a range from the 3rd to
// the 5th, a start on the 8th moves the end to the 8th, and a start on the 4th leaves the 5th.
void ActiviteFormDialog::pickStartDate(const QDate& d) {
    startDate_ = d;
    if (endDate_ < startDate_) endDate_ = startDate_;
    refreshDateTime();
}

void ActiviteFormDialog::pickEndDate(const QDate& d) {
    endDate_ = d;
    refreshDateTime();
}

void ActiviteFormDialog::pickStartTime(int minutes) {
    // Picking 23:50 with an end of 23:30 compares 1430 with 1410 and sets the end to 1460.
    // endDate_ isn't touched: actFormCombine carries the 20 extra minutes into the next day.
    startMinutes_ = minutes;
    // An end at or before the new start moves half an hour after it, past
    // midnight into the next day when the start is late.
    if (startMinutes_ >= endMinutes_) endMinutes_ = startMinutes_ + 30;
    refreshDateTime();
}

void ActiviteFormDialog::pickEndTime(int minutes) {
    endMinutes_ = minutes;
    refreshDateTime();
}

// When the box itself triggers the call, it already agrees and isn't touched. Otherwise it is set
// with its signals blocked, as toggled would call this method again. The minutes are kept, so
// leaving whole-day mode brings the times back.
void ActiviteFormDialog::setJourneeEntiere(bool on) {
    journee_ = on;
    if (journeeBox_->isChecked() != on) {
        QSignalBlocker b(journeeBox_);
        journeeBox_->setChecked(on);
    }
    refreshDateTime();
}

// d must be a valid date: the table starts at January for month 1, and an invalid date has month
// 0, which would index before it.
QString ActiviteFormDialog::formatDate(const QDate& d) {
    static const char* const mois[] = {"Jan", "Fév", "Mar", "Avr", "Mai", "Juin",
                                       "Juil", "Août", "Sep", "Oct", "Nov", "Déc"};
    return QString::number(d.day()) + " " + QString::fromUtf8(mois[d.month() - 1]) + " " + QString::number(d.year());
}

// Counts whole minutes, cutting off seconds left over, then picks one of three forms: 45 gives 45
// min, 120 gives 2h, and 95 gives 1h 35min.
QString ActiviteFormDialog::calculerDuree(const QDateTime& debut, const QDateTime& fin) {
    const qint64 m = debut.msecsTo(fin) / 60000;
    if (m < 60) return QString::number(m) + " min";
    const qint64 h = m / 60;
    if (m == h * 60) return QString::number(h) + "h";
    return QString::number(h) + "h " + QString::number(m - 60 * h) + "min";
}

// Both ends are combined into instants first, so an end past midnight counts: 1430 to 1460 on one
// day gives 30 min.
QString ActiviteFormDialog::dureeText() const {
    return calculerDuree(actFormQt(actFormCombine(startDate_, startMinutes_)),
                         actFormQt(actFormCombine(endDate_, endMinutes_)));
}

// Changes of a date, a time or the whole-day flag end here. For a whole day the time buttons,
// their captions and the duration are hidden but still filled, so they are current when shown
// again.
void ActiviteFormDialog::refreshDateTime() {
    dateDebut_->setText(formatDate(startDate_));
    dateFin_->setText(formatDate(endDate_));
    heureDebut_->setText(actFormTime(startMinutes_));
    heureFin_->setText(actFormTime(endMinutes_));
    for (QWidget* w : std::initializer_list<QWidget*>{heureDebut_, heureFin_, heureDebutLabel_, heureFinLabel_, duree_})
        w->setVisible(!journee_);
    duree_->setText(QStringLiteral("Durée: ") + dureeText());
}

// A stored delay that isn't among the choices, say 45, has no button. Nothing is checked for it,
// and rappelMinutes_ keeps 45, which is saved unless the user picks another.
void ActiviteFormDialog::refreshRappel() {
    rappelChoix_->setVisible(rappel_);
    if (QAbstractButton* b = rappelGroup_->button(rappelMinutes_)) b->setChecked(true);
}

// Puts the waiting bar in front of the form, which also keeps the fields from being edited during
// the save. Cancel stays enabled.
void ActiviteFormDialog::setSaving(bool saving) {
    saving_ = saving;
    body_->setCurrentIndex(saving ? 1 : 0);
    saveButton_->setEnabled(!saving);
}

// Reads the widgets, so it must run on their thread. The result is a plain value without ties to
// the dialog, which is what lets save() hand it to the worker.
Activite ActiviteFormDialog::buildActivite() const {
    const DateTime now = DateTime::now();
    // A whole day runs from 00:00 of the first day to 23:59 of the last, whatever times the hidden
    // buttons hold.
    const DateTime debut = journee_ ? actFormCombine(startDate_, 0) : actFormCombine(startDate_, startMinutes_);
    const DateTime fin = journee_ ? actFormCombine(endDate_, 23 * 60 + 59) : actFormCombine(endDate_, endMinutes_);
    std::string id;
    if (params_.activite) {
        id = params_.activite->id;
    } else {
        // The milliseconds then a random tail: two activities created in
        // one millisecond, here or on another machine, stay two.
        if (idCreation_.empty()) idCreation_ = timedId("", now).substr(1);
        // Kept between presses, so a retry after a failed save sends the same identifier again.
        id = idCreation_;
    }
    // An edit starts from the activity as opened and changes only what the
    // form shows: its contact, prospect, assignee and author stay.
    Activite a = params_.activite ? *params_.activite : Activite{};
    a.id = id;
    a.titre = titre_->text().trimmed().toStdString();
    a.description = actFormOpt(description_);
    a.type = type_;
    // not typed: list items' own values
    a.statut = static_cast<StatutActivite>(statut_->currentData().toInt());
    a.priorite = static_cast<PrioriteActivite>(priorite_->currentData().toInt());
    a.dateDebut = debut;
    a.dateFin = fin;
    a.journeeEntiere = journee_;
    a.contactNom = actFormOpt(contactNom_);
    // A client given in params_ wins. Without one, an edit keeps the stored clientId and a new
    // activity has none.
    if (params_.clientId || !params_.activite) a.clientId = params_.clientId;
    a.clientNom = actFormOpt(clientNom_);
    a.prospectNom = actFormOpt(prospectNom_);
    a.lieu = actFormOpt(lieu_);
    a.adresse = actFormOpt(adresse_);
    a.rappelActive = rappel_;
    // With the reminder off no delay is stored, whichever button is checked.
    a.rappelMinutesAvant = rappel_ ? std::optional<std::int64_t>(rappelMinutes_) : std::nullopt;
    a.notes = actFormOpt(notes_);
    a.resultat = actFormOpt(resultat_);
    a.dateCreation = params_.activite ? params_.activite->dateCreation : now;
    a.dateModification = params_.activite ? std::optional<DateTime>(now) : std::nullopt;
    if (!params_.activite) a.creePar = "Utilisateur actuel";
    return a;
}

// Goes through the title test, a snapshot of the form and the right check on the calling thread,
// and only then starts the worker, so a blank title or a refused right is reported before save()
// returns.
void ActiviteFormDialog::save() {
    if (saving_) return;
    titre_->revalidate();
    if (titre_->text().trimmed().isEmpty()) return;
    setSaving(true);
    const Activite a = buildActivite();
    lastBuilt_ = a;
    const bool edition = params_.activite.has_value();
    // The client file writes without a calendar right; the calendar needs its own.
    std::optional<CrmRight> road;
    // Three cases: an edit asks for the right to modify, a creation without a client for the right
    // to create, and a creation for a client leaves road empty.
    if (edition)
        road = crmRightModifierRdv();
    else if (!params_.clientId)
        road = crmRightCreerRdv();
    try {
        service_->checkRight(road);
    } catch (const std::exception& e) {
        // The waiting page is already up at this point, so the form has to be brought back before
        // leaving.
        setSaving(false);
        showError(parentWidget() ? parentWidget() : this, QString::fromUtf8(e.what()));
        return;
    }
    ActiviteService* service = service_;
    QPointer<ActiviteFormDialog> moi(this);
    // Only a creation is copied to the lead's log; for an edit leadId is left empty and that part
    // of the work is skipped.
    std::optional<std::string> leadId = edition ? std::nullopt : params_.leadId;
    const LeadService::Options leadOptions = leadId ? leadServiceOptions() : LeadService::Options{};
    // An edit writes only what the form changed from the activity it opened:
    // what another screen or machine changed meanwhile stays.
    const std::optional<Activite> ouverte = params_.activite;
    // Shared, so the session stays alive for the worker if the dialog goes, and a retry works with
    // the same one.
    const auto session = patchSession_;
    save_->start(
        [service, a, edition, moi, leadId, leadOptions, ouverte, session]() -> std::function<void()> {
            // The right was checked above, on the thread that owns the user.
            if (edition)
                service->modifierActivite(*ouverte, a, *session, std::nullopt);
            else
                service->ajouterActivite(a, std::nullopt);
            // Reached only when the call above returned normally, as an exception from it leaves
            // the lambda; a failed save therefore adds nothing to the lead's log.
            if (leadId) {
                // The lead's own log; the activity stands whatever happens here.
                try {
                    LeadService(leadOptions)
                        .ajouterActivite(*leadId, LeadActivity{.id = a.id,
                                                               .type = actFormLeadType(a.type),
                                                               .titre = a.titre,
                                                               .description = a.description,
                                                               .date = a.dateDebut,
                                                               .terminee = a.statut == StatutActivite::termine});
                } catch (const std::exception& e) {
                    log::warning(std::string("Erreur lors de la synchronisation avec le lead: ") + e.what());
                }
            }
            return [moi, edition] {
                if (!moi) return;
                // Read before accept, since the message is shown once the dialog has closed.
                // Without a parent there is no window left to carry it, and success goes
                // unannounced.
                QWidget* opener = moi->parentWidget();
                // The flag is reset directly: setSaving would bring the form back into view just
                // as it closes.
                moi->saving_ = false;
                moi->accept();
                if (opener)
                    showMessage(opener,
                                edition ? QStringLiteral("Activité modifiée avec succès")
                                        : QStringLiteral("Activité créée avec succès"),
                                MessageKind::success);
            };
        },
        [moi](const QString& erreur) {
            if (!moi) return;
            // Returns to the form with its contents as typed; patchSession_ and idCreation_ are
            // still there for the next press.
            moi->setSaving(false);
            showError(moi->parentWidget() ? moi->parentWidget() : moi.data(), erreur);
        });
}

}  // namespace tavrin::crm
