/*
 * Shows a modal form that creates a leave or edits an existing one, and hands the result to a save
 * action given by the caller. The choice boxes and date buttons write the dialog's fields, then
 * call refresh, which redraws the dates, the day count and the messages from them; the reason is
 * read from its editor only when the leave is built. Saving first turns on the check for a chosen
 * member, then passes the built leave to the shared save helper. Dates come from a replaceable
 * picker, by default a small calendar window.
 */
#include "features/personnel/widgets/add_edit_conge_dialog.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

#include "core/theme/app_theme.h"
#include "features/personnel/widgets/conge_labels.h"
#include "features/personnel/widgets/personnel_avatar.h"
#include "features/personnel/widgets/personnel_page_parts.h"
#include "features/personnel/widgets/personnel_palette.h"

namespace tavrin::personnel {

namespace {

// Keeps the calendar day and drops the time of day.
QDate congeDlgDay(const DateTime& d) { return QDate(d.year(), d.month(), d.day()); }

std::optional<DateTime> congeDlgCalendar(QWidget* parent, const DateTime& current, const DateTime& first,
                                         const DateTime& last) {
    QDialog d(parent);
    d.setObjectName(QStringLiteral("congeDatePicker"));
    auto* v = new QVBoxLayout(&d);
    auto* cal = new QCalendarWidget;
    cal->setLocale(QLocale(QLocale::French, QLocale::France));
    cal->setMinimumDate(congeDlgDay(first));
    cal->setMaximumDate(congeDlgDay(last));
    // Set after the bounds, because the calendar moves a date outside them to the nearest one: a
    // start already past opens on the first day allowed.
    cal->setSelectedDate(congeDlgDay(current));
    v->addWidget(cal);
    // A double click or the Enter key on a day accepts it, just as the OK button does.
    QObject::connect(cal, &QCalendarWidget::activated, &d, &QDialog::accept);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    v->addWidget(ok);
    // Closing the window any other way answers nothing, which the callers take as no change.
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    const QDate q = cal->selectedDate();
    // The day comes back as local midnight, whatever time the current date carried.
    return DateTime::local(q.year(), q.month(), q.day());
}

QLabel* congeDlgCaption(const QString& t) {
    auto* l = new QLabel(t);
    l->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(personnelCss(palette::texte)));
    return l;
}

}  // namespace

// A given leave opens the form for editing and an empty one for creation, which also decides the
// title, the icon and the label of the save button. Without a picker the calendar above is used;
// passing another lets the dates be chosen without opening a window.
AddEditCongeDialog::AddEditCongeDialog(std::optional<Conge> conge, std::vector<Personnel> personnel,
                                       CongeSaveAction onSave, CongeDatePicker pickDate, QWidget* parent)
    : QDialog(parent),
      conge_(std::move(conge)),
      personnel_(std::move(personnel)),
      onSave_(std::move(onSave)),
      pickDate_(pickDate ? std::move(pickDate) : CongeDatePicker(congeDlgCalendar)) {
    setObjectName(QStringLiteral("addEditCongeDialog"));
    setModal(true);
    setMaximumSize(600, 700);
    resize(560, 640);
    const DateTime now = DateTime::now();
    if (conge_) {
        personnelId_ = conge_->personnelId;
        type_ = conge_->type;
        debut_ = conge_->dateDebut;
        fin_ = conge_->dateFin;
    } else {
        // A new leave runs from one day ahead to two: opened on 2 June at 09:00, it proposes 3
        // June to 4 June, both at 09:00.
        debut_ = now.add(std::chrono::hours(24));
        fin_ = now.add(std::chrono::hours(48));
    }

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* tete = new QFrame;
    tete->setObjectName(QStringLiteral("congeHeader"));
    // The background is tied to the frame's object name, while the plain QLabel and QToolButton
    // rules reach the children of the header.
    tete->setStyleSheet(QStringLiteral("QFrame#congeHeader { background: %1; } QLabel { color: white; }"
                                       " QToolButton { border: none; background: transparent; }")
                            .arg(personnelCss(palette::accent)));
    auto* th = new QHBoxLayout(tete);
    th->setContentsMargins(16, 12, 12, 12);
    auto* icone = new QLabel(AppTheme::iconText(conge_ ? "edit" : "beach_access"));
    icone->setFont(AppTheme::iconFont(22));
    th->addWidget(icone);
    auto* titre = new QLabel(conge_ ? QStringLiteral("Modifier le congé") : QStringLiteral("Nouveau congé"));
    titre->setObjectName(QStringLiteral("congeDialogTitle"));
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    th->addWidget(titre, 1);
    auto* fermer = new QToolButton;
    fermer->setObjectName(QStringLiteral("congeClose"));
    fermer->setIcon(AppTheme::icon("close", Qt::white, 20));
    connect(fermer, &QToolButton::clicked, this, &QDialog::reject);
    th->addWidget(fermer);
    racine->addWidget(tete);

    auto* zone = new QScrollArea;
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    auto* forme = new QWidget;
    auto* v = new QVBoxLayout(forme);
    v->setContentsMargins(20, 16, 20, 16);
    v->setSpacing(8);

    v->addWidget(congeDlgCaption(QStringLiteral("Employé")));
    personnelBox_ = new QComboBox;
    personnelBox_->setObjectName(QStringLiteral("congePersonnel"));
    personnelBox_->setPlaceholderText(QStringLiteral("Sélectionner un employé"));
    personnelBox_->setIconSize(QSize(32, 32));
    for (const auto& p : personnel_) {
        if (p.statut != "Actif") continue;
        // A temporary avatar that is never shown: it is sized to the icon, grabbed as a picture
        // and destroyed at the end of the turn.
        PersonnelAvatar avatar(p, {.size = 16});
        avatar.resize(32, 32);
        // The id is stored as qlonglong, the same type the findData calls search with.
        personnelBox_->addItem(QIcon(avatar.grab()),
                               QString::fromStdString(p.fullName()) + QStringLiteral("\n") + QString::fromStdString(p.poste),
                               QVariant::fromValue<qlonglong>(p.id));
    }
    // An edited leave of a member no longer offered keeps that member
    // until another is picked: the box then shows nothing chosen.
    personnelBox_->setCurrentIndex(personnelId_ ? personnelBox_->findData(QVariant::fromValue<qlonglong>(*personnelId_)) : -1);
    // The activated signal comes from the user's choice only, so setting the index in code does
    // not run this handler.
    connect(personnelBox_, &QComboBox::activated, this, [this](int i) {
        // not typed: a list item's own id
        if (i >= 0) personnelId_ = personnelBox_->itemData(i).toLongLong();
        refresh();
    });
    v->addWidget(personnelBox_);
    personnelError_ = new QLabel(QStringLiteral("Veuillez sélectionner un employé"));
    personnelError_->setObjectName(QStringLiteral("congePersonnelError"));
    personnelError_->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::rouge)));
    v->addWidget(personnelError_);

    v->addWidget(congeDlgCaption(QStringLiteral("Type de congé")));
    typeBox_ = new QComboBox;
    typeBox_->setObjectName(QStringLiteral("congeType"));
    for (TypeConge t : kCongeTypes) typeBox_->addItem(congeTypeLabel(t), static_cast<int>(t));
    typeBox_->setCurrentIndex(typeBox_->findData(static_cast<int>(type_)));
    connect(typeBox_, &QComboBox::activated, this, [this](int i) {
        // not typed: a list item's own type
        type_ = static_cast<TypeConge>(typeBox_->itemData(i).toInt());
        refresh();
    });
    v->addWidget(typeBox_);

    v->addWidget(congeDlgCaption(QStringLiteral("Période")));
    auto* periode = new QHBoxLayout;
    // Builds one captioned date button, wires its click to the given method and returns it, so
    // that refresh can write the date on it.
    auto boite = [&](const char* name, const QString& caption, void (AddEditCongeDialog::*pick)()) {
        auto* col = new QVBoxLayout;
        auto* c = new QLabel(caption);
        c->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(personnelCss(palette::gris)));
        col->addWidget(c);
        auto* b = new QPushButton;
        b->setObjectName(name);
        b->setIcon(AppTheme::icon("calendar_today", QColor::fromRgba(palette::accent), 18));
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px; border: 1px solid #E5E5E5;"
                                        " border-radius: 8px; background: white; color: #222222; }"));
        connect(b, &QPushButton::clicked, this, pick);
        col->addWidget(b);
        periode->addLayout(col, 1);
        return b;
    };
    debutBox_ = boite("congeDebut", QStringLiteral("Date de début"), &AddEditCongeDialog::pickStart);
    finBox_ = boite("congeFin", QStringLiteral("Date de fin"), &AddEditCongeDialog::pickEnd);
    v->addLayout(periode);

    auto* bande = new QFrame;
    bande->setObjectName(QStringLiteral("congeJoursBand"));
    QColor teinte = QColor::fromRgba(palette::accent);
    teinte.setAlphaF(0.1f);
    bande->setStyleSheet(QStringLiteral("QFrame#congeJoursBand { background: %1; border-radius: 8px; }")
                             .arg(teinte.name(QColor::HexArgb)));
    auto* bh = new QHBoxLayout(bande);
    auto* minuteur = new QLabel(AppTheme::iconText("timer"));
    minuteur->setFont(AppTheme::iconFont(18));
    minuteur->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::accent)));
    bh->addWidget(minuteur);
    jours_ = new QLabel;
    jours_->setObjectName(QStringLiteral("congeJours"));
    jours_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(personnelCss(palette::accent)));
    bh->addWidget(jours_, 1);
    v->addWidget(bande);

    v->addWidget(congeDlgCaption(QStringLiteral("Motif (optionnel)")));
    motif_ = new QPlainTextEdit;
    motif_->setObjectName(QStringLiteral("congeMotif"));
    motif_->setPlaceholderText(QStringLiteral("Décrivez le motif de votre demande..."));
    // Room for four lines of text, plus 16 pixels for the margins.
    motif_->setFixedHeight(motif_->fontMetrics().lineSpacing() * 4 + 16);
    // A leave without a reason leaves the editor empty, so the placeholder shows.
    if (conge_ && conge_->motif) motif_->setPlainText(QString::fromStdString(*conge_->motif));
    v->addWidget(motif_);
    saveError_ = new QLabel;
    saveError_->setObjectName(QStringLiteral("congeSaveError"));
    saveError_->setWordWrap(true);
    saveError_->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::rouge)));
    v->addWidget(saveError_);
    v->addStretch();
    zone->setWidget(forme);
    racine->addWidget(zone, 1);

    auto* pied = new QHBoxLayout;
    pied->setContentsMargins(20, 8, 20, 16);
    pied->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(QStringLiteral("congeCancel"));
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    pied->addWidget(annuler);
    auto* enregistrer = new QPushButton(conge_ ? QStringLiteral("Modifier") : QStringLiteral("Enregistrer"));
    enregistrer->setObjectName(QStringLiteral("congeSave"));
    enregistrer->setIcon(AppTheme::icon("check", Qt::white, 18));
    enregistrer->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 8px 16px; }")
                                   .arg(personnelCss(palette::accent)));
    connect(enregistrer, &QPushButton::clicked, this, &AddEditCongeDialog::save);
    pied->addWidget(enregistrer);
    racine->addLayout(pied);
    // Comes last because it writes to the date buttons, the day count and both message labels,
    // which must all exist by then.
    refresh();
}

// Sets the field and the box together, since changing the index in code does not trigger the box's
// handler. An id that is not offered gives index -1: the box shows nothing, but the id is kept and
// will be saved.
void AddEditCongeDialog::selectPersonnel(std::int64_t id) {
    personnelId_ = id;
    personnelBox_->setCurrentIndex(personnelBox_->findData(QVariant::fromValue<qlonglong>(id)));
    refresh();
}

// Updates the field itself for the same reason as selectPersonnel.
void AddEditCongeDialog::setType(TypeConge t) {
    type_ = t;
    typeBox_->setCurrentIndex(typeBox_->findData(static_cast<int>(t)));
    refresh();
}

void AddEditCongeDialog::setMotif(const QString& text) { motif_->setPlainText(text); }

void AddEditCongeDialog::pickStart() {
    const DateTime now = DateTime::now();
    // Local midnight, so that today itself can be chosen whatever the hour.
    const DateTime today = DateTime::local(now.year(), now.month(), now.day());
    const auto picked = pickDate_(this, debut_, today, now.add(std::chrono::hours(24 * 365)));
    // A cancelled picker leaves both dates as they were.
    if (!picked) return;
    debut_ = *picked;
    // The end never stays before the start: with 3 to 4 June, choosing 10 June as the start gives
    // 10 to 10 June.
    if (fin_.isBefore(debut_)) fin_ = debut_;
    refresh();
}

void AddEditCongeDialog::pickEnd() {
    const DateTime now = DateTime::now();
    // The current start is the earliest day offered, and the latest is 365 days from now.
    const auto picked = pickDate_(this, fin_, debut_, now.add(std::chrono::hours(24 * 365)));
    if (!picked) return;
    fin_ = *picked;
    // An end before the start moves the start to 24 hours ahead of that end: an end on 5 June at
    // 00:00 gives a start on 4 June at 00:00.
    if (fin_.isBefore(debut_)) debut_ = fin_.subtract(std::chrono::hours(24));
    refresh();
}

// Id 0 marks a leave not stored yet, and an edited one keeps its id and status. Member 0 stands
// for no choice; save returns before calling this in that case.
Conge AddEditCongeDialog::built() const {
    Conge c;
    c.id = conge_ ? conge_->id : 0;
    c.personnelId = personnelId_.value_or(0);
    c.type = type_;
    c.dateDebut = debut_;
    c.dateFin = fin_;
    const std::string motif = motif_->toPlainText().toStdString();
    // An empty editor leaves the reason unset instead of storing an empty text.
    if (!motif.empty()) c.motif = motif;
    c.statut = conge_ ? conge_->statut : StatutConge::actif;
    c.dateCreation = DateTime::now();
    return c;
}

void AddEditCongeDialog::save() {
    // Set before refresh, which shows the missing member message only from the first attempt to
    // save onwards.
    validated_ = true;
    refresh();
    if (!personnelId_) return;
    // A refusal keeps the dialog open with every value, so the user may correct and retry.
    personnelDialogSave(this, saveError_, [save = onSave_, built = built()] {
        // The action and the leave were copied into this lambda at the click, so it does not read
        // the form again. An empty action does nothing.
        if (save) save(built);
    });
}

void AddEditCongeDialog::refresh() {
    debutBox_->setText(congeDateText(debut_));
    finBox_->setText(congeDateText(fin_));
    // A throwaway leave holding only the two dates, so the day count shown follows the model's own
    // rule.
    Conge periode;
    periode.dateDebut = debut_;
    periode.dateFin = fin_;
    jours_->setText(QString::number(periode.nombreJours(), 'f', 0) + QStringLiteral(" jour(s) ouvré(s)"));
    // The message goes away as soon as a member is chosen, because the box's handler calls refresh
    // too.
    personnelError_->setVisible(validated_ && !personnelId_);
    // Hides the label only when it has no text: a save error already written stays on screen while
    // the user changes other fields.
    if (saveError_->text().isEmpty()) saveError_->hide();
}

}  // namespace tavrin::personnel
