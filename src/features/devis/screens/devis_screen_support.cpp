/*
 * Supplies what the quote screens share: the service instances, the look of a status, the text of
 * numbers and days, the yes/no dialog and the journalled deletion. A pointer set in
 * DevisScreenServices wins; otherwise the process-wide instance answers. The document actions and
 * the invoice opener sit in function-local statics, written by the setters and read back by
 * reference. Deletion runs under the quote's key and hands the service a callback that writes the
 * journal line.
 */
#include "features/devis/screens/devis_screen_support.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/journal_operation_service.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::devis {

// The choice is made at each call, so a pointer set later takes effect; the struct owns none of
// them.
IsarDatabaseService& DevisScreenServices::db() const { return database ? *database : IsarDatabaseService::instance(); }
DevisService& DevisScreenServices::devisService() const { return devis ? *devis : DevisService::instance(); }
facturation::FacturationService& DevisScreenServices::facturationService() const {
    return facturation ? *facturation : facturation::FacturationService::instance();
}
users::UserService& DevisScreenServices::userService() const { return users ? *users : users::UserService::instance(); }
JournalOperationService& DevisScreenServices::journalService() const {
    return journal ? *journal : JournalOperationService::instance();
}
PostedValueNotifier<int>& DevisScreenServices::refresh() const {
    return refreshCounter ? *refreshCounter : DataRepositoryFeed::instance().refreshCounter();
}

namespace {
DevisDocumentActions& documentActions() {
    static DevisDocumentActions a;
    return a;
}
FactureOpener& opener() {
    static FactureOpener o;
    return o;
}
}  // namespace

// Replaces all three actions together: a struct with only imprimer set empties the other two, and
// calling an empty std::function throws.
void setDevisDocumentActions(DevisDocumentActions actions) { documentActions() = std::move(actions); }
const DevisDocumentActions& devisDocumentActions() { return documentActions(); }
void setFactureOpener(FactureOpener o) { opener() = std::move(o); }
const FactureOpener& factureOpener() { return opener(); }

QString supprimerDevisJournalise(DevisService& service, JournalOperationService& journal, const Devis& d,
                                 const std::string& userId, const std::string& userName) {
    // One pending deletion per quote, whichever screen pressed it.
    static LanActionsParDocument suppressions;
    QString erreurJournal;
    // Called only where the quote is removed here (the server machine); on a
    // client machine the server journals it.
    const auto journaliser = [&](const Devis& stocke) {
        try {
            // Id and number come from the record the service passes in, not from the screen's copy
            // d, which may be older.
            journal.logDelete("devis", stocke.id, userId, userName, stocke.numero);
        } catch (const std::exception& e) {
            // Caught here so that a failed journal write does not leave the callback as a failure
            // of the deletion itself.
            erreurJournal = QString::fromUtf8(e.what());
        }
    };
    // The id is the key, so two screens deleting the same quote meet in one entry; a refusal
    // leaves from here as an exception.
    suppressions.executer(d.id, {}, [&] { service.deleteDevis(d.id, journaliser); });
    return erreurJournal;
}

const StatutDevisLook& statutDevisLook(StatutDevis s) {
    static const StatutDevisLook looks[] = {
        {QColor(0x9E9E9E), "edit_note", "Brouillon", "En cours de rédaction"},
        {QColor(0xFF9800), "send", "Envoyé", "Envoyé au client"},
        {QColor(0x4CAF50), "check_circle", "Accepté", "Accepté par le client"},
        {QColor(0xF44336), "cancel", "Refusé", "Refusé par le client"},
        {QColor(0x757575), "event_busy", "Expiré", "Date de validité dépassée"},
        {QColor(0x2196F3), "receipt", "Converti", "Converti en facture"},
    };
    // The enum value is the row number, 0 to 5: rows must follow the order of StatutDevis, and a
    // new status needs its row here.
    return looks[static_cast<int>(s)];
}

bool confirmerDevis(QWidget* parent, const char* name, const QString& titre, const QString& texte, const QString& oui,
                    bool rouge) {
    QDialog dialog(parent);
    dialog.setObjectName(name);
    dialog.setWindowTitle(titre);
    auto* v = new QVBoxLayout(&dialog);
    auto* t = new QLabel(titre);
    t->setStyleSheet("font-size: 18px; font-weight: bold;");
    v->addWidget(t);
    auto* corps = new QLabel(texte);
    corps->setObjectName("dialogText");
    corps->setWordWrap(true);
    v->addWidget(corps);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* non = new QPushButton("Annuler");
    non->setObjectName("annulerButton");
    auto* yes = new QPushButton(oui);
    yes->setObjectName("ouiButton");
    yes->setDefault(true);
    if (rouge) yes->setStyleSheet("color: #F44336;");
    QObject::connect(non, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, &dialog, &QDialog::accept);
    row->addWidget(non);
    row->addWidget(yes);
    v->addLayout(row);
    // Cancel, Escape and closing the window all end as Rejected, hence false. The dialog is on the
    // stack and takes its widgets with it.
    return dialog.exec() == QDialog::Accepted;
}

QString decimalText(double v) {
    // Whole values below 1e15 keep one decimal. The rest get 15 significant digits, which hides
    // binary noise (0.1 + 0.2 gives "0.3") and writes 1e15 as "1e+15"; NaN and infinity go that
    // way too.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(v, 'f', 1);
    return QString::number(v, 'g', 15);
}

QString decimalAffiche(double v) { return decimalText(v).replace('.', ','); }

QString devisMoney(double amount) { return ventes::cashMoney(amount); }
QString devisDay(const DateTime& t) { return ventes::cashDayText(t); }
QString devisDayAtTime(const DateTime& t) { return ventes::cashDayAtTimeText(t); }

DateTime dateValiditeDe(const DateTime& dateDevis, std::int64_t dureeJours) {
    // 30 days are 720 hours, not a calendar step, so across a clock change the local hour can
    // shift by one.
    return dateDevis + std::chrono::hours(24) * dureeJours;
}

}  // namespace tavrin::devis
