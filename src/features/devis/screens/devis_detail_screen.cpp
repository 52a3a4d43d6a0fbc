/*
 * Shows one stored quote as a read-only sheet and runs the steps a user may take on it, from
 * sending to conversion and deletion. loadDevis reads the quote into devis_ and rebuild turns that
 * state into a page of body_: loading, not found, or fresh content. Status changes go through run,
 * which performs the service call as background work and gets back a closure for the widgets; on
 * success that closure calls loadDevis, so the sheet shows what was stored. The rights in droits_
 * decide which buttons and menu entries appear.
 */
#include "features/devis/screens/devis_detail_screen.h"

#include "core/widgets/screen_load.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "core/repository/lan_operation_key.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operations.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/devis/screens/devis_form_screen.h"
#include "core/services/print_preferences_service.h"
#include "features/devis/services/devis_pdf_service.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/widgets/envoi_email_dialog.h"
#include "features/parametres/services/parametres_service.h"
#include "platform/pdf/pdf_share.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/user_service.h"

namespace tavrin::devis {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
QString u8(const char* s) { return QString::fromUtf8(s); }

// The label has no parent until the caller adds it to a layout, whose widget then owns it. The
// object name is optional and gives the label a handle for lookups.
QLabel* label(const QString& text, const QString& style = {}, const char* name = nullptr) {
    auto* l = new QLabel(text);
    if (!style.isEmpty()) l->setStyleSheet(style);
    if (name) l->setObjectName(name);
    return l;
}

// Returns the frame and hands its layout back through v, which the caller then fills; the frame
// owns the layout. The style is keyed on the object name so the border applies to the frame and is
// not inherited by the labels inside.
QFrame* card(QVBoxLayout*& v) {
    auto* c = new QFrame;
    c->setObjectName("card");
    c->setStyleSheet("#card { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }");
    v = new QVBoxLayout(c);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(8);
    return c;
}

QFrame* divider() {
    auto* f = new QFrame;
    f->setFrameShape(QFrame::HLine);
    f->setStyleSheet("color: #E0E0E0;");
    return f;
}

QPushButton* actionButton(const QString& text, const char* name, const QString& colour, bool outlined = false) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setMinimumHeight(40);
    // In the outlined style %1 stands twice, for border and text, and a single arg call fills
    // both.
    b->setStyleSheet(outlined ? QString("QPushButton { border: 1px solid %1; color: %1; border-radius: 6px; background: white; }").arg(colour)
                              : QString("QPushButton { background: %1; color: white; border-radius: 6px; }").arg(colour));
    return b;
}

// The page stack above a screen, if it was pushed on one.
PageStack* pageStackOf(QWidget* w) {
    // Starts from the parent, so w itself is not considered. A null w gives nullptr, which
    // confirmDelete relies on when the sheet may already be gone.
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) return s;
    return nullptr;
}

// The document actions of the sheet, unless the application put others in their place.
void imprimerDevis(QWidget* context, const Devis& d) {
    // Called from a button's slot, and an exception must not escape into Qt's event loop, so a
    // failure to build or print the PDF becomes a message.
    try {
        const std::string bytes = DevisPdfService().generateDevisPdf(d);
        // The general settings may be absent; the print service is then given a null pointer in
        // place of the print settings.
        const auto generaux = parametres::ParametresService::instance().parametresGeneraux();
        PrintPreferencesService().printPdf(context, "Devis " + d.numero, generaux ? &generaux->impression : nullptr,
                                           "devis-" + d.numero, bytes, PdfPageFormat::a4(),
                                           PrintJobOptions{.supportsA4 = true, .supportsTicket = false});
    } catch (const std::exception& e) {
        showMessage(context, "Erreur PDF: " + QString::fromUtf8(e.what()), MessageKind::failure);
    }
}

void partagerDevis(QWidget* context, const Devis& d) {
    try {
        pdf::sharePdf(context, DevisPdfService().generateDevisPdf(d), "devis-" + d.numero + ".pdf");
    } catch (const std::exception& e) {
        showError(context, e);
    }
}

void envoyerDevisParEmail(QWidget* context, DevisService& service, const Devis& d) {
    // The callback copies the id instead of holding d, which refers to the sheet's devis_ and can
    // be replaced by a reload before the callback runs. The service is held by reference and must
    // outlive it.
    facturation::envoyerParEmail(context, facturation::envoiEmailDevisTexts(), d.clientEmail,
                                 [&service, id = d.id](const std::optional<std::string>& message) {
                                     return service.envoyerDevisParEmail(id, message);
                                 });
}

}  // namespace

DevisDetailScreen::DevisDetailScreen(std::string devisId, DevisScreenServices services, QWidget* parent)
    : QWidget(parent), devisId_(std::move(devisId)), services_(services) {
    setObjectName("DevisDetailScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bh = addColouredBand(root, "devisAppBar", QColor(AppTheme::primary), QMargins(8, 10, 16, 10));
    // Back to the page the quote was opened over.
    auto* back = bandIconButton("backButton", "arrow_back", Qt::white, QStringLiteral("Retour"));
    connect(back, &QPushButton::clicked, this, [this] { facturation::closePage(this); });
    bh->addWidget(back);
    title_ = label("Devis", "font-size: 18px; font-weight: bold;", "title");
    bh->addWidget(title_);
    bh->addStretch();
    struct BarButton {
        const char* name;
        const char* icon;
        const char* tip;
    };
    // The order matters: barButtons_ is used by position, here for the connections, in rebuild for
    // visibility and in buildActionsCard for forwarded clicks. A new button belongs at the end, or
    // those indexes must move with it.
    const BarButton buttons[] = {{"modifierButton", "edit", "Modifier"},
                                 {"genererPdfButton", "picture_as_pdf", "Générer PDF"},
                                 {"emailButton", "email", "Envoyer par email"},
                                 {"partagerButton", "share", "Partager"}};
    for (const auto& b : buttons) {
        auto* t = new QToolButton;
        t->setObjectName(b.name);
        t->setToolTip(u8(b.tip));
        t->setIcon(AppTheme::icon(b.icon, Qt::white, 22));
        t->setAutoRaise(true);
        bh->addWidget(t);
        barButtons_.push_back(t);
    }
    connect(barButtons_[0], &QToolButton::clicked, this, &DevisDetailScreen::navigateToEdit);
    connect(barButtons_[1], &QToolButton::clicked, this, [this] {
        if (!devis_) return;
        // The replacement is looked up at the click, not when the screen is built, so an action
        // installed later is still used; without one, the local function does the work.
        if (devisDocumentActions().imprimer) devisDocumentActions().imprimer(this, *devis_);
        else imprimerDevis(this, *devis_);
    });
    connect(barButtons_[2], &QToolButton::clicked, this, [this] {
        if (!devis_) return;
        if (devisDocumentActions().envoyerParEmail) devisDocumentActions().envoyerParEmail(this, *devis_);
        else envoyerDevisParEmail(this, services_.devisService(), *devis_);
    });
    connect(barButtons_[3], &QToolButton::clicked, this, [this] {
        if (!devis_) return;
        if (devisDocumentActions().partager) devisDocumentActions().partager(this, *devis_);
        else partagerDevis(this, *devis_);
    });
    menuButton_ = new QToolButton;
    menuButton_->setObjectName("menuButton");
    menuButton_->setIcon(AppTheme::icon("more_vert", Qt::white, 22));
    menuButton_->setAutoRaise(true);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menuButton_);
    menu->setObjectName("devisMenu");
    // The entries follow the quote as it stands when the menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Actions owned by the menu are deleted by clear, so entries from the previous opening do
        // not pile up.
        menu->clear();
        static const std::pair<const char*, const char*> texts[] = {
            {"send", "Marquer comme envoyé"}, {"accept", "Marquer comme accepté"}, {"refuse", "Marquer comme refusé"},
            {"convert", "Convertir en facture"}, {"duplicate", "Dupliquer"}, {"delete", "Supprimer"}};
        // The entries follow the order of menuKeys; the table only supplies their text, and a key
        // missing from it would get no entry.
        for (const auto& key : menuKeys())
            for (const auto& [k, t] : texts)
                if (key == k) {
                    QAction* a = menu->addAction(u8(t));
                    a->setObjectName(QString("menu_") + k);
                    // The key is captured by value because the loop variable is gone by the time
                    // the entry is chosen.
                    connect(a, &QAction::triggered, this, [this, key] { handleMenuAction(key); });
                }
    });
    menuButton_->setMenu(menu);
    bh->addWidget(menuButton_);

    // rebuild selects the first two pages by number: 0 is the loading page and 1 the "not found"
    // page. They must be added in this order, before content pages are appended behind them.
    body_ = new QStackedWidget;
    body_->addWidget(loadingPage());
    auto* missing = new QWidget;
    auto* mv = new QVBoxLayout(missing);
    mv->addWidget(label(u8("Devis non trouvé"), "font-size: 16px;", "notFound"), 0, Qt::AlignCenter);
    body_->addWidget(missing);
    root->addWidget(body_, 1);

    // A refresh event rereads the quote whatever value it carries.
    refreshWatch_ = services_.refresh().listen([this](const int&) { loadDevis(); });
    // Rights come first because the content and the menu depend on droits_, and later loads of the
    // quote do not read them again.
    loadPermissions();
    rebuild();
    loadDevis();
}

DevisDetailScreen::~DevisDetailScreen() = default;

void DevisDetailScreen::loadPermissions() {
    const auto& user = services_.userService().currentUser();
    // Without a signed-in user droits_ keeps its initial values.
    if (!user) return;
    // An administrator passes without a lookup; another user needs the named permission in the
    // quotes module.
    auto may = [&](const char* key) {
        return user->isAdmin || user->hasFeaturePermission(facturation::kModuleFacturationDevis, key);
    };
    // Filled by position, so this order must match the fields of droits_. They are all flags, and
    // a swap would compile while granting one right in place of another.
    droits_ = {may("modifier_devis"), may("envoyer_devis"), may("accepter_refuser_devis"), may("convertir_devis"),
               may("dupliquer_devis"), may("supprimer_devis"), may("pdf_devis"), may("email_devis")};
}

void DevisDetailScreen::loadDevis() {
    // Set before rebuild, which then shows the loading page and hides the bar buttons until the
    // answer comes.
    isLoading_ = true;
    rebuild();
    DevisService* service = &services_.devisService();
    // Loading has two steps: the first function only talks to the service and returns a closure,
    // and the closure touches the screen. Widget work must stay in the closure, because Qt widgets
    // belong to the GUI thread.
    load_.start(
        [self = this, service, id = devisId_]() -> std::function<void()> {
            auto d = service->getDevisById(id);
            return [self, d = std::move(d)] {
                // The service may find no quote; devis_ is then empty and rebuild shows the "not
                // found" page.
                self->devis_ = d;
                self->isLoading_ = false;
                self->rebuild();
            };
        },
        [self = this](const QString& error) {
            // A failed read leaves devis_ as it was: a quote already shown comes back together
            // with the error message, while a failed first load ends on the "not found" page.
            self->isLoading_ = false;
            self->rebuild();
            showMessage(self, "Erreur de chargement: " + error, MessageKind::failure);
        });
}

// Lists the actions that both the quote's state and the user's rights allow, in menu order. With
// full rights, a draft with lines gives send, duplicate and delete; an accepted quote still in
// date gives convert and delete; once expired, it keeps delete alone. buildActionsCard repeats the
// conditions for sending, answering and converting, so a change to one of them has to be made in
// both places.
std::vector<std::string> DevisDetailScreen::menuKeys() const {
    std::vector<std::string> keys;
    if (!devis_) return keys;
    const Devis& d = *devis_;
    if (d.statut == StatutDevis::brouillon && !d.lignes.empty() && droits_.envoyer) keys.push_back("send");
    if (d.statut == StatutDevis::envoye && droits_.accepterRefuser) {
        keys.push_back("accept");
        keys.push_back("refuse");
    }
    if (d.statut == StatutDevis::accepte && !d.estExpire() && droits_.convertir) keys.push_back("convert");
    if (d.statut == StatutDevis::brouillon && droits_.dupliquer) keys.push_back("duplicate");
    if (droits_.supprimer) keys.push_back("delete");
    return keys;
}

// Receives the keys made by menuKeys; an unknown key has no effect.
void DevisDetailScreen::handleMenuAction(const std::string& key) {
    if (key == "send") envoyerDevis();
    else if (key == "accept") accepterDevis();
    else if (key == "refuse") refuserDevis();
    else if (key == "convert") convertirEnFacture();
    else if (key == "delete") confirmDelete();
    else if (key == "duplicate") showMessage(this, u8("Fonctionnalité à venir"));
}

// Runs work away from the widgets and then the closure it returns, which may touch them. Messages
// go to context, or to this sheet when none is given; confirmDelete passes another widget because
// it closes the sheet. Work must therefore hold plain copies and QPointers, not references into
// devis_.
void DevisDetailScreen::run(std::function<std::function<void()>()> work, QWidget* context) {
    // The quote's actions are round trips on a client machine: on a worker,
    // one at a time, the sheet saying it is busy.
    QPointer<QWidget> ou(context ? context : this);
    // The sheet can be closed while the work runs; a QPointer turns null then, and the closures
    // test it before use.
    QPointer<DevisDetailScreen> self(this);
    // An action an earlier press made with its first values (a reason
    // corrected since): said, and the quote reloaded as stored.
    auto action = [work = std::move(work), ou, self]() -> std::function<void()> {
        try {
            // Exceptions other than the one caught below pass through to press_, whose error
            // callback shows their text without reloading the quote.
            return work();
        } catch (const LanOperationAppliedOtherwise& e) {
            // Returning a closure makes this case end like a finished action, so it can reload as
            // well as show the text. The text is copied because e does not outlive the catch
            // block.
            return [ou, self, raison = QString::fromUtf8(e.what())] {
                if (ou) showError(ou, raison);
                if (self) self->loadDevis();
            };
        }
    };
    press_.run(std::move(action),
               [ou](const QString& erreur) {
                   if (ou) showError(ou, erreur);
               },
               u8("Enregistrement en cours..."));
}

void DevisDetailScreen::envoyerDevis() {
    if (!devis_) return;
    DevisService* service = &services_.devisService();
    // Copied now, because a reload may replace devis_ while the work runs.
    const std::string id = devis_->id;
    QPointer<DevisDetailScreen> self(this);
    // Kept until it goes through: a press after a lost answer is the same send.
    static LanActionsParDocument envois;
    run([service, id, self]() -> std::function<void()> {
        // The second argument is empty because a send carries no value that could differ between
        // two presses; refuserDevis passes its reason there.
        envois.executer(id, {}, [&] { service->envoyerDevis(id); });
        // Reached only when the service call did not throw. The quote is then read again instead
        // of having its status set here, so fields changed by the service appear too.
        return [self] {
            if (!self) return;
            showMessage(self, u8("Devis marqué comme envoyé"), MessageKind::success);
            self->loadDevis();
        };
    });
}

void DevisDetailScreen::accepterDevis() {
    if (!devis_) return;
    DevisService* service = &services_.devisService();
    const std::string id = devis_->id;
    QPointer<DevisDetailScreen> self(this);
    // A separate store from the one for sending: both are keyed by the quote's id, so sharing one
    // would mix a send and an acceptance of the same quote.
    static LanActionsParDocument acceptations;
    run([service, id, self]() -> std::function<void()> {
        acceptations.executer(id, {}, [&] { service->accepterDevis(id); });
        return [self] {
            if (!self) return;
            showMessage(self, u8("Devis marqué comme accepté"), MessageKind::success);
            self->loadDevis();
        };
    });
}

// Asks for a reason in a modal dialog, then records the refusal through run. Cancelling or leaving
// the reason empty stops before the service is called.
void DevisDetailScreen::refuserDevis() {
    if (!devis_) return;
    QDialog dialog(this);
    dialog.setObjectName("refuserDevisDialog");
    dialog.setWindowTitle("Refuser le devis");
    auto* v = new QVBoxLayout(&dialog);
    v->addWidget(label("Refuser le devis", "font-size: 18px; font-weight: bold;"));
    v->addWidget(label("Indiquez la raison du refus:"));
    auto* field = new QPlainTextEdit;
    field->setObjectName("raisonField");
    field->setPlaceholderText("Raison du refus...");
    // Three lines of text plus 16 pixels for the frame and margins.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 16);
    v->addWidget(field);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* non = new QPushButton("Annuler");
    non->setObjectName("annulerButton");
    auto* oui = new QPushButton("Confirmer");
    oui->setObjectName("ouiButton");
    oui->setStyleSheet("color: #F44336;");
    connect(non, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(oui, &QPushButton::clicked, &dialog, &QDialog::accept);
    row->addWidget(non);
    row->addWidget(oui);
    v->addLayout(row);
    if (dialog.exec() != QDialog::Accepted) return;
    // Read while the dialog still exists: the field is its child and is destroyed with it when the
    // method ends.
    const std::string raison = field->toPlainText().toStdString();
    if (raison.empty()) return;
    DevisService* service = &services_.devisService();
    const std::string id = devis_->id;
    QPointer<DevisDetailScreen> self(this);
    // A reason corrected before pressing again is still the same refusal.
    static LanActionsParDocument refus;
    run([service, id, raison, self]() -> std::function<void()> {
        // The reason goes to executer as well as to the service, since it is the one value here
        // that can change between two presses. The case where an earlier press was applied with
        // another reason is handled in run.
        refus.executer(id, raison, [&] { service->refuserDevis(id, raison); });
        return [self] {
            if (!self) return;
            showMessage(self, u8("Devis marqué comme refusé"), MessageKind::success);
            self->loadDevis();
        };
    });
}

void DevisDetailScreen::convertirEnFacture() {
    if (!devis_) return;
    // The user confirms before anything is sent; declining leaves the quote untouched.
    if (!confirmerDevis(this, "convertirDialog", "Convertir en facture",
                   u8("Voulez-vous convertir ce devis en facture ?\n\nUne nouvelle facture sera créée avec les mêmes "
                      "informations."),
                   "Convertir", false))
        return;
    // Kept across presses and reopened sheets: a press after a lost answer
    // is the same conversion, and the server gives back its first invoice.
    static LanActionsParDocument conversions;
    const std::string id = devis_->id;
    DevisService* service = &services_.devisService();
    QPointer<DevisDetailScreen> self(this);
    run([service, id, self]() -> std::function<void()> {
        // Declared outside the inner lambda so the invoice is still there after executer returns;
        // the closure then takes its own copy for the message.
        facturation::Facture facture;
        conversions.executer(id, {}, [&] { facture = service->convertirDevisEnFacture(id); });
        return [self, facture] {
            if (!self) return;
            // Stays until dismissed or used; "Voir" opens the new invoice's sheet.
            showMessage(self, "Facture " + qs(facture.numero) + u8(" créée avec succès"), MessageKind::success,
                        std::chrono::hours(24), MessageAction{"Voir", [self, factureId = facture.id] {
                                                    // The message can outlive the sheet by hours, so
                                                    // both the sheet and the opener are tested again at
                                                    // the click.
                                                    if (self && factureOpener()) factureOpener()(self, factureId);
                                                }});
            self->loadDevis();
        };
    });
}

void DevisDetailScreen::navigateToFacture() {
    // Does nothing unless the quote has an invoice id and an opener is installed. A missing opener
    // thus leaves the button without effect instead of failing.
    if (devis_ && devis_->factureId && factureOpener()) factureOpener()(this, *devis_->factureId);
}

void DevisDetailScreen::navigateToEdit() {
    if (!devis_) return;
    // The form is given the quote's id, not this sheet's copy, along with the same services.
    auto* form = new DevisFormScreen(DevisFormScreen::Ouverture{.devisId = devis_->id}, services_);
    form->setAttribute(Qt::WA_DeleteOnClose);
    // Saved or not, the sheet shows the stored quote once the form is gone.
    connect(form, &QObject::destroyed, this, [this] { loadDevis(); });
    // Inside a page stack the form is pushed over the sheet and its closed signal pops it. Without
    // a stack it opens as a window of its own, and the same signal closes that window.
    if (PageStack* stack = pageStackOf(this)) {
        connect(form, &DevisFormScreen::closed, stack, [stack] { stack->pop(); });
        stack->push(form);
    } else {
        connect(form, &DevisFormScreen::closed, form, &QWidget::close);
        form->resize(1280, 800);
        form->show();
    }
}

void DevisDetailScreen::confirmDelete() {
    if (!devis_) return;
    // A full copy, not a reference: the confirmation dialog and the work both leave time for a
    // reload to replace devis_, while the deletion must concern the quote the user was asked
    // about.
    const Devis d = *devis_;
    if (!confirmerDevis(this, "supprimerDialog", "Supprimer le devis",
                   "Voulez-vous vraiment supprimer le devis " + qs(d.numero) + " ?", "Supprimer", true))
        return;
    // Messages go to the parent when there is one, because the sheet closes on success and would
    // take its own message with it.
    QWidget* context = parentWidget() ? parentWidget() : this;
    DevisService* service = &services_.devisService();
    JournalOperationService* journal = &services_.journalService();
    const auto& user = services_.userService().currentUser();
    // Read before the work starts and passed as plain text; without a signed-in user both are
    // empty strings.
    const std::string userId = user ? user->id : "", userName = user ? user->fullName() : "";
    QPointer<DevisDetailScreen> self(this);
    QPointer<QWidget> ou(context);
    run(
        [service, journal, d, userId, userName, self, ou]() -> std::function<void()> {
            // An empty result means success. A non-empty one is shown as an error, yet the sheet
            // closes in either case; a deletion that throws does not reach the closure and leaves
            // the sheet open.
            const QString erreurJournal = supprimerDevisJournalise(*service, *journal, d, userId, userName);
            return [self, ou, erreurJournal] {
                if (ou) {
                    if (erreurJournal.isEmpty()) showMessage(ou, u8("Devis supprimé"), MessageKind::success);
                    else showError(ou, erreurJournal);
                }
                if (!self) return;
                // A slot connected to closed may delete the sheet. self is read again on the next
                // line, and pageStackOf accepts the null it would then hold.
                emit self->closed();
                if (PageStack* stack = pageStackOf(self)) stack->pop();
            };
        },
        context);
}

// Brings the widgets in line with isLoading_ and devis_, and has to be called after either
// changes. Loading is tested first, so a quote kept from an earlier read stays hidden while a new
// one is fetched.
void DevisDetailScreen::rebuild() {
    if (isLoading_) {
        body_->setCurrentIndex(0);
        for (auto* b : barButtons_) b->hide();
        return;
    }
    if (!devis_) {
        title_->setText("Devis");
        for (auto* b : barButtons_) b->hide();
        body_->setCurrentIndex(1);
        return;
    }
    const Devis& d = *devis_;
    title_->setText(qs(d.numero));
    // Editing needs a draft as well as the right to modify. One right, for email, governs both the
    // email and the share buttons.
    barButtons_[0]->setVisible(d.statut == StatutDevis::brouillon && droits_.modifier);
    barButtons_[1]->setVisible(droits_.pdf);
    barButtons_[2]->setVisible(droits_.email);
    barButtons_[3]->setVisible(droits_.email);
    // A read-only sheet: the content is made again from the quote just read.
    QWidget* fresh = buildContent();
    body_->addWidget(fresh);
    // The new page is shown before the old one is removed, so the stack does not switch to another
    // page in between.
    body_->setCurrentWidget(fresh);
    if (content_) {
        body_->removeWidget(content_);
        // removeWidget does not delete the page. Deletion is deferred because a signal from one of
        // its own buttons may still be in progress.
        content_->deleteLater();
    }
    content_ = fresh;
}

// Needs a loaded quote, since devis_ is dereferenced without a test; rebuild guarantees that. The
// cards read the quote while they are built, and their buttons call methods that look at devis_
// again at the click.
QWidget* DevisDetailScreen::buildContent() {
    const Devis& d = *devis_;
    auto* w = new QWidget;
    w->setObjectName("devisContent");
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* leftScroll = new QScrollArea;
    leftScroll->setWidgetResizable(true);
    leftScroll->setFrameShape(QFrame::NoFrame);
    auto* left = new QWidget;
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(16, 16, 16, 16);
    lv->setSpacing(16);
    lv->addWidget(buildHeaderCard(d));
    lv->addWidget(buildLignesCard(d));
    // buildNotesCard dereferences the notes, so this test is its precondition.
    if (d.notes && !d.notes->empty()) lv->addWidget(buildNotesCard(d));
    // The stretch takes up spare height and keeps the cards at the top.
    lv->addStretch();
    leftScroll->setWidget(left);
    // The stretch factor gives this column the width left over by the side panel, which is fixed
    // at 350.
    row->addWidget(leftScroll, 1);

    auto* panel = new QScrollArea;
    panel->setObjectName("devisSidePanel");
    panel->setFixedWidth(350);
    panel->setWidgetResizable(true);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setStyleSheet("#devisSidePanel { background: #FAFAFA; border-left: 1px solid #E0E0E0; }");
    auto* right = new QWidget;
    right->setObjectName("devisSide");
    right->setStyleSheet("#devisSide { background: #FAFAFA; }");
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(16, 16, 16, 16);
    rv->setSpacing(16);
    rv->addWidget(buildStatusCard(d));
    rv->addWidget(buildTotalsCard(d));
    rv->addWidget(buildActionsCard(d));
    rv->addStretch();
    panel->setWidget(right);
    row->addWidget(panel);
    return w;
}

QWidget* DevisDetailScreen::buildHeaderCard(const Devis& d) {
    QVBoxLayout* v;
    QFrame* c = card(v);
    const auto& look = statutDevisLook(d.statut);
    // Read once, so the "EXPIRÉ" chip and the red date cannot disagree if the limit passes during
    // the build. It follows the date alone: a converted quote past its date carries the chip as
    // well.
    const bool expire = d.estExpire();
    auto* top = new QHBoxLayout;
    top->addWidget(label(qs(d.numero), "font-size: 24px; font-weight: bold;", "numero"));
    // The background is the status colour at an alpha of 26 out of 255, about a tenth.
    auto* chip = label(u8(look.label),
                       QString("color: %1; border: 1px solid %1; background: rgba(%2,%3,%4,26); border-radius: 12px; padding: 2px 10px;")
                           .arg(look.couleur.name())
                           .arg(look.couleur.red())
                           .arg(look.couleur.green())
                           .arg(look.couleur.blue()),
                       "statutChip");
    top->addWidget(chip);
    if (expire)
        top->addWidget(label(u8("EXPIRÉ"), "color: white; background: #F44336; border-radius: 12px; padding: 2px 10px;",
                             "expireChip"));
    top->addStretch();
    v->addLayout(top);
    auto* cols = new QGridLayout;
    const std::pair<const char*, QString> infos[] = {
        {"Type", d.type == TypeDevis::estimation ? "Estimation" : "Devis"},
        {"Date", devisDay(d.dateDevis)},
        {"Valable jusqu'au", devisDay(d.dateValidite)}};
    // Position 2 is the validity date; it takes the red style and the "validite" name, so
    // reordering infos means changing that index.
    for (int i = 0; i < 3; ++i) {
        cols->addWidget(label(u8(infos[i].first), "color: #757575; font-size: 12px;"), 0, i);
        cols->addWidget(label(infos[i].second, QString("font-weight: bold;%1").arg(i == 2 && expire ? " color: #F44336;" : ""),
                              i == 2 ? "validite" : nullptr),
                        1, i);
    }
    v->addLayout(cols);
    v->addWidget(divider());
    auto* client = new QHBoxLayout;
    auto* avatar = new QLabel;
    avatar->setPixmap(AppTheme::icon("person", QColor(AppTheme::primary), 28).pixmap(28, 28));
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet("background: #E3F2FD; border-radius: 22px;");
    client->addWidget(avatar, 0, Qt::AlignTop);
    auto* cv = new QVBoxLayout;
    cv->addWidget(label("Client", "color: #757575; font-size: 12px;"));
    cv->addWidget(label(qs(d.clientNom), "font-weight: bold;", "clientNom"));
    // Address, email and telephone take a line only when the quote has them.
    if (d.clientAdresse && !d.clientAdresse->isEmpty()) cv->addWidget(label(qs(d.clientAdresse->formatted())));
    if (d.clientEmail) cv->addWidget(label(u8("✉ ") + qs(*d.clientEmail)));
    if (d.clientTelephone) cv->addWidget(label(u8("☎ ") + qs(*d.clientTelephone)));
    client->addLayout(cv, 1);
    v->addLayout(client);
    // Both conditions are needed: the button below leads to navigateToFacture, which does nothing
    // without an invoice id.
    if (d.statut == StatutDevis::converti && d.factureId) {
        v->addWidget(divider());
        auto* box = new QFrame;
        box->setObjectName("conversionBox");
        box->setStyleSheet("#conversionBox { background: #E3F2FD; border-radius: 8px; }");
        auto* bh = new QHBoxLayout(box);
        auto* icon = new QLabel;
        icon->setPixmap(AppTheme::icon("receipt", QColor(0x2196F3), 24).pixmap(24, 24));
        bh->addWidget(icon);
        auto* bv = new QVBoxLayout;
        bv->addWidget(label("Devis converti en facture", "font-weight: bold;", "conversionTitle"));
        if (d.dateConversion) bv->addWidget(label("Le " + devisDayAtTime(*d.dateConversion), "color: #757575;"));
        bh->addLayout(bv, 1);
        auto* voir = new QPushButton("Voir la facture");
        voir->setObjectName("voirFactureButton");
        voir->setFlat(true);
        connect(voir, &QPushButton::clicked, this, &DevisDetailScreen::navigateToFacture);
        bh->addWidget(voir);
        v->addWidget(box);
    }
    return c;
}

QWidget* DevisDetailScreen::buildLignesCard(const Devis& d) {
    QVBoxLayout* v;
    QFrame* c = card(v);
    v->addWidget(label("Lignes du devis", "font-size: 16px; font-weight: bold;"));
    auto* table = new QFrame;
    table->setObjectName("lignesTable");
    table->setStyleSheet("#lignesTable { border: 1px solid #E0E0E0; border-radius: 4px; }");
    auto* g = new QGridLayout(table);
    g->setHorizontalSpacing(12);
    const char* heads[] = {"Description", "Qté", "Prix U. HT", "Remise", "TVA", "Total HT"};
    for (int i = 0; i < 6; ++i) {
        auto* h = label(u8(heads[i]), "font-weight: bold; background: #F5F5F5; padding: 6px;");
        h->setAlignment(i == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(h, 0, i);
    }
    g->setColumnStretch(0, 3);
    // Row 0 holds the headings, so the first quote line is grid row 1. Cell names count from the
    // line instead: the first line has cell_0_1 to cell_0_5.
    int r = 1;
    for (const auto& l : d.lignes) {
        auto* desc = new QVBoxLayout;
        desc->addWidget(label(qs(l.description), "font-weight: bold;"));
        if (!l.code.empty()) desc->addWidget(label(qs(l.code), "color: #757575; font-size: 11px;"));
        g->addLayout(desc, r, 0);
        // Only "montant" is an amount; any other kind is a percentage, as the line's total reckons it.
        const QString remise = l.remiseType == "montant" ? devisMoney(l.remise) : decimalAffiche(l.remise) + "%";
        // The last cell works out the net in place: 3 units at 2500 with a discount of 500 for the
        // line show 7000, the same figure as montantHT.
        const QString cells[] = {decimalAffiche(l.quantite), devisMoney(l.prixUnitaireHT), remise,
                                 decimalAffiche(l.tauxTva) + "%",
                                 devisMoney(l.quantite * l.prixUnitaireHT - l.montantRemise())};
        for (int i = 0; i < 5; ++i) {
            auto* cell = label(cells[i], i == 4 ? "font-weight: bold;" : "");
            cell->setObjectName(QString("cell_%1_%2").arg(r - 1).arg(i + 1));
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->addWidget(cell, r, i + 1);
        }
        ++r;
    }
    v->addWidget(table);
    return c;
}

// Requires d.notes to be set; buildContent makes sure of it.
QWidget* DevisDetailScreen::buildNotesCard(const Devis& d) {
    QVBoxLayout* v;
    QFrame* c = card(v);
    v->addWidget(label("Notes", "font-size: 16px; font-weight: bold;"));
    auto* t = label(qs(*d.notes), {}, "notesText");
    t->setWordWrap(true);
    v->addWidget(t);
    return c;
}

QWidget* DevisDetailScreen::buildStatusCard(const Devis& d) {
    const auto& look = statutDevisLook(d.statut);
    auto* c = new QFrame;
    c->setObjectName("statusCard");
    c->setStyleSheet(QString("#statusCard { background: rgba(%1,%2,%3,26); border-radius: 8px; }")
                         .arg(look.couleur.red())
                         .arg(look.couleur.green())
                         .arg(look.couleur.blue()));
    auto* v = new QVBoxLayout(c);
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon(look.icone, look.couleur, 48).pixmap(48, 48));
    v->addWidget(icon, 0, Qt::AlignCenter);
    v->addWidget(label(u8(look.label), QString("font-weight: bold; color: %1;").arg(look.couleur.name()), "statutLabel"), 0,
                 Qt::AlignCenter);
    v->addWidget(label(u8(look.description), "color: #757575; font-size: 12px;"), 0, Qt::AlignCenter);
    const auto jours = d.joursRestants();
    // Expiry is tested first, so a sent quote past its date shows the expired box and not the
    // remaining days. Statuses other than envoye get no box while the date holds.
    if (d.estExpire()) {
        // joursRestants is zero or negative here, so the sign is turned: 36 hours past gives -1
        // and shows 1.
        v->addWidget(label(u8("Expiré depuis ") + QString::number(-jours) + " jour(s)",
                           "background: #FFEBEE; color: #F44336; font-weight: bold; padding: 8px; border-radius: 6px;",
                           "expiryBox"),
                     0, Qt::AlignCenter);
    } else if (d.statut == StatutDevis::envoye) {
        // Less than a whole day left counts as 0 and takes the "aujourd'hui" wording; 36 hours
        // left shows 1.
        v->addWidget(label(jours < 1 ? u8("Expire aujourd'hui") : "Valable encore " + QString::number(jours) + " jour(s)",
                           "background: white; font-weight: bold; padding: 8px; border-radius: 6px;", "expiryBox"),
                     0, Qt::AlignCenter);
    }
    return c;
}

QWidget* DevisDetailScreen::buildTotalsCard(const Devis& d) {
    QVBoxLayout* v;
    QFrame* c = card(v);
    v->addWidget(label("Totaux", "font-size: 16px; font-weight: bold;"));
    // Adds one line of text and amount in a shared style. The name is given to the amount label;
    // the VAT lines per rate pass nullptr because their number varies.
    auto row = [&](const QString& text, double amount, const char* name, bool bold = false, int size = 14,
                   QString colour = {}) {
        const QString style = QString("font-size: %1px;%2%3")
                                  .arg(size)
                                  .arg(bold ? " font-weight: bold;" : "")
                                  .arg(colour.isEmpty() ? "" : " color: " + colour + ";");
        auto* h = new QHBoxLayout;
        h->addWidget(label(text, style));
        h->addStretch();
        h->addWidget(label(devisMoney(amount), style, name));
        v->addLayout(h);
    };
    row("Sous-total HT", d.sousTotalHT(), "sousTotalHT");
    // Shown as a deduction: a discount of 230 appears as -230, and a quote without a global
    // discount has no such line.
    if (d.remiseGlobale > 0) row("Remise globale", -d.montantRemiseGlobale(), "remiseGlobale", false, 14, "#4CAF50");
    v->addWidget(divider());
    row("Total HT", d.totalHT(), "totalHT", true);
    // The amounts per rate already include the global discount, so they lead to the total VAT
    // below: 0 at 0% and 311.85 at 19.25% go with a total of 311.85.
    for (const auto& t : d.detailTva()) row("TVA (" + decimalAffiche(t.taux) + "%)", t.montantTva, nullptr, false, 12);
    row("Total TVA", d.totalTVA(), "totalTVA");
    v->addWidget(divider());
    row("Total TTC", d.totalTTC(), "totalTTC", true, 20, QColor(AppTheme::primary).name());
    return c;
}

QWidget* DevisDetailScreen::buildActionsCard(const Devis& d) {
    QVBoxLayout* v;
    QFrame* c = card(v);
    c->setObjectName("actionsCard");
    v->addWidget(label("Actions", "font-weight: bold;"));
    // Same conditions as in menuKeys, but judged when the sheet is built, whereas the menu judges
    // them each time it opens.
    if (d.statut == StatutDevis::brouillon && !d.lignes.empty() && droits_.envoyer) {
        auto* b = actionButton(u8("Marquer comme envoyé"), "envoyerButton", "#FF9800");
        connect(b, &QPushButton::clicked, this, &DevisDetailScreen::envoyerDevis);
        v->addWidget(b);
    }
    if (d.statut == StatutDevis::envoye && droits_.accepterRefuser) {
        auto* a = actionButton(u8("Marquer comme accepté"), "accepterButton", "#4CAF50");
        connect(a, &QPushButton::clicked, this, &DevisDetailScreen::accepterDevis);
        v->addWidget(a);
        auto* r = actionButton(u8("Marquer comme refusé"), "refuserButton", "#F44336");
        connect(r, &QPushButton::clicked, this, &DevisDetailScreen::refuserDevis);
        v->addWidget(r);
    }
    if (d.statut == StatutDevis::accepte && !d.estExpire() && droits_.convertir) {
        auto* b = actionButton("Convertir en facture", "convertirButton", QColor(AppTheme::primary).name());
        b->setMinimumHeight(52);
        connect(b, &QPushButton::clicked, this, &DevisDetailScreen::convertirEnFacture);
        v->addWidget(b);
    }
    v->addWidget(divider());
    if (droits_.pdf) {
        auto* b = actionButton(u8("Télécharger PDF"), "telechargerPdfButton", QColor(AppTheme::primary).name(), true);
        // The click is passed on to the bar button, so the choice between an installed action and
        // the local one stays in a single place. It relies on the button order set in the
        // constructor, as do the email and share buttons below.
        connect(b, &QPushButton::clicked, barButtons_[1], &QToolButton::click);
        v->addWidget(b);
    }
    if (droits_.email) {
        auto* e = actionButton("Envoyer par email", "envoyerEmailButton", "#2196F3");
        connect(e, &QPushButton::clicked, barButtons_[2], &QToolButton::click);
        v->addWidget(e);
        auto* s = actionButton("Partager", "partagerActionButton", QColor(AppTheme::primary).name(), true);
        connect(s, &QPushButton::clicked, barButtons_[3], &QToolButton::click);
        v->addWidget(s);
    }
    return c;
}

}  // namespace tavrin::devis
