/*
 * Builds the form that creates or edits a staff member and drives what follows its confirm button.
 * Widget text sits in `f_`, while dates, choices and lists sit in plain members that the setters
 * change before calling a refresh method. `save()` checks the input, turns both sources into one
 * record through `buildRecord()`, and runs the opener's save action on a worker. With the account
 * switch on, a creation continues through `accountStep()` and then `welcomeStep()`, and the form
 * closes after the last of them. Worker code gets copies and a QPointer, because the dialog can be
 * gone before the work ends.
 */
#include "features/personnel/widgets/add_edit_personnel_dialog.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/database/isar_database_service_native.h"
#include "core/services/image_sync_service.h"
#include "core/services/lan_operations.h"
#include "core/theme/app_theme.h"
#include "core/widgets/form_applied_otherwise.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "features/personnel/services/department_service.h"
#include "features/personnel/widgets/add_edit_personnel_fields.h"
#include "features/personnel/widgets/personnel_palette.h"
#include "features/users/services/initial_password.h"
#include "features/users/services/user_service.h"
#include "features/users/widgets/user_form_dialog.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"
#include "platform/pdf/pdf_resources.h"
#include "platform/text.h"
#include "core/widgets/number_field.h"

namespace tavrin::personnel {

namespace {

// A function-local static, so the senders exist from the first call on and are shared by all
// dialogs.
PersonnelWelcomeSenders& persFormSenders() {
    static PersonnelWelcomeSenders s;
    return s;
}

// Working days ticked at first when the record carries no list of its own.
const std::vector<std::string>& persFormSemaine() {
    static const std::vector<std::string> d{"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi"};
    return d;
}

// Optional text columns hold none rather than an empty string. Only a truly empty text counts: a
// single space is kept as it is.
std::optional<std::string> persFormOrNone(const QString& t) {
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

// Same rule for lists: an emptied list is stored as none, not as a list of zero items.
template <class T>
std::optional<std::vector<T>> persFormListOrNone(const std::vector<T>& v) {
    if (v.empty()) return std::nullopt;
    return v;
}

}  // namespace

// Replaces the whole set, so a sender left empty in `senders` switches its channel off for later
// welcome messages.
void setPersonnelWelcomeSenders(PersonnelWelcomeSenders senders) { persFormSenders() = std::move(senders); }
const PersonnelWelcomeSenders& personnelWelcomeSenders() { return persFormSenders(); }

// An unknown name, or an entry whose widget was never built, reads as empty text instead of
// failing. A misspelt name therefore shows up as a blank value in the record.
QString AddEditPersonnelDialog::Fields::value(const char* name) const {
    const auto it = text.find(name);
    return it == text.end() || !it->second ? QString() : it->second->text();
}

// None stands for a missing field as well as for one without a readable number; the caller picks
// the default.
std::optional<double> AddEditPersonnelDialog::Fields::number(const char* name) const {
    const auto it = text.find(name);
    return it == text.end() || !it->second ? std::nullopt : it->second->number();
}

// The initializers read the members `personnel_` and `services_`, since the parameters have been
// moved from. Members initialise in declaration order, so those two must stay declared before
// `creating_` and `departmentService_`. A record with id 0 counts as a creation too: it fills the
// form in advance but is stored as a new member.
AddEditPersonnelDialog::AddEditPersonnelDialog(std::optional<Personnel> personnel, PersonnelSaveAction onSave,
                                               Services services, QWidget* parent)
    : QDialog(parent),
      personnel_(std::move(personnel)),
      onSave_(std::move(onSave)),
      services_(std::move(services)),
      creating_(!personnel_ || personnel_->id == 0),
      departmentService_(std::make_shared<DepartmentService>(services_.database ? *services_.database
                                                                                : IsarDatabaseService::instance())),
      load_(std::make_unique<ventes::LatestLoad>(this)),
      sends_(std::make_unique<ventes::LatestLoad>(this)),
      f_(std::make_unique<Fields>()) {
    setObjectName(QStringLiteral("addEditPersonnelDialog"));
    setWindowTitle(creating_ ? QStringLiteral("Créer un nouvel agent") : QStringLiteral("Modifier l'agent"));
    setModal(true);
    resize(900, 700);
    // Same size as the resize above: the dialog opens at its largest and can only be made smaller.
    setMaximumSize(900, 700);
    // Runs before any tab is built, so that the state members already hold the record's values
    // when widgets are made and refreshed.
    initializeControllers();

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* entete = new QFrame;
    entete->setObjectName(QStringLiteral("formHeader"));
    entete->setStyleSheet(QStringLiteral("QFrame#formHeader { background: %1; } QLabel { color: white; }")
                              .arg(personnelCss(palette::accent)));
    auto* eh = new QHBoxLayout(entete);
    eh->setContentsMargins(20, 12, 12, 12);
    auto* titre = new QLabel(windowTitle());
    titre->setObjectName(QStringLiteral("formTitle"));
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    eh->addWidget(titre, 1);
    auto* fermer = new QPushButton(AppTheme::icon("close", Qt::white, 20), QString());
    fermer->setObjectName(QStringLiteral("formClose"));
    fermer->setFlat(true);
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    eh->addWidget(fermer);
    racine->addWidget(entete);

    auto* onglets = new QTabWidget;
    onglets->setObjectName(QStringLiteral("formTabs"));
    onglets->addTab(buildIdentiteTab(), AppTheme::icon("person", QColor::fromRgba(palette::accent), 18), QStringLiteral("Identité"));
    onglets->addTab(buildContactTab(), AppTheme::icon("contacts", QColor::fromRgba(palette::accent), 18), QStringLiteral("Contact"));
    onglets->addTab(buildContratTab(), AppTheme::icon("work", QColor::fromRgba(palette::accent), 18), QStringLiteral("Contrat"));
    onglets->addTab(buildRemunerationTab(), AppTheme::icon("euro", QColor::fromRgba(palette::accent), 18),
                    QStringLiteral("Rémunération"));
    onglets->addTab(buildAutresTab(), AppTheme::icon("settings", QColor::fromRgba(palette::accent), 18), QStringLiteral("Autres"));
    racine->addWidget(onglets, 1);
    // The account fields exist only for a creation; elsewhere `usernameController` may have no
    // widget behind it.
    if (creating_) racine->addWidget(buildCompteUtilisateurBanner());

    auto* pied = new QHBoxLayout;
    pied->setContentsMargins(20, 10, 20, 14);
    pied->addStretch();
    f_->cancel = new QPushButton(QStringLiteral("Annuler"));
    f_->cancel->setObjectName(QStringLiteral("formCancel"));
    f_->cancel->setProperty("variant", "outlined");
    connect(f_->cancel, &QPushButton::clicked, this, &QDialog::reject);
    pied->addWidget(f_->cancel);
    f_->confirm = new QPushButton(creating_ ? QStringLiteral("Créer") : QStringLiteral("Enregistrer"));
    f_->confirm->setObjectName(QStringLiteral("formConfirm"));
    // Enter in the dialog presses this button, so it goes through the same checks as a click.
    f_->confirm->setDefault(true);
    f_->confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 8px 18px;"
                                              " font-weight: 600; } QPushButton:disabled { background: #B0B0B0; }")
                                   .arg(personnelCss(palette::accent)));
    connect(f_->confirm, &QPushButton::clicked, this, [this] { save(); });
    pied->addWidget(f_->confirm);
    racine->addLayout(pied);

    // The refreshes come once the tabs, the banner and the footer are all in place. `loadData()`
    // is last because its result calls `refreshContrat()` again.
    refreshContrat();
    refreshPhoto();
    refreshPrimes();
    refreshDays();
    refreshLists();
    refreshBanner();
    loadData();
}

// Defined here because the unique_ptr members need the complete `Fields` and `LatestLoad` types to
// delete them.
AddEditPersonnelDialog::~AddEditPersonnelDialog() = default;

// Copies the record into the state members. `edit` means that a record was given, even one with id
// 0, so it is not the opposite of `creating_`: a prefilled new member has both true.
void AddEditPersonnelDialog::initializeControllers() {
    const Personnel p = personnel_.value_or(Personnel{});
    const bool edit = personnel_.has_value();
    photoPath_ = edit ? p.avatar : std::nullopt;
    // The choices with a fixed default fall back to it when the record is absent or holds an empty
    // string.
    sexe_ = edit && !p.sexe.empty() ? p.sexe : "Homme";
    dateNaissance_ = p.dateNaissance;
    dateValiditeCni_ = p.dateValiditeCarteIdentite;
    departementId_ = p.departementId;
    posteId_ = p.posteId;
    dateEmbauche_ = p.dateEmbauche;
    dateDebutContrat_ = p.dateDebutContrat;
    dateFinEssai_ = p.dateFinPeriodeEssai;
    dateFinContrat_ = p.dateFinContrat;
    typeContrat_ = edit && !p.typeContrat.empty() ? p.typeContrat : "CDI";
    statut_ = edit && !p.statut.empty() ? p.statut : "Actif";
    offrePrestations_ = p.offrePrestations;
    tempsPartiel_ = p.tempsPartiel;
    situationFamiliale_ = p.situationFamiliale;
    motifInactivite_ = p.motifInactivite;
    niveauEtudes_ = p.niveauEtudes;
    // A stored list is taken as it stands, in its own order; Monday to Friday is used only without
    // one.
    jours_ = edit && p.joursTravailles ? *p.joursTravailles : persFormSemaine();
    primes_ = p.primes.value_or(PrimeList{});
    diplomes_ = p.diplomes.value_or(TexteList{});
    certifications_ = p.certifications.value_or(TexteList{});
    documents_ = p.documentsPaths.value_or(TexteList{});
}

void AddEditPersonnelDialog::loadData() {
    // The work holds its own reference to the service, which therefore outlives a dialog closed
    // during the load.
    std::shared_ptr<DepartmentService> depts = departmentService_;
    QPointer<AddEditPersonnelDialog> moi(this);
    // Shared by the success and failure paths: both take whatever departments the service holds
    // and end the loading state, so a failed load cannot leave the form waiting.
    auto apply = [moi, depts]() {
        if (!moi) return;
        moi->departments_ = depts->departments();
        moi->loading_ = false;
        moi->refreshContrat();
    };
    load_->start(
        [depts, apply]() -> std::function<void()> {
            depts->loadAll();
            return apply;
        },
        // A failed seeding of the defaults still ends the loading state.
        [apply](const QString&) { apply(); });
}

// A service given by the opener wins over the shared instance; `userService()` follows the same
// rule.
ImageSyncService& AddEditPersonnelDialog::images() const {
    return services_.images ? *services_.images : ImageSyncService::instance();
}

users::UserService& AddEditPersonnelDialog::userService() const {
    return services_.users ? *services_.users : users::UserService::instance();
}

// Messages that must remain readable after `accept()` go to the parent, since the dialog closes
// right after showing them. Without a parent the dialog itself is the only host left.
QWidget* AddEditPersonnelDialog::messageHost() const { return parentWidget() ? parentWidget() : const_cast<AddEditPersonnelDialog*>(this); }

// Posts depend on the department: with none chosen nothing is offered, and otherwise only the
// active posts of that department.
std::vector<Poste> AddEditPersonnelDialog::offeredPostes() const {
    if (!departementId_) return {};
    return departmentService_->getPostesActifsByDepartment(*departementId_);
}

const std::vector<std::string>& AddEditPersonnelDialog::list(const char* name) const {
    // Made a string so that `==` compares the characters; on two `const char*` it would compare
    // addresses.
    const std::string n(name);
    if (n == "diplomes") return diplomes_;
    if (n == "certifications") return certifications_;
    // Any other name lands here, so a new list needs its own test above or its items would join
    // the documents.
    return documents_;
}

void AddEditPersonnelDialog::setDepartment(std::optional<std::int64_t> id) {
    departementId_ = id;
    // The chosen post belonged to the previous department, so its id must not survive the change.
    posteId_.reset();
    refreshContrat();
}

// Besides the id, the post's title is copied into the text field, because `save()` requires that
// text and the record stores both. Choosing none, or an id the service does not know, leaves the
// text as it was. The field must already be built: `[]` on a missing name would give a null
// pointer.
void AddEditPersonnelDialog::setPoste(std::optional<std::int64_t> id) {
    posteId_ = id;
    if (id)
        if (const auto poste = departmentService_->getPosteById(*id)) f_->text["posteController"]->setText(QString::fromStdString(poste->titre));
    refreshContrat();
}

void AddEditPersonnelDialog::setTypeContrat(const std::string& type) {
    typeContrat_ = type;
    refreshContrat();
}

void AddEditPersonnelDialog::setStatut(const std::string& statut) {
    statut_ = statut;
    refreshContrat();
}

void AddEditPersonnelDialog::setMotifInactivite(std::optional<std::string> motif) {
    motifInactivite_ = std::move(motif);
    refreshContrat();
}

void AddEditPersonnelDialog::toggleDay(const std::string& day, bool on) {
    // Erased first in both cases, so a day is never listed twice. A day switched back on goes to
    // the end: Lundi off then on gives Mardi, Mercredi, Jeudi, Vendredi, Lundi.
    std::erase(jours_, day);
    if (on) jours_.push_back(day);
    refreshDays();
}

// Switching on proposes a username only while the field is empty, so a typed one is kept. "Jean
// Paul" and "Le Goff" give "jean paul.le goff", then "jeanpaul.legoff" once the spaces are
// removed. Without a last name the dot is left out as well.
void AddEditPersonnelDialog::setAccountSwitch(bool on) {
    compteUtilisateur_ = on;
    LumoTextField* username = f_->text["usernameController"];
    if (on && username && username->text().isEmpty()) {
        const std::string prenom = text::toLower(text::trim(f_->value("prenomController").toStdString()));
        const std::string nom = text::toLower(text::trim(f_->value("nomController").toStdString()));
        std::string proposal = prenom;
        if (!nom.empty()) proposal += "." + nom;
        std::erase(proposal, ' ');
        username->setText(QString::fromStdString(proposal));
    }
    refreshBanner();
}

void AddEditPersonnelDialog::setPhotoPath(std::optional<std::string> path, bool changed) {
    photoPath_ = std::move(path);
    // Only ever raised here: a later call with `changed` false does not cancel an earlier change.
    // `save()` files the photo again only when this is set.
    if (changed) photoChanged_ = true;
    refreshPhoto();
}

// Returns false and leaves the list alone when the name or amount is empty, or when the amount
// does not read as a number under the money rules. The caller can then keep what was typed.
bool AddEditPersonnelDialog::addPrime(const QString& nom, const QString& montant, const QString& type,
                                      const QString& description) {
    if (nom.isEmpty() || montant.isEmpty()) return false;
    const auto v = readTypedNumber(montant.toStdString(), NumberField::money()).value;
    if (!v) return false;
    primes_.push_back(Prime{.nom = nom.toStdString(),
                            .montant = *v,
                            .type = type.toStdString(),
                            .description = persFormOrNone(description)});
    refreshPrimes();
    return true;
}

void AddEditPersonnelDialog::removePrime(std::size_t index) {
    // An index past the end is ignored, for instance one from a row already removed.
    if (index < primes_.size()) primes_.erase(primes_.begin() + static_cast<std::ptrdiff_t>(index));
    refreshPrimes();
}

void AddEditPersonnelDialog::addListItem(const char* name, const QString& t) {
    if (t.isEmpty()) return;
    // `list()` is const so that readers can use it too. The cast is valid because this method is
    // not const and the vectors are plain members. Duplicates are accepted.
    const_cast<std::vector<std::string>&>(list(name)).push_back(t.toStdString());
    refreshList(name);
}

void AddEditPersonnelDialog::removeListItem(const char* name, const QString& t) {
    auto& l = const_cast<std::vector<std::string>&>(list(name));
    // Removes the first equal item only: taking "A" from A, B, A leaves B, A. A text not in the
    // list changes nothing.
    const auto it = std::find(l.begin(), l.end(), t.toStdString());
    if (it != l.end()) l.erase(it);
    refreshList(name);
}

// Starts from an empty record, not from the one being edited, so a field not assigned here goes
// back to its default on every save. A new field of `Personnel` needs a line here, from a widget,
// a state member or `before`.
Personnel AddEditPersonnelDialog::buildRecord() const {
    const Fields& f = *f_;
    const Personnel before = personnel_.value_or(Personnel{});
    Personnel p;
    p.id = personnel_ ? personnel_->id : 0;
    p.sexe = sexe_;
    p.nom = f.value("nomController").toStdString();
    p.prenom = f.value("prenomController").toStdString();
    p.nomNaissance = persFormOrNone(f.value("nomNaissanceController"));
    p.dateNaissance = dateNaissance_;
    p.lieuNaissance = persFormOrNone(f.value("lieuNaissanceController"));
    p.nationalite = persFormOrNone(f.value("nationaliteController"));
    p.numeroSecuriteSociale = persFormOrNone(f.value("numeroSecuriteSocialeController"));
    p.numeroCarteIdentite = persFormOrNone(f.value("numeroCarteIdentiteController"));
    p.dateValiditeCarteIdentite = dateValiditeCni_;
    p.codeBarre = persFormOrNone(f.value("codeBarreController"));
    p.email = f.value("emailController").toStdString();
    p.emailPersonnel = persFormOrNone(f.value("emailPersonnelController"));
    p.telephone = f.value("telephoneController").toStdString();
    p.telephonePersonnel = persFormOrNone(f.value("telephonePersonnelController"));
    p.adresse = persFormOrNone(f.value("adresseController"));
    p.codePostal = persFormOrNone(f.value("codePostalController"));
    p.ville = persFormOrNone(f.value("villeController"));
    p.pays = persFormOrNone(f.value("paysController"));
    p.contactUrgenceNom = persFormOrNone(f.value("contactUrgenceNomController"));
    p.contactUrgenceTelephone = persFormOrNone(f.value("contactUrgenceTelephoneController"));
    p.contactUrgenceLien = persFormOrNone(f.value("contactUrgenceLienController"));
    p.situationFamiliale = situationFamiliale_;
    // An empty count is stored as 0. Text that does not read as a number never gets this far on a
    // save, because `save()` stops on it first.
    p.nombreEnfants = static_cast<int>(f.number("nombreEnfantsController").value_or(0));
    p.nombreEnfantsACharge = static_cast<int>(f.number("nombreEnfantsAChargeController").value_or(0));
    p.poste = f.value("posteController").toStdString();
    p.posteId = posteId_;
    p.departementId = departementId_;
    p.dateEmbauche = dateEmbauche_;
    p.dateFinPeriodeEssai = dateFinEssai_;
    p.typeContrat = typeContrat_;
    p.dateDebutContrat = dateDebutContrat_;
    p.dateFinContrat = dateFinContrat_;
    p.offrePrestations = offrePrestations_;
    // An empty field means 35 hours a week, not zero.
    p.dureeHebdomadaire = f.number("dureeHebdomadaireController").value_or(35.0);
    p.tempsPartiel = tempsPartiel_;
    // The percentage only has a meaning for part time. Ticked with an empty field it gives 100;
    // unticked it is none, whatever the field still contains.
    p.pourcentageTempsPartiel =
        tempsPartiel_ ? std::optional<double>(f.number("pourcentageTempsPartielController").value_or(100.0))
                      : std::nullopt;
    // Pay has no default: an empty field stays none, which keeps "not given" apart from a salary
    // of 0.
    p.salaireBase = f.number("salaireBaseController");
    p.tauxHoraire = f.number("tauxHoraireController");
    p.primes = persFormListOrNone(primes_);
    p.iban = persFormOrNone(f.value("ibanController"));
    p.bic = persFormOrNone(f.value("bicController"));
    p.banque = persFormOrNone(f.value("banqueController"));
    p.titulaireCompte = persFormOrNone(f.value("titulaireCompteController"));
    p.niveauEtudes = niveauEtudes_;
    p.diplomes = persFormListOrNone(diplomes_);
    p.certifications = persFormListOrNone(certifications_);
    // Still the path as picked; when the photo is new, `save()` replaces it by the name under
    // which it was filed.
    p.avatar = photoPath_;
    // No input of this form feeds these two paths, so they are carried over from the record being
    // edited.
    p.carteIdentitePath = before.carteIdentitePath;
    p.cvPath = before.cvPath;
    p.documentsPaths = persFormListOrNone(documents_);
    p.soldeConges = f.number("soldeCongesController").value_or(25.0);
    p.soldeRTT = f.number("soldeRTTController").value_or(0.0);
    p.soldeRecuperations = f.number("soldeRecuperationsController").value_or(0.0);
    p.statut = statut_;
    p.motifInactivite = motifInactivite_;
    p.dateSortie = personnel_ && personnel_->id != 0 ? before.dateSortie : std::nullopt;
    // A new member prefilled from a record must not inherit that record's identity card, CV or
    // leaving date.
    if (!personnel_ || personnel_->id == 0) {
        p.carteIdentitePath.reset();
        p.cvPath.reset();
    }
    p.horairesDebut = persFormOrNone(f.value("horairesDebutController"));
    p.horairesFin = persFormOrNone(f.value("horairesFinController"));
    p.joursTravailles = persFormListOrNone(jours_);
    p.mutuelle = persFormOrNone(f.value("mutuelleController"));
    p.numeroAdhesionMutuelle = persFormOrNone(f.value("numeroAdhesionMutuelleController"));
    p.prevoyance = persFormOrNone(f.value("prevoyanceController"));
    p.notes = persFormOrNone(f.value("notesController"));
    return p;
}

// Files the photo and returns its stored name, or none on any failure, exceptions included: a bad
// photo must not stop the member from being saved. It uses only its arguments, since it runs on a
// worker. `photoPath` must hold a value, which `save()` checks beforehand.
std::optional<std::string> AddEditPersonnelDialog::storePhoto(ImageSyncService& images,
                                                              const std::optional<std::string>& photoPath,
                                                              std::int64_t id) {
    // One key per member: id 42 always gives "pers_42", so a new photo is filed under the same key
    // as the previous one.
    const std::string key = "pers_" + std::to_string(id);
    try {
        if (ImageSyncService::isWebUrl(photoPath)) return images.saveImageFromUrl("personnel", key, *photoPath);
        // The logo rule: a regular file under 10 MiB that decodes as an
        // image; a device, a huge file or a text file is a failed photo.
        const auto image = pdf::readImageFile(*photoPath);
        if (!image) return std::nullopt;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Whatever the source format, a local file is stored as JPEG at quality 90.
        if (!image->save(&buffer, "JPG", 90)) return std::nullopt;
        return images.saveImage(bytes.toStdString(), "personnel", key);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Checks in order and stops at the first refusal, so one message shows at a time and nothing has
// been written yet. After the checks the record is built here, on the calling thread, because the
// worker must not read widgets.
void AddEditPersonnelDialog::save() {
    if (saving_) return;
    const Fields& f = *f_;
    const auto refuse = [this](const char* message) {
        showMessage(this, QString::fromUtf8(message), MessageKind::failure, std::chrono::seconds(4));
    };
    if (f.value("nomController").isEmpty() || f.value("prenomController").isEmpty())
        return refuse("Le nom et le prénom sont obligatoires");
    if (f.value("emailController").isEmpty()) return refuse("L'email professionnel est obligatoire");
    if (f.value("posteController").isEmpty()) return refuse("Le poste est obligatoire");
    // Trimmed, unlike the checks above, because `accountStep()` trims the username before using
    // it: spaces alone would leave nothing.
    if (creating_ && compteUtilisateur_ && text::trim(f.value("usernameController").toStdString()).empty())
        return refuse("Le nom d'utilisateur est obligatoire");
    // A number the form cannot read stops it: never stored empty or as 0.
    for (const auto& [name, field] : f.text) {
        // Passes over plain text fields, which have no number editor, and numbers without an
        // error.
        if (!field || !field->numberEditor() || field->numberEditor()->error().isEmpty()) continue;
        // `buildRecord()` drops the percentage for full time, so an unreadable value there must
        // not block the save.
        if (name == "pourcentageTempsPartielController" && !tempsPartiel_) continue;
        field->revalidate();
        showMessage(this, field->numberEditor()->placeholderText() + QStringLiteral(" : ") + field->numberEditor()->error(),
                    MessageKind::failure, std::chrono::seconds(4));
        return;
    }

    // One save at a time: a second press while this one runs does nothing.
    saving_ = true;
    f_->confirm->setEnabled(false);
    Personnel record = buildRecord();
    // True only for a photo picked in this form. A removed photo leaves the path empty: nothing is
    // filed and the record goes out without an avatar.
    const bool photo = photoChanged_ && photoPath_ && !photoPath_->empty();
    // The photo's filing and the member's write may cross the LAN: both run
    // on the dialog's worker, with copies of what they need.
    ImageSyncService* images = &this->images();
    const std::optional<std::string> photoPath = photoPath_;
    const bool creating = creating_;
    PersonnelPrepare prepare;
    if (photo && creating) {
        // The photo is filed under the id the store draws, before the write.
        prepare = [images, photoPath](Personnel p) {
            if (auto name = storePhoto(*images, photoPath, p.id)) p.avatar = std::move(name);
            return p;
        };
    }
    PersonnelSaveAction onSave = onSave_;
    // Cancel and close stay enabled during the save, so each closure that comes back has to check
    // that the dialog still exists.
    QPointer<AddEditPersonnelDialog> moi(this);
    BusyPress::of(this)->run(
        [onSave, record, prepare, photo, creating, images, photoPath, moi]() mutable -> std::function<void()> {
            // An existing member already has its id, so the photo can be filed before the write.
            // If filing fails, the avatar keeps the value set by `buildRecord()`.
            if (photo && !creating)
                if (auto name = storePhoto(*images, photoPath, record.id)) record.avatar = std::move(name);
            std::optional<Personnel> stored;
            try {
                stored = onSave(record, prepare);
            } catch (const LanOperationAppliedOtherwise& e) {
                // Caught apart from other errors because the operation did take effect, though
                // differently. The general handler would reopen the form and invite a second save
                // of the same thing.
                return [moi, raison = QString::fromUtf8(e.what())] {
                    if (moi) closeFormAppliedOtherwise(moi, raison);
                };
            }
            return [moi, stored] {
                if (!moi) return;
                // `saving_` stays true through the account steps, so the member cannot be stored a
                // second time while they run.
                if (moi->creating_ && moi->compteUtilisateur_) {
                    moi->accountStep(stored);
                    return;
                }
                moi->accept();
            };
        },
        [moi](const QString& e) {
            if (!moi) return;
            // Nothing stored: the form stays open with its values.
            showError(moi, e);
            moi->endSave();
        });
}

// Called only when the store failed. The other outcomes close the dialog, so they have no need to
// free the button.
void AddEditPersonnelDialog::endSave() {
    saving_ = false;
    f_->confirm->setEnabled(true);
}

// The member is already stored here, so every outcome, good or bad, leads to `accept()`. Going
// back to the form would let a second press create the same member twice.
void AddEditPersonnelDialog::accountStep(const std::optional<Personnel>& stored) {
    QPointer<QWidget> host(messageHost());
    if (!stored) {
        showMessage(host, QStringLiteral("Employé créé, mais impossible de créer le compte utilisateur (personnel introuvable)"),
                    MessageKind::warning, std::chrono::seconds(5));
        accept();
        return;
    }
    const std::string username = text::trim(f_->value("usernameController").toStdString());
    // Holds the message host instead of the dialog, so an error can still be shown once the form
    // has closed.
    const auto failed = [host](const QString& e) {
        showMessage(host, QStringLiteral("Employé créé, mais erreur compte utilisateur: ") + e, MessageKind::warning,
                    std::chrono::seconds(4));
    };
    // The rights and the accounts held here are checked at once; the staff
    // read and the account's write may cross the LAN, so they run on a worker.
    auto pending = std::make_shared<users::UserService::PendingAccount>();
    // Besides the account's hash, this copy is shown once to the one who
    // made the account, then wiped.
    auto shownOnce = std::make_shared<std::string>(users::generateInitialPassword());
    // Overwrites the characters in place and keeps the length. The string is shared by the
    // closures, so each path that ends the account step has to call this.
    const auto wipeShown = [shownOnce] { shownOnce->assign(shownOnce->size(), '\0'); };
    try {
        *pending = userService().prepareCreateUser(
            users::UserService::NewAccount{.password = *shownOnce, .personnelId = stored->id, .username = username});
    } catch (const std::exception& e) {
        // No worker has started at this point, so this path does its own wiping and closing.
        wipeShown();
        failed(QString::fromUtf8(e.what()));
        accept();
        return;
    }
    users::UserService* service = &userService();
    const Personnel member = *stored;
    QPointer<AddEditPersonnelDialog> moi(this);
    BusyPress::of(this)->run(
        [service, pending, moi, member, username, shownOnce, wipeShown]() -> std::function<void()> {
            // The destructor clears the password held in `pending` when the worker function ends,
            // whether it returns or throws. `fetchCreateUser()` has finished with it by then.
            struct Wipe {
                std::string& text;
                ~Wipe() { text.assign(text.size(), '\0'); }
            } wipe{pending->account.password};
            const users::User account = service->fetchCreateUser(*pending);
            return [service, account, moi, member, username, shownOnce, wipeShown] {
                // Done before the dialog is checked: the account exists even if the form was
                // closed meanwhile, and the service has to know about it.
                service->applyCreatedUser(account);
                if (moi) {
                    users::showInitialPassword(moi->messageHost(), QString::fromStdString(username),
                                               QString::fromStdString(*shownOnce));
                    moi->welcomeStep(member, username);
                }
                wipeShown();
            };
        },
        [moi, failed, wipeShown](const QString& e) {
            wipeShown();
            failed(e);
            if (moi) moi->accept();
        },
        QStringLiteral("Création du compte utilisateur…"), {f_->confirm});
}

// Sends the welcome by each channel that has both an address and a sender, then closes the form. A
// channel that reports no success is just left out of the message, because the account exists
// either way.
void AddEditPersonnelDialog::welcomeStep(const Personnel& member, const std::string& username) {
    QPointer<QWidget> host(messageHost());
    // A copy, so replacing the shared senders during the sending does not affect this run.
    const PersonnelWelcomeSenders senders = personnelWelcomeSenders();
    QPointer<AddEditPersonnelDialog> moi(this);
    sends_->start([senders, member, username, moi, host]() -> std::function<void()> {
        // Collects only the channels that succeeded: both give "Email, WhatsApp", none gives the
        // "Aucune notification envoyée" text.
        QStringList canaux;
        if (!member.email.empty() && senders.email &&
            senders.email(member.email, member.prenom, member.nom, username).success)
            canaux << QStringLiteral("Email");
        if (!member.telephone.empty() && senders.whatsapp &&
            senders.whatsapp(member.prenom, member.nom, member.telephone, username).success)
            canaux << QStringLiteral("WhatsApp");
        return [moi, host, canaux, username, member] {
            if (!moi) return;
            showMessage(host,
                        QStringLiteral("Compte \"") + QString::fromStdString(username) + QStringLiteral("\" créé pour ") +
                            QString::fromStdString(member.fullName()) + QStringLiteral(".\nNotifications : ") +
                            (canaux.isEmpty() ? QStringLiteral("Aucune notification envoyée") : canaux.join(QStringLiteral(", "))),
                        MessageKind::success, std::chrono::seconds(5));
            moi->accept();
        };
    }, [moi](const QString&) {
        // The account stands; the form ends as after any account outcome.
        if (moi) moi->accept();
    });
}

}  // namespace tavrin::personnel
