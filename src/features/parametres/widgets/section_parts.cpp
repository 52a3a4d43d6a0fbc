/*
 * Gives the settings sections shared labels, button styles and dialog buttons, plus helpers that
 * read and edit entries of the module list. Reads fall back to a given value when an entry or
 * option is absent. The edit helper returns a changed list and saves nothing itself, so its caller
 * has to hand that list on for storing.
 */
#include "features/parametres/widgets/section_parts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/app_theme.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"

namespace tavrin::parametres {

namespace {
// The pointer leads into the list passed in, so it is valid only while that list lives and its
// entries are not moved. Null when no entry has the id.
ParametreModule* findModule(ParametresModules& modules, const char* id) {
    const auto it =
        std::find_if(modules.modules.begin(), modules.modules.end(), [id](const auto& x) { return x.id == id; });
    return it == modules.modules.end() ? nullptr : &*it;
}
}  // namespace

QLabel* sectionCaption(const QString& text, int pointSize) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(pointSize, QFont::DemiBold));
    return l;
}

QLabel* sectionMutedLine(const QString& text) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(12));
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    return l;
}

QString choiceButtonStyle(bool selected, const ChoiceButtonLook& look) {
    if (selected)
        return QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1; border-radius: %2px;"
                              " padding: %3;%4 }")
            .arg(QColor::fromRgb(AppTheme::primary).name(), QString::number(look.radius),
                 QString::fromLatin1(look.padding),
                 look.boldSelected ? QStringLiteral(" font-weight: 600;") : QString());
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                          " padding: %5; }")
        .arg(QColor::fromRgb(look.idleBackground).name(), QColor::fromRgb(look.idleText).name(),
             QColor::fromRgb(AppTheme::fieldBorder).name(), QString::number(look.radius),
             QString::fromLatin1(look.padding));
}

void clearRebuiltLayout(QLayout* layout) {
    // Deleting a layout item does not delete its widget, so the widget is detached and scheduled
    // separately. A nested layout is emptied first and is itself the item, so the delete below
    // frees it too.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        if (QLayout* l = item->layout()) clearRebuiltLayout(l);
        delete item;
    }
}

bool moduleBoolOption(const Json& params, const char* key, bool fallback) {
    // The kind must match exactly: a stored 1 or "true" gives the fallback.
    const Json* v = json::find(params, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

int moduleIntOption(const Json& params, const char* key, int fallback) {
    const Json* v = json::find(params, key);
    if (!v || !v->is_number()) return fallback;
    // Fractions are cut toward zero, so 7.9 reads as 7.
    return static_cast<int>(v->get<double>());
}

ParametreModule storedModule(ParametresService& service, ParametreModule fallback) {
    if (auto modules = service.parametresModules())
        if (const ParametreModule* m = findModule(*modules, fallback.id.c_str())) return *m;
    return fallback;
}

std::optional<ParametresModules> modulesWithEntry(ParametresService& service, const char* id,
                                                  const QString& description, bool active,
                                                  const std::function<void(Json& options)>& edit) {
    auto modules = service.parametresModules();
    if (!modules) return std::nullopt;
    ParametreModule* entry = findModule(*modules, id);
    // A missing entry is not added; the caller gets none and has nothing to store.
    if (!entry) return std::nullopt;
    entry->description = description.toStdString();
    entry->active = active;
    // Runs on the options already in the entry, so keys that edit does not touch keep their
    // values.
    edit(entry->parametresSpecifiques);
    return modules;
}

ParamSwitch* moduleActiveSwitch(bool value, const QString& description, std::function<void(bool)> onChanged) {
    auto* sw = new ParamSwitch({.label = "Activer le module",
                                .value = value,
                                .onChanged = std::move(onChanged),
                                .description = description,
                                .icon = "power_settings_new"});
    sw->setObjectName("moduleActif");
    return sw;
}

QLabel* dialogTitle(const QString& text) {
    auto* title = new QLabel(text);
    title->setFont(AppTheme::textFont(18, QFont::DemiBold));
    return title;
}

void addDialogButtons(QDialog* dialog, QVBoxLayout* layout, std::function<void()> onAdd) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("annuler");
    cancel->setProperty("variant", "text");
    auto* add = new QPushButton("Ajouter");
    add->setObjectName("ajouter");
    add->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Unlike Annuler, this does not close the dialog: onAdd has to do so, and can leave it open
    // when the input is not acceptable. With the dialog as context, the connection ends when the
    // dialog is destroyed.
    QObject::connect(add, &QPushButton::clicked, dialog, std::move(onAdd));
    row->addWidget(cancel);
    row->addWidget(add);
    layout->addLayout(row);
}

}  // namespace tavrin::parametres
