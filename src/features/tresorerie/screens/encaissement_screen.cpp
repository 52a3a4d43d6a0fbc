/*
 * Shows customer invoices beside a detail panel and takes payments for them through a modal sheet.
 * A load reads invoices and accounts from the treasury service, then its returned closure replaces
 * the screen's state and redraws counts, list and detail in one go. The search field narrows only
 * the shown list, while the chosen invoice is held as a separate copy that each load finds again
 * by id. The sheet works on its own copies of invoice, accounts and account id, validates the
 * amount, records the payment and calls back, upon which the screen closes it and reloads. Both
 * parts hand their service calls to a LatestLoad as a job returning a closure for the widget
 * updates, plus a failure handler.
 */
#include "features/tresorerie/screens/encaissement_screen.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/amount_validator.h"
#include "core/widgets/number_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/refresh_follower.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/tresorerie/screens/tresorerie_screen_support.h"
#include "features/tresorerie/widgets/tresorerie_page_header.h"
#include "features/ventes/screens/card_list.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::tresorerie {

using facturation::Facture;
using facturation::ModeReglement;

namespace {

const QColor kEncPrimary(0x00, 0x66, 0x99);
const QColor kEncGreen(0x4C, 0xAF, 0x50);
const QColor kEncOrange(0xFF, 0x98, 0x00);
const QColor kEncGrey(0x75, 0x75, 0x75);
const QColor kEncBlue(0x21, 0x96, 0xF3);

QString encText(const std::string& s) { return QString::fromStdString(s); }

QFrame* encDivider() {
    auto* f = new QFrame;
    f->setFrameShape(QFrame::HLine);
    f->setStyleSheet("color: #EEEEEE;");
    return f;
}

// The bar counts in thousandths so small payments still show: a ratio of 0.336 becomes 336 of
// 1000. The clamp comes first because QProgressBar ignores a value outside its range, so a ratio
// above 1 would leave the bar unset instead of full.
QProgressBar* encProgress(double ratio, bool reglee) {
    auto* bar = new QProgressBar;
    bar->setObjectName("progress");
    bar->setRange(0, 1000);
    bar->setValue(int(std::round(std::clamp(ratio, 0.0, 1.0) * 1000)));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: #EEEEEE; border: none; border-radius: 4px; }"
                                      "QProgressBar::chunk { background: %1; border-radius: 4px; }")
                           .arg((reglee ? kEncGreen : kEncPrimary).name()));
    return bar;
}

// Walks up the parent chain from the given widget and hands the dialog to the nearest PageStack.
// With none above it, the dialog opens as an ordinary window-modal one and is set to delete itself
// on closing, since the caller keeps no ownership of it.
void encOpenDialog(QWidget* from, QDialog* d) {
    for (QWidget* w = from; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            stack->openDialog(d);
            return;
        }
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
}

// Builds one list card from the invoice alone, plus whether it is the chosen one. A partly paid
// invoice gets both the paid and the remaining amount on its second line; an unpaid one gets no
// paid amount and no progress bar, and a settled one no remainder.
ventes::Card encTile(const Facture& f, bool selected) {
    ventes::Card card;
    const bool reglee = tresoEstReglee(f);
    ventes::CardLine l1;
    if (selected) l1.left.push_back({.text = "", .color = kEncPrimary, .icon = "check_circle"});
    l1.left.push_back({.text = encText(f.numero), .bold = true, .pixelSize = 14});
    l1.left.push_back({.text = tresoLibelleStatut(f.statut), .color = tresoCouleurStatut(f.statut), .pixelSize = 11,
                       .badge = true});
    l1.right.push_back({.text = tresoMontant(f.totalTTC()), .bold = true, .pixelSize = 14});
    ventes::CardLine l2;
    l2.left.push_back({.text = encText(f.clientNom), .color = kEncGrey, .pixelSize = 12});
    l2.left.push_back({.text = tresoJour(f.dateFacture), .color = kEncGrey, .pixelSize = 12});
    if (f.montantRegle > 0)
        l2.right.push_back({.text = QString::fromUtf8("Réglé: ") + tresoMontant(f.montantRegle, false),
                            .color = kEncGreen, .pixelSize = 12});
    if (!reglee)
        l2.right.push_back({.text = "Reste: " + tresoMontant(f.montantRestant()), .color = kEncOrange, .pixelSize = 12});
    card.lines = {l1, l2};
    card.border = selected ? kEncPrimary : QColor(0xE5, 0xE5, 0xE5);
    card.borderWidth = selected ? 2 : 1.2;
    if (f.montantRegle > 0) {
        // The ratio is held within 0 to 1 here as well, so a slightly overpaid invoice is drawn as
        // a full bar.
        card.progress = std::clamp(tresoRatioPaye(f), 0.0, 1.0);
        card.progressColor = reglee ? kEncGreen : kEncPrimary;
    }
    return card;
}

}  // namespace

// --- the payment sheet ---------------------------------------------------------------------------

PayerSheet::PayerSheet(Facture facture, std::vector<CompteTresorerie> comptes, std::optional<std::string> compteId,
                       TresoScreenServices services, std::function<void()> onSuccess, QWidget* parent)
    : QDialog(parent), facture_(std::move(facture)), comptes_(std::move(comptes)), compteId_(std::move(compteId)),
      services_(services), onSuccess_(std::move(onSuccess)),
      idPaiement_(TresorerieService::nouvelIdPaiement(MongoSyncService::now())),
      save_(std::make_unique<ventes::LatestLoad>(this)) {
    // The payment id was drawn in the initialiser list, once per sheet, so each press of the
    // confirm button on this sheet sends the same id. Opening another sheet draws a new one.
    setObjectName("payerSheet");
    setWindowTitle(QStringLiteral("Enregistrer un paiement"));
    setModal(true);
    setStyleSheet("QDialog#payerSheet { background: white; }");
    // This remainder comes from the sheet's own copy of the invoice. It fills the subtitle, the
    // proposed amount and the maximum line, and submit() checks against the same copy, so a reload
    // of the page behind does not shift the limit while the sheet is open.
    const double reste = facture_.montantRestant();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 10, 24, 20);
    col->setSpacing(10);
    auto* handle = new QFrame;
    handle->setFixedSize(40, 4);
    handle->setStyleSheet("background: #DDDDDD; border-radius: 2px;");
    col->addWidget(handle, 0, Qt::AlignHCenter);

    auto* head = new QHBoxLayout;
    auto* icon = tresoLabel(AppTheme::iconText("payments"), 26, QFont::Normal, kEncPrimary);
    icon->setFont(AppTheme::iconFont(26));
    head->addWidget(icon);
    auto* titles = new QVBoxLayout;
    auto* title = tresoLabel(QStringLiteral("Enregistrer un paiement"), 18, QFont::DemiBold);
    title->setObjectName("sheetTitle");
    auto* sub = tresoLabel(encText(facture_.numero) + QString::fromUtf8("  \u00B7  Reste: ") + tresoMontantExact(reste), 12,
                         QFont::Normal, kEncGrey);
    sub->setObjectName("sheetSubtitle");
    titles->addWidget(title);
    titles->addWidget(sub);
    head->addLayout(titles, 1);
    col->addLayout(head);

    col->addWidget(tresoLabel(QString::fromUtf8("Montant encaissé"), 13, QFont::Medium));
    auto* montantRow = new QHBoxLayout;
    // The field uses the same money() rules as validerMontant(), so what the field accepts while
    // typing and what is checked on submit are read alike.
    montant_ = new NumberField(NumberField::money());
    montant_->setText(tresoTexteSaisie(reste));
    montant_->setObjectName("montantCtrl");
    montant_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    montantRow->addWidget(montant_, 1);
    montantRow->addWidget(tresoLabel(encText(AppConstants::currencySymbol), 13, QFont::Medium, kEncGrey));
    col->addLayout(montantRow);
    montantError_ = tresoLabel({}, 12, QFont::Normal, QColor(0xF4, 0x43, 0x36));
    montantError_->setObjectName("montantError");
    montantError_->hide();
    col->addWidget(montantError_);
    // The field and submit() share this one label for their messages, so only one amount error
    // stands under the field at a time.
    montant_->setMessageLabel(montantError_);
    col->addWidget(tresoLabel("Max : " + tresoMontantExact(reste), 12, QFont::Normal, kEncGrey));

    col->addWidget(tresoLabel(QStringLiteral("Mode de paiement"), 13, QFont::Medium));
    mode_ = new QComboBox;
    mode_->setObjectName("modeCombo");
    // Each item carries its mode as an int in the item data; submit() casts that back to the enum,
    // so the order and wording of the items can change freely.
    for (ModeReglement m : {ModeReglement::especes, ModeReglement::carteBancaire, ModeReglement::cheque,
                            ModeReglement::virement, ModeReglement::mobileMoney, ModeReglement::autre})
        mode_->addItem(tresoLibelleMode(m), int(m));
    col->addWidget(mode_);

    // Without accounts no picker is built, and submit() goes by the account id passed to the
    // constructor, stopping with a message if there is none.
    if (!comptes_.empty()) {
        col->addWidget(tresoLabel(QStringLiteral("Compte de destination"), 13, QFont::Medium));
        compte_ = new QComboBox;
        compte_->setObjectName("compteCombo");
        // The combo's width follows a minimum of 20 characters instead of its longest entry, so a
        // long account name does not widen the sheet.
        compte_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        compte_->setMinimumContentsLength(20);
        for (const auto& c : comptes_) compte_->addItem(encText(c.nom), encText(c.id));
        // QComboBox selects its first item by itself when filled. Setting -1 when no account id is
        // given clears that, otherwise the first account would look chosen while compteId_ is
        // still empty. The signal is connected afterwards so this initial setting does not run the
        // handler.
        const int at = compteId_ ? compte_->findData(encText(*compteId_)) : -1;
        compte_->setCurrentIndex(at);
        connect(compte_, &QComboBox::currentIndexChanged, this, [this](int i) {
            // An index of -1 means that nothing is selected and has no item data, so the id
            // already held is kept.
            if (i >= 0) compteId_ = compte_->itemData(i).toString().toStdString();
        });
        col->addWidget(compte_);
    }

    col->addWidget(tresoLabel(QString::fromUtf8("Référence (optionnel)"), 13, QFont::Medium));
    reference_ = new QLineEdit;
    reference_->setObjectName("referenceCtrl");
    reference_->setPlaceholderText(QString::fromUtf8("N° chèque, N° transfert..."));
    col->addWidget(reference_);

    confirm_ = new QPushButton(AppTheme::icon("check_circle", Qt::white, 18), QString::fromUtf8("Confirmer l'encaissement"));
    confirm_->setObjectName("confirmButton");
    confirm_->setDefault(true);
    confirm_->setMinimumHeight(44);
    confirm_->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 10px;"
                            " font-weight: 600; font-size: 14px; } QPushButton:disabled { background: #7FB2CC; }");
    const bool permis = tresoPeut(services_, "enregistrer_encaissement");
    confirm_->setEnabled(permis);
    if (!permis) confirm_->setToolTip(QString::fromUtf8(kTresoPermissionRefusee));
    connect(confirm_, &QPushButton::clicked, this, [this] { submit(); });
    col->addWidget(confirm_);
    keepFormFromWheel(this);
}

// Defined here, where LatestLoad is a complete type, because unique_ptr needs that to destroy it.
PayerSheet::~PayerSheet() = default;

void PayerSheet::showEvent(QShowEvent* e) {
    // A bottom sheet: as wide as it needs within the window, on its bottom edge.
    if (QWidget* w = parentWidget() ? parentWidget()->window() : nullptr) {
        const int width = std::min(w->width(), 560);
        adjustSize();
        resize(width, sizeHint().height());
        // Centres the sheet on the window's bottom edge. In a window of 1280 by 800, a sheet 500
        // high is 560 wide and lands at x = (1280 - 560) / 2 = 360, y = 800 - 500 = 300. The max
        // keeps its top inside the window when the sheet is taller than the window.
        move(w->mapToGlobal(QPoint((w->width() - width) / 2, std::max(0, w->height() - height()))));
    }
    QDialog::showEvent(e);
}

// Returns an empty string for an acceptable amount, otherwise the message to show. A reading error
// comes first, then a missing, zero or negative value, then one above the remainder.
QString PayerSheet::validerMontant(const QString& texte, double reste) {
    const TypedNumber lu = readTypedNumber(texte.toStdString(), NumberField::money());
    if (!lu.error.empty()) return QString::fromStdString(lu.error);
    const auto v = lu.value;
    if (!v || *v <= 0) return QStringLiteral("Montant invalide");
    // The 0.01 margin lets a rounded amount settle a remainder with finer decimals: for 99.995 the
    // limit is 100.005, so 100.00 passes and 100.02 is refused.
    if (*v > reste + 0.01) return QString::fromUtf8("Dépasse le reste à payer (") + tresoMontant(reste, false) + ")";
    return {};
}

// Asks isHidden() instead of isVisible(), because a label in a sheet not yet on screen is not
// visible even when its error has been set to show.
QString PayerSheet::montantError() const { return montantError_->isHidden() ? QString() : montantError_->text(); }

// Switches the sheet between waiting and ready. The flag also blocks reject() and a second
// submit(), and the permission is asked again so that the end of a save never enables the button
// for a user who lacks it.
void PayerSheet::setSaving(bool on) {
    saving_ = on;
    confirm_->setEnabled(!on && tresoPeut(services_, "enregistrer_encaissement"));
    confirm_->setText(on ? QStringLiteral("Enregistrement...") : QString::fromUtf8("Confirmer l'encaissement"));
    confirm_->setIcon(on ? QIcon() : AppTheme::icon("check_circle", Qt::white, 18));
}

// QDialog sends both Escape and the window's close button through here, so this one check holds
// the sheet open for either.
void PayerSheet::reject() {
    // A payment on its way finishes with the sheet open: its outcome is shown.
    if (saving_) return;
    QDialog::reject();
}

void PayerSheet::submit() {
    if (saving_) return;
    const QString erreur = validerMontant(montant_->text(), facture_.montantRestant());
    montantError_->setText(erreur);
    montantError_->setVisible(!erreur.isEmpty());
    if (!erreur.isEmpty()) return;
    if (!compteId_) {
        showMessage(this, QString::fromUtf8("Sélectionnez un compte de destination"), MessageKind::failure);
        return;
    }
    // The validation above has already refused an empty, zero or negative amount, so the fallback
    // is not a value that should reach the service.
    const double montant = montant_->valueOr(0);
    // not typed: a list item's own mode
    const auto mode = static_cast<ModeReglement>(mode_->currentData().toInt());
    const std::optional<std::string> reference =
        reference_->text().isEmpty() ? std::nullopt : std::optional(reference_->text().toStdString());
    // The job captures copies of these values, so it reads no widget, and editing the form after
    // the press does not change what is sent.
    const std::string compteId = *compteId_;
    const std::string userId = tresoUserId(services_);
    const std::string userName = tresoUserName(services_);
    const std::string factureId = facture_.id;
    const std::string idPaiement = idPaiement_;
    // Held as a pointer because the job captures by value: a local reference to the service would
    // be copied as a whole object.
    TresorerieService* treso = &services_.treso();
    // Set before the job starts, so a further press returns at the top of submit().
    setSaving(true);
    save_->start(
        [=, this] {
            try {
                // Only the exception for a payment already applied with other values is turned
                // into a success here. Any other leaves the job as a failure.
                treso->enregistrerEncaissement(compteId, userId, userName, factureId, mode, montant, reference,
                                               idPaiement);
            } catch (const LanOperationAppliedOtherwise& e) {
                // Paid by the first press, with its values: done as well,
                // and the page says the correction was not applied.
                return std::function<void()>([this, raison = QString::fromUtf8(e.what())] {
                    // The saving state ends first, while the sheet is still up, because the
                    // callback closes it. The reason was copied into the closure since the
                    // exception object is gone by the time this runs.
                    setSaving(false);
                    // The warning goes to the parent, which remains after the sheet closes. It is
                    // looked up before the callback, and the QPointer becomes null if the callback
                    // destroys that widget.
                    QPointer<QWidget> page(parentWidget() ? parentWidget() : this);
                    if (onSuccess_) onSuccess_();
                    if (page) showMessage(page, raison, MessageKind::warning, std::chrono::seconds(6));
                });
            }
            return std::function<void()>([this] {
                setSaving(false);
                if (onSuccess_) onSuccess_();
            });
        },
        [this](const QString& message) {
            // The sheet stays open with its entries and its payment id, so the user can press
            // again and the retry carries the same id.
            setSaving(false);
            showMessage(this, "Erreur: " + message, MessageKind::failure);
        });
}

// --- the page ------------------------------------------------------------------------------------

EncaissementScreen::EncaissementScreen(TresoScreenServices services, std::optional<std::string> factureInitiale,
                                       QWidget* parent)
    : QWidget(parent), services_(services), factureInitiale_(std::move(factureInitiale)),
      load_(std::make_unique<ventes::LatestLoad>(this)) {
    const TresoFacturesPageLook look{
        .objectName = "encaissementScreen", .icon = "payments", .title = QStringLiteral("Encaissement"),
        .searchHint = QString::fromUtf8("Rechercher par numéro ou client..."), .clearButton = true, .accent = kEncPrimary,
        .stripStyle = "color: #006699; background: rgba(0, 102, 153, 20); border-radius: 8px; padding: 8px;",
        .emptyText = QStringLiteral("Aucune facture"), .sideName = "detailSection"};
    // The page helper receives the address of shown_, so that vector must remain the same member;
    // loads and searches refill it in place.
    page_ = tresoFacturesPage(this, look, [this](const QString& q) { filtrerFactures(q); }, &shown_,
                              [this](const Facture& f) { selectionnerFacture(f); });

    // Detail panel.
    auto* rcol = new QVBoxLayout(page_.side);
    rcol->setContentsMargins(0, 0, 0, 0);
    // Page 0 is the invitation to choose an invoice and page 1 the detail; showDetail() switches
    // between them by these indexes, so the order of adding matters.
    detailArea_ = new QStackedWidget;
    detailArea_->addWidget(tresoEtatVide("detailEmpty", "touch_app", QString::fromUtf8("Sélectionnez une facture"),
                                         QStringLiteral("pour consulter les détails")));
    detail_ = new QWidget;
    detail_->setObjectName("detail");
    detailColumn_ = new QVBoxLayout(detail_);
    detailColumn_->setContentsMargins(0, 0, 0, 16);
    detailArea_->addWidget(detail_);
    rcol->addWidget(detailArea_);

    showCounts();
    // Refreshes signalled by the counter load silently, leaving the current list on screen. The
    // first load comes last because it touches the widgets built above.
    refresh_ = new RefreshFollower(this, services_.refreshCounter, [this] { loadData(true); });
    loadData();
}

EncaissementScreen::~EncaissementScreen() = default;

// Counts over the full list, not the filtered one, so typing a search does not alter the number of
// invoices waiting.
int EncaissementScreen::pendingCount() const {
    return int(std::count_if(factures_.begin(), factures_.end(), [](const Facture& f) { return !tresoEstReglee(f); }));
}

// Matches the trimmed query, ignoring case, anywhere in the invoice number or the client name: "
// dup " finds "Dupont". A blank query returns the whole list, and matches keep their original
// order.
std::vector<Facture> EncaissementScreen::applyFilter(const std::vector<Facture>& factures, const QString& query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return factures;
    std::vector<Facture> out;
    for (const auto& f : factures)
        if (encText(f.numero).toLower().contains(q) || encText(f.clientNom).toLower().contains(q)) out.push_back(f);
    return out;
}

// A normal load puts the body on its page 0 until the outcome arrives, a silent one leaves it as
// it is. Both end on page 1, and both report a failure.
void EncaissementScreen::loadData(bool silent) {
    if (!silent) {
        loading_ = true;
        page_.body->setCurrentIndex(0);
    }
    TresorerieService* treso = &services_.treso();
    load_->start(
        [this, treso] {
            auto factures = treso->getFacturesEncaissement();
            auto comptes = tresoComptesActifs(*treso, &CompteTresorerie::peutEncaisser);
            return std::function<void()>([this, factures = std::move(factures), comptes = std::move(comptes)] {
                const std::optional<std::string> defaut = tresoCompteParDefaut(comptes);
                // The current selection takes precedence over the invoice requested at
                // construction. That request is dropped after the first successful load, so later
                // loads cannot bring it back; a failed load leaves it in place for the next.
                std::optional<std::string> voulu = selected_ ? std::optional(selected_->id) : factureInitiale_;
                factureInitiale_.reset();
                std::optional<Facture> selection;
                // Looking the invoice up again by id replaces the old copy with fresh amounts, for
                // instance after a payment. If it is no longer listed, the selection becomes empty
                // and the detail returns to its invitation.
                if (voulu)
                    for (const auto& f : factures)
                        if (f.id == *voulu) selection = f;
                factures_ = factures;
                // The text in the search field is applied again, so a reload does not undo the
                // user's filter.
                shown_ = applyFilter(factures_, page_.search->text());
                comptes_ = comptes;
                // The default account is used only while none is held, so later loads do not
                // replace it.
                if (!compteId_) compteId_ = defaut;
                selected_ = selection;
                loading_ = false;
                showCounts();
                showList();
                showDetail();
                page_.body->setCurrentIndex(1);
            });
        },
        [this](const QString& message) {
            // The lists and selection are left untouched, so after a failed reload the previous
            // data is shown again.
            loading_ = false;
            page_.body->setCurrentIndex(1);
            showMessage(this, "Erreur: " + message, MessageKind::failure);
        });
}

// The selection is not touched: an invoice filtered out of the list stays open in the detail
// panel.
void EncaissementScreen::filtrerFactures(const QString& query) {
    shown_ = applyFilter(factures_, query);
    showList();
}

void EncaissementScreen::selectionnerFacture(const Facture& facture) {
    // A copy is kept, so the selection outlives the list vectors, which each load replaces. The
    // list is redrawn too, to move the selection mark.
    selected_ = facture;
    showList();
    showDetail();
}

void EncaissementScreen::showCounts() {
    const QString n = QString::number(pendingCount());
    page_.subtitle->setText(n + " facture(s) en attente");
    page_.strip->setText(n + " facture(s) en attente de paiement");
}

void EncaissementScreen::showList() { tresoMontrerFactures(page_, shown_, selected_, encTile); }

void EncaissementScreen::showDetail() {
    // The summary holds no input: it is laid out anew for each invoice.
    while (QLayoutItem* item = detailColumn_->takeAt(0)) {
        // Taking an item out of a layout does not remove its widget, which would remain a child of
        // the panel. deleteLater() waits for the event loop, so a button still handling its click
        // is not destroyed under it.
        if (QWidget* w = item->widget()) w->deleteLater();
        if (QLayout* l = item->layout()) delete l;
        delete item;
    }
    if (!selected_) {
        detailArea_->setCurrentIndex(0);
        return;
    }
    const Facture& f = *selected_;
    const bool reglee = tresoEstReglee(f);
    const QColor accent = reglee ? kEncGreen : kEncPrimary;

    auto* band = new QWidget;
    band->setObjectName("detailBand");
    band->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps this background off the labels inside the band. An alpha of 26 out of
    // 255 gives a tint of about 10 percent.
    band->setStyleSheet(QStringLiteral("#detailBand { background: rgba(%1, %2, %3, 26); border-top-left-radius: 12px;"
                                       " border-top-right-radius: 12px; }")
                            .arg(accent.red())
                            .arg(accent.green())
                            .arg(accent.blue()));
    auto* bh = new QHBoxLayout(band);
    bh->setContentsMargins(16, 14, 16, 14);
    auto* bi = tresoLabel(AppTheme::iconText(reglee ? "check_circle" : "receipt"), 22, QFont::Normal, accent);
    bi->setFont(AppTheme::iconFont(22));
    bh->addWidget(bi);
    auto* bt = tresoLabel(reglee ? QString::fromUtf8("Facture réglée") : QString::fromUtf8("Détails de la facture"), 16,
                        QFont::DemiBold, accent);
    bt->setObjectName("detailTitle");
    bh->addWidget(bt, 1);
    if (reglee) {
        auto* badge = tresoLabel(QString::fromUtf8("✓ Payée"), 11, QFont::DemiBold, Qt::white);
        badge->setObjectName("payeeBadge");
        badge->setStyleSheet("color: white; background: #4CAF50; border-radius: 8px; padding: 3px 8px;");
        bh->addWidget(badge);
    }
    detailColumn_->addWidget(band);

    auto* inner = new QWidget;
    auto* ic = new QVBoxLayout(inner);
    ic->setContentsMargins(16, 8, 16, 0);
    ic->setSpacing(2);
    ic->addWidget(tresoInfoRow("rowFacture", "Facture", encText(f.numero)));
    ic->addWidget(tresoInfoRow("rowClient", "Client", encText(f.clientNom)));
    ic->addWidget(tresoInfoRow("rowDate", "Date", tresoJour(f.dateFacture)));
    ic->addWidget(tresoInfoRow("rowTotal", "Total TTC", tresoMontant(f.totalTTC())));
    ic->addWidget(encDivider());
    if (f.montantRegle > 0)
        ic->addWidget(tresoInfoRow("rowRegle", QString::fromUtf8("Déjà réglé"), tresoMontant(f.montantRegle), kEncGreen));
    // The balance status matters only between a first payment and full settlement, so it is left
    // out for unpaid and settled invoices; paid amounts up to 0.01 count as unpaid here.
    if (f.montantRegle > 0.01 && !reglee) {
        if (f.soldeAutoriseEnTresorerie)
            ic->addWidget(tresoInfoRow("rowStatutSolde", "Statut du solde",
                                     f.dateAutorisationSolde ? "Autorisé le " + tresoJourHeure(*f.dateAutorisationSolde)
                                                             : QString::fromUtf8("Autorisé"),
                                     kEncBlue));
        else
            ic->addWidget(tresoInfoRow("rowStatutSolde", "Statut du solde", QString::fromUtf8("Verrouillé"), kEncGrey));
    }
    // A negative remainder, as after a slight overpayment, is shown as zero.
    ic->addWidget(tresoInfoRow("rowReste", reglee ? QStringLiteral("Solde") : QString::fromUtf8("Reste à payer"),
                             tresoMontant(std::max(0.0, f.montantRestant())), reglee ? kEncGreen : kEncOrange, true));
    ic->addSpacing(12);
    auto* prog = new QHBoxLayout;
    prog->addWidget(tresoLabel(QStringLiteral("Progression du paiement"), 13, QFont::Medium));
    prog->addStretch(1);
    // The text rounds to whole percent while the bar keeps thousandths: a ratio of 0.336 reads 34%
    // beside a bar at 336 of 1000.
    auto* pct = tresoLabel(QString::number(std::lround(tresoRatioPaye(f) * 100)) + "%", 13, QFont::DemiBold, accent);
    pct->setObjectName("percent");
    prog->addWidget(pct);
    ic->addLayout(prog);
    ic->addWidget(encProgress(tresoRatioPaye(f), reglee));
    ic->addSpacing(16);
    if (!reglee) {
        auto* pay = new QPushButton(AppTheme::icon("payments", Qt::white, 18),
                                    f.montantRegle > 0 ? QStringLiteral("Enregistrer un autre versement")
                                                       : QStringLiteral("Enregistrer un paiement"));
        pay->setObjectName("payButton");
        pay->setMinimumHeight(44);
        pay->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 10px;"
                           " font-weight: 600; font-size: 14px; } QPushButton:disabled { background: #7FB2CC; }");
        const bool permis = tresoPeut(services_, "enregistrer_encaissement");
        pay->setEnabled(permis);
        if (!permis) pay->setToolTip(QString::fromUtf8(kTresoPermissionRefusee));
        connect(pay, &QPushButton::clicked, this, [this] { showPayerSheet(); });
        ic->addWidget(pay);
    } else {
        auto* done = tresoLabel(QString::fromUtf8("Cette facture est intégralement réglée."), 13, QFont::Medium, kEncGreen);
        done->setObjectName("regleeBox");
        done->setStyleSheet("color: #2E7D32; background: rgba(76, 175, 80, 26); border-radius: 10px; padding: 12px;");
        ic->addWidget(done);
    }
    detailColumn_->addWidget(inner);
    detailColumn_->addStretch(1);
    detailArea_->setCurrentIndex(1);
}

// Opens a sheet for the selected invoice and returns it, or null when nothing is selected. The
// callback is set after construction because it needs the pointer to the sheet it closes.
PayerSheet* EncaissementScreen::showPayerSheet() {
    if (!selected_) return nullptr;
    auto* sheet = new PayerSheet(*selected_, comptes_, compteId_, services_, {}, this);
    QPointer<PayerSheet> guard(sheet);
    sheet->setOnSuccess([this, guard] {
        // The guard is null if the sheet was destroyed in the meantime; the reload still runs and
        // brings the new remainder into the list and the detail.
        if (guard) guard->accept();
        loadData();
    });
    sheet_ = sheet;
    encOpenDialog(this, sheet);
    return sheet;
}

}  // namespace tavrin::tresorerie
