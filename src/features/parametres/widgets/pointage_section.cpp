/*
 * Builds the settings page for staff attendance: two switches, a choice between 2 and 4 punches a
 * day, the planned times and the minute fields. The controls share one working copy, `working_`,
 * and follow the same path: a handler changes the copy, redraw() pushes it back into the widgets,
 * and sauvegarder() puts it into the service's current record and stores it in the background.
 * Widgets are built once and then shown, hidden or refilled, so redraw() needs them to exist
 * before its first call.
 */
#include "features/parametres/widgets/pointage_section.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"
#include "features/parametres/widgets/parametres_palette.h"

namespace tavrin::parametres {

namespace {

// Asks for a time in a modal dialog and blocks until it closes. Cancelling or closing the window
// gives no value, which the caller must tell apart from midnight. The widgets are created without
// a parent, but the dialog's layout hands them to the dialog, so they are freed with it when the
// function returns.
std::optional<QTime> pointageSystemTimePicker(QWidget* parent, QTime current, const QString& help) {
    QDialog dialog(parent);
    dialog.setWindowTitle(help);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(help);
    layout->addWidget(label);
    auto* edit = new QTimeEdit(current);
    edit->setDisplayFormat("HH:mm");  // always 24-hour
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Annuler", QDialogButtonBox::RejectRole);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return edit->time();
}

// Set on the card, this style reaches the tiles inside it through two selectors: frames whose
// object name is "tile", and push buttons. A computed tile with another object name would lose its
// background and border.
QString pointageTileStyle() {
    return QStringLiteral("QFrame#tile, QPushButton { background: %1; border: 1px solid %2; border-radius: 10px; "
                          "text-align: left; padding: 10px; }")
        .arg(QColor::fromRgb(AppTheme::pageBackground).name(), QColor::fromRgb(AppTheme::fieldBorder).name());
}

}  // namespace

// --- punch-mode choice -------------------------------------------------------------------

PointageModeOption::PointageModeOption(const QString& title, const QString& punches, const QString& caption,
                                       QColor color, QWidget* parent)
    : QAbstractButton(parent), title_(title), punches_(punches), caption_(caption), color_(color),
      animation_(new QVariantAnimation(this)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    animation_->setDuration(180);
    // `look_` runs from 0 (not chosen) to 1 (chosen), and paintEvent derives the border and tint
    // from it, so each animation step needs a repaint.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        look_ = v.toReal();
        update();
    });
}

void PointageModeOption::setSelected(bool selected) {
    // redraw() calls this after each change, mostly with the state already set. Returning here
    // keeps a running animation from starting over.
    if (selected == selected_) return;
    selected_ = selected;
    animation_->stop();
    // Starts from the current look and not from 0 or 1. If the choice is reversed when `look_` is
    // 0.4, it fades from 0.4 back to 0 without a jump.
    animation_->setStartValue(look_);
    animation_->setEndValue(selected ? 1.0 : 0.0);
    animation_->start();
}

// The vertical size policy is fixed, so 96 is the actual height in a layout, while the width can
// grow beyond 240.
QSize PointageModeOption::sizeHint() const { return {240, 96}; }

void PointageModeOption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border grows from 1 to 2 with `look_`, and the box is inset by the same amount so that
    // the stroke stays inside the widget. Halfway through the animation the border is 1.5 wide and
    // the tint's alpha is 12 out of 255.
    const qreal border = 1 + look_;
    QRectF box = QRectF(rect()).adjusted(border, border, -border, -border);
    QColor bg = QColor::fromRgb(AppTheme::surface);
    QColor tint = color_;
    tint.setAlpha(static_cast<int>(25 * look_));
    QColor edge = QColor::fromRgb(AppTheme::fieldBorder);
    // Mixes the neutral edge colour with the option's colour, channel by channel. With an edge
    // value of 200, a target of 100 and `look_` at 0.5, the result is 150.
    QColor mixed(static_cast<int>(edge.red() + (color_.red() - edge.red()) * look_),
                 static_cast<int>(edge.green() + (color_.green() - edge.green()) * look_),
                 static_cast<int>(edge.blue() + (color_.blue() - edge.blue()) * look_));
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    p.fillPath(path, bg);
    p.fillPath(path, tint);
    p.setPen(QPen(mixed, border * 1.0));
    p.drawPath(path);

    const QRectF inner = box.adjusted(14, 10, -14, -10);
    // The title colour and the check mark follow `selected_` and change at once, while the frame
    // fades along with `look_`.
    p.setPen(selected_ ? color_ : QColor::fromRgb(AppTheme::onSurface));
    p.setFont(AppTheme::textFont(14, QFont::Bold));
    p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, title_);
    p.setPen(QColor::fromRgb(AppTheme::mutedText));
    p.setFont(AppTheme::textFont(11));
    p.drawText(inner.adjusted(0, 24, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, punches_);
    p.setFont(AppTheme::textFont(11, QFont::DemiBold));
    p.setPen(color_);
    p.drawText(inner, Qt::AlignLeft | Qt::AlignBottom, caption_);
    if (selected_) {
        p.setFont(AppTheme::iconFont(20));
        p.drawText(inner, Qt::AlignRight | Qt::AlignTop, AppTheme::iconText("check_circle"));
    }
}

// --- section -----------------------------------------------------------------------------

std::int64_t PointageSection::pauseEffective(const ParametresPointage& p) {
    // The flat pause applies unless there are 4 punches; with 4, the pause is worked out from the
    // planned times of leaving and returning.
    if (p.modePointage != 4) return p.pausePrevueMinutes;
    const std::int64_t pause =
        (p.heureRetourPausePrevu * 60 + p.minuteRetourPausePrevu) - (p.heureSortiePausePrevu * 60 + p.minuteSortiePausePrevu);
    // Leaving at 12:00 and returning at 13:30 gives 810 - 720 = 90 minutes. A return at or before
    // the time of leaving counts as no pause, so the result is never negative in this mode.
    return pause > 0 ? pause : 0;
}

QString PointageSection::formatHeures(double hours) {
    // Whole hours lose their decimals: 8.0 gives "8h", while 7.5 goes on to the next line and is
    // written with one decimal.
    if (std::floor(hours) == hours) return QString::number(static_cast<long long>(hours)) + "h";
    return QString::fromStdString(MontantFormat{.decimals = 1}.format(hours)) + "h";
}

QString PointageSection::formatHeure(std::int64_t h, std::int64_t m) {
    // Pads both numbers with zeros to two digits, so 8 and 5 give "08:05". The values are not
    // range-checked here.
    return QStringLiteral("%1:%2").arg(h, 2, 10, QChar('0')).arg(m, 2, 10, QChar('0'));
}

PointageSection::PointageSection(ParametresService& service, QWidget* parent)
    : ParametresSection(parent), service_(service) {
    const auto g = service_.parametresGeneraux();
    // With no settings loaded the page opens on the defaults. It can be edited, but sauvegarder()
    // then reports an error and stores nothing.
    working_ = g ? g->pointage : ParametresPointage::defaut();
    // pickTime() asks for the time through this function object, so the dialog can be swapped for
    // another source.
    picker_ = [this](QTime current, const QString& help) { return pointageSystemTimePicker(this, current, help); };
    // The position in this list is the index that timeTile() receives and pickTime() and redraw()
    // look up: 0 arrival, 1 leaving for the pause, 2 return, 3 departure. Reordering it without
    // changing those calls would tie tiles to the wrong times.
    fields_ = {
        {&ParametresPointage::heureDebutPrevu, &ParametresPointage::minuteDebutPrevu, "Heure d'arrivée prévue"},
        {&ParametresPointage::heureSortiePausePrevu, &ParametresPointage::minuteSortiePausePrevu,
         "Heure de sortie pause prévue"},
        {&ParametresPointage::heureRetourPausePrevu, &ParametresPointage::minuteRetourPausePrevu,
         "Heure de retour pause prévue"},
        {&ParametresPointage::heureFinPrevu, &ParametresPointage::minuteFinPrevu, "Heure de départ prévue"},
    };

    column()->addWidget(new SectionHeader("Pointage & Présences", "Suivi des présences et horaires du personnel"));

    auto* activation = addCard("Activation du module", "fingerprint", "activationCard");
    actif_ = new ParamSwitch({.label = "Activer le pointage",
                              .value = working_.pointageActif,
                              .onChanged =
                                  [this](bool v) {
                                      // The working copy changes first because redraw() and
                                      // sauvegarder() both read from it; the other handlers keep
                                      // the same order.
                                      working_.pointageActif = v;
                                      redraw();
                                      sauvegarder();
                                  },
                              .description = "Active le module Pointage sur l'écran d'accueil. Permet le suivi des "
                                             "présences, retards et heures supplémentaires."});
    actif_->setObjectName("pointageActif");
    activation->addWidget(actif_);

    auto* options = addCard("Options de pointage", "tune", "optionsCard");
    // addCard returns the layout to fill, so the card itself is fetched by the object name just
    // given. redraw() needs the card in order to hide it, and the two names must match.
    optionsCard_ = findChild<QWidget*>("optionsCard");
    import_ = new ParamSwitch({.label = "Import badgeuse",
                               .value = working_.importBadgeuse,
                               .onChanged =
                                   [this](bool v) {
                                       working_.importBadgeuse = v;
                                       redraw();
                                       sauvegarder();
                                   },
                               .description = "Autoriser l'import de fichiers CSV/XLSX depuis une badgeuse pour "
                                              "enregistrer automatiquement les pointages."});
    import_->setObjectName("importBadgeuse");
    options->addWidget(import_);
    modeBlock_ = new QWidget;
    auto* mode = new QVBoxLayout(modeBlock_);
    mode->setContentsMargins(0, 0, 0, 0);
    addDivider(mode);
    auto* heading = new QLabel("Mode de pointage");
    heading->setFont(AppTheme::textFont(14, QFont::DemiBold));
    mode->addWidget(heading);
    auto* line = new QLabel("Nombre de pointages enregistrés par jour");
    line->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    mode->addWidget(line);
    auto* choices = new QHBoxLayout;
    mode2_ = new PointageModeOption("2 pointages", "Arrivée · Départ", "Pause forfaitaire", QColor::fromRgb(palette::blue));
    mode2_->setObjectName("mode_2");
    mode4_ = new PointageModeOption("4 pointages", "Arrivée · Sortie Avant Pause · Retour Après Pause · Départ",
                                    "Pause calculée exacte", QColor::fromRgb(palette::purple));
    mode4_->setObjectName("mode_4");
    for (auto [option, value] : {std::pair{mode2_, 2}, std::pair{mode4_, 4}}) {
        // The value is copied under a name of its own, as a lambda in C++17 cannot capture a
        // structured binding directly. The two options are not in an exclusive button group;
        // redraw() selects one and clears the other from `modePointage`.
        connect(option, &QAbstractButton::clicked, this, [this, value = value] {
            working_.modePointage = value;
            redraw();
            sauvegarder();
        });
        choices->addWidget(option);
    }
    mode->addLayout(choices);
    options->addWidget(modeBlock_);

    auto* horaires = addCard("Horaires prévus", "schedule", "horairesCard");
    horairesCard_ = findChild<QWidget*>("horairesCard");
    horairesCard_->setStyleSheet(pointageTileStyle());
    // The layouts for 2 and 4 punches are both built here and redraw() shows one of them. Times
    // and tolerance appear in both but are bound to the same members of `working_`, so switching
    // modes loses no input.
    layout2_ = new QWidget;
    layout2_->setObjectName("horaires_2");
    {
        auto* v = new QVBoxLayout(layout2_);
        v->setContentsMargins(0, 0, 0, 0);
        auto* r1 = new QHBoxLayout;
        r1->addWidget(timeTile("Heure d'arrivée", 0, "arrivee_2"));
        r1->addWidget(timeTile("Heure de départ", 3, "depart_2"));
        // computedTile() fills this pointer through a reference. It is kept in a list because the
        // daily hours appear in both layouts and are refreshed together.
        QLabel* heures = nullptr;
        r1->addWidget(computedTile("Heures de travail/jour", heures, "heures_2"));
        heuresLabels_.push_back(heures);
        v->addLayout(r1);
        auto* r2 = new QHBoxLayout;
        r2->addWidget(minuteField("Pause déjeuner", &ParametresPointage::pausePrevueMinutes, "pausePrevueMinutes"));
        r2->addWidget(minuteField("Tolérance retard/avance", &ParametresPointage::toleranceMinutes, "tolerance_2"));
        v->addLayout(r2);
    }
    horaires->addWidget(layout2_);
    layout4_ = new QWidget;
    layout4_->setObjectName("horaires_4");
    {
        auto* v = new QVBoxLayout(layout4_);
        v->setContentsMargins(0, 0, 0, 0);
        auto* r1 = new QHBoxLayout;
        r1->addWidget(timeTile("Heure d'arrivée", 0, "arrivee_4"));
        r1->addWidget(timeTile("Sortie pause", 1, "sortiePause_4"));
        r1->addWidget(timeTile("Retour pause", 2, "retourPause_4"));
        r1->addWidget(timeTile("Heure de départ", 3, "depart_4"));
        v->addLayout(r1);
        auto* r2 = new QHBoxLayout;
        r2->addWidget(computedTile("Pause déduite", pauseLabel_, "pauseDeduite_4"));
        QLabel* heures = nullptr;
        r2->addWidget(computedTile("Heures de travail/jour", heures, "heures_4"));
        heuresLabels_.push_back(heures);
        r2->addWidget(minuteField("Tolérance retard/avance", &ParametresPointage::toleranceMinutes, "tolerance_4"));
        v->addLayout(r2);
    }
    horaires->addWidget(layout4_);
    // Must come after both layouts: the tiles have no text until now, and redraw() dereferences
    // the switches, cards and labels created above.
    redraw();

    // The section fades in when it opens.
    auto* effect = new QGraphicsOpacityEffect(this);
    // Starts transparent so that the section is not seen at full opacity before the fade begins.
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(600);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    // Removes the effect once the fade is over, which also deletes it, so that the section is
    // painted directly again and not through an effect.
    connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Makes a button that opens the picker for one entry of `fields_`. Its text stays empty here: the
// tile is recorded in `tiles_`, and redraw() writes the time into it.
QWidget* PointageSection::timeTile(const QString& label, int field, const char* name) {
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(64);
    auto* v = new QVBoxLayout(button);
    auto* caption = new QLabel(label);
    // Both labels let mouse events through, so that a click on the text reaches the button
    // beneath.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    auto* value = new QLabel;
    value->setObjectName(QString::fromLatin1(name) + "_value");
    value->setAttribute(Qt::WA_TransparentForMouseEvents);
    value->setFont(AppTheme::textFont(18, QFont::Bold));
    value->setStyleSheet("border: none; background: transparent;");
    v->addWidget(caption);
    v->addWidget(value);
    connect(button, &QPushButton::clicked, this, [this, field] { pickTime(field); });
    tiles_.push_back({button, value, field});
    return button;
}

// Makes a read-only tile and hands its label back through `value`, for redraw() to fill. The frame
// must be called "tile" for the card's style to apply, so `name` goes to the label instead.
QWidget* PointageSection::computedTile(const QString& label, QLabel*& value, const char* name) {
    auto* tile = new QFrame;
    tile->setObjectName("tile");
    tile->setMinimumHeight(64);
    auto* v = new QVBoxLayout(tile);
    auto* top = new QHBoxLayout;
    auto* caption = new QLabel(label);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    auto* autoMark = new QLabel("auto");
    autoMark->setStyleSheet(QStringLiteral("color: %1; font-size: 10px;").arg(QColor::fromRgb(AppTheme::primary).name()));
    top->addWidget(caption);
    top->addStretch();
    top->addWidget(autoMark);
    value = new QLabel;
    value->setObjectName(name);
    value->setFont(AppTheme::textFont(18, QFont::Bold));
    v->addLayout(top);
    v->addWidget(value);
    return tile;
}

// Makes a number field bound to one member of the settings through a member pointer. It is
// recorded in `minutes_` with that pointer, so redraw() can refresh the tolerance in both layouts
// after either is edited.
ParamTextInput* PointageSection::minuteField(const QString& label, std::int64_t ParametresPointage::* field,
                                             const char* name) {
    auto* input = new ParamTextInput({.label = label,
                                      .value = QString::number(working_.*field),
                                      .onChanged =
                                          [this, field](const QString& t) {
                                              // Every keystroke that leaves a whole number stores it.
                                              const auto n = parseSettingsInteger(t);
                                              // A text that is no whole number is ignored and the
                                              // last good value stays. Emptying a field that held
                                              // 60 keeps 60 in the settings, and the placeholder
                                              // set by redraw() shows it.
                                              if (!n) return;
                                              working_.*field = *n;
                                              redraw();
                                              sauvegarder();
                                          },
                                      .keyboard = ParamTextInput::Keyboard::number});
    input->setObjectName(name);
    if (auto* edit = qobject_cast<QLineEdit*>(input->editor())) {
        // The unit sits inside the field, after the number.
        auto* inside = new QHBoxLayout(edit);
        inside->setContentsMargins(0, 0, 10, 0);
        inside->addStretch();
        auto* suffix = new QLabel("min");
        suffix->setObjectName("suffix");
        suffix->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;")
                                  .arg(QColor::fromRgb(AppTheme::mutedText).name()));
        inside->addWidget(suffix);
        // Reserves room on the right so that long input does not run under the unit label.
        edit->setTextMargins(0, 0, 34, 0);
    }
    minutes_.emplace_back(input, field);
    return input;
}

void PointageSection::pickTime(int field) {
    const auto& f = fields_[static_cast<std::size_t>(field)];
    const QTime current(static_cast<int>(working_.*f.hour), static_cast<int>(working_.*f.minute));
    // A stored hour or minute out of range, such as 24:00, makes an invalid QTime, and the picker
    // then opens at 00:00.
    const auto chosen = picker_(current.isValid() ? current : QTime(0, 0), f.help);
    // Cancelling leaves the working copy as it was and saves nothing.
    if (!chosen) return;
    working_.*f.hour = chosen->hour();
    working_.*f.minute = chosen->minute();
    redraw();
    sauvegarder();
}

// Copies `working_` into the widgets and changes no setting itself. It refreshes everything on
// each call, because one change can affect several places, such as the visible cards and the
// computed hours.
void PointageSection::redraw() {
    actif_->setValue(working_.pointageActif);
    import_->setValue(working_.importBadgeuse);
    optionsCard_->setVisible(working_.pointageActif);
    modeBlock_->setVisible(working_.importBadgeuse);
    // The planned hours need both switches on. Hiding the card keeps its values in the working
    // copy, so they return when the switches do.
    horairesCard_->setVisible(working_.pointageActif && working_.importBadgeuse);
    mode2_->setSelected(working_.modePointage == 2);
    mode4_->setSelected(working_.modePointage == 4);
    layout2_->setVisible(working_.modePointage == 2);
    // Tests for "not 2" and not for "4", so one of the two layouts is shown whatever mode is
    // stored.
    layout4_->setVisible(working_.modePointage != 2);
    for (const auto& tile : tiles_) {
        const auto& f = fields_[static_cast<std::size_t>(tile.field)];
        tile.value->setText(formatHeure(working_.*f.hour, working_.*f.minute));
    }
    for (auto& [input, field] : minutes_) {
        input->setValue(QString::number(working_.*field));
        if (auto* edit = qobject_cast<QLineEdit*>(input->editor())) edit->setPlaceholderText(QString::number(working_.*field));
    }
    const QString heures = formatHeures(working_.heuresJournalieres());
    for (auto* label : heuresLabels_) label->setText(heures);
    pauseLabel_->setText(QString::number(pauseEffective(working_)) + " min");
}

void PointageSection::sauvegarder() {
    // Reads the service's record anew for each save and replaces its attendance part alone, so
    // that changes made by other sections since this page opened are kept.
    auto current = service_.parametresGeneraux();
    if (!current) {
        showSaveError(QString::fromUtf8(ParametresService::kNotLoaded));
        return;
    }
    current->pointage = working_;
    // Done before the background work starts, so that a section saving in the meantime builds on
    // these values and not on the previous ones.
    service_.makeCurrent(*current);
    // The job gets the service pointer and copies of the data, not `this`, so its body does not
    // depend on the section staying open. The service does have to outlive the job.
    ParametresService* svc = &service_;
    const bool actif = working_.pointageActif;
    // The module flag follows only once the general settings are stored; a
    // failure of either shows its error.
    saveInBackground([svc, record = *current, actif] {
        svc->storeCurrentGeneraux(record);
        const auto modules = svc->parametresModules();
        // With no module list the general settings remain stored and the flag is left alone. The
        // same happens when the list has no "pointage" entry.
        if (!modules) return;
        for (const auto& m : modules->modules) {
            if (m.id != "pointage") continue;
            // The update takes a whole module, so the entry is copied and its active flag changed;
            // its other settings go back as they were.
            ParametreModule next = m;
            next.active = actif;
            svc->mettreAJourModule("pointage", next);
            return;
        }
    });
}

}  // namespace tavrin::parametres
