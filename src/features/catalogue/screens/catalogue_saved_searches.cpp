/*
 * Keeps the list of favourite searches in memory and writes the whole list back to the preferences
 * after each change; load() replaces the list with what is stored there. The name comes from a
 * modal dialog that returns the text as typed, and add() trims it and refuses a blank one.
 */
#include "features/catalogue/screens/catalogue_saved_searches.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <exception>

#include "core/services/mongo_sync_service.h"
#include "platform/log.h"
#include "platform/preferences.h"

namespace tavrin::catalogue {

void CatalogueSavedSearches::load() {
    searches_ = readSavedSearches(preferences_().getStringList(kSavedSearchesKey).value_or(std::vector<std::string>{}));
}

bool CatalogueSavedSearches::add(const CatalogueFilterState& state, const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return false;
    const std::string id = std::to_string(MongoSyncService::now().millisecondsSinceEpoch());
    // The copy in memory comes first, and save() only logs a failed write, so true means "in the
    // list", not "on disk".
    searches_.push_back(SavedSearch::of(state, id, trimmed.toStdString()));
    save();
    return true;
}

void CatalogueSavedSearches::remove(const std::string& id) {
    // An id that matches nothing leaves the list as it was, yet it is still written again.
    std::erase_if(searches_, [&](const SavedSearch& s) { return s.id == id; });
    save();
}

void CatalogueSavedSearches::save() {
    try {
        preferences_().setStringList(kSavedSearchesKey, writeSavedSearches(searches_));
    } catch (const std::exception& e) {
        // The list in memory stays as changed.
        log::warning(std::string("catalogue saved searches not written: ") + e.what());
    }
}

std::optional<QString> askSavedSearchName(QWidget* parent) {
    QDialog d(parent);
    d.setObjectName("saveSearchDialog");
    d.setWindowTitle("Enregistrer la recherche");
    auto* v = new QVBoxLayout(&d);
    v->addWidget(new QLabel("Nom du favori"));
    auto* field = new QLineEdit;
    field->setObjectName("savedSearchName");
    v->addWidget(field);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Annuler", QDialogButtonBox::RejectRole);
    buttons->addButton("Enregistrer", QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    v->addWidget(buttons);
    field->setFocus();
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    // The field is a child of the dialog on this stack frame, so its text is read before the
    // dialog goes.
    return field->text();
}

}  // namespace tavrin::catalogue
