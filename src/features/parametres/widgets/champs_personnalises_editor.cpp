/*
 * Lets the user list, add and change the custom fields of a client form. The card works directly
 * on its owner's vector and draws one row per readable entry, while the dialog edits its own copy
 * of one field. On submit the dialog passes a finished record to the card's callback, which puts
 * it in the vector, redraws the rows and then tells the owner. Entries that cannot be read keep
 * their place in the vector without a row, so indexes handed around here are positions in the
 * vector, not on screen.
 */
#include "features/parametres/widgets/champs_personnalises_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "platform/enum_table.h"

namespace tavrin::parametres {

using clients::ChampPersonnalise;
using clients::LargeurChamp;
using clients::TypeChamp;

namespace {
// The length is passed along because a string_view need not end in a zero byte.
QString champsQs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The marker of each field type: its icon and colour.
struct ChampTypeLook {
    const char* icon;
    QRgb color;
};
ChampTypeLook champsTypeLook(TypeChamp t) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new type without a look.
    switch (t) {
    case TypeChamp::texte: return {"text_fields", 0xFF2196F3};
    case TypeChamp::email: return {"email", 0xFF9C27B0};
    case TypeChamp::telephone: return {"phone", 0xFF4CAF50};
    case TypeChamp::nombre: return {"pin", 0xFFFF9800};
    case TypeChamp::pourcentage: return {"percent", 0xFFFF5722};
    case TypeChamp::montant: return {"payments", 0xFF2E7D32};
    case TypeChamp::date: return {"event", 0xFFE91E63};
    case TypeChamp::booleen: return {"toggle_on", 0xFF009688};
    case TypeChamp::adresse: return {"place", 0xFF3F51B5};
    case TypeChamp::liste: return {"list", 0xFF00BCD4};
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; it then
    // looks like a text field.
    return {"text_fields", 0xFF2196F3};
}

// Uses one colour twice: solid for the text and at alpha 30 of 255, about 12 percent, for the
// background. 0xFF2196F3 gives the text #2196f3 on rgba(33,150,243,30). The label has no parent
// until the caller adds it to a layout.
QLabel* champsBadge(const QString& text, QRgb color) {
    auto* b = new QLabel(text);
    const QColor c = QColor::fromRgb(color);
    b->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,30); border-radius: 8px;"
                                    " padding: 2px 8px; }")
                         .arg(c.name())
                         .arg(c.red())
                         .arg(c.green())
                         .arg(c.blue()));
    b->setFont(AppTheme::textFont(11, QFont::DemiBold));
    return b;
}

QLabel* champsCaption(const QString& text) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(13, QFont::DemiBold));
    return l;
}

// Empties a layout but keeps the layout itself, so it can be filled again. takeAt hands over each
// item, which must then be deleted here, and returns null once nothing is left, which ends the
// loop.
void champsClear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once (a row may be the sender of the click
            // being handled), deleted once control is back in the loop.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // A nested layout is its own item, so it has to be emptied before the delete below
        // destroys it. Deleting it first would leave its widgets behind as children of the
        // surrounding widget.
        if (QLayout* l = item->layout()) champsClear(l);
        delete item;
    }
}
}  // namespace

std::vector<ChampEntry> defaultChampsPersonnalises(const DateTime& now) {
    // Everything not passed in is the same for the four fields: active, full width, no default
    // value, no options, and one shared time for creation and update. The order counts from 0, so
    // the card shows these fields at positions 1 to 4.
    auto make = [&](const char* id, const char* label, TypeChamp type, bool obligatoire, int ordre) {
        return ChampEntry{.champ = ChampPersonnalise{.id = id,
                                                     .label = label,
                                                     .type = type,
                                                     .valeurDefaut = std::nullopt,
                                                     .obligatoire = obligatoire,
                                                     .options = std::nullopt,
                                                     .ordre = ordre,
                                                     .actif = true,
                                                     .largeur = LargeurChamp::full,
                                                     .createdAt = now,
                                                     .updatedAt = now}};
    };
    return {make("nom", "Nom", TypeChamp::texte, true, 0), make("email", "Email", TypeChamp::email, false, 1),
            make("telephone", "Téléphone", TypeChamp::telephone, false, 2),
            make("adresse", "Adresse", TypeChamp::texte, false, 3)};
}

QString nextChampId(const std::vector<ChampEntry>& list) {
    // not typed: a field key's counter
    static const QRegularExpression pattern(QStringLiteral("^champ_(\\d{6})$"));
    // The highest number counts, not the number of entries, so gaps are not filled: champ_000002
    // and champ_000007 lead to champ_000008. Identifiers of another form, such as "nom" or
    // "email", do not match and leave this at 0, which gives champ_000001.
    int highest = 0;
    for (const auto& e : list) {
        std::string id;
        if (e.champ) {
            id = e.champ->id;
        } else if (const Json* v = json::find(e.stored, "id"); v && v->is_string()) {
            id = v->get<std::string>();  // an unreadable definition keeps its number taken
        }
        // An entry without a text identifier leaves the string empty, which does not match and so
        // has no effect on the result.
        const auto m = pattern.match(QString::fromStdString(id));
        // not typed: a field key's counter
        if (m.hasMatch()) highest = std::max(highest, m.captured(1).toInt());
    }
    return QStringLiteral("champ_%1").arg(highest + 1, 6, 10, QLatin1Char('0'));
}

// --- the field editor ------------------------------------------------------------------------

ChampPersonnaliseDialog::ChampPersonnaliseDialog(std::optional<ChampPersonnalise> edited, QString newId,
                                                 std::int64_t newOrdre,
                                                 std::function<void(const ChampPersonnalise&)> onAccept,
                                                 QWidget* parent)
    : QDialog(parent), edited_(std::move(edited)), newId_(std::move(newId)), onAccept_(std::move(onAccept)) {
    setObjectName("champDialog");
    // The dialog deletes itself once it is closed, so a pointer to it must not be kept beyond
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(edited_ ? "Modifier le champ" : "Ajouter un champ");
    resize(600, 560);
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setSpacing(10);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* title = new QLabel(AppTheme::iconText(edited_ ? "edit" : "add") + "  " +
                             (edited_ ? QStringLiteral("Modifier le champ") : QStringLiteral("Ajouter un champ")));
    title->setFont(AppTheme::textFont(18, QFont::DemiBold));
    layout->addWidget(title);

    layout->addWidget(champsCaption("Nom du champ"));
    label_ = new QLineEdit(edited_ ? QString::fromStdString(edited_->label) : QString());
    label_->setObjectName("label");
    label_->setPlaceholderText("Ex: Prénom, Date de naissance...");
    layout->addWidget(label_);

    auto* typeRow = new QHBoxLayout;
    auto* typeCol = new QVBoxLayout;
    typeCol->addWidget(champsCaption("Type de champ"));
    type_ = new QComboBox;
    type_->setObjectName("type");
    // Each item carries its enum value as data, which redrawOptions and submit read back. The
    // start values below also use the enum value as the row number, so the items must stay in
    // value order, starting at 0.
    for (const auto t : enumValues<TypeChamp>()) {
        const auto look = champsTypeLook(t);
        type_->addItem(AppTheme::icon(look.icon, QColor::fromRgb(look.color), 18), champsQs(clients::typeChampLabel(t)),
                       static_cast<int>(t));
    }
    typeCol->addWidget(type_);
    auto* largeurCol = new QVBoxLayout;
    largeurCol->addWidget(champsCaption("Largeur"));
    largeur_ = new QComboBox;
    largeur_->setObjectName("largeur");
    // Full width must stay first and half second, because the start values select them by index 0
    // and 1.
    for (const auto l : {LargeurChamp::full, LargeurChamp::half})
        largeur_->addItem(champsQs(clients::largeurChampLabel(l)), static_cast<int>(l));
    largeurCol->addWidget(largeur_);
    typeRow->addLayout(typeCol, 2);
    typeRow->addLayout(largeurCol, 1);
    layout->addLayout(typeRow);

    layout->addWidget(champsCaption("Ordre d'affichage"));
    ordreSlider_ = new QSlider(Qt::Horizontal);
    ordreSlider_->setObjectName("ordre");
    // The slider works on the order counted from 0, while the texts add one, so its ends read as
    // positions 1 and 21.
    ordreSlider_->setRange(0, 20);
    ordreSlider_->setPageStep(1);
    ordreValue_ = new QLabel;
    auto* ordreRow = new QHBoxLayout;
    ordreRow->addWidget(ordreSlider_, 1);
    ordreRow->addWidget(ordreValue_);
    layout->addLayout(ordreRow);
    ordreNote_ = new QLabel;
    ordreNote_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    layout->addWidget(ordreNote_);

    optionsBlock_ = new QWidget;
    optionsBlock_->setObjectName("optionsBlock");
    auto* opt = new QVBoxLayout(optionsBlock_);
    opt->setContentsMargins(0, 0, 0, 0);
    opt->addWidget(champsCaption("Options de la liste"));
    auto* optRow = new QHBoxLayout;
    optionField_ = new QLineEdit;
    optionField_->setObjectName("option");
    optionField_->setPlaceholderText("Entrez une option");
    auto* addOpt = new QPushButton(AppTheme::icon("add", QColor::fromRgb(AppTheme::primary), 18), {});
    addOpt->setObjectName("ajouterOption");
    optRow->addWidget(optionField_, 1);
    optRow->addWidget(addOpt);
    opt->addLayout(optRow);
    optionChips_ = new QVBoxLayout;
    opt->addLayout(optionChips_);
    layout->addWidget(optionsBlock_);

    auto* checks = new QHBoxLayout;
    obligatoire_ = new QCheckBox("Champ obligatoire");
    obligatoire_->setObjectName("obligatoire");
    actif_ = new QCheckBox("Champ actif");
    actif_->setObjectName("actif");
    checks->addWidget(obligatoire_);
    checks->addWidget(actif_);
    checks->addStretch(1);
    layout->addLayout(checks);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("annuler");
    cancel->setProperty("variant", "text");
    auto* ok = new QPushButton(edited_ ? "Modifier" : "Ajouter");
    ok->setObjectName("valider");
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    outer->addLayout(buttons);

    // Start values.
    if (edited_) {
        // Runs before the signals are connected, and setCurrentIndex does not emit activated in
        // any case, so selecting the stored type does not clear the options loaded below.
        type_->setCurrentIndex(static_cast<int>(edited_->type));
        largeur_->setCurrentIndex(edited_->largeur == LargeurChamp::half ? 1 : 0);
        ordre_ = edited_->ordre;
        options_ = edited_->options.value_or(std::vector<std::string>{});
        obligatoire_->setChecked(edited_->obligatoire);
        actif_->setChecked(edited_->actif);
    } else {
        // The card passes the size of its list, which places a new field behind fields numbered
        // from 0 without gaps: with four fields it gets order 4, shown as position 5.
        ordre_ = newOrdre;
        actif_->setChecked(true);
    }

    // The signal is activated rather than currentIndexChanged, so only a choice made by the user
    // empties the options, never a selection made by code.
    connect(type_, &QComboBox::activated, this, [this] {
        options_.clear();  // a new type starts without choices
        redrawOptions();
    });
    connect(ordreSlider_, &QSlider::valueChanged, this, [this](int v) {
        if (ordreSlider_->signalsBlocked()) return;
        ordre_ = v;
        redrawOrdre();
    });
    connect(addOpt, &QPushButton::clicked, this, [this] { addOption(); });
    // Enter submits the dialog, except in the option field, where it adds the option.
    optionField_->installEventFilter(this);
    // Push buttons in a dialog are auto-default unless told otherwise, and one that has the focus
    // would then take Enter in place of the submit button.
    cancel->setAutoDefault(false);
    addOpt->setAutoDefault(false);
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] { submit(); });
    // Both redraws read the state set above, the order, the options and the selected type, so they
    // have to come after the start values.
    redrawOrdre();
    redrawOptions();
    label_->setFocus();
}

// The filter sees the key before the option field does, and returning true ends its journey there.
// Passed on, Enter would reach the dialog's default button and submit the field while the user is
// still adding options. Key_Enter is the one on the numeric keypad.
bool ChampPersonnaliseDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == optionField_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addOption();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ChampPersonnaliseDialog::redrawOrdre() {
    {
        // Without the blocker, setValue would emit valueChanged and the connected slot would write
        // the clamped value back. With an order of 25 the slider stands at 20, the text reads
        // "Position: 26", and ordre_ remains 25.
        const QSignalBlocker block(ordreSlider_);
        // A position beyond the slider's range shows at its end and is kept until moved.
        ordreSlider_->setValue(static_cast<int>(std::clamp<std::int64_t>(ordre_, 0, 20)));
    }
    ordreValue_->setText("Position: " + QString::number(ordre_ + 1));
    ordreNote_->setText("Le champ sera placé à la position " + QString::number(ordre_ + 1) + " dans le formulaire");
}

// Rebuilds the whole options block from options_ and the selected type. Whatever changes either of
// them has to call this afterwards, since the chips hold no state of their own beyond their index.
void ChampPersonnaliseDialog::redrawOptions() {
    // not typed: a list item's own kind
    const bool liste = static_cast<TypeChamp>(type_->currentData().toInt()) == TypeChamp::liste;
    optionsBlock_->setVisible(liste);
    champsClear(optionChips_);
    if (options_.empty()) {
        auto* none = new QLabel("Aucune option ajoutée");
        none->setObjectName("aucuneOption");
        none->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
        optionChips_->addWidget(none);
        return;
    }
    auto* row = new QHBoxLayout;
    int n = 0;
    for (std::size_t i = 0; i < options_.size(); ++i) {
        auto* chip = new QPushButton(AppTheme::icon("close", QColor::fromRgb(AppTheme::mutedText), 14),
                                     QString::fromStdString(options_[i]));
        chip->setObjectName(QStringLiteral("option_%1").arg(i));
        chip->setLayoutDirection(Qt::RightToLeft);  // the delete mark after the text
        chip->setAutoDefault(false);
        chip->setToolTip("Supprimer");
        // The chip remembers its index, not its text. That holds because each removal redraws all
        // chips with new indexes; the range check keeps a click from an outdated chip from erasing
        // past the end.
        connect(chip, &QPushButton::clicked, this, [this, i] {
            if (i < options_.size()) options_.erase(options_.begin() + static_cast<std::ptrdiff_t>(i));
            redrawOptions();
        });
        row->addWidget(chip);
        // Starts a new line after every fourth chip: six options give one line of four and one of
        // two.
        if (++n % 4 == 0) {
            row->addStretch(1);
            optionChips_->addLayout(row);
            row = new QHBoxLayout;
        }
    }
    // The last line is added even when it is empty, as after exactly four or eight options, so
    // that the layout owns it and the next clearing deletes it.
    row->addStretch(1);
    optionChips_->addLayout(row);
}

// Adds the trimmed text at the end of the choices. Because trimming comes first, " Rouge " counts
// as a duplicate of "Rouge", whereas "rouge" is a different option. Text that is refused stays in
// the field, and only an accepted option clears it.
void ChampPersonnaliseDialog::addOption() {
    const std::string text = optionField_->text().trimmed().toStdString();
    if (text.empty() || std::find(options_.begin(), options_.end(), text) != options_.end()) return;
    options_.push_back(text);
    optionField_->clear();
    redrawOptions();
}

// Checks the name, builds the record and hands it over. A name made only of spaces is refused, and
// the dialog then stays open with everything the user entered. Cancelling goes through reject
// instead and never reaches the callback.
void ChampPersonnaliseDialog::submit() {
    if (label_->text().trimmed().isEmpty()) {
        showMessage(this, "Le nom du champ est requis", MessageKind::failure);
        return;
    }
    // not typed: a list item's own kind
    const auto type = static_cast<TypeChamp>(type_->currentData().toInt());
    const DateTime now = DateTime::now();
    // An edited field keeps its identifier and creation time, so it remains the same field to
    // whoever refers to it; only the update time is always new. Options are kept for a list type
    // alone, and a list without any is stored as having none rather than as an empty vector.
    ChampPersonnalise c{
        .id = edited_ ? edited_->id : newId_.toStdString(),
        .label = label_->text().toStdString(),
        .type = type,
        // The editor does not show it; an edited field keeps its own.
        .valeurDefaut = edited_ ? edited_->valeurDefaut : std::nullopt,
        .obligatoire = obligatoire_->isChecked(),
        .options = type == TypeChamp::liste && !options_.empty() ? std::optional(options_) : std::nullopt,
        .ordre = ordre_,
        .actif = actif_->isChecked(),
        // not typed: a list item's own width
        .largeur = static_cast<LargeurChamp>(largeur_->currentData().toInt()),
        .createdAt = edited_ ? edited_->createdAt : now,
        .updatedAt = now,
    };
    // The record is handed over while the dialog is still open; accept then closes it, which also
    // leads to its deletion. An empty callback is allowed and simply drops the record.
    if (onAccept_) onAccept_(c);
    accept();
}

// --- the card --------------------------------------------------------------------------------

ChampsPersonnalisesCard::ChampsPersonnalisesCard(std::vector<ChampEntry>& list,
                                                 std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), list_(list), onChanged_(std::move(onChanged)) {
    // The card keeps a reference to the vector, not a copy, so the owner must keep that vector
    // alive as long as the card. If the owner changes it from outside, it must call rebuild, or
    // the rows will point at the wrong entries.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* add = new QPushButton(AppTheme::icon("add", QColor::fromRgb(AppTheme::primary), 18), "Ajouter un champ");
    add->setObjectName("ajouterChamp");
    add->setProperty("variant", "outlined");
    connect(add, &QPushButton::clicked, this, [this] { ajouterOuModifierChamp(); });
    layout->addWidget(add, 0, Qt::AlignRight);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    layout->addLayout(rows_);
    rebuild();
}

ChampPersonnaliseDialog* ChampsPersonnalisesCard::ajouterOuModifierChamp(std::optional<std::size_t> index) {
    std::optional<ChampPersonnalise> edited;
    // The record is copied, so the dialog does not depend on the vector while it is open.
    if (index && *index < list_.size()) edited = list_[*index].champ;
    // An index that is out of range or belongs to an unreadable entry opens nothing, and the
    // caller gets a null pointer. Without this check such a request would fall through and open
    // the dialog for a new field.
    if (index && !edited) return nullptr;
    const bool editing = edited.has_value();
    // The new identifier and order are worked out when the dialog opens and are ignored by it when
    // a field is being edited. The dialog is a child of the card, so the callback's pointer to the
    // card cannot outlive it.
    auto* dialog = new ChampPersonnaliseDialog(
        edited, nextChampId(list_), static_cast<std::int64_t>(list_.size()),
        [this, index, editing](const ChampPersonnalise& c) {
            // The callback runs later, so the index is checked again against the list as it is by
            // then. The entry is replaced as a whole; its stored JSON can stay empty because
            // toJson prefers the readable record.
            if (editing && *index < list_.size())
                list_[*index] = ChampEntry{.champ = c};
            else
                list_.push_back(ChampEntry{.champ = c});
            // The list and the rows are brought up to date before the owner is told, so the owner
            // finds the new state when it reads the list in onChanged.
            rebuild();
            if (onChanged_) onChanged_(editing ? "Champ modifié avec succès" : "Champ ajouté avec succès");
        },
        this);
    // Unlike exec, open returns at once, which is why the result arrives through the callback and
    // the dialog can be returned to the caller.
    dialog->open();
    return dialog;
}

// Draws all rows anew from the list. It sorts a vector of indexes and leaves the list in its
// stored order, so unreadable entries keep their place and each row can still name its entry.
void ChampsPersonnalisesCard::rebuild() {
    champsClear(rows_);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (list_[i].champ) order.push_back(i);
    // The sort is stable, so fields with the same order stay in list order: orders 1, 0, 1 give
    // the rows 1, 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return list_[a].champ->ordre < list_[b].champ->ordre; });
    const QColor accent = QColor::fromRgb(AppTheme::primary);
    for (const std::size_t i : order) {
        const auto& c = *list_[i].champ;
        auto* row = new QFrame;
        // The name holds the index in the list, not the row's place on screen, and doubles as the
        // style selector below.
        row->setObjectName(QStringLiteral("champ_row_%1").arg(i));
        // Makes Qt repaint the row when the pointer enters or leaves, which the :hover rule relies
        // on.
        row->setAttribute(Qt::WA_Hover);
        // The rule is tied to the row's own name because style sheets also apply to child widgets;
        // without the selector the labels inside would get a border too.
        row->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 10px; }"
                                          " #%1:hover { border-color: %3; background: rgba(%4,%5,%6,16); }")
                               .arg(row->objectName(), QColor::fromRgb(AppTheme::fieldBorder).name(), accent.name())
                               .arg(accent.red())
                               .arg(accent.green())
                               .arg(accent.blue()));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(8, 6, 6, 6);
        auto* handle = new QLabel(AppTheme::iconText("drag_indicator"));
        handle->setFont(AppTheme::iconFont(18));
        handle->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::hint).name()));
        h->addWidget(handle);
        const auto look = champsTypeLook(c.type);
        auto* icon = new QLabel(AppTheme::iconText(look.icon));
        icon->setFont(AppTheme::iconFont(20));
        icon->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(look.color).name()));
        h->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* top = new QHBoxLayout;
        auto* label = new QLabel(QString::fromStdString(c.label));
        label->setObjectName("label");
        label->setFont(AppTheme::textFont(14, QFont::DemiBold));
        top->addWidget(label);
        // Badges mark only what departs from the usual: an optional, active field has none, and a
        // mandatory, inactive one has both.
        if (c.obligatoire) {
            auto* b = champsBadge("Obligatoire", AppTheme::failure);
            b->setObjectName("badgeObligatoire");
            top->addWidget(b);
        }
        if (!c.actif) {
            auto* b = champsBadge("Inactif", AppTheme::mutedText);
            b->setObjectName("badgeInactif");
            top->addWidget(b);
        }
        top->addStretch(1);
        texts->addLayout(top);
        // The order is raised by one as in the dialog, so a field shows the same position in both
        // places.
        auto* line = new QLabel(champsQs(clients::typeChampLabel(c.type)) + " • Position " +
                                QString::number(c.ordre + 1) + " • " + champsQs(clients::largeurChampLabel(c.largeur)));
        line->setObjectName("details");
        line->setFont(AppTheme::textFont(12));
        line->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
        texts->addWidget(line);
        h->addLayout(texts, 1);
        auto* edit = new QPushButton(AppTheme::icon("edit", accent, 18), {});
        edit->setObjectName("modifier");
        edit->setFlat(true);
        edit->setToolTip("Modifier");
        // The button holds the entry's index in the list, which stays right because the card
        // rebuilds its rows after every change it makes.
        connect(edit, &QPushButton::clicked, this, [this, i] { ajouterOuModifierChamp(i); });
        h->addWidget(edit);
        rows_->addWidget(row);
    }
}

}  // namespace tavrin::parametres
