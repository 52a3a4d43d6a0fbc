// The five tabs of the staff form, its banner and its editors.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/lumo_button.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/synced_image_widget.h"
#include "features/personnel/services/department_service.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"
#include "features/personnel/widgets/add_edit_personnel_fields.h"
#include "features/personnel/widgets/personnel_palette.h"
#include "platform/number_format.h"
#include "core/widgets/number_field.h"

namespace tavrin::personnel {

namespace form {

// The label comes back without a parent. The page layout it is added to takes it over, so a title
// that is built but not added would leak.
QWidget* sectionTitle(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 14px; margin-top: 8px;").arg(personnelCss(palette::accent)));
    return l;
}

// Caption and control share one returned box, so hiding that box hides both. refreshContrat relies
// on this for the contract end date, the part-time percentage and the inactivity reason: hiding
// the bare control would leave its caption standing alone.
QWidget* labelled(const QString& label, QWidget* control) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* l = new QLabel(label);
    l->setStyleSheet(QStringLiteral("color: #4B5563; font-size: 12px; font-weight: 600;"));
    v->addWidget(l);
    v->addWidget(control);
    return w;
}

// Besides building the field, this registers it in f.text under name, which is how the rest of the
// form finds it. Names therefore have to be unique across all tabs and the banner: a second field
// with the same name would replace the first in the map while both stayed on screen.
QWidget* textField(AddEditPersonnelDialog::Fields& f, const char* name, const QString& label, const QString& start,
                   LumoKeyboardType keyboard, int lines, const QString& hint) {
    // An empty hint falls back to the label. With more than one line the multiline keyboard wins
    // over the keyboard argument, so the notes field with 5 lines is multiline whatever the caller
    // passes.
    auto* field = new LumoTextField({.text = start,
                                     .hint = hint.isEmpty() ? label : hint,
                                     .keyboardType = lines > 1 ? LumoKeyboardType::multiline : keyboard,
                                     .maxLines = lines});
    field->setObjectName(name);
    f.text[name] = field;
    return labelled(label, field);
}

// Registers into the same f.text map as textField, so text and number fields share one set of
// names. No start value gives an empty field, which differs from a start of 0, shown as a number.
QWidget* numberField(AddEditPersonnelDialog::Fields& f, const char* name, const QString& label,
                     std::optional<double> start, const NumberRule& rule) {
    // The start value is formatted with the decimals of the same rule the field reads by, so the
    // text first shown has the precision the field works with.
    auto* field = new LumoTextField({.text = start ? QString::fromStdString(formatInput(*start, rule.decimals)) : QString(),
                                     .hint = label,
                                     .keyboardType = LumoKeyboardType::number,
                                     .number = rule});
    field->setObjectName(name);
    f.text[name] = field;
    return labelled(label, field);
}

// The first entry carries no item data and sits at index 0. Handlers of these boxes count on that
// position: they turn any index of 0 or below into no value and read the item data for the rest.
QComboBox* dropdownNullable(const char* name, const std::vector<std::string>& options,
                            const std::optional<std::string>& current) {
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->setPlaceholderText(QStringLiteral("Sélectionner"));
    c->addItem(QStringLiteral("Non défini"));
    for (const auto& o : options) c->addItem(QString::fromStdString(o), QString::fromStdString(o));
    // No value selects index 0, "Non défini". A stored value that is not among the options makes
    // findData return -1, so the box shows its placeholder instead of claiming there is no value.
    // The member behind the box is left alone until the user picks something.
    c->setCurrentIndex(current ? c->findData(QString::fromStdString(*current)) : 0);
    return c;
}

// For values that are required, so there is no empty entry. A current value outside the options is
// kept as an extra choice at the end: with two options and an unknown third value, that value
// becomes index 2 and is selected. Opening an old record thus does not silently switch it to
// another option.
QComboBox* dropdown(const char* name, const std::vector<std::string>& options, const std::string& current) {
    auto* c = new QComboBox;
    c->setObjectName(name);
    for (const auto& o : options) c->addItem(QString::fromStdString(o), QString::fromStdString(o));
    const int i = c->findData(QString::fromStdString(current));
    if (i < 0) c->addItem(QString::fromStdString(current), QString::fromStdString(current));
    c->setCurrentIndex(c->findData(QString::fromStdString(current)));
    return c;
}

// Day and month are padded to two digits, so 5 March 2024 reads 05/03/2024. Without a date the
// text is a prompt, which refreshContrat shows in grey to set it apart from a real date.
QString dateText(const std::optional<DateTime>& d) {
    if (!d) return QStringLiteral("Sélectionner une date");
    return QStringLiteral("%1/%2/%3").arg(d->day(), 2, 10, QChar('0')).arg(d->month(), 2, 10, QChar('0')).arg(d->year());
}

}  // namespace form

namespace {

// Wraps a finished tab page in a scroll area, which takes ownership of it. The white background is
// tied to the object name, since a bare rule would cascade into the controls inside the page.
QWidget* persTabsPage(QWidget* content) {
    auto* area = new QScrollArea;
    // Lets the page follow the width of the area. Without it the page would stay at its own size
    // and the stretches of the rows would have no room to share.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    content->setObjectName(QStringLiteral("formPage"));
    content->setStyleSheet(QStringLiteral("QWidget#formPage { background: white; }"));
    area->setWidget(content);
    return area;
}

// Each pair is a widget and its stretch, so the stretches 1, 2, 2 give the first field about a
// fifth of the width and the others two fifths each. The widgets arrive without a parent. Adding
// the row to v, which already sits on a page, makes them children of that page.
QHBoxLayout* persTabsRow(QVBoxLayout* v, std::initializer_list<std::pair<QWidget*, int>> items) {
    auto* h = new QHBoxLayout;
    h->setSpacing(12);
    for (const auto& [w, stretch] : items) h->addWidget(w, stretch);
    v->addLayout(h);
    return h;
}

// Runs an action on Enter in one line edit and keeps the key there.
class PersTabsEnterKey : public QObject {
public:
    // The line edit is the parent of the filter, so both die together and callers need not keep
    // the pointer. What run captures must live at least as long as the line edit.
    PersTabsEnterKey(QLineEdit* line, std::function<void()> run) : QObject(line), run_(std::move(run)) {
        line->installEventFilter(this);
    }
    // Returning true swallows the key: the line edit does not see it and it does not travel up to
    // the dialog. Other events return false and are handled as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the numeric keypad, so both have to
        // be tested.
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        run_();
        return true;
    }

private:
    std::function<void()> run_;
};


// Blocks in a nested event loop until the small dialog closes, then gives the chosen day, or
// nothing if it was dismissed. buildDateField falls back on it when no pickDate service is set.
std::optional<DateTime> persTabsCalendar(QWidget* parent, const DateTime& start) {
    QDialog d(parent);
    d.setObjectName(QStringLiteral("datePicker"));
    auto* v = new QVBoxLayout(&d);
    auto* cal = new QCalendarWidget;
    // The range bounds what can be picked, from 1 January 1950 to 1 January 2100. It is set before
    // the selection, so the start date is placed within limits already in force.
    cal->setMinimumDate(QDate(1950, 1, 1));
    cal->setMaximumDate(QDate(2100, 1, 1));
    cal->setSelectedDate(QDate(start.year(), start.month(), start.day()));
    v->addWidget(cal);
    // Activating a day, by double click or Enter, accepts at once. A single click just moves the
    // selection and leaves the decision to the OK button.
    QObject::connect(cal, &QCalendarWidget::activated, &d, &QDialog::accept);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    v->addWidget(ok);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    const QDate q = cal->selectedDate();
    return DateTime::local(q.year(), q.month(), q.day());
}

}  // namespace

// Makes a button that edits the date behind value. The pointer is kept for as long as the form
// lives, so it has to point at something that lasts as long, as the dialog's own date members do.
// The button has no text yet: refreshContrat writes it, so that method must run once after the
// tabs are built.
QWidget* AddEditPersonnelDialog::buildDateField(const char* name, const QString& label, std::optional<DateTime>* value) {
    auto* b = new QPushButton;
    b->setObjectName(name);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px; border: 1px solid #E5E5E5; border-radius: 8px;"
                                    " background: white; }"));
    // Both maps get the same key together. refreshContrat walks the buttons and dereferences the
    // matching pointer without a check, so an entry in one map alone would crash it.
    f_->dates[name] = b;
    f_->dateValues[name] = value;
    // The handler keeps its own copy of the name, so it does not depend on how long the caller's
    // character pointer stays valid.
    const std::string key = name;
    connect(b, &QPushButton::clicked, this, [this, key] {
        std::optional<DateTime>* target = f_->dateValues[key];
        // With no date yet the picker opens on today. That day is just a starting point and is
        // stored only if the user accepts it.
        const DateTime start = target->value_or(DateTime::now());
        // A pickDate service replaces the built-in calendar altogether. Both give an optional
        // date, where no value means dismissed.
        const auto picked = services_.pickDate ? services_.pickDate(this, start) : persTabsCalendar(this, start);
        // Dismissed: nothing changes; a date once set is changed, never cleared.
        if (!picked) return;
        *target = picked;
        // Rewrites the text of all date buttons, this one included. The button does not update
        // itself, so without this call the new date would be stored but not shown.
        refreshContrat();
    });
    return form::labelled(label, b);
}

// --- Identité -----------------------------------------------------------------------

QWidget* AddEditPersonnelDialog::buildIdentiteTab() {
    // A new entry works on a default Personnel, so the code below can read p in both cases. The
    // text fields start from this copy, while the dropdown and the date buttons read the dialog's
    // members, which must hold their starting values before the tab is built.
    const Personnel p = personnel_.value_or(Personnel{});
    const bool edit = personnel_.has_value();
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(20, 16, 20, 16);

    auto* photoZone = new QWidget;
    auto* pz = new QVBoxLayout(photoZone);
    pz->setAlignment(Qt::AlignHCenter);
    auto* photoButton = new QToolButton;
    photoButton->setObjectName(QStringLiteral("photoButton"));
    photoButton->setFixedSize(100, 100);
    photoButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    auto* pl = new QVBoxLayout(photoButton);
    pl->setContentsMargins(0, 0, 0, 0);
    // The picture lies on top of the button as its child. It lets mouse events through, as does
    // the camera badge below, since otherwise they would catch the clicks meant for the button.
    f_->photo = new SyncedImageWidget(photoButton);
    f_->photo->setAttribute(Qt::WA_TransparentForMouseEvents);
    f_->photo->setObjectName(QStringLiteral("formPhoto"));
    f_->photo->setCategory("personnel");
    f_->photo->setImageSize(100, 100);
    f_->photo->setFit(SyncedImageWidget::Fit::cover);
    // Half of the 100 pixel side, which turns the square into a circle. The placeholder uses the
    // same 50 pixels, so the size and both radii have to change together.
    f_->photo->setBorderRadius(50);
    f_->photo->setPlaceholder([](QWidget* host) {
        auto* l = new QLabel(AppTheme::iconText("person"), host);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(AppTheme::iconFont(48));
        l->setStyleSheet(QStringLiteral("background: #E8EEF3; color: #8A8A8A; border-radius: 50px;"));
        return l;
    });
    pl->addWidget(f_->photo);
    auto* camera = new QLabel(AppTheme::iconText("photo_camera"), photoButton);
    camera->setFont(AppTheme::iconFont(14));
    camera->setAlignment(Qt::AlignCenter);
    camera->setFixedSize(26, 26);
    // The badge is 26 pixels wide, and 74 + 26 = 100 puts it flush in the bottom right corner of
    // the button. It is placed by hand because it is not in the button's layout.
    camera->move(74, 74);
    camera->setAttribute(Qt::WA_TransparentForMouseEvents);
    camera->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 13px;").arg(personnelCss(palette::accent)));
    connect(photoButton, &QToolButton::clicked, this, [this] { pickPhoto(); });
    pz->addWidget(photoButton, 0, Qt::AlignHCenter);
    // This button and the hint below take turns: refreshPhoto shows the button when there is a
    // photo and the hint when there is none. Neither visibility is set here, so refreshPhoto has
    // to run after the tab is built.
    f_->photoRemove = new QPushButton(AppTheme::icon("delete", QColor::fromRgba(palette::rouge), 16), QStringLiteral("Supprimer la photo"));
    f_->photoRemove->setObjectName(QStringLiteral("photoRemove"));
    f_->photoRemove->setFlat(true);
    f_->photoRemove->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::rouge)));
    connect(f_->photoRemove, &QPushButton::clicked, this, [this] { setPhotoPath(std::nullopt, false); });
    pz->addWidget(f_->photoRemove, 0, Qt::AlignHCenter);
    f_->photoHint = new QLabel(QStringLiteral("Cliquez pour ajouter une photo"));
    f_->photoHint->setObjectName(QStringLiteral("photoHint"));
    f_->photoHint->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(personnelCss(palette::gris)));
    pz->addWidget(f_->photoHint, 0, Qt::AlignHCenter);
    v->addWidget(photoZone);

    // A missing value and a stored empty string look the same in the field.
    const auto s = [](const std::optional<std::string>& o) { return QString::fromStdString(o.value_or("")); };
    v->addWidget(form::sectionTitle(QStringLiteral("Informations personnelles")));
    f_->sexe = form::dropdown("sexeDropdown", Personnel::getSexesOptions(), sexe_);
    // activated fires for a choice made by the user and not for setCurrentIndex, so code that sets
    // the box does not come back through this handler. The item data is read instead of the index,
    // which keeps the member free of the order of the options.
    connect(f_->sexe, &QComboBox::activated, this, [this](int) { sexe_ = f_->sexe->currentData().toString().toStdString(); });
    persTabsRow(v, {{form::labelled(QStringLiteral("Sexe"), f_->sexe), 1},
                    {form::textField(*f_, "nomController", QStringLiteral("Nom *"), QString::fromStdString(p.nom)), 2},
                    {form::textField(*f_, "prenomController", QStringLiteral("Prénom *"), QString::fromStdString(p.prenom)), 2}});
    persTabsRow(v, {{form::textField(*f_, "nomNaissanceController", QStringLiteral("Nom de naissance"), s(p.nomNaissance)), 1},
                    {buildDateField("dateNaissanceField", QStringLiteral("Date de naissance"), &dateNaissance_), 1}});
    // "Française" is filled in whenever no nationality is stored, for a new entry as well as an
    // existing one. A stored empty string counts as a value and stays empty.
    persTabsRow(v, {{form::textField(*f_, "lieuNaissanceController", QStringLiteral("Lieu de naissance"), s(p.lieuNaissance)), 1},
                    {form::textField(*f_, "nationaliteController", QStringLiteral("Nationalité"),
                                     edit && p.nationalite ? s(p.nationalite) : QStringLiteral("Française")),
                     1}});
    v->addWidget(form::sectionTitle(QStringLiteral("Documents d'identité")));
    persTabsRow(v, {{form::textField(*f_, "numeroSecuriteSocialeController", QStringLiteral("N° Sécurité Sociale"),
                                     s(p.numeroSecuriteSociale)), 1},
                    {form::textField(*f_, "numeroCarteIdentiteController", QStringLiteral("N° Carte d'identité"),
                                     s(p.numeroCarteIdentite)), 1}});
    // The button is on this tab, but like the birth date it gets its text from refreshContrat,
    // which goes through the date buttons of all tabs.
    v->addWidget(buildDateField("dateValiditeCniField", QStringLiteral("Date de validité CNI"), &dateValiditeCni_));
    v->addWidget(form::sectionTitle(QStringLiteral("Badge / Badgeuse")));
    v->addWidget(form::textField(*f_, "codeBarreController", QStringLiteral("Code-barres badge"), s(p.codeBarre)));
    v->addStretch();
    return persTabsPage(page);
}

// --- Contact ------------------------------------------------------------------------

QWidget* AddEditPersonnelDialog::buildContactTab() {
    // Same scheme as the identity tab: an existing record or a default one supplies the starting
    // texts, and edit tells the two apart where a new entry needs its own default.
    const Personnel p = personnel_.value_or(Personnel{});
    const bool edit = personnel_.has_value();
    const auto s = [](const std::optional<std::string>& o) { return QString::fromStdString(o.value_or("")); };
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(20, 16, 20, 16);
    v->addWidget(form::sectionTitle(QStringLiteral("Coordonnées professionnelles")));
    persTabsRow(v, {{form::textField(*f_, "emailController", QStringLiteral("Email professionnel *"), QString::fromStdString(p.email),
                                     LumoKeyboardType::email), 1},
                    {form::textField(*f_, "telephoneController", QStringLiteral("Téléphone professionnel"),
                                     QString::fromStdString(p.telephone), LumoKeyboardType::phone), 1}});
    v->addWidget(form::sectionTitle(QStringLiteral("Coordonnées personnelles")));
    persTabsRow(v, {{form::textField(*f_, "emailPersonnelController", QStringLiteral("Email personnel"), s(p.emailPersonnel),
                                     LumoKeyboardType::email), 1},
                    {form::textField(*f_, "telephonePersonnelController", QStringLiteral("Téléphone personnel"),
                                     s(p.telephonePersonnel), LumoKeyboardType::phone), 1}});
    v->addWidget(form::textField(*f_, "adresseController", QStringLiteral("Adresse"), s(p.adresse)));
    // The stretches 1, 2, 1 give the town half of the row. The country falls back to "France" by
    // the same rule as the nationality: no stored value gives the default, a stored empty string
    // stays.
    persTabsRow(v, {{form::textField(*f_, "codePostalController", QStringLiteral("Code postal"), s(p.codePostal)), 1},
                    {form::textField(*f_, "villeController", QStringLiteral("Ville"), s(p.ville)), 2},
                    {form::textField(*f_, "paysController", QStringLiteral("Pays"),
                                     edit && p.pays ? s(p.pays) : QStringLiteral("France")), 1}});
    v->addWidget(form::sectionTitle(QStringLiteral("Contact d'urgence")));
    persTabsRow(v, {{form::textField(*f_, "contactUrgenceNomController", QStringLiteral("Nom"), s(p.contactUrgenceNom)), 1},
                    {form::textField(*f_, "contactUrgenceTelephoneController", QStringLiteral("Téléphone"),
                                     s(p.contactUrgenceTelephone), LumoKeyboardType::phone), 1}});
    v->addWidget(form::textField(*f_, "contactUrgenceLienController", QStringLiteral("Lien (conjoint, parent, ami...)"),
                                 s(p.contactUrgenceLien)));
    v->addWidget(form::sectionTitle(QStringLiteral("Situation familiale")));
    f_->situation = form::dropdownNullable("situationDropdown", Personnel::getSituationsFamilialesOptions(), situationFamiliale_);
    connect(f_->situation, &QComboBox::activated, this, [this](int i) {
        // Index 0 is "Non défini" and carries no data. Reading it like the others would store an
        // empty string, which is not the same as no value, so it is singled out before itemData is
        // used.
        situationFamiliale_ = i <= 0 ? std::nullopt : std::optional<std::string>(f_->situation->itemData(i).toString().toStdString());
    });
    persTabsRow(v, {{form::labelled(QStringLiteral("Situation familiale"), f_->situation), 2},
                    {form::numberField(*f_, "nombreEnfantsController", QStringLiteral("Nombre d'enfants"),
                                       double(p.nombreEnfants), NumberField::count()), 1},
                    {form::numberField(*f_, "nombreEnfantsAChargeController", QStringLiteral("Enfants à charge"),
                                       double(p.nombreEnfantsACharge), NumberField::count()), 1}});
    v->addStretch();
    return persTabsPage(page);
}

// --- Contrat ------------------------------------------------------------------------

QWidget* AddEditPersonnelDialog::buildContratTab() {
    // edit decides between stored values and the defaults of a new entry, such as 35 hours a week.
    // The widgets saved in f_ here are used by refreshContrat without null checks, so this tab has
    // to be complete before that method first runs.
    const Personnel p = personnel_.value_or(Personnel{});
    const bool edit = personnel_.has_value();
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(20, 16, 20, 16);
    v->addWidget(form::sectionTitle(QStringLiteral("Informations professionnelles")));

    auto enAttente = [] {
        auto* b = new QProgressBar;
        // An equal minimum and maximum of 0 puts a Qt progress bar into its busy state, moving
        // without a percentage. Each call makes a separate bar, one for the departments and one
        // for the posts.
        b->setRange(0, 0);
        b->setMaximumHeight(6);
        b->setTextVisible(false);
        return b;
    };
    // Both this box and the post box start empty. refreshContrat fills them, and refills them on
    // each call, so items added here would be lost.
    f_->departement = new QComboBox;
    f_->departement->setObjectName(QStringLiteral("departmentDropdown"));
    f_->departement->setPlaceholderText(QStringLiteral("Sélectionner un département"));
    // The choice of activated matters here: refreshContrat clears and refills this box, and a
    // signal that also fires on such changes would call setDepartment during the refresh.
    connect(f_->departement, &QComboBox::activated, this, [this](int i) {
        // The "Aucun département" row has no item data, so its QVariant is invalid and becomes no
        // department. Testing validity instead of the number keeps an id of 0 distinct from no
        // choice.
        const QVariant d = f_->departement->itemData(i);
        // not typed: a list item's own id
        setDepartment(d.isValid() ? std::optional<std::int64_t>(d.toLongLong()) : std::nullopt);
    });
    f_->poste = new QComboBox;
    f_->poste->setObjectName(QStringLiteral("posteDropdown"));
    connect(f_->poste, &QComboBox::activated, this, [this](int i) {
        // Works like the department: the first row, "Aucun (texte libre)", has no data and clears
        // the post, and the other rows carry the post's id.
        const QVariant d = f_->poste->itemData(i);
        // not typed: a list item's own id
        setPoste(d.isValid() ? std::optional<std::int64_t>(d.toLongLong()) : std::nullopt);
    });
    // The list and its busy bar share one place in the row. refreshContrat shows exactly one of
    // them depending on loading_, so the caption stays put while the data loads.
    auto* deptBox = new QWidget;
    auto* dv = new QVBoxLayout(deptBox);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->addWidget(f_->departement);
    f_->departementLoading = enAttente();
    dv->addWidget(f_->departementLoading);
    auto* posteBox = new QWidget;
    auto* pv = new QVBoxLayout(posteBox);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->addWidget(f_->poste);
    f_->posteLoading = enAttente();
    pv->addWidget(f_->posteLoading);
    persTabsRow(v, {{form::labelled(QStringLiteral("Département"), deptBox), 1},
                    {form::labelled(QStringLiteral("Poste (catalogue)"), posteBox), 1}});
    v->addWidget(form::textField(*f_, "posteController", QStringLiteral("Poste (texte libre)"), QString::fromStdString(p.poste)));

    v->addWidget(form::sectionTitle(QStringLiteral("Contrat")));
    f_->typeContrat = form::dropdown("typeContratDropdown", Personnel::getTypeContratsOptions(), typeContrat_);
    // The change goes through setTypeContrat and not straight into the member, since the contract
    // type also decides whether the end date is shown.
    connect(f_->typeContrat, &QComboBox::activated, this,
            [this](int) { setTypeContrat(f_->typeContrat->currentData().toString().toStdString()); });
    f_->offrePrestations = new QCheckBox(QStringLiteral("Offre des prestations"));
    f_->offrePrestations->setObjectName(QStringLiteral("offrePrestationsCheck"));
    // Set before the connection on purpose. Connected first, a checked box would emit toggled here
    // and run refreshContrat while later widgets, such as the status list and the end date box,
    // are still null.
    f_->offrePrestations->setChecked(offrePrestations_);
    connect(f_->offrePrestations, &QCheckBox::toggled, this, [this](bool on) {
        offrePrestations_ = on;
        refreshContrat();
    });
    auto* gauche = new QWidget;
    auto* gv = new QVBoxLayout(gauche);
    gv->setContentsMargins(0, 0, 0, 0);
    gv->addWidget(form::labelled(QStringLiteral("Type de contrat"), f_->typeContrat));
    gv->addWidget(f_->offrePrestations);
    persTabsRow(v, {{gauche, 1}, {buildDateField("dateEmbaucheField", QStringLiteral("Date d'embauche"), &dateEmbauche_), 1}});
    persTabsRow(v, {{buildDateField("dateDebutContratField", QStringLiteral("Date début contrat"), &dateDebutContrat_), 1},
                    {buildDateField("dateFinEssaiField", QStringLiteral("Date fin période d'essai"), &dateFinEssai_), 1}});
    // The whole labelled box is kept so that caption and button vanish together. refreshContrat
    // shows it for the type "CDD". Hiding it does not by itself clear the date behind it.
    f_->dateFinContratBox = buildDateField("dateFinContratField", QStringLiteral("Date fin de contrat (CDD)"), &dateFinContrat_);
    v->addWidget(f_->dateFinContratBox);

    v->addWidget(form::sectionTitle(QStringLiteral("Temps de travail")));
    f_->tempsPartiel = new QCheckBox(QStringLiteral("Temps partiel"));
    f_->tempsPartiel->setObjectName(QStringLiteral("tempsPartielCheck"));
    // The same order as for the services checkbox: the state is set before connecting, because
    // refreshContrat would otherwise use the percentage box, which is created further down.
    f_->tempsPartiel->setChecked(tempsPartiel_);
    connect(f_->tempsPartiel, &QCheckBox::toggled, this, [this](bool on) {
        tempsPartiel_ = on;
        refreshContrat();
    });
    // A new entry starts at 35 hours, an existing one at its stored value, even when that is 0.
    persTabsRow(v, {{form::numberField(*f_, "dureeHebdomadaireController", QStringLiteral("Durée hebdomadaire (h)"),
                                       edit ? p.dureeHebdomadaire : 35.0, NumberField::hours()), 1},
                    {f_->tempsPartiel, 1}});
    // Shown while the part-time box is checked. The field exists and is registered in f_->text
    // even when hidden, starting at 100 if no percentage is stored.
    f_->pourcentageBox = form::numberField(*f_, "pourcentageTempsPartielController",
                                           QStringLiteral("Pourcentage temps partiel (%)"),
                                           p.pourcentageTempsPartiel.value_or(100.0), NumberField::percent());
    v->addWidget(f_->pourcentageBox);
    // The hours are plain text fields with no time rule attached here. Where none is stored they
    // start at 08:00 and 17:00, for existing records too.
    persTabsRow(v, {{form::textField(*f_, "horairesDebutController", QStringLiteral("Horaire début"),
                                     QString::fromStdString(edit && p.horairesDebut ? *p.horairesDebut : "08:00")), 1},
                    {form::textField(*f_, "horairesFinController", QStringLiteral("Horaire fin"),
                                     QString::fromStdString(edit && p.horairesFin ? *p.horairesFin : "17:00")), 1}});
    v->addWidget(buildDaysSelector());

    v->addWidget(form::sectionTitle(QStringLiteral("Statut")));
    f_->statut = form::dropdown("statutDropdown", Personnel::getStatutsOptions(), statut_);
    connect(f_->statut, &QComboBox::activated, this, [this](int) { setStatut(f_->statut->currentData().toString().toStdString()); });
    // No reason is a valid state, hence the nullable list. Its box is visible while the status is
    // "Inactif".
    f_->motif = form::dropdownNullable("motifDropdown", Personnel::getMotifsInactiviteOptions(), motifInactivite_);
    connect(f_->motif, &QComboBox::activated, this, [this](int i) {
        // Index 0 means no reason, as in the family situation list. setMotifInactivite receives
        // the optional instead of the member being written here.
        setMotifInactivite(i <= 0 ? std::nullopt : std::optional<std::string>(f_->motif->itemData(i).toString().toStdString()));
    });
    f_->motifBox = form::labelled(QStringLiteral("Motif d'inactivité"), f_->motif);
    persTabsRow(v, {{form::labelled(QStringLiteral("Statut"), f_->statut), 1}, {f_->motifBox, 1}});
    v->addStretch();
    return persTabsPage(page);
}

QWidget* AddEditPersonnelDialog::buildDaysSelector() {
    // Builds the seven buttons without their state or colours. refreshDays sets both from jours_,
    // so it has to run after this.
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto* l = new QLabel(QStringLiteral("Jours travaillés"));
    l->setStyleSheet(QStringLiteral("color: #4B5563; font-size: 12px; font-weight: 600;"));
    v->addWidget(l);
    auto* h = new QHBoxLayout;
    // These names are more than captions: they are the keys of f_->days and are compared as they
    // stand with the entries of jours_. Translating or respelling one here would stop it from
    // matching stored days.
    for (const char* d : {"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche"}) {
        auto* b = new QPushButton(QString::fromUtf8(d));
        b->setObjectName(QStringLiteral("day_") + QString::fromUtf8(d));
        b->setCheckable(true);
        const std::string day = d;
        // clicked reports the state after the click, so on is true when a day has just been added.
        // It does not fire for setChecked, which lets refreshDays set the buttons without calling
        // toggleDay again.
        connect(b, &QPushButton::clicked, this, [this, day](bool on) { toggleDay(day, on); });
        f_->days[day] = b;
        h->addWidget(b);
    }
    h->addStretch();
    v->addLayout(h);
    return w;
}

// --- Rémunération -------------------------------------------------------------------

QWidget* AddEditPersonnelDialog::buildRemunerationTab() {
    // The bonus rows are the part of this tab that is not built from p: they come from primes_
    // through refreshPrimes. The other fields start from the record or from the defaults below.
    const Personnel p = personnel_.value_or(Personnel{});
    const bool edit = personnel_.has_value();
    const auto s = [](const std::optional<std::string>& o) { return QString::fromStdString(o.value_or("")); };
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(20, 16, 20, 16);
    v->addWidget(form::sectionTitle(QStringLiteral("Rémunération")));
    persTabsRow(v, {{form::numberField(*f_, "salaireBaseController", QStringLiteral("Salaire brut mensuel (€)"),
                                       p.salaireBase, NumberField::money()), 1},
                    {form::numberField(*f_, "tauxHoraireController", QStringLiteral("Taux horaire (€)"), p.tauxHoraire,
                                       NumberField::money()), 1}});
    v->addWidget(form::sectionTitle(QStringLiteral("Informations bancaires")));
    persTabsRow(v, {{form::textField(*f_, "ibanController", QStringLiteral("IBAN"), s(p.iban)), 1},
                    {form::textField(*f_, "bicController", QStringLiteral("BIC"), s(p.bic)), 1}});
    persTabsRow(v, {{form::textField(*f_, "banqueController", QStringLiteral("Banque"), s(p.banque)), 1},
                    {form::textField(*f_, "titulaireCompteController", QStringLiteral("Titulaire du compte"), s(p.titulaireCompte)), 1}});
    v->addWidget(form::sectionTitle(QStringLiteral("Primes")));
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("primesRows"));
    // The layout stays empty here. Keeping it in f_ also tells refreshPrimes that the tab exists,
    // since that method returns while the pointer is null.
    f_->primesRows = new QVBoxLayout(rows);
    f_->primesRows->setContentsMargins(0, 0, 0, 0);
    v->addWidget(rows);
    auto* ajouter = new LumoButton(QStringLiteral("Ajouter une prime"), {.icon = "add", .onPressed = [this] { showAddPrimeDialog(); }});
    ajouter->setObjectName(QStringLiteral("addPrime"));
    v->addWidget(ajouter, 0, Qt::AlignLeft);
    v->addWidget(form::sectionTitle(QStringLiteral("Congés")));
    // Day balances count half days and may be overdrawn.
    const NumberRule jours{.decimals = 2, .negative = true};
    // A new entry starts with 25 days of leave and 0 for the two other balances. edit decides
    // this, not the value, so an existing balance of 0 is shown as 0 and does not jump back to 25.
    persTabsRow(v, {{form::numberField(*f_, "soldeCongesController", QStringLiteral("Solde congés (jours)"),
                                       edit ? p.soldeConges : 25.0, jours), 1},
                    {form::numberField(*f_, "soldeRTTController", QStringLiteral("Solde RTT (jours)"),
                                       edit ? p.soldeRTT : 0.0, jours), 1},
                    {form::numberField(*f_, "soldeRecuperationsController", QStringLiteral("Récupérations (jours)"),
                                       edit ? p.soldeRecuperations : 0.0, jours), 1}});
    v->addStretch();
    return persTabsPage(page);
}

// Opens the dialog and returns at once, without waiting for an answer. The result arrives through
// addPrime when the user confirms. The returned pointer is valid until the dialog closes, because
// closing also deletes it.
QDialog* AddEditPersonnelDialog::showAddPrimeDialog() {
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("addPrimeDialog"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Ajouter une prime"));
    d->setFixedWidth(400);
    auto* v = new QVBoxLayout(d);
    auto* t = new QLabel(QStringLiteral("Ajouter une prime"));
    t->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    v->addWidget(t);
    // The fields of this dialog are not put in f_->text. They belong to one bonus and vanish with
    // the dialog, so an entry in that map would be left dangling.
    auto* nom = new LumoTextField({.hint = QStringLiteral("Nom de la prime *")});
    nom->setObjectName(QStringLiteral("primeNom"));
    auto* montant = new LumoTextField(
        {.hint = QStringLiteral("Montant (€) *"), .keyboardType = LumoKeyboardType::number, .number = NumberField::money()});
    montant->setObjectName(QStringLiteral("primeMontant"));
    auto* type = new QComboBox;
    type->setObjectName(QStringLiteral("primeType"));
    // The capitalised text is for display and the lower-case data is what addPrime receives. The
    // rows of refreshPrimes print that stored form.
    type->addItem(QStringLiteral("Mensuelle"), QStringLiteral("mensuelle"));
    type->addItem(QStringLiteral("Annuelle"), QStringLiteral("annuelle"));
    type->addItem(QStringLiteral("Ponctuelle"), QStringLiteral("ponctuelle"));
    auto* description = new LumoTextField({.hint = QStringLiteral("Description (optionnel)"), .maxLines = 2});
    description->setObjectName(QStringLiteral("primeDescription"));
    v->addWidget(form::labelled(QStringLiteral("Nom de la prime *"), nom));
    v->addWidget(form::labelled(QStringLiteral("Montant (€) *"), montant));
    v->addWidget(form::labelled(QStringLiteral("Type de prime"), type));
    v->addWidget(form::labelled(QStringLiteral("Description (optionnel)"), description));
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(QStringLiteral("primeCancel"));
    auto* ok = new QPushButton(QStringLiteral("Ajouter"));
    ok->setObjectName(QStringLiteral("primeOk"));
    ok->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px 14px; }")
                          .arg(personnelCss(palette::accent)));
    h->addWidget(annuler);
    h->addWidget(ok);
    v->addLayout(h);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // d is the context of the connection, so the handler goes away with the fields it captures. An
    // error returns before accept, which keeps the dialog open with what was typed.
    connect(ok, &QPushButton::clicked, d, [this, d, nom, montant, type, description] {
        // This check covers missing input. An amount that is filled in but refused by its rule is
        // caught by the next check, where number() gives nothing.
        if (nom->text().isEmpty() || montant->text().trimmed().isEmpty()) {
            showMessage(d, QStringLiteral("Le nom et le montant sont requis"), MessageKind::warning, std::chrono::seconds(4));
            return;
        }
        if (!montant->number()) return;  // the field says why under it
        // The amount is handed over as the text that was typed, not as the number just tested, so
        // addPrime does its own reading of it. This has to come before accept, while the fields
        // are still in use.
        addPrime(nom->text(), montant->text(), type->currentData().toString(), description->text());
        d->accept();
    });
    d->open();
    return d;
}

// Throws away the rows and builds them again from primes_, so it has to run after each change to
// that list. It does nothing as long as the pay tab has not been built.
void AddEditPersonnelDialog::refreshPrimes() {
    if (!f_->primesRows) return;
    while (QLayoutItem* item = f_->primesRows->takeAt(0)) {
        // takeAt hands over the layout item but leaves its widget alone, so both must be released.
        // deleteLater instead of delete keeps a row alive until control is back in the event loop,
        // which matters if the refresh was started by a click on the delete button inside that
        // row.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (std::size_t i = 0; i < primes_.size(); ++i) {
        const Prime& prime = primes_[i];
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("primeRow"));
        row->setStyleSheet(QStringLiteral("QFrame#primeRow { border: 1px solid #E5E5E5; border-radius: 8px; }"));
        auto* h = new QHBoxLayout(row);
        auto* col = new QVBoxLayout;
        auto* n = new QLabel(QString::fromStdString(prime.nom));
        n->setStyleSheet(QStringLiteral("font-weight: 700;"));
        col->addWidget(n);
        // The amount has two decimals and is followed by the stored type, for instance "mensuelle"
        // and not the capitalised text of the list.
        auto* m = new QLabel(QString::fromStdString(formatFixed(prime.montant, 2)) + QStringLiteral(" € - ") +
                             QString::fromStdString(prime.type));
        m->setObjectName(QStringLiteral("primeText"));
        col->addWidget(m);
        // Missing and empty descriptions are both left out, so such a row has no blank line.
        if (prime.description && !prime.description->empty()) {
            auto* dsc = new QLabel(QString::fromStdString(*prime.description));
            dsc->setStyleSheet(QStringLiteral("font-style: italic;"));
            col->addWidget(dsc);
        }
        h->addLayout(col, 1);
        auto* del = new QToolButton;
        del->setObjectName(QStringLiteral("primeDelete"));
        del->setIcon(AppTheme::icon("delete", QColor::fromRgba(palette::rouge), 18));
        del->setAutoRaise(true);
        // The handler keeps the position in primes_, not the bonus. Positions hold until the list
        // changes: after removing the second of three, the third moves from 2 to 1 while its old
        // button would still pass 2. Rebuilding the rows is what keeps them in step.
        connect(del, &QToolButton::clicked, this, [this, i] { removePrime(i); });
        h->addWidget(del);
        f_->primesRows->addWidget(row);
    }
}

// --- Autres -------------------------------------------------------------------------

QWidget* AddEditPersonnelDialog::buildStringListEditor(const char* name, const QString& title) {
    // name ties the pieces together: it is the key of the chip box in f_->listChips, part of two
    // object names and the argument given to addListItem. The chip box is left empty for
    // refreshList to fill.
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(form::sectionTitle(title));
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("chips_") + QString::fromUtf8(name));
    // A layout constructed with a widget installs itself there and is owned by it, so the pointer
    // can be dropped. refreshList gets it back through layout() and relies on it being a
    // QHBoxLayout.
    new QHBoxLayout(chips);
    chips->layout()->setContentsMargins(0, 0, 0, 0);
    f_->listChips[name] = chips;
    v->addWidget(chips);
    auto* input = new LumoTextField({.hint = QStringLiteral("Ajouter un élément (appuyez sur Entrée)")});
    input->setObjectName(QStringLiteral("input_") + QString::fromUtf8(name));
    // The cast gives null if the field's editor is not a QLineEdit. The field then still appears
    // but has no Enter handling.
    if (auto* line = qobject_cast<QLineEdit*>(input->editor())) {
        const std::string list = name;
        // Enter adds the element and goes no further: the form's default
        // button must not save on it.
        new PersTabsEnterKey(line, [this, input, list] {
            // An empty field adds nothing, yet the key is still swallowed, because the filter
            // returns true whatever this function did.
            if (input->text().isEmpty()) return;
            addListItem(list.c_str(), input->text());
            // Clearing comes after the text has been passed on, and leaves the field ready for the
            // next element.
            input->setText(QString());
        });
    }
    v->addWidget(input);
    return w;
}

// Rebuilds the chips of one list from the dialog's data. A name whose editor has not been built is
// not in the map, and the call then does nothing.
void AddEditPersonnelDialog::refreshList(const char* name) {
    const auto it = f_->listChips.find(name);
    if (it == f_->listChips.end()) return;
    QLayout* h = it->second->layout();
    // The stretch added at the end is taken out here as well, so stretches do not pile up over
    // several refreshes. It has no widget, hence the test. The chips go through deleteLater
    // because a chip's own click may be what leads to this refresh.
    while (QLayoutItem* item = h->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    const std::string list = name;
    // this-> is needed: the local string named list hides the method of the same name.
    for (const auto& t : this->list(name)) {
        auto* chip = new QPushButton(QString::fromStdString(t) + QStringLiteral("  ✕"));
        chip->setObjectName(QStringLiteral("chip"));
        chip->setStyleSheet(QStringLiteral("QPushButton { background: #EEF4F8; border-radius: 12px; padding: 4px 10px; }"));
        const QString text = QString::fromStdString(t);
        // A chip removes its element by text, where a bonus row uses its index. The captures are
        // copies, so they stay valid whatever happens to the list or to name.
        connect(chip, &QPushButton::clicked, this, [this, list, text] { removeListItem(list.c_str(), text); });
        h->addWidget(chip);
    }
    // addStretch belongs to the box layouts and not to QLayout, hence the cast. The stretch takes
    // up the free width and keeps the chips on the left.
    static_cast<QHBoxLayout*>(h)->addStretch();
}

void AddEditPersonnelDialog::refreshLists() {
    // These keys must match the ones buildAutresTab passes to buildStringListEditor. A misspelt
    // key would be skipped silently by refreshList.
    for (const char* n : {"diplomes", "certifications", "documents"}) refreshList(n);
}

QWidget* AddEditPersonnelDialog::buildAutresTab() {
    // The three list editors start empty and are filled by refreshLists. The education level
    // starts from the dialog's member, and the text fields from the record.
    const Personnel p = personnel_.value_or(Personnel{});
    const auto s = [](const std::optional<std::string>& o) { return QString::fromStdString(o.value_or("")); };
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(20, 16, 20, 16);
    v->addWidget(form::sectionTitle(QStringLiteral("Formation")));
    f_->niveau = form::dropdownNullable("niveauEtudesDropdown", Personnel::getNiveauxEtudesOptions(), niveauEtudes_);
    connect(f_->niveau, &QComboBox::activated, this, [this](int i) {
        // Written straight into the member, with index 0 as no value. Nothing else on the form is
        // shown or hidden by the level, so no refresh follows.
        niveauEtudes_ = i <= 0 ? std::nullopt : std::optional<std::string>(f_->niveau->itemData(i).toString().toStdString());
    });
    v->addWidget(form::labelled(QStringLiteral("Niveau d'études"), f_->niveau));
    v->addWidget(buildStringListEditor("diplomes", QStringLiteral("Diplômes")));
    v->addWidget(buildStringListEditor("certifications", QStringLiteral("Certifications")));
    v->addWidget(buildStringListEditor("documents", QStringLiteral("Documents")));
    v->addWidget(form::sectionTitle(QStringLiteral("Mutuelle et prévoyance")));
    v->addWidget(form::textField(*f_, "mutuelleController", QStringLiteral("Mutuelle"), s(p.mutuelle)));
    v->addWidget(form::textField(*f_, "numeroAdhesionMutuelleController", QStringLiteral("N° adhésion mutuelle"),
                                 s(p.numeroAdhesionMutuelle)));
    v->addWidget(form::textField(*f_, "prevoyanceController", QStringLiteral("Prévoyance"), s(p.prevoyance)));
    v->addWidget(form::sectionTitle(QStringLiteral("Notes")));
    // The separate hint is used here because the caption alone would just repeat "Notes" inside
    // the field. Five lines make it a multiline editor.
    v->addWidget(form::textField(*f_, "notesController", QStringLiteral("Notes"), s(p.notes), LumoKeyboardType::multiline, 5,
                                 QStringLiteral("Notes complémentaires")));
    v->addStretch();
    return persTabsPage(page);
}

// --- Banner -------------------------------------------------------------------------

QWidget* AddEditPersonnelDialog::buildCompteUtilisateurBanner() {
    // Builds both faces of the banner, the hint for the off state and the part for the on state.
    // refreshBanner picks the one to show and has to run before the banner is first seen, or both
    // would be visible.
    f_->banner = new QFrame;
    f_->banner->setObjectName(QStringLiteral("compteBanner"));
    auto* v = new QVBoxLayout(f_->banner);
    v->setContentsMargins(20, 10, 20, 10);
    auto* h = new QHBoxLayout;
    auto* icone = new QLabel(AppTheme::iconText("account_circle"));
    icone->setFont(AppTheme::iconFont(22));
    icone->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(personnelCss(palette::accent)));
    h->addWidget(icone);
    auto* textes = new QVBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Créer un compte utilisateur"));
    caption->setStyleSheet(QStringLiteral("font-weight: 700; background: transparent;"));
    textes->addWidget(caption);
    f_->switchOffHint = new QLabel(QStringLiteral("Activer pour permettre à cet employé de se connecter"));
    f_->switchOffHint->setObjectName(QStringLiteral("switchOffHint"));
    f_->switchOffHint->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(personnelCss(palette::gris)));
    textes->addWidget(f_->switchOffHint);
    h->addLayout(textes, 1);
    f_->compteSwitch = new QCheckBox;
    f_->compteSwitch->setObjectName(QStringLiteral("compteSwitch"));
    // toggled also fires when code changes the box, so refreshBanner blocks the signal while it
    // copies the state into it.
    connect(f_->compteSwitch, &QCheckBox::toggled, this, [this](bool on) { setAccountSwitch(on); });
    h->addWidget(f_->compteSwitch);
    v->addLayout(h);
    f_->switchOnPart = new QWidget;
    auto* ov = new QVBoxLayout(f_->switchOnPart);
    ov->setContentsMargins(0, 0, 0, 0);
    auto* note = new QLabel(QStringLiteral("Un compte sans rôle sera créé. Vous pourrez assigner les droits depuis le module Utilisateurs."));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("font-size: 12px; background: transparent;"));
    ov->addWidget(note);
    // A plain label, not an input: no password is typed or kept in this form field, and nothing is
    // registered in f_->text for it.
    auto* mdp = new QLabel(QStringLiteral("Généré automatiquement"));
    mdp->setObjectName(QStringLiteral("passwordBox"));
    mdp->setStyleSheet(QStringLiteral("background: #F0F0F0; color: %1; border-radius: 8px; padding: 8px;").arg(personnelCss(palette::gris)));
    auto* ligne = new QHBoxLayout;
    // The user name is registered in f_->text like the fields of the tabs, so it can be looked up
    // even while the switch is off and the field is hidden. It starts empty, and the example name
    // is just a hint.
    ligne->addWidget(form::textField(*f_, "usernameController", QStringLiteral("Nom d'utilisateur *"), QString(),
                                     LumoKeyboardType::text, 1, QStringLiteral("jean.dupont")), 1);
    ligne->addWidget(form::labelled(QStringLiteral("Mot de passe"), mdp), 1);
    ov->addLayout(ligne);
    v->addWidget(f_->switchOnPart);
    return f_->banner;
}

// Copies compteUtilisateur_ into the banner: the switch, the visible part and the background. It
// returns early while the banner has not been built.
void AddEditPersonnelDialog::refreshBanner() {
    if (!f_->banner) return;
    {
        // The blocker lasts to the end of this small block. Without it setChecked could emit
        // toggled and call setAccountSwitch from within a refresh.
        const QSignalBlocker quiet(f_->compteSwitch);
        f_->compteSwitch->setChecked(compteUtilisateur_);
    }
    f_->switchOffHint->setVisible(!compteUtilisateur_);
    f_->switchOnPart->setVisible(compteUtilisateur_);
    QColor tint = QColor::fromRgba(palette::accent);
    // 6 percent opacity is about 15 of 255, so the colour string starts with #0f. HexArgb below is
    // needed to carry it: the default form of name() drops the alpha and would paint the accent at
    // full strength.
    tint.setAlphaF(0.06f);
    f_->banner->setStyleSheet(compteUtilisateur_ ? QStringLiteral("QFrame#compteBanner { background: %1; }").arg(tint.name(QColor::HexArgb))
                                                 : QStringLiteral("QFrame#compteBanner { background: white; }"));
}

// --- Refreshers ---------------------------------------------------------------------

void AddEditPersonnelDialog::refreshContrat() {
    // Writes the dialog's state into the widgets and reads nothing back from them, so it can be
    // called after any change. It uses the contract tab's widgets without null checks, so the tab
    // must exist first.
    Fields& f = *f_;
    for (const auto& [name, button] : f.dates) {
        // Follows the pointer stored by buildDateField to the current value, so dates changed
        // elsewhere in the dialog show up too. The loop covers the identity tab's dates as well.
        const auto& value = *f.dateValues[name];
        button->setText(form::dateText(value));
        // Setting a style sheet replaces the previous one, so the border and padding from
        // buildDateField are repeated in full and just the text colour varies.
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px; border: 1px solid #E5E5E5;"
                                             " border-radius: 8px; background: white; color: %1; }")
                                  .arg(value ? QStringLiteral("#1A1A1A") : personnelCss(palette::gris)));
    }
    // While loading, the bars stand in for the lists. The lists are still refilled below, so they
    // are current when they come back.
    f.departementLoading->setVisible(loading_);
    f.posteLoading->setVisible(loading_);
    f.departement->setVisible(!loading_);
    f.poste->setVisible(!loading_);

    f.departement->clear();
    f.departement->addItem(QStringLiteral("Aucun département"));
    for (const auto& d : departments_) {
        QPixmap dot(10, 10);
        dot.fill(QColor::fromRgba(d.couleur));
        // The id is stored as a qlonglong, the same type used for the search below and read back
        // by the handler. Keeping one type makes the comparison in findData exact.
        f.departement->addItem(QIcon(dot), QString::fromStdString(d.nom), QVariant::fromValue<qlonglong>(d.id));
    }
    // Row 0 is the "none" entry, so with departments 4, 9, 7 the id 7 selects row 3. With no
    // department, or an id not yet in the list, the index is -1 and the placeholder shows. The
    // stored id is not touched either way.
    f.departement->setCurrentIndex(departementId_ ? f.departement->findData(QVariant::fromValue<qlonglong>(*departementId_)) : -1);

    // The posts are asked for on each refresh, so the list follows the current department.
    const auto postes = offeredPostes();
    f.poste->clear();
    f.poste->addItem(QStringLiteral("Aucun (texte libre)"));
    for (const auto& p : postes) f.poste->addItem(AppTheme::icon("work", QColor::fromRgba(palette::gris), 16),
                                                  QString::fromStdString(p.titre), QVariant::fromValue<qlonglong>(p.id));
    // Three cases in order: no department chosen yet, a department without posts, and posts to
    // choose from. The first has to be tested first, or a missing department could read as one
    // with no posts defined.
    f.poste->setPlaceholderText(!departementId_ ? QStringLiteral("Choisir un département d'abord")
                                                : postes.empty() ? QStringLiteral("Aucun poste défini")
                                                                 : QStringLiteral("Sélectionner un poste"));
    // Set explicitly to -1 when there is no post, so the placeholder chosen above is what the user
    // sees and not the "Aucun (texte libre)" row.
    f.poste->setCurrentIndex(posteId_ ? f.poste->findData(QVariant::fromValue<qlonglong>(*posteId_)) : -1);
    f.poste->setEnabled(departementId_.has_value());

    // The current value at build time is sure to be found, because dropdown adds it when the
    // options lack it. setCurrentIndex does not fire activated, so this does not call
    // setTypeContrat again.
    f.typeContrat->setCurrentIndex(f.typeContrat->findData(QString::fromStdString(typeContrat_)));
    f.statut->setCurrentIndex(f.statut->findData(QString::fromStdString(statut_)));
    // No reason selects row 0 here, unlike the department and post lists, which go to -1. This
    // matches the start index used by dropdownNullable.
    f.motif->setCurrentIndex(motifInactivite_ ? f.motif->findData(QString::fromStdString(*motifInactivite_)) : 0);
    // These three lines decide visibility alone and compare with the exact stored spelling. The
    // fields they hide keep their contents.
    f.dateFinContratBox->setVisible(typeContrat_ == "CDD");
    f.pourcentageBox->setVisible(tempsPartiel_);
    f.motifBox->setVisible(statut_ == "Inactif");
}

void AddEditPersonnelDialog::refreshDays() {
    // The buttons follow jours_, which overrides the flip Qt makes on a click: if toggleDay left
    // the list unchanged, this puts the button back. A day in jours_ that has no button is simply
    // not shown, and it stays in the list.
    for (const auto& [day, b] : f_->days) {
        const bool on = std::find(jours_.begin(), jours_.end(), day) != jours_.end();
        b->setChecked(on);
        b->setStyleSheet(on ? QStringLiteral("QPushButton { background: %1; color: white; border-radius: 14px; padding: 4px 10px; }")
                                  .arg(personnelCss(palette::accent))
                            : QStringLiteral("QPushButton { background: #F0F0F0; border-radius: 14px; padding: 4px 10px; }"));
    }
}

// Needs the identity tab to be built, since the three widgets are used without a check.
void AddEditPersonnelDialog::refreshPhoto() {
    f_->photo->setImage(photoPath_);
    // No path and an empty path both count as no photo, so the remove button is not offered for an
    // empty one.
    const bool has = photoPath_ && !photoPath_->empty();
    f_->photoRemove->setVisible(has);
    f_->photoHint->setVisible(!has);
}

// Gets a path from the pickImage service if there is one, otherwise from the file dialog, and
// passes it to setPhotoPath. Cancelling leaves chosen without a value, so the present photo stays:
// removing it is left to the separate button.
void AddEditPersonnelDialog::pickPhoto() {
    std::optional<std::string> chosen;
    if (services_.pickImage) {
        chosen = services_.pickImage(this);
    } else {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Choisir une photo"), QString(),
                                                          QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
        // getOpenFileName returns an empty string on cancel. The test turns that into no value, so
        // it is not taken for a path.
        if (!file.isEmpty()) chosen = file.toStdString();
    }
    if (chosen) setPhotoPath(chosen, true);
}

}  // namespace tavrin::personnel
