/*
 * Backs the invoicing screens with display formatting, page navigation and the validate, cancel,
 * print and e-mail flows. Validating and cancelling first confirm in a modal dialog, then hand the
 * service call to a worker, and finish by running onDone and showing a message. Printing and
 * e-mailing go through replaceable hooks or the module's own services. Process-wide state is the
 * hooks, the set of invoices being validated with its mutex, and the per-document records that tie
 * repeated presses together. Callbacks that run after the worker hold their widgets through
 * QPointer, since a screen may close meanwhile.
 */
#include "features/facturation/screens/facturation_screen_support.h"

#include "core/widgets/screen_load.h"
#include "features/facturation/screens/facture_detail_screen.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_operation_key.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/lan_operations.h"
#include "core/services/print_preferences_service.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/facturation/services/facturation_service.h"
#include "features/facturation/services/pdf_service.h"
#include "features/facturation/widgets/envoi_email_dialog.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "features/ventes/services/document_settings.h"
#include "platform/number_format.h"
#include "platform/pdf_page_format.h"

namespace tavrin::facturation {

namespace {
// Function-local static: one set of hooks serves the whole process, built empty on first use. An
// empty member means the module's own implementation runs.
FacturePdfHooks& fsHooks() {
    static FacturePdfHooks h;
    return h;
}
}  // namespace

// The struct owns none of its services, so a pointer that is set must outlive the screens holding
// a copy. The choice between it and the shared instance is made anew at each call.
IsarDatabaseService& FacturationScreenServices::db() const { return database ? *database : IsarDatabaseService::instance(); }
FacturationService& FacturationScreenServices::service() const {
    return facturation ? *facturation : FacturationService::instance();
}
users::UserService& FacturationScreenServices::userService() const {
    return users ? *users : users::UserService::instance();
}
PostedValueNotifier<int>& FacturationScreenServices::refresh() const {
    return refreshCounter ? *refreshCounter : DataRepositoryFeed::instance().refreshCounter();
}

// Replaces both hooks at once: a member left out of the new value becomes empty, so passing {}
// restores the module's own generator and e-mail dialog together.
void setFacturePdfHooks(FacturePdfHooks h) { fsHooks() = std::move(h); }
const FacturePdfHooks& facturePdfHooks() { return fsHooks(); }

// An exception from the generator passes straight through; genererPdfFlow relies on that to show
// its reason.
std::string genererFacturePdf(const Facture& f) {
    if (!fsHooks().generateInvoicePdf) return PdfService().generateInvoicePdf(f);
    return fsHooks().generateInvoicePdf(f);
}

// There is no default case, so a value outside the enumerators drops to the empty presentation at
// the end. The two partial statuses carry an empty description, which callers have to expect.
StatutPresentation statutPresentation(StatutFacture s) {
    switch (s) {
        case StatutFacture::brouillon:
            return {"Brouillon", QColor("#9E9E9E"), "edit_note", QString::fromUtf8("Cette facture peut être modifiée")};
        case StatutFacture::validee:
            return {QString::fromUtf8("Validée"), QColor("#2196F3"), "check_circle_outline", "En attente de paiement"};
        case StatutFacture::envoyee:
            return {QString::fromUtf8("Envoyée"), QColor("#FF9800"), "send", QString::fromUtf8("Envoyée au client")};
        case StatutFacture::partiellementPayee:
            return {QString::fromUtf8("Partiellement payée"), QColor("#FFC107"), "hourglass_empty", {}};
        case StatutFacture::payee:
            return {QString::fromUtf8("Payée"), QColor("#4CAF50"), "paid", QString::fromUtf8("Entièrement réglée")};
        case StatutFacture::annulee:
            return {QString::fromUtf8("Annulée"), QColor("#F44336"), "cancel", QString::fromUtf8("Cette facture a été annulée")};
        case StatutFacture::nonRemboursee:
            return {QString::fromUtf8("Non remboursée"), QColor("#E91E63"), "pending_actions", "En attente de remboursement"};
        case StatutFacture::remboursee:
            return {QString::fromUtf8("Remboursée"), QColor("#9C27B0"), "check_circle", QString::fromUtf8("Remboursement effectué")};
        case StatutFacture::partiellementRemboursee:
            return {QString::fromUtf8("Partiellement remboursée"), QColor("#673AB7"), "hourglass_empty", {}};
    }
    return {};
}

// A new status needs an entry here, a larger size here and in the header, and a case in
// statutPresentation. Removing an entry but keeping the 9 would still compile, with the last slot
// filled by the value zero.
const std::array<StatutFacture, 9>& statutsFacture() {
    static const std::array<StatutFacture, 9> all{
        StatutFacture::brouillon,     StatutFacture::validee,       StatutFacture::envoyee,
        StatutFacture::partiellementPayee, StatutFacture::payee,    StatutFacture::annulee,
        StatutFacture::nonRemboursee, StatutFacture::remboursee,    StatutFacture::partiellementRemboursee};
    return all;
}

// The order of the tests matters: the supplier category is checked first, so a supplier's invoice
// keeps that label even if it also passes the third-party test.
NatureFacture natureFacture(const Facture& f) {
    if (f.categorie == CategorieFacture::fournisseur) return {"Facture fournisseur", QColor("#B45309")};
    if (isFactureTiersPayant(f)) return {"Facture tiers payant", QColor("#0D9488")};
    return {"Facture client", QColor("#006699")};
}

// A third-party invoice names its counterpart in referenceExterne; a client's invoice carries it
// in the notes. "TIERS_PAYANT|CNSS|80|8000|2000|TKT26000001-TP" splits into six fields, and the
// one at index 5 gives "TKT26000001-TP".
std::optional<std::string> factureReferenceCroisee(const Facture& f) {
    if (isFactureTiersPayant(f)) return f.referenceExterne;
    // rfind from position 0 tests only the start of the string, so the marker further inside
    // ordinary notes does not count.
    if (!f.notes || f.notes->rfind("TIERS_PAYANT|", 0) != 0) return std::nullopt;
    const QStringList fields = QString::fromStdString(*f.notes).split('|');
    // split keeps empty parts, so blank fields in the middle do not shift the reference from index
    // 5. Notes with fewer than six fields give none, as does a blank sixth field.
    if (fields.size() < 6) return std::nullopt;
    const QString ref = fields[5].trimmed();
    if (ref.isEmpty()) return std::nullopt;
    return ref.toStdString();
}

QString ecranTexte(const std::string& s) { return QString::fromStdString(s); }
QString ecranMontant(double amount) { return ecranTexte(AppConstants::formatLocaleCurrency(amount)); }
QString ecranNombre(double v) { return ecranTexte(formatDouble(v)).replace('.', ','); }
// Day and month are read after toLocal, because near midnight the local date can differ from the
// stored one. Padding to two digits turns 4 March 2026 into "04/03/2026".
QString ecranJour(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QString("%1/%2/%3").arg(l.day(), 2, 10, QChar('0')).arg(l.month(), 2, 10, QChar('0')).arg(l.year());
}
QString ecranJourHeure(const DateTime& t) {
    const DateTime l = t.toLocal();
    // ecranJour converts to local time itself, so it is handed t and not the converted l.
    return ecranJour(t) + QString(" %1:%2").arg(l.hour(), 2, 10, QChar('0')).arg(l.minute(), 2, 10, QChar('0'));
}
QString remiseText(const LigneFacture& l) {
    // An amount discount reads as money, not as a rate: "10.0%" for 10 XAF misleads.
    if (l.remiseType == "montant") return ecranMontant(l.remise);
    return ecranNombre(l.remise) + "%";
}
// What the line itself says it comes to, made on the grid as the totals add it.
double ligneTotalHT(const LigneFacture& l) { return l.montantHT(); }

// With nobody signed in every right is refused. An administrator passes before the permission is
// looked up, so the feature name only matters for other users.
bool hasFacturationRight(const users::UserService& users, const char* feature) {
    const auto user = users.currentUser();
    if (!user) return false;
    return user->isAdmin || user->hasFeaturePermission(kModuleFacturationDevis, feature);
}

// Hands page to the nearest PageStack, or makes it a window that deletes itself on close. Callers
// pass a freshly created page and keep no pointer to it.
void openPage(QWidget* opener, QWidget* page, std::function<void()> onClosed) {
    QPointer<QWidget> guard(opener);
    // One connection to destroyed serves both routes below. With opener as context object, Qt
    // drops the connection when opener dies. The signal comes from the page's destructor, so
    // onClosed must not touch the page.
    if (onClosed)
        QObject::connect(page, &QObject::destroyed, opener, [guard, onClosed] {
            if (guard) onClosed();
        });
    // The search begins with opener itself, so a PageStack can be passed directly as the opener.
    for (QWidget* w = opener; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            stack->push(page);
            return;
        }
    // Outside a page stack (a screen shown alone): the page gets its own window.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->resize(1280, 800);
    page->show();
}

namespace {

// Runs its action on a left click released over the widget it watches.
class ClicOuvre : public QObject {
public:
    // Parented to the row, so the filter is destroyed with it and nobody else has to delete it.
    ClicOuvre(QWidget* row, std::function<void()> action) : QObject(row), action_(std::move(action)) {}

protected:
    // Both halves of a left click are consumed by returning true, so the row's own handlers see
    // neither; the action runs on the release only.
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The type test must stay to the left of the cast: only for these two types is the event
        // known to be a QMouseEvent.
        const bool gauche = (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) &&
                            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
        if (!gauche) return QObject::eventFilter(watched, e);
        if (e->type() == QEvent::MouseButtonRelease) action_();
        return true;
    }

private:
    std::function<void()> action_;
};

}  // namespace

// The services struct and the id are copied into the click action, so the caller's own may go away
// once this returns. A new sheet is built at each click.
void ouvrirFactureAuClic(QWidget* row, const FacturationScreenServices& services, std::string factureId,
                         std::function<void()> onClosed) {
    row->setCursor(Qt::PointingHandCursor);
    QPointer<QWidget> guard(row);
    row->installEventFilter(new ClicOuvre(row, [guard, services, factureId = std::move(factureId), onClosed] {
        if (guard) openPage(guard, new FactureDetailScreen(services, factureId), onClosed);
    }));
}

// Starts from the parent, as the page is looked for inside a stack. A page covered by another one
// is left alone instead of popping the wrong page; without a stack, the page's window is closed.
void closePage(QWidget* page) {
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            if (stack->top() == page) stack->pop();
            return;
        }
    page->close();
}

namespace {

// Builds the dialog without showing it. Only the cancel button is wired here: the caller finds
// "confirmButton" by name and decides when to accept, at once for a validation, after the worker's
// answer for a cancellation. The caller also runs and deletes the dialog. A non-null field adds
// the reason box and receives its pointer.
QDialog* fsConfirmDialog(QWidget* context, const char* name, const QString& title, const QString& text,
                       const QString& okText, bool danger, QPlainTextEdit** field = nullptr) {
    auto* d = new QDialog(context ? context->window() : nullptr);
    d->setObjectName(name);
    d->setWindowTitle(title);
    // Both flows delete the dialog themselves after exec; deletion on close as well would free it
    // twice.
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* v = new QVBoxLayout(d);
    // The title is placed inside markup, so it is escaped to keep characters such as < from being
    // read as tags.
    auto* t = new QLabel("<b>" + title.toHtmlEscaped() + "</b>");
    v->addWidget(t);
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    v->addWidget(l);
    if (field) {
        v->addWidget(new QLabel(QString::fromUtf8("Motif d'annulation")));
        *field = new QPlainTextEdit;
        (*field)->setObjectName("motifField");
        (*field)->setFixedHeight(56);
        v->addWidget(*field);
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("cancelButton");
    auto* ok = new QPushButton(okText);
    ok->setObjectName("confirmButton");
    ok->setDefault(true);
    if (danger) ok->setStyleSheet("QPushButton { color: white; background: #C42B1C; border-radius: 4px; padding: 6px 12px; }");
    row->addWidget(cancel);
    row->addWidget(ok);
    v->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    return d;
}

}  // namespace

namespace {
// The invoices whose validation runs now, on any screen: a press on one of
// them does nothing until it is over.
std::mutex& fsValidationsMutex() {
    static std::mutex m;
    return m;
}
std::set<std::string>& fsValidationsEnCours() {
    static std::set<std::string> enCours;
    return enCours;
}
}  // namespace

// Takes the lock because the worker thread removes ids from the same set.
bool validationFactureEnCours(const std::string& factureId) {
    const std::lock_guard lock(fsValidationsMutex());
    return fsValidationsEnCours().contains(factureId);
}

void validerFactureFlow(QWidget* context, const FacturationScreenServices& services, const std::string& factureId,
                        std::function<void()> onDone) {
    // An early exit that spares the user a pointless dialog. The check that really reserves the
    // invoice is the insert further down.
    if (validationFactureEnCours(factureId)) return;
    QDialog* d = fsConfirmDialog(context, "validerDialog", "Valider la facture",
                               QString::fromUtf8("Voulez-vous valider cette facture ? Elle ne pourra plus être modifiée."),
                               "Valider", false);
    QObject::connect(d->findChild<QPushButton*>("confirmButton"), &QPushButton::clicked, d, &QDialog::accept);
    const bool ok = d->exec() == QDialog::Accepted;
    delete d;
    if (!ok || !context) return;
    {
        const std::lock_guard lock(fsValidationsMutex());
        // Checks and reserves in one locked step: the dialog ran its own event loop, so another
        // screen may have started the same validation meanwhile. insert reports false for an id
        // already present.
        if (!fsValidationsEnCours().insert(factureId).second) return;
    }
    // The validation (a LAN round trip on a client machine) runs on a
    // worker; the screen says it is busy meanwhile.
    showMessage(context, QString::fromUtf8(kValidationEnCours), MessageKind::info, std::chrono::seconds(30));
    QPointer<QWidget> guard(context);
    // Everything the worker needs is read here, before it starts: services is only a reference and
    // may be gone by then. With nobody signed in, the id is empty and the name is "Inconnu".
    FacturationService* service = &services.service();
    const auto user = services.userService().currentUser();
    const std::string userId = user ? user->id : "", userName = user ? user->fullName() : "Inconnu";
    // The callbacks hold this pointer too, so the load survives the return from this function.
    auto tache = std::make_shared<ventes::LatestLoad>(context);
    tache->start(
        [service, factureId, userId, userName, guard, onDone, tache]() -> std::function<void()> {
            // Kept across presses: a press after lost answers is the same validation.
            static LanActionsParDocument validations;
            // Its destructor frees the id whether the service call returns or throws, so a failed
            // validation can be tried again. It runs before the returned closure does, so onDone
            // already finds the invoice free.
            struct Fin {
                std::string id;
                ~Fin() {
                    const std::lock_guard lock(fsValidationsMutex());
                    fsValidationsEnCours().erase(id);
                }
            } fin{factureId};
            // Stays empty when the accounting entry was posted; otherwise it receives the reason,
            // which picks the warning instead of the success message below.
            std::string ecritureNonGeneree;
            validations.executer(factureId, {},
                                 [&] { service->validerFacture(factureId, userId, userName, &ecritureNonGeneree); });
            // If the screen has closed, nothing is reported, but the validation itself has already
            // taken place.
            return [guard, onDone, tache, ecritureNonGeneree] {
                if (!guard) return;
                if (onDone) onDone();
                // Validated, yet not in the books: said, not passed off as done.
                if (!ecritureNonGeneree.empty())
                    showMessage(guard,
                                QString::fromUtf8(kFactureValideeSansEcriture) + QString::fromStdString(ecritureNonGeneree),
                                MessageKind::warning, std::chrono::seconds(10));
                else
                    showMessage(guard, QString::fromUtf8("Facture validée"), MessageKind::success);
            };
        },
        [guard, tache](const QString& erreur) {
            if (guard) showError(guard, erreur);
        });
}

// The dialog closes by itself only after a successful cancellation; an error leaves it open for
// another press. onDone also runs if the dialog is dismissed after learning that the invoice was
// already cancelled.
void annulerFactureFlow(QWidget* context, const FacturationScreenServices& services, const std::string& factureId,
                        std::function<void()> onDone) {
    QPlainTextEdit* motif = nullptr;
    QDialog* d = fsConfirmDialog(context, "annulationDialog", "Annuler la facture",
                               QString::fromUtf8("Cette action est irréversible. Êtes-vous sûr ?"),
                               QString::fromUtf8("Confirmer l'annulation"), true, &motif);
    FacturationService* service = &services.service();
    // Kept across presses and reopened dialogs: a press after lost answers is
    // the same cancellation, not a second one the server would refuse.
    static LanActionsParDocument annulations;
    // The cancellation (a round trip on a client machine) runs on a worker;
    // the dialog stays up, its button greyed, until the answer.
    auto* press = new BusyPress(d);
    auto* confirmer = d->findChild<QPushButton*>("confirmButton");
    // Cancelled by an earlier press with its first reason: the list reloads
    // once the dialog closes, whichever way.
    auto annuleeAutrement = std::make_shared<bool>(false);
    QObject::connect(confirmer, &QPushButton::clicked, d, [d, motif, service, factureId, press, confirmer, annuleeAutrement] {
        // The reason is read here because the worker must not touch widgets.
        const std::string raison = motif->toPlainText().toStdString();
        QPointer<QDialog> dialogue(d);
        press->run(
            [service, factureId, raison, dialogue, annuleeAutrement]() -> std::function<void()> {
                // This exception is caught on the worker and turned into a normal result, so it
                // can set the flag as well as show the text. The message is copied because the
                // exception ends with the catch block.
                try {
                    annulations.executer(factureId, raison, [&] { service->annulerFacture(factureId, raison); });
                } catch (const LanOperationAppliedOtherwise& e) {
                    // The dialog stays open with the reason typed since, which was not recorded.
                    return [dialogue, annuleeAutrement, raison = QString::fromUtf8(e.what())] {
                        *annuleeAutrement = true;
                        if (dialogue) showError(dialogue, raison);
                    };
                }
                return [dialogue] {
                    if (dialogue) dialogue->accept();
                };
            },
            [dialogue](const QString& erreur) {
                // The dialog stays open with the typed reason.
                if (dialogue) showError(dialogue, erreur);
            },
            QString::fromUtf8("Annulation de la facture en cours..."), {confirmer});
    });
    const bool ok = d->exec() == QDialog::Accepted;
    delete d;
    if (!context) return;
    // Dismissed without a fresh success: the caller reloads only if an earlier press had in fact
    // cancelled the invoice, and no success message is shown.
    if (!ok) {
        if (*annuleeAutrement && onDone) onDone();
        return;
    }
    if (onDone) onDone();
    showMessage(context, QString::fromUtf8("Facture annulée"), MessageKind::warning);
}

// The bytes are made before the printer is involved, so a failed generation prints nothing.
// Failures of either step end in the same message.
void genererPdfFlow(QWidget* context, const Facture& f) {
    QPointer<QWidget> guard(context);
    try {
        const std::string bytes = genererFacturePdf(f);
        const auto settings = ventes::documentSettings();
        // Points into settings, which must therefore stay in scope until printPdf returns; null
        // when there are no settings.
        const parametres::ParametresImpression* imp = settings ? &settings->impression : nullptr;
        PrintPreferencesService().printPdf(context, "Facture " + f.numero, imp, "facture-" + f.numero, bytes,
                                           PdfPageFormat::a4(), PrintJobOptions{.supportsA4 = true, .supportsTicket = false});
    } catch (const std::exception& e) {
        if (guard)
            showMessage(guard, QString::fromUtf8("Erreur lors de la génération du PDF: ") + QString::fromUtf8(e.what()),
                        MessageKind::failure);
    }
}

// The hook replaces the whole exchange, dialog included. Otherwise the send goes to the
// process-wide FacturationService, as this flow receives no services struct; only the id is
// captured, not the invoice.
void envoyerEmailFlow(QWidget* context, const Facture& f) {
    if (fsHooks().envoyerFactureParEmail) return fsHooks().envoyerFactureParEmail(context, f);
    const std::string id = f.id;
    envoyerParEmail(context, envoiEmailFactureTexts(), f.clientEmail,
                    [id](const std::optional<std::string>& message) {
                        return FacturationService::instance().envoyerFactureParEmail(id, message);
                    });
}

}  // namespace tavrin::facturation
