/*
 * Shows the file of one staff member: a header with three figures above six tabs. The person's own
 * fields come from the copy given to the constructor, while department, leave, time-clock records
 * and skills are read by loadData on a worker. The function that the worker hands back stores
 * these results in the page's fields and calls rebuild, which makes the header and tabs anew from
 * them. The build methods therefore rely on a finished load and start none themselves. A change of
 * the refresh counter runs the same path without the loading indicator, and editing goes through a
 * dialog that keeps what it needs to store the change.
 */
#include "features/personnel/screens/personnel_detail_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/repository/lan_operation_key.h"
#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "core/theme/lumo_card.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/refresh_follower.h"
#include "features/personnel/services/conge_service.h"
#include "features/personnel/services/department_service.h"
#include "features/personnel/services/personnel_service.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"
#include "features/personnel/widgets/personnel_avatar.h"
#include "features/personnel/widgets/personnel_page_parts.h"
#include "features/personnel/widgets/personnel_palette.h"
#include "features/pointage/screens/pointage_screen.h"
#include "features/pointage/services/pointage_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"

namespace tavrin::personnel {

namespace {

// No date gives an empty text. Day and month are padded to two digits, so 3 April 2025 reads
// 03/04/2025.
QString persDetDate(const std::optional<DateTime>& d) {
    if (!d) return {};
    return QStringLiteral("%1/%2/%3").arg(d->day(), 2, 10, QChar('0')).arg(d->month(), 2, 10, QChar('0')).arg(d->year());
}

QString persDetQ(const std::string& s) { return QString::fromStdString(s); }

// Puts a tab's content into a scroll area, which takes ownership of it. Without setWidgetResizable
// the content would keep its own size instead of following the width of the tab.
QWidget* persDetPage(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // The name must match the selector in the style sheet below. A background rule without a
    // selector would also reach the labels and cards inside the page.
    content->setObjectName(QStringLiteral("detailPage"));
    content->setStyleSheet(QStringLiteral("QWidget#detailPage { background: %1; }").arg(personnelCss(palette::fond)));
    area->setWidget(content);
    return area;
}

// A section card: title, divider, then label and value rows.
class PersDetSection {
public:
    // The card joins the page here, before it has any row, so sections appear in the order they
    // are constructed, and one that gets no row still shows its title. The object itself is just a
    // handle on the card's layout: the widgets belong to the page and outlive it, which lets
    // callers keep it in a short block.
    PersDetSection(QVBoxLayout* page, const QString& title, const char* icon = nullptr) {
        auto* body = new QWidget;
        v_ = new QVBoxLayout(body);
        v_->setContentsMargins(0, 0, 0, 0);
        auto* h = new QHBoxLayout;
        if (icon) {
            auto* i = new QLabel(AppTheme::iconText(icon));
            i->setFont(AppTheme::iconFont(18));
            i->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::accent)));
            h->addWidget(i);
        }
        auto* t = new QLabel(title);
        t->setObjectName(QStringLiteral("sectionTitle"));
        t->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700;"));
        h->addWidget(t, 1);
        v_->addLayout(h);
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: #EBEBEB;"));
        v_->addWidget(line);
        page->addWidget(new LumoCard(body));
    }
    // The fixed label width lines the values up across sections, and long values wrap instead of
    // widening the page. The value's object name is built from the label, so two sections with the
    // same label, such as Téléphone, give the same name twice.
    void row(const QString& label, const QString& value) {
        auto* h = new QHBoxLayout;
        auto* l = new QLabel(label);
        l->setFixedWidth(180);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::gris)));
        h->addWidget(l);
        auto* val = new QLabel(value);
        val->setObjectName(QStringLiteral("row:") + label);
        val->setWordWrap(true);
        h->addWidget(val, 1);
        v_->addLayout(h);
    }
    // For lines that are not a plain label and value, such as bonuses, diplomas and the chips of
    // the working days.
    QVBoxLayout* layout() { return v_; }

private:
    QVBoxLayout* v_;
};

// Takes the place of a whole tab when there is nothing to list. The stretches above and below keep
// icon and text in the middle of the height.
QWidget* persDetEmpty(const char* icon, const QString& message) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->addStretch();
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(64));
    i->setStyleSheet(QStringLiteral("color: rgba(138,138,138,0.5);"));
    v->addWidget(i, 0, Qt::AlignHCenter);
    auto* t = new QLabel(message);
    t->setObjectName(QStringLiteral("emptyState"));
    t->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::gris)));
    v->addWidget(t, 0, Qt::AlignHCenter);
    v->addStretch();
    return w;
}

// There is no default case, so a compiler that warns about unhandled enum values points out a new
// leave type here. The last type leaves the switch and shares the final return with any value
// outside the enum.
QString persDetTypeConge(TypeConge t) {
    switch (t) {
        case TypeConge::congesPayes: return QStringLiteral("Congés payés");
        case TypeConge::maladie: return QStringLiteral("Maladie");
        case TypeConge::formation: return QStringLiteral("Formation");
        case TypeConge::sanssolde: return QStringLiteral("Sans solde");
        case TypeConge::maternite: return QStringLiteral("Maternité");
        case TypeConge::paternite: return QStringLiteral("Paternité");
        case TypeConge::familial: return QStringLiteral("Événement familial");
        case TypeConge::autre: break;
    }
    return QStringLiteral("Autre");
}

// Levels run from 1 to 5. Any other stored number, 0 or 7 for instance, reads as not assessed.
QString persDetNiveau(std::int64_t n) {
    switch (n) {
        case 1: return QStringLiteral("Débutant");
        case 2: return QStringLiteral("Intermédiaire");
        case 3: return QStringLiteral("Confirmé");
        case 4: return QStringLiteral("Avancé");
        case 5: return QStringLiteral("Expert");
        default: return QStringLiteral("Non évalué");
    }
}

QString persDetCategorie(const std::string& c) {
    if (c == "technique") return QStringLiteral("Technique");
    if (c == "soft-skill") return QStringLiteral("Soft Skill");
    if (c == "langue") return QStringLiteral("Langue");
    if (c == "certification") return QStringLiteral("Certification");
    // A category without a label of its own is shown as it was stored, so its skills still get a
    // heading.
    return persDetQ(c);
}

// A bold value above a small caption, used in the header and for the time-clock figures. Without a
// colour the style sheet carries none and the label keeps its inherited colour; without a name the
// value gets no object name.
QWidget* persDetValue(const QString& value, const QString& caption, const QString& colour = {}, const char* name = nullptr) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(4, 0, 4, 0);
    v->setSpacing(0);
    auto* val = new QLabel(value);
    if (name) val->setObjectName(name);
    val->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px; %1").arg(colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour)));
    val->setAlignment(Qt::AlignCenter);
    v->addWidget(val);
    auto* c = new QLabel(caption);
    c->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(personnelCss(palette::gris)));
    c->setAlignment(Qt::AlignCenter);
    v->addWidget(c);
    return w;
}

// Hides lateness and overtime below a full minute: 59 seconds count as none, 60 seconds count.
// Zero and negative durations fall out the same way.
bool persDetUneMinute(Duration d) { return d >= std::chrono::minutes(1); }

}  // namespace

// One table of French day abbreviations for the staff file and the time clock.
QString PersonnelDetailScreen::jourCourt(const DateTime& d) {
    // For 3 April this gives the day's abbreviation followed by 03/04, without the year.
    return pointage::pointageJourAbrege(d) +
           QStringLiteral(" %1/%2").arg(d.day(), 2, 10, QChar('0')).arg(d.month(), 2, 10, QChar('0'));
}

// The services start with empty lists and are filled by loadData. They take their database from
// services_, and members are initialised in the order the class declares them, so services_ has to
// stay declared ahead of them.
PersonnelDetailScreen::PersonnelDetailScreen(Personnel personnel, PersonnelScreenServices services, QWidget* parent)
    : QWidget(parent),
      personnel_(std::move(personnel)),
      services_(services),
      personnelService_(std::make_unique<PersonnelService>(std::vector<Personnel>{}, services_.db(), services_.accounts())),
      departmentService_(std::make_unique<DepartmentService>(services_.db())),
      congeService_(std::make_unique<CongeService>(std::vector<Conge>{}, services_.db())),
      pointageService_(std::make_unique<pointage::PointageService>(std::vector<pointage::Pointage>{}, services_.db())),
      load_(std::make_unique<ventes::LatestLoad>(this)) {
    // Worked out once, at construction: nobody signed in means no editing, an administrator may
    // always edit, and others need the permission. A change of rights while the page is open does
    // not alter it.
    const auto& user = services_.userService().currentUser();
    mayEdit_ = user && (user->isAdmin || user->hasFeaturePermission("personnel", "modifier_personnel"));

    QVBoxLayout* racine = nullptr;
    // Returns the row of the bar for its buttons and title, and sets racine to the page's column,
    // which receives the body below.
    QHBoxLayout* bh = personnelAppBar(this, "personnelDetailScreen", "detailAppBar", QStringLiteral("QToolButton { border: none; background: transparent; }"), QMargins(8, 8, 16, 8), &racine);
    auto* retour = new QToolButton;
    retour->setObjectName(QStringLiteral("detailBack"));
    retour->setIcon(AppTheme::icon("arrow_back", Qt::white, 22));
    QPointer<PersonnelDetailScreen> moi(this);
    connect(retour, &QToolButton::clicked, this, [moi] {
        if (!moi) return;
        // Climbs from the page through its parents to the nearest PageStack and pops there. The
        // handler returns right after the pop and touches no member, since the page may be gone by
        // then. A page that stands in no stack is closed as a window of its own.
        for (QWidget* p = moi; p; p = p->parentWidget())
            if (auto* stack = qobject_cast<PageStack*>(p)) {
                stack->pop();
                return;
            }
        moi->close();
    });
    bh->addWidget(retour);
    auto* titre = new QLabel(persDetQ(personnel_.fullName()));
    titre->setObjectName(QStringLiteral("detailTitle"));
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    bh->addWidget(titre, 1);
    // Without the right there is no edit button at all, rather than a disabled one.
    if (mayEdit_) {
        auto* modifier = new QToolButton;
        modifier->setObjectName(QStringLiteral("detailEdit"));
        modifier->setIcon(AppTheme::icon("edit", Qt::white, 22));
        modifier->setToolTip(QStringLiteral("Modifier"));
        connect(modifier, &QToolButton::clicked, this, [this] { editPersonnel(); });
        bh->addWidget(modifier);
    }

    body_ = new QStackedWidget;
    // The indicator is added first and is never removed, so it keeps index 0, which loadData uses
    // to bring it to the front.
    body_->addWidget(personnelLoadingPage(QStringLiteral("detailLoading")));
    racine->addWidget(body_, 1);

    // A refresh reloads silently, so the reader keeps the content in view until the new one
    // replaces it. The opening load below is the one that shows the indicator.
    follower_ = new RefreshFollower(this, services_.refreshCounter, [this] { loadData(true); });
    loadData(false);
}

PersonnelDetailScreen::~PersonnelDetailScreen() = default;

// The work is in two halves. The first runs on the worker and uses nothing but captured copies and
// shared services; the function it returns touches the page's fields and widgets, which Qt allows
// on the GUI thread alone. Anything new that is slow belongs in the first half, anything that
// changes the page in the second.
void PersonnelDetailScreen::loadData(bool silent) {
    if (!silent) {
        // The flag holds rebuild back while the indicator is in front.
        loading_ = true;
        body_->setCurrentIndex(0);
    }
    // Shared with the load: it may end after the screen closed.
    auto depts = departmentService_;
    auto conges = congeService_;
    auto pointages = pointageService_;
    // The worker gets its own copy of the person, so it never reads a field of a page that may be
    // closing.
    const Personnel p = personnel_;
    QPointer<PersonnelDetailScreen> moi(this);
    load_->start([depts, conges, pointages, p, moi, silent]() -> std::function<void()> {
        try {
            depts->loadAll();
        } catch (const std::exception&) {
            // The file shows what was read; the defaults come at the next load.
        }
        // These two reads stand outside the try: an exception here ends the work before it returns
        // its function, so the page's fields stay as they were.
        conges->loadConges();
        pointages->loadPointages();
        // Empty in two cases: the person has no department, or the id is not among the departments
        // that were read.
        auto department = p.departementId ? depts->getDepartmentById(*p.departementId) : std::nullopt;
        auto leaves = conges->getCongesForPersonnel(p.id);
        auto records = pointages->getPointagesForPersonnel(p.id);
        auto skills = depts->getCompetencesForPersonnel(p.id);
        // The lists are moved into the function and moved on into the page, which avoids copying
        // them. Moving out of captures is why it has to be mutable.
        return [moi, silent, department, leaves = std::move(leaves), records = std::move(records),
                skills = std::move(skills)]() mutable {
            // The page may have been closed while the worker was reading; there is then nothing
            // left to update.
            if (!moi) return;
            // When this load found no department, the one already shown stays, for instance after
            // a failed read during a refresh.
            if (department) moi->department_ = department;
            moi->conges_ = std::move(leaves);
            moi->pointages_ = std::move(records);
            moi->competences_ = std::move(skills);
            if (!silent) moi->loading_ = false;
            moi->rebuild();
        };
    });
}

void PersonnelDetailScreen::rebuild() {
    if (loading_) return;
    // Read before tabs_ is pointed at the new widget below, so the reader stays on the same tab
    // through a refresh. The first build has no tabs yet and starts on the first.
    const int tab = tabs_ ? tabs_->currentIndex() : 0;
    auto* contenu = new QWidget;
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(buildHeader());
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("detailTabs"));
    const QColor ic = QColor::fromRgba(palette::accent);
    // The same six tabs are added each time in the same order, with an empty state standing in
    // where a list has no entries. The index saved above therefore still means the same tab;
    // leaving out a tab with no data would shift it.
    tabs_->addTab(buildInformationsTab(), AppTheme::icon("person", ic, 18), QStringLiteral("Informations"));
    tabs_->addTab(buildFormationTab(), AppTheme::icon("school", ic, 18), QStringLiteral("Formation"));
    tabs_->addTab(buildHorairesTab(), AppTheme::icon("schedule", ic, 18), QStringLiteral("Horaires"));
    tabs_->addTab(buildCongesTab(), AppTheme::icon("beach_access", ic, 18), QStringLiteral("Congés"));
    tabs_->addTab(buildPointagesTab(), AppTheme::icon("access_time", ic, 18), QStringLiteral("Pointages"));
    tabs_->addTab(buildCompetencesTab(), AppTheme::icon("stars", ic, 18), QStringLiteral("Compétences"));
    tabs_->setCurrentIndex(tab);
    v->addWidget(tabs_, 1);
    // The stack does not delete a widget it is told to remove, so the old content is deleted
    // explicitly. deleteLater waits for the event loop, which matters if an event of one of the
    // old widgets is still being handled.
    if (content_) {
        body_->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = contenu;
    // The content goes behind the indicator, at index 1, because the previous content has already
    // left the stack.
    body_->addWidget(content_);
    body_->setCurrentWidget(content_);
}

QWidget* PersonnelDetailScreen::buildHeader() {
    const Personnel& p = personnel_;
    auto* w = new QFrame;
    w->setObjectName(QStringLiteral("detailHeader"));
    w->setStyleSheet(QStringLiteral("QFrame#detailHeader { background: white; }"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(20, 16, 20, 16);
    h->addWidget(new PersonnelAvatar(p, {.size = 40}));
    auto* col = new QVBoxLayout;
    auto* nomLigne = new QHBoxLayout;
    auto* nom = new QLabel(persDetQ(p.fullName()));
    nom->setObjectName(QStringLiteral("headerName"));
    nom->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    nomLigne->addWidget(nom);
    auto* badge = new LumoBadge(persDetQ(p.statut), {.color = personnelStatusColor(p.statut)});
    badge->setObjectName(QStringLiteral("headerStatus"));
    nomLigne->addWidget(badge);
    nomLigne->addStretch();
    col->addLayout(nomLigne);
    // The department follows the post after a bullet when it is known; otherwise the post stands
    // alone, with no trailing bullet.
    auto* poste = new QLabel(persDetQ(p.poste) + (department_ ? QStringLiteral(" • ") + persDetQ(department_->nom) : QString()));
    poste->setObjectName(QStringLiteral("headerPoste"));
    poste->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::texte)));
    col->addWidget(poste);
    auto* contacts = new QHBoxLayout;
    // Builds the two contact entries with one loop: icon, text and the object name of the text
    // label. An empty address or number still gets its icon.
    for (auto [icon, text, name] : {std::tuple{"email", p.email, "headerEmail"}, std::tuple{"phone", p.telephone, "headerPhone"}}) {
        auto* chip = new QLabel(AppTheme::iconText(icon));
        chip->setFont(AppTheme::iconFont(14));
        chip->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::gris)));
        contacts->addWidget(chip);
        auto* t = new QLabel(persDetQ(text));
        t->setObjectName(name);
        contacts->addWidget(t);
        contacts->addSpacing(12);
    }
    contacts->addStretch();
    col->addLayout(contacts);
    h->addLayout(col, 1);
    bool enConge = false;
    // A single leave in progress is enough for Oui in the header.
    for (const auto& c : conges_) enConge = enConge || c.estEnCours();
    std::int64_t jours = 0;
    // Counts over all the records loaded for the person, not just this month as in the Pointages
    // tab. A day needs both an arrival and a departure and must not be marked absent, so a day
    // still open is not counted yet.
    for (const auto& r : pointages_)
        if (r.heureArrivee && r.heureDepart && !r.estAbsent) ++jours;
    // formatDouble writes a decimal point, which is swapped for the comma used in French: 12.5
    // reads 12,5j.
    h->addWidget(persDetValue(persDetQ(formatDouble(p.soldeConges)).replace('.', ',') + QStringLiteral("j"), QStringLiteral("Solde congés"), {},
                              "figureSoldeConges"));
    h->addWidget(persDetValue(enConge ? QStringLiteral("Oui") : QStringLiteral("Non"), QStringLiteral("En congé"),
                              personnelCss(enConge ? palette::orange : palette::actif), "figureEnConge"));
    h->addWidget(persDetValue(QString::number(jours), QStringLiteral("Jours travaillés"), {}, "figureJoursTravailles"));
    return w;
}

// Optional details lose their row when they are absent. The blocks limit each section object to
// its own rows, and the sections follow one another down the page in the order of the blocks.
QWidget* PersonnelDetailScreen::buildInformationsTab() {
    const Personnel& p = personnel_;
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 16);
    {
        PersDetSection s(v, QStringLiteral("Informations personnelles"));
        s.row(QStringLiteral("Nom complet"), persDetQ(p.fullName()));
        s.row(QStringLiteral("Email"), persDetQ(p.email));
        s.row(QStringLiteral("Téléphone"), persDetQ(p.telephone));
        if (p.adresse) s.row(QStringLiteral("Adresse"), persDetQ(*p.adresse));
        if (p.dateNaissance) {
            s.row(QStringLiteral("Date de naissance"), persDetDate(p.dateNaissance));
            // The age is optional in its own right, so the date of birth can stand without it.
            if (const auto age = p.age()) s.row(QStringLiteral("Âge"), QString::number(*age) + QStringLiteral(" ans"));
        }
    }
    // The name decides the whole section: without one, a stored phone or relation is not shown
    // either.
    if (p.contactUrgenceNom) {
        PersDetSection s(v, QStringLiteral("Contact d'urgence"));
        s.row(QStringLiteral("Nom"), persDetQ(*p.contactUrgenceNom));
        if (p.contactUrgenceTelephone) s.row(QStringLiteral("Téléphone"), persDetQ(*p.contactUrgenceTelephone));
        if (p.contactUrgenceLien) s.row(QStringLiteral("Lien"), persDetQ(*p.contactUrgenceLien));
    }
    {
        PersDetSection s(v, QStringLiteral("Situation familiale"));
        if (p.situationFamiliale) s.row(QStringLiteral("Situation"), persDetQ(Personnel::getSituationFamilialeLabel(p.situationFamiliale)));
        s.row(QStringLiteral("Nombre d'enfants"), QString::number(p.nombreEnfants));
        s.row(QStringLiteral("Enfants à charge"), QString::number(p.nombreEnfantsACharge));
    }
    {
        PersDetSection s(v, QStringLiteral("Informations professionnelles"));
        s.row(QStringLiteral("Poste"), persDetQ(p.poste));
        // Also reads Non assigné when the person has a department id but no load has found that
        // department.
        s.row(QStringLiteral("Département"), department_ ? persDetQ(department_->nom) : QStringLiteral("Non assigné"));
        s.row(QStringLiteral("Type de contrat"), persDetQ(Personnel::getTypeContratLabel(p.typeContrat)));
        s.row(QStringLiteral("Durée hebdomadaire"), persDetQ(formatDouble(p.dureeHebdomadaire)).replace('.', ',') + QStringLiteral("h/semaine"));
        // The percentage is rounded to a whole number, halves away from zero, so 79.5 reads 80%.
        // Part-time work without a stored percentage reads 100%, and full-time work has no row.
        if (p.tempsPartiel)
            s.row(QStringLiteral("Temps partiel"),
                  p.pourcentageTempsPartiel ? QString::number(std::llround(*p.pourcentageTempsPartiel)) + QStringLiteral("%")
                                            : QStringLiteral("100%"));
        if (p.dateEmbauche) {
            s.row(QStringLiteral("Date d'embauche"), persDetDate(p.dateEmbauche));
            if (const auto a = p.ancienneteAnnees()) s.row(QStringLiteral("Ancienneté"), QString::number(*a) + QStringLiteral(" an(s)"));
        }
        // The end date appears while the trial period is running and the row goes away afterwards,
        // even though the date is still stored.
        if (p.isEnPeriodeEssai()) s.row(QStringLiteral("Période d'essai"), QStringLiteral("Jusqu'au ") + persDetDate(p.dateFinPeriodeEssai));
    }
    {
        PersDetSection s(v, QStringLiteral("Rémunération"));
        if (p.salaireBase) s.row(QStringLiteral("Salaire de base"), persDetQ(AppConstants::formatCurrency(*p.salaireBase)));
        if (p.tauxHoraire) s.row(QStringLiteral("Taux horaire"), persDetQ(AppConstants::formatCurrency(*p.tauxHoraire)) + QStringLiteral("/h"));
        // The list may be absent or present and empty; both leave out the sub-heading. It has to
        // be tested for presence before it is dereferenced.
        if (p.primes && !p.primes->empty()) {
            auto* sub = new QLabel(QStringLiteral("Primes"));
            sub->setStyleSheet(QStringLiteral("font-weight: 700; margin-top: 6px;"));
            s.layout()->addWidget(sub);
            for (const auto& prime : *p.primes) {
                auto* h = new QHBoxLayout;
                auto* i = new QLabel(AppTheme::iconText("monetization_on"));
                i->setFont(AppTheme::iconFont(16));
                i->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::orange)));
                h->addWidget(i);
                auto* t = new QLabel(persDetQ(prime.nom) + QStringLiteral(" (") + persDetQ(prime.type) + QStringLiteral(")"));
                t->setObjectName(QStringLiteral("primeLine"));
                h->addWidget(t, 1);
                h->addWidget(new QLabel(persDetQ(AppConstants::formatCurrency(prime.montant))));
                s.layout()->addLayout(h);
            }
        }
    }
    // Takes up the spare height at the bottom. Without it, a page shorter than the tab would
    // spread its cards apart.
    v->addStretch();
    return persDetPage(page);
}

QWidget* PersonnelDetailScreen::buildFormationTab() {
    const Personnel& p = personnel_;
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 16);
    {
        PersDetSection s(v, QStringLiteral("Formation et qualifications"));
        // The section is built before this test, so a person without a stored level of education
        // still gets the card with its title alone.
        if (p.niveauEtudes) s.row(QStringLiteral("Niveau d'études"), persDetQ(*p.niveauEtudes));
    }
    // One builder for diplomas and certifications, which differ in title, icon and colour of the
    // tick. A missing or empty list returns before the section is constructed, because the
    // constructor already puts the card on the page.
    auto liste = [&](const std::optional<TexteList>& l, const QString& title, const char* icon, QRgb mark) {
        if (!l || l->empty()) return;
        PersDetSection s(v, title, icon);
        for (const auto& e : *l) {
            auto* h = new QHBoxLayout;
            auto* c = new QLabel(AppTheme::iconText("check_circle"));
            c->setFont(AppTheme::iconFont(16));
            c->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(mark)));
            h->addWidget(c);
            h->addWidget(new QLabel(persDetQ(e)), 1);
            s.layout()->addLayout(h);
        }
    };
    liste(p.diplomes, QStringLiteral("Diplômes"), "school", palette::actif);
    liste(p.certifications, QStringLiteral("Certifications"), "verified", palette::bleu);
    v->addStretch();
    return persDetPage(page);
}

QWidget* PersonnelDetailScreen::buildHorairesTab() {
    const Personnel& p = personnel_;
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 16);
    {
        PersDetSection s(v, QStringLiteral("Horaires de travail"));
        if (p.horairesDebut) s.row(QStringLiteral("Heure de début"), persDetQ(*p.horairesDebut));
        if (p.horairesFin) s.row(QStringLiteral("Heure de fin"), persDetQ(*p.horairesFin));
        s.row(QStringLiteral("Durée hebdomadaire"), persDetQ(formatDouble(p.dureeHebdomadaire)).replace('.', ',') + QStringLiteral("h/semaine"));
    }
    // The days are shown as stored and in their stored order. An absent list and an empty one both
    // leave the section out.
    if (p.joursTravailles && !p.joursTravailles->empty()) {
        PersDetSection s(v, QStringLiteral("Jours travaillés"), "calendar_today");
        auto* h = new QHBoxLayout;
        for (const auto& d : *p.joursTravailles) {
            auto* chip = new QLabel(persDetQ(d));
            chip->setStyleSheet(QStringLiteral("background: #EEF4F8; border-radius: 12px; padding: 4px 10px;"));
            h->addWidget(chip);
        }
        h->addStretch();
        s.layout()->addLayout(h);
    }
    v->addStretch();
    return persDetPage(page);
}

QWidget* PersonnelDetailScreen::buildCongesTab() {
    if (conges_.empty()) return persDetEmpty("beach_access", QStringLiteral("Aucun congé enregistré"));
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 16);
    for (const auto& c : conges_) {
        // These values stay for a leave that is neither cancelled, ended nor in progress, such as
        // one still to come. A leave in progress changes icon and colour but keeps the word Actif.
        const char* icon = "event_available";
        QRgb colour = palette::accent;
        QString statut = QStringLiteral("Actif");
        // The stored status is tested before the dates, so a leave cancelled halfway reads Annulé
        // even when today falls within it.
        if (c.statut == StatutConge::annule) {
            icon = "block", colour = palette::gris, statut = QStringLiteral("Annulé");
        } else if (c.statut == StatutConge::termine) {
            icon = "history", colour = palette::grisFonce, statut = QStringLiteral("Terminé");
        } else if (c.estEnCours()) {
            icon = "beach_access", colour = palette::actif;
        }
        auto* body = new QWidget;
        auto* h = new QHBoxLayout(body);
        auto* i = new QLabel(AppTheme::iconText(icon));
        i->setFont(AppTheme::iconFont(24));
        i->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(colour)));
        h->addWidget(i);
        auto* col = new QVBoxLayout;
        auto* titre = new QHBoxLayout;
        auto* t = new QLabel(persDetTypeConge(c.type));
        t->setObjectName(QStringLiteral("congeType"));
        t->setStyleSheet(QStringLiteral("font-weight: 700;"));
        titre->addWidget(t);
        titre->addWidget(new LumoBadge(statut, {.color = QColor::fromRgba(colour)}));
        titre->addStretch();
        col->addLayout(titre);
        col->addWidget(new QLabel(persDetDate(c.dateDebut) + QStringLiteral(" → ") + persDetDate(c.dateFin)));
        if (c.motif && !c.motif->empty()) {
            auto* m = new QLabel(persDetQ(*c.motif));
            m->setStyleSheet(QStringLiteral("font-style: italic;"));
            col->addWidget(m);
        }
        h->addLayout(col, 1);
        // Rounded to whole days, halves away from zero: 2.5 shows as 3.
        auto* n = new QLabel(QString::number(std::llround(c.nombreJours())) + QStringLiteral(" jour(s)"));
        n->setObjectName(QStringLiteral("congeJours"));
        h->addWidget(n);
        v->addWidget(new LumoCard(body));
    }
    v->addStretch();
    return persDetPage(page);
}

QWidget* PersonnelDetailScreen::buildPointagesTab() {
    // Taken once, so the records and the summary below cover the same month even if midnight on
    // the last day passes between the two calls.
    const DateTime now = DateTime::now();
    // Asks the service, whose list the load has already filled, rather than the copy in
    // pointages_, because the service filters by month. The summary comes from the same list, so
    // rows and totals agree.
    const auto records = pointageService_->getPointagesForMonth(personnel_.id, now.month(), now.year());
    if (records.empty()) return persDetEmpty("access_time", QStringLiteral("Aucun pointage ce mois"));
    const auto resume = pointageService_->getResumeMensuel(personnel_.id, now.month(), now.year());
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 16);
    auto* bande = new QWidget;
    auto* bh = new QHBoxLayout(bande);
    bh->addWidget(persDetValue(QString::number(resume.joursPresents), QStringLiteral("Jours présents"), {}, "resumePresents"));
    bh->addWidget(persDetValue(QString::number(resume.joursAbsents), QStringLiteral("Absences"), {}, "resumeAbsences"));
    bh->addWidget(persDetValue(persDetQ(pointage::Pointage::formatDuration(resume.heuresTravaillees)), QStringLiteral("Heures totales"),
                               {}, "resumeHeures"));
    bh->addWidget(persDetValue(persDetQ(pointage::Pointage::formatDuration(resume.retardTotal)), QStringLiteral("Retards"), {},
                               "resumeRetards"));
    bh->addWidget(persDetValue(persDetQ(pointage::Pointage::formatDuration(resume.heuresSupp)), QStringLiteral("Heures supp."), {},
                               "resumeSupp"));
    v->addWidget(new LumoCard(bande));
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #EBEBEB;"));
    v->addWidget(line);
    for (const auto& r : records) {
        // Absence is tested first: an absent day usually has no times either and would otherwise
        // turn orange as incomplete. Orange means a missing arrival or departure, or lateness of
        // at least a minute. An arrival 30 seconds late on a complete day keeps the normal colour.
        QRgb colour = palette::actif;
        if (r.estAbsent)
            colour = palette::rouge;
        else if (!r.heureArrivee || !r.heureDepart || persDetUneMinute(r.retard()))
            colour = palette::orange;
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("pointageRow"));
        auto* h = new QHBoxLayout(row);
        auto* bar = new QFrame;
        bar->setObjectName(QStringLiteral("pointageBar"));
        // Keeps the colour as a property as well, so it can be read back without taking the style
        // sheet apart.
        bar->setProperty("colour", QColor::fromRgba(colour).name());
        bar->setFixedSize(4, 36);
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(personnelCss(colour)));
        h->addWidget(bar);
        auto* jour = new QLabel(jourCourt(r.date));
        jour->setObjectName(QStringLiteral("pointageDate"));
        jour->setFixedWidth(90);
        jour->setStyleSheet(QStringLiteral("font-weight: 600;"));
        h->addWidget(jour);
        h->addWidget(persDetValue(persDetQ(pointage::Pointage::formatTime(r.heureArrivee)), QStringLiteral("Arrivée"), {}, "pointageArrivee"));
        h->addWidget(persDetValue(persDetQ(pointage::Pointage::formatTime(r.heureDepart)), QStringLiteral("Départ"), {}, "pointageDepart"));
        h->addWidget(persDetValue(persDetQ(pointage::Pointage::formatDuration(r.heuresTravaillees())), QStringLiteral("Durée"), {},
                                  "pointageDuree"));
        // Lateness and overtime get a column when they reach a full minute. Lateness goes by the
        // same test as the bar's colour, so an orange bar on a complete day comes with its reason.
        if (persDetUneMinute(r.retard()))
            h->addWidget(persDetValue(QStringLiteral("+") + persDetQ(pointage::Pointage::formatDuration(r.retard())), QStringLiteral("Retard"),
                                      personnelCss(palette::orange), "pointageRetard"));
        if (persDetUneMinute(r.heuresSupplementaires()))
            h->addWidget(persDetValue(QStringLiteral("+") + persDetQ(pointage::Pointage::formatDuration(r.heuresSupplementaires())),
                                      QStringLiteral("H.Supp"), personnelCss(palette::bleu), "pointageSupp"));
        h->addStretch();
        auto* badge = new LumoBadge(persDetQ(r.statutLabel()), {.color = QColor::fromRgba(colour)});
        badge->setObjectName(QStringLiteral("pointageStatut"));
        h->addWidget(badge);
        v->addWidget(new LumoCard(row, {.padding = QMargins(10, 6, 10, 6)}));
    }
    v->addStretch();
    return persDetPage(page);
}

QWidget* PersonnelDetailScreen::buildCompetencesTab() {
    if (competences_.empty()) return persDetEmpty("stars", QStringLiteral("Aucune compétence enregistrée"));
    // A vector of groups rather than a map: categories keep the order in which the person's skills
    // first mention them, where a std::map would sort them by their stored names. Searching it for
    // each skill costs little with a handful of categories.
    std::vector<std::pair<std::string, std::vector<std::pair<Competence, PersonnelCompetence>>>> groupes;
    for (const auto& link : competences_) {
        const auto skill = departmentService_->getCompetenceById(link.competenceId);
        // The link holds only the skill's id and the level. Where the service does not know the
        // skill there is no name or category to show, and the link is passed over.
        if (!skill) continue;
        auto it = std::find_if(groupes.begin(), groupes.end(), [&](const auto& g) { return g.first == skill->categorie; });
        // insert returns the position of the new group, so the line below works for a found group
        // and a new one alike. The iterator must not be kept for the next skill, since a later
        // insert can move the vector's contents.
        if (it == groupes.end()) it = groupes.insert(groupes.end(), {skill->categorie, {}});
        it->second.emplace_back(*skill, link);
    }
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 16);
    for (const auto& [categorie, liens] : groupes) {
        auto* t = new QLabel(persDetCategorie(categorie));
        t->setObjectName(QStringLiteral("skillCategory"));
        t->setStyleSheet(QStringLiteral("font-weight: 700; color: %1; margin-top: 8px;").arg(personnelCss(palette::accent)));
        v->addWidget(t);
        for (const auto& [skill, link] : liens) {
            auto* body = new QWidget;
            body->setObjectName(QStringLiteral("skillCard"));
            auto* h = new QHBoxLayout(body);
            auto* col = new QVBoxLayout;
            auto* n = new QLabel(persDetQ(skill.nom));
            n->setStyleSheet(QStringLiteral("font-weight: 700;"));
            col->addWidget(n);
            auto* lvl = new QLabel(persDetNiveau(link.niveau));
            lvl->setObjectName(QStringLiteral("skillLevel"));
            col->addWidget(lvl);
            h->addLayout(col, 1);
            // Five bars, filled up to the level: level 3 gives three filled and two empty. Level 0
            // fills none, and a level above 5 fills all five.
            for (int i = 1; i <= 5; ++i) {
                auto* bar = new QFrame;
                const bool filled = i <= link.niveau;
                bar->setObjectName(filled ? QStringLiteral("levelBarFilled") : QStringLiteral("levelBarEmpty"));
                bar->setFixedSize(16, 8);
                bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                                       .arg(personnelCss(filled ? palette::accent : palette::barreVide)));
                h->addWidget(bar);
            }
            v->addWidget(new LumoCard(body));
        }
    }
    v->addStretch();
    return persDetPage(page);
}

// Opens the dialog without waiting for it and returns it while it is on screen. It deletes itself
// on closing, so a caller must not keep the pointer beyond that.
QWidget* PersonnelDetailScreen::editPersonnel() {
    std::shared_ptr<PersonnelService> staff = personnelService_;  // the dialog may store after the page closed
    auto action = std::make_shared<LanActionEnAttente>();           // one key for the dialog's saves
    auto* dialog = new AddEditPersonnelDialog(
        personnel_,
        [staff, action, base = personnel_](const Personnel& changed, const PersonnelPrepare&) -> std::optional<Personnel> {
            // Passes the person as the page held it when the dialog opened along with the changed
            // one, so the service can tell what was edited. The base is captured by value and
            // stays the same for each save from this dialog. The label carries the person's id,
            // for instance personnel/12.
            action->executer({"personnel/" + std::to_string(base.id)}, [&] { staff->modifierPersonnel(base, changed); });
            // No person is handed back to the dialog; the change has gone to the service in the
            // call above.
            return std::nullopt;
        },
        {.database = &services_.db(), .users = &services_.userService()}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

}  // namespace tavrin::personnel
