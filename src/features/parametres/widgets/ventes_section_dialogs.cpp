/*
 * Builds the three small entry dialogs for sales settings and the identifier given to entries
 * created there. Each constructor lays out its widgets by hand and hands submit() to
 * addDialogButtons(). submit() trims the name, keeps the dialog open when nothing is left, and
 * otherwise passes the result to the onAdd callback before accepting. The dialogs store nothing
 * themselves: saving is left to the callback.
 */
#include "features/parametres/widgets/ventes_section_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/parametres/widgets/section_parts.h"
#include "platform/enum_table.h"

namespace tavrin::parametres {

namespace {
constexpr ChoiceButtonLook kChipLook{
    .radius = 14, .padding = "6px 12px", .idleBackground = AppTheme::surface, .idleText = AppTheme::onSurface};
}  // namespace

// Each replaced unit gives its own "_", so runs are not merged and the name part keeps its length.
// Names such as "Prête" and "Pr-te" end up with the same name part; only the time keeps their ids
// apart.
QString settingsEntryId(const QString& name, std::int64_t epochMs) {
    QString id = name.toLower();
    for (QChar& c : id) {
        const char16_t u = c.unicode();
        // Compares against plain ASCII ranges because toLower() leaves accented letters as they
        // are, and a general letter test would let them through.
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))) c = QLatin1Char('_');
    }
    return id + QLatin1Char('_') + QString::number(epochMs);
}

DialogAjouterMode::DialogAjouterMode(std::function<void(const QString&, ventes::TypePaiement)> onAdd,
                                     bool autoriserVentesCredit, QWidget* parent)
    : QDialog(parent), onAdd_(std::move(onAdd)) {
    setObjectName("dialogAjouterMode");
    setWindowTitle("Ajouter un mode de paiement");
    // Closing deletes the dialog, so it has to be created with new, and a pointer to it must not
    // be used after accept() or reject().
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(dialogTitle("Ajouter un mode de paiement"));
    layout->addWidget(sectionCaption("Nom du mode", 13));
    name_ = new QLineEdit;
    name_->setObjectName("nomMode");
    name_->setPlaceholderText("Ex: Orange Money, MTN MoMo, Visa");
    layout->addWidget(name_);
    layout->addWidget(sectionCaption("Type", 13));
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    int n = 0;
    for (const auto t : enumValues<ventes::TypePaiement>()) {
        // Skipped before n is counted, so a missing credit chip leaves no hole in the grid.
        if (t == ventes::TypePaiement::credit && !autoriserVentesCredit) continue;
        const auto label = ventes::typePaiementLabel(t);
        const auto name = enumName(t);
        auto* chip = new QPushButton(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
        chip->setToolTip(QString::fromUtf8(ventes::typePaiementPictogram(t)));
        chip->setObjectName("type_" + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        chip->setFocusPolicy(Qt::TabFocus);
        connect(chip, &QPushButton::clicked, this, [this, t] { choose(t); });
        chips_[t] = chip;
        // Three chips to a row, filled from the left: the fifth chip shown has n = 4 and lands in
        // row 1, column 1.
        grid->addWidget(chip, n / 3, n % 3);
        ++n;
    }
    layout->addLayout(grid);
    addDialogButtons(this, layout, [this] { submit(); });
    // Has to follow the loop, since choose() styles the chips already in chips_. The default of
    // chosen_ alone would leave no chip looking selected.
    choose(ventes::TypePaiement::especes);
    name_->setFocus();
}

// Restyles every chip instead of just the old and new ones, so the look follows chosen_ whatever
// was selected before.
void DialogAjouterMode::choose(ventes::TypePaiement t) {
    chosen_ = t;
    for (auto& [kind, chip] : chips_) {
        chip->setStyleSheet(choiceButtonStyle(kind == t, kChipLook));
        chip->setIcon(AppTheme::icon(ventes::typePaiementIcon(kind),
                                     kind == t ? QColor(Qt::white) : QColor::fromRgb(AppTheme::primary), 18));
        chip->setProperty("selected", kind == t);
    }
}

void DialogAjouterMode::submit() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        showMessage(this, "Veuillez entrer un nom pour le mode", MessageKind::failure, std::chrono::seconds(4));
        return;
    }
    // An empty std::function throws when called, hence the test. The callback runs while the
    // dialog is still open.
    if (onAdd_) onAdd_(name, chosen_);
    accept();
}

DialogAjouterModeConsommation::DialogAjouterModeConsommation(std::function<void(const QString&)> onAdd,
                                                             QWidget* parent)
    : QDialog(parent), onAdd_(std::move(onAdd)) {
    setObjectName("dialogAjouterModeConsommation");
    setWindowTitle("Ajouter un mode de consommation");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialogTitle("Ajouter un mode de consommation"));
    layout->addWidget(sectionCaption(QStringLiteral("Nom du mode (ex\u00A0: Terrasse, Salon VIP…)"), 13));
    name_ = new QLineEdit;
    name_->setObjectName("nomModeConsommation");
    // textChanged also fires for setText(), unlike textEdited, so trimmed_ follows the field when
    // code fills it too. It starts empty, like the field.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& t) { trimmed_ = t.trimmed(); });
    layout->addWidget(name_);
    addDialogButtons(this, layout, [this] { submit(); });
    name_->setFocus();
}

void DialogAjouterModeConsommation::submit() {
    // Gives no message, unlike the other two dialogs; the window just stays open.
    if (trimmed_.isEmpty()) return;
    if (onAdd_) onAdd_(trimmed_);
    accept();
}

DialogAjouterZone::DialogAjouterZone(std::function<void(const QString&, int)> onAdd, QWidget* parent)
    : QDialog(parent), onAdd_(std::move(onAdd)) {
    setObjectName("dialogAjouterZone");
    setWindowTitle("Ajouter une zone d'impression");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialogTitle("Ajouter une zone d'impression"));
    layout->addWidget(sectionCaption("Nom de la zone", 13));
    name_ = new QLineEdit;
    name_->setObjectName("nomZone");
    name_->setPlaceholderText("Ex: Zone cuisine, Zone bar, etc.");
    layout->addWidget(name_);
    addDialogButtons(this, layout, [this] { submit(); });
    name_->setFocus();
}

void DialogAjouterZone::submit() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        showMessage(this, "Veuillez entrer un nom pour la zone", MessageKind::failure, std::chrono::seconds(4));
        return;
    }
    // A new zone is reported with an article count of 0.
    if (onAdd_) onAdd_(name, 0);
    accept();
}

}  // namespace tavrin::parametres
