/*
 * Builds the page on which an invoice is created or modified, loads the lists it offers, and saves
 * the result through the facturation service. The form's state lives in members (client, term,
 * dates, lines, discount), and the refresh methods copy that state into the widgets, with signals
 * blocked where a handler would write it back. The constructor builds the widgets, checks the
 * user's right, then starts the load; the first load to succeed fills in the opening values, while
 * later ones renew just the lists. User edits go through handlers that change a member and redraw
 * what depends on it. Saving checks the form, assembles a Facture and hands it to a background
 * job.
 */
#include "features/facturation/screens/facture_form_screen.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <tuple>

#include "core/database/isar_database_service_native.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/app_terminology_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_bar_parts.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "features/facturation/services/facturation_service.h"
#include "features/facturation/widgets/ligne_facture_dialog.h"
#include "features/facturation/widgets/ligne_saisie_checks.h"
#include "features/users/services/user_service.h"
#include "features/ventes/services/document_settings.h"
#include "platform/number_format.h"
#include "core/widgets/number_field.h"

namespace tavrin::facturation {

namespace {

// Returns a card without a parent, so the caller has to add it to a layout, and hands back the
// card's layout through body. The title is item 0 of that layout, which the lines card relies on
// when it swaps the title for a row with a button. The #name selector keeps the border off the
// child widgets.
QFrame* ffSectionCard(const QString& title, QVBoxLayout** body, const char* name) {
    auto* f = new QFrame;
    f->setObjectName(name);
    f->setStyleSheet(QString("#%1 { background: white; border: 1px solid #E5E5E5; border-radius: 10px; }").arg(name));
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(16, 12, 16, 14);
    auto* t = new QLabel(title);
    t->setObjectName(QString(name) + "Title");
    t->setStyleSheet("font-weight: 600; font-size: 14px;");
    v->addWidget(t);
    *body = v;
    return f;
}

// Takes the calendar day after converting to local time, because a moment late in the evening in
// UTC can already be the next day for the user.
QDate ffDate(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QDate(l.year(), l.month(), l.day());
}
// Changes the day but keeps the local hour and minute of the earlier value; seconds are dropped.
// Picking 10 March over 3 March 14:35:20 gives 10 March 14:35.
DateTime ffWithDate(const DateTime& keep, const QDate& d) {
    const DateTime l = keep.toLocal();
    return DateTime::local(d.year(), d.month(), d.day(), l.hour(), l.minute());
}
// This text is both the suggestion shown and the key by which the completer's handler finds the
// client again, so both uses have to go through this function.
QString ffClientLabel(const clients::Contact& c) { return ecranTexte(c.code) + " - " + ecranTexte(c.nomComplet()); }
// telephone2 is read only when telephone1 holds no value. The client box and the saved invoice
// both use this choice, so they show the same number.
std::string ffPhone(const clients::Contact& c) {
    if (c.telephone1) return *c.telephone1;
    return c.telephone2.value_or("");
}

}  // namespace

// The order matters near the end: the widgets must exist before refreshView writes to them, and
// the right must be known before a page is chosen or a load begins.
FactureFormScreen::FactureFormScreen(FacturationScreenServices services, FactureFormArgs args, QWidget* parent)
    : QWidget(parent), services_(services), args_(std::move(args)) {
    setObjectName("FactureFormScreen");
    // Both dates start from the same moment, so a new invoice without a usable payment term falls
    // due on its own date.
    dateFacture_ = DateTime::now();
    dateEcheance_ = dateFacture_;
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bh = addColouredBand(root, "formAppBar", QColor(AppTheme::primary), QMargins(16, 10, 16, 10));
    title_ = new QLabel;
    title_->setObjectName("title");
    title_->setStyleSheet("font-size: 18px; font-weight: bold;");
    bh->addWidget(title_);
    bh->addStretch();
    cancelButton_ = new QPushButton("Annuler");
    cancelButton_->setObjectName("cancelButton");
    cancelButton_->setStyleSheet("QPushButton { color: white; background: transparent; border: 1px solid white; border-radius: 6px; padding: 6px 12px; }");
    connect(cancelButton_, &QPushButton::clicked, this, [this] { closePage(this); });
    bh->addWidget(cancelButton_);
    saveButton_ = new QPushButton("Enregistrer");
    saveButton_->setObjectName("saveButton");
    saveButton_->setIcon(AppTheme::icon("save", QColor(AppTheme::primary), 18));
    saveButton_->setStyleSheet("QPushButton { color: #006699; background: white; border-radius: 6px; padding: 6px 12px; font-weight: 600; }");
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    bh->addWidget(saveButton_);

    // refreshView selects pages by number: 0 is loading, 1 is the refusal, 2 is the form. The
    // three addWidget calls on this stack must keep that order.
    body_ = new QStackedWidget;
    body_->addWidget(loadingPage());

    auto* denied = new QWidget;
    auto* dv = new QVBoxLayout(denied);
    dv->addStretch();
    auto* lock = new QLabel;
    lock->setPixmap(AppTheme::icon("lock", QColor(0x9E, 0x9E, 0x9E), 56).pixmap(56, 56));
    dv->addWidget(lock, 0, Qt::AlignCenter);
    dv->addWidget(new QLabel(kPermissionRefusee), 0, Qt::AlignCenter);
    auto* back = new QPushButton("Retour");
    back->setObjectName("retourButton");
    connect(back, &QPushButton::clicked, this, [this] { closePage(this); });
    dv->addWidget(back, 0, Qt::AlignCenter);
    dv->addStretch();
    body_->addWidget(denied);

    auto* page = new QWidget;
    page->setObjectName("formBody");
    page->setStyleSheet(QString("#formBody { background: %1; }").arg(QColor(AppTheme::pageBackground).name()));
    auto* ph = new QHBoxLayout(page);
    ph->setContentsMargins(16, 16, 16, 16);
    ph->setSpacing(16);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget;
    auto* cv = new QVBoxLayout(column);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(14);

    // Header card.
    QVBoxLayout* hv = nullptr;
    cv->addWidget(ffSectionCard(QString::fromUtf8("Informations générales"), &hv, "headerSection"));
    auto* hrow = new QHBoxLayout;
    // Captures hrow by reference, which is fine because the lambda is called just within this
    // constructor while hrow is in scope.
    const auto field = [&hrow](const QString& label, QWidget* w) {
        auto* v = new QVBoxLayout;
        auto* l = new QLabel(label);
        l->setStyleSheet("color: #6B6B6B; font-size: 12px;");
        v->addWidget(l);
        v->addWidget(w);
        hrow->addLayout(v, 1);
    };
    // The enum value travels as item data rather than as the row number, so entries can be
    // reordered without changing the type that is stored. refreshView finds the row again through
    // findData.
    typeCombo_ = new QComboBox;
    typeCombo_->setObjectName("typeCombo");
    typeCombo_->addItem("Facture", int(TypeFacture::facture));
    typeCombo_->addItem("Proforma", int(TypeFacture::proforma));
    typeCombo_->addItem("Acompte", int(TypeFacture::acompte));
    // not typed: a list item's own type
    connect(typeCombo_, qOverload<int>(&QComboBox::activated), this, [this](int i) { type_ = TypeFacture(typeCombo_->itemData(i).toInt()); });
    field("Type", typeCombo_);
    const QDate today = QDate::currentDate();
    dateFactureEdit_ = new QDateEdit;
    dateFactureEdit_->setObjectName("dateFactureField");
    dateFactureEdit_->setCalendarPopup(true);
    dateFactureEdit_->setDisplayFormat("dd/MM/yyyy");
    // Runs from 1 January of last year to 1 January of next year: in 2025 that is 1 January 2024
    // to 1 January 2026. It is set before the signal is connected, so moving the editor's initial
    // date into the range cannot overwrite dateFacture_.
    dateFactureEdit_->setDateRange(QDate(today.year() - 1, 1, 1), QDate(today.year() + 1, 1, 1));
    // Qt emits this signal for setDate calls from code as well as for the user's choices, which is
    // why refreshView blocks it. A new invoice date also moves the due date when the term defines
    // one.
    connect(dateFactureEdit_, &QDateEdit::userDateChanged, this, [this](const QDate& d) {
        dateFacture_ = ffWithDate(dateFacture_, d);
        updateDateEcheance();
    });
    field("Date de facture", dateFactureEdit_);
    conditionCombo_ = new QComboBox;
    conditionCombo_->setObjectName("conditionCombo");
    // activated fires on a user's choice and not on setCurrentIndex, so rebuilding the list does
    // not recompute the due date.
    connect(conditionCombo_, qOverload<int>(&QComboBox::activated), this, [this](int i) { selectCondition(i); });
    field("Condition de paiement", conditionCombo_);
    dateEcheanceEdit_ = new QDateEdit;
    dateEcheanceEdit_->setObjectName("dateEcheanceField");
    dateEcheanceEdit_->setCalendarPopup(true);
    dateEcheanceEdit_->setDisplayFormat("dd/MM/yyyy");
    // A due date picked here holds until the term or the invoice date changes; updateDateEcheance
    // then replaces it if the term has an instalment.
    connect(dateEcheanceEdit_, &QDateEdit::userDateChanged, this, [this](const QDate& d) { dateEcheance_ = ffWithDate(dateEcheance_, d); });
    field(QString::fromUtf8("Date d'échéance"), dateEcheanceEdit_);
    hv->addLayout(hrow);

    // Client card.
    QVBoxLayout* clv = nullptr;
    cv->addWidget(ffSectionCard("Client", &clv, "clientSection"));
    clientSearch_ = new QLineEdit;
    clientSearch_->setObjectName("clientSearch");
    clientSearch_->setPlaceholderText("Rechercher un client");
    clientSearch_->addAction(AppTheme::icon("search", QColor(0x9E, 0x9E, 0x9E), 18), QLineEdit::LeadingPosition);
    auto* completer = new QCompleter(this);
    auto* model = new QStringListModel(this);
    completer->setModel(model);
    // clientSuggestions has already filtered the list, matching anywhere in the name or code. The
    // completer's usual prefix matching would throw away matches found in the middle of the label.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    clientSearch_->setCompleter(completer);
    // textEdited reports typing and not setText, so the label written by selectClient does not
    // open the popup again. The model has to be filled before complete() shows it.
    connect(clientSearch_, &QLineEdit::textEdited, this, [this, model, completer](const QString& t) {
        model->setStringList(clientSuggestions(t));
        completer->complete();
    });
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& text) {
        for (const auto& c : clients_)
            if (ffClientLabel(c) == text) {
                selectClient(c);
                return;
            }
    });
    clv->addWidget(clientSearch_);
    clientBox_ = new QFrame;
    clientBox_->setObjectName("clientBox");
    clientBox_->setStyleSheet("#clientBox { background: #F5F5F5; border-radius: 8px; }");
    auto* cb = new QHBoxLayout(clientBox_);
    clientInitiales_ = new QLabel;
    clientInitiales_->setFixedSize(36, 36);
    clientInitiales_->setAlignment(Qt::AlignCenter);
    clientInitiales_->setStyleSheet("background: #006699; color: white; border-radius: 18px; font-weight: bold;");
    cb->addWidget(clientInitiales_);
    auto* cinfo = new QVBoxLayout;
    clientNom_ = new QLabel;
    clientNom_->setObjectName("clientNom");
    clientNom_->setStyleSheet("font-weight: 600;");
    cinfo->addWidget(clientNom_);
    clientDetails_ = new QLabel;
    clientDetails_->setStyleSheet("color: #8A8A8A; font-size: 12px;");
    cinfo->addWidget(clientDetails_);
    cb->addLayout(cinfo, 1);
    auto* clear = new QPushButton;
    clear->setObjectName("clearClient");
    clear->setIcon(AppTheme::icon("close", QColor(0x6B, 0x6B, 0x6B), 18));
    clear->setFlat(true);
    clear->setStyleSheet("QPushButton { background: transparent; border: none; }");
    // An empty optional clears the client, the search text and the box in one call; save then
    // refuses until another client is chosen.
    connect(clear, &QPushButton::clicked, this, [this] { selectClient(std::nullopt); });
    cb->addWidget(clear);
    clv->addWidget(clientBox_);

    // Lines card.
    QVBoxLayout* llv = nullptr;
    auto* linesCard = ffSectionCard("Lignes de facture", &llv, "lignesSection");
    cv->addWidget(linesCard);
    auto* add = new QPushButton("Ajouter");
    add->setObjectName("addLigneButton");
    add->setIcon(AppTheme::icon("add", Qt::white, 18));
    connect(add, &QPushButton::clicked, this, [this] { showAddLigneDialog(); });
    // takeAt removes the layout item but leaves the label alive, so both have to be deleted.
    // Without this the card would show its title twice.
    if (QLayoutItem* plainTitle = llv->takeAt(0)) {  // the title joins the button's row
        delete plainTitle->widget();
        delete plainTitle;
    }
    auto* titleRow = new QHBoxLayout;
    auto* lt = new QLabel("Lignes de facture");
    lt->setStyleSheet("font-weight: 600; font-size: 14px;");
    titleRow->addWidget(lt);
    titleRow->addStretch();
    titleRow->addWidget(add);
    llv->insertLayout(0, titleRow);
    // Page 0 is the empty message and page 1 the table; refreshLignes picks between them by
    // number.
    lignesStack_ = new QStackedWidget;
    auto* empty = new QWidget;
    auto* ev = new QVBoxLayout(empty);
    auto* ei = new QLabel;
    ei->setPixmap(AppTheme::icon("remove_shopping_cart", QColor(0xB0, 0xB0, 0xB0), 40).pixmap(40, 40));
    ev->addWidget(ei, 0, Qt::AlignCenter);
    ev->addWidget(new QLabel(QString::fromUtf8("Aucune ligne ajoutée")), 0, Qt::AlignCenter);
    auto* eh = new QLabel(QString::fromUtf8("Cliquez sur \"Ajouter\" pour ajouter des articles"));
    eh->setStyleSheet("color: #8A8A8A; font-size: 12px;");
    ev->addWidget(eh, 0, Qt::AlignCenter);
    lignesStack_->addWidget(empty);
    lignesTable_ = new QTableWidget(0, 7);
    lignesTable_->setObjectName("lignesTable");
    lignesTable_->setHorizontalHeaderLabels({"Description", QString::fromUtf8("Qté"), "Prix HT", "Remise", "TVA", "Total HT", ""});
    lignesTable_->verticalHeader()->hide();
    lignesTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lignesTable_->setAlternatingRowColors(true);
    lignesTable_->setShowGrid(false);
    lignesTable_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Column 0 stretches to fill the space, so its entry is a filler that keeps the array index
    // equal to the column number, and the loop starts at 1.
    const int widths[] = {0, 70, 110, 80, 70, 110, 48};
    for (int c = 1; c < 7; ++c) lignesTable_->setColumnWidth(c, widths[c]);
    lignesTable_->setMinimumHeight(160);
    lignesStack_->addWidget(lignesTable_);
    llv->addWidget(lignesStack_);

    // Notes card.
    QVBoxLayout* nv = nullptr;
    cv->addWidget(ffSectionCard("Notes", &nv, "notesSection"));
    notes_ = new QPlainTextEdit;
    notes_->setObjectName("notesField");
    notes_->setPlaceholderText("Notes à afficher sur la facture...");
    notes_->setFixedHeight(72);
    nv->addWidget(notes_);
    cv->addStretch();
    scroll->setWidget(column);
    ph->addWidget(scroll, 1);

    // Summary panel.
    auto* summaryScroll = new QScrollArea;
    summaryScroll->setFixedWidth(340);
    summaryScroll->setWidgetResizable(true);
    summaryScroll->setFrameShape(QFrame::NoFrame);
    auto* summary = new QFrame;
    summary->setObjectName("summaryPanel");
    summary->setStyleSheet("#summaryPanel { background: white; border: 1px solid #E5E5E5; border-radius: 10px; }");
    auto* sv = new QVBoxLayout(summary);
    sv->setContentsMargins(16, 14, 16, 14);
    auto* st = new QLabel(QString::fromUtf8("Résumé"));
    st->setStyleSheet("font-weight: 600; font-size: 15px;");
    sv->addWidget(st);
    sv->addWidget(new QLabel("Remise globale"));
    auto* rrow = new QHBoxLayout;
    remiseField_ = new NumberField(NumberRule{.decimals = 15, .negative = true});
    // Set before the connection below: the handler calls refreshTotals, which writes to buttons
    // and labels that are not created until further down.
    remiseField_->setText("0");
    remiseField_->setObjectName("remiseGlobaleField");
    connect(remiseField_, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Text that cannot be read as a number, such as an emptied field, counts as no discount,
        // so the totals stay up to date while the user types.
        remiseGlobale_ = LigneFactureDialog::lireNombre(t).value_or(0);
        refreshTotals();
    });
    rrow->addWidget(remiseField_, 1);
    pourcentButton_ = new QPushButton("%");
    pourcentButton_->setObjectName("remisePourcentage");
    montantButton_ = new QPushButton("XAF");
    montantButton_->setObjectName("remiseMontant");
    // The two buttons are not in an exclusive group. refreshTotals sets both checked states from
    // remiseGlobaleType_ after a click, so pressing the one already chosen leaves it checked.
    for (auto* b : {pourcentButton_, montantButton_}) {
        b->setCheckable(true);
        b->setFixedWidth(48);
        b->setStyleSheet("QPushButton { background: white; color: #404040; border: 1px solid #E5E5E5; border-radius: 6px; padding: 6px; }"
                         "QPushButton:checked { background: #006699; color: white; border-color: #006699; }");
        rrow->addWidget(b);
    }
    // An error shown for the discount was judged in the other unit, so it is cleared on a switch;
    // the next save checks the value again. The number itself is kept: 10 goes from 10 XAF to 10
    // %.
    connect(pourcentButton_, &QPushButton::clicked, this, [this] {
        remiseGlobaleType_ = "pourcentage";
        remiseErreur_->afficher({});
        refreshTotals();
    });
    connect(montantButton_, &QPushButton::clicked, this, [this] {
        remiseGlobaleType_ = "montant";
        remiseErreur_->afficher({});
        refreshTotals();
    });
    sv->addLayout(rrow);
    // Needs remiseField_ to exist already. The button handlers above read this member when
    // clicked, by which time it is set.
    remiseErreur_ = new FieldErrorLabel(remiseField_);
    sv->addWidget(remiseErreur_);
    // Gives back the row as well as its value label, since the discount row is hidden as a whole
    // when there is no discount. The other rows need just the label.
    const auto summaryRow = [sv](const QString& label, const char* name, const QString& style = {}) {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 2, 0, 2);
        auto* l = new QLabel(label);
        l->setStyleSheet(style);
        h->addWidget(l);
        h->addStretch();
        auto* value = new QLabel;
        value->setObjectName(name);
        value->setStyleSheet(style);
        h->addWidget(value);
        sv->addWidget(w);
        return std::pair{w, value};
    };
    sousTotal_ = summaryRow("Sous-total HT", "sousTotalHT").second;
    std::tie(remiseRow_, remise_) = summaryRow("Remise", "remiseGlobale", "color: #0F7B0F;");
    totalHT_ = summaryRow("Total HT", "totalHT").second;
    tva_ = summaryRow("TVA", "totalTVA").second;
    auto* sep = new QFrame;
    sep->setFrameShape(QFrame::HLine);
    sep->setStyleSheet("color: #EBEBEB;");
    sv->addWidget(sep);
    totalTTC_ = summaryRow("Total TTC", "totalTTC", "font-weight: bold; font-size: 17px;").second;
    summarySave_ = new QPushButton;
    summarySave_->setObjectName("summarySaveButton");
    summarySave_->setStyleSheet("QPushButton { background: #006699; color: white; border-radius: 6px; padding: 10px; font-weight: 600; }");
    connect(summarySave_, &QPushButton::clicked, this, [this] { save(); });
    sv->addWidget(summarySave_);
    sv->addStretch();
    summaryScroll->setWidget(summary);
    ph->addWidget(summaryScroll);
    body_->addWidget(page);
    root->addWidget(body_, 1);

    // A change announced elsewhere triggers a reload. After a first successful load this renews
    // the lists and redraws, without touching what the user has entered.
    refreshWatch_ = services_.refresh().listen([this](const int&) { loadData(); });
    // The title contains a term from the terminology service, so a change there needs a redraw but
    // no new read of the data.
    termsWatch_ = AppTerminologyService::instance().changeCounter().addListener([this](const int&) { refreshView(); });
    loadPermissions();
    refreshView();
    // loadData draws the loading page itself; the refreshView call above covers the refused case,
    // where no load starts.
    if (allowed_) loadData();
}

// Creating and modifying are separate rights, so someone may be allowed one and refused the other.
// The answer is kept in allowed_, which decides the page shown and whether loading may start.
void FactureFormScreen::loadPermissions() {
    allowed_ = hasFacturationRight(services_.userService(), isEditing() ? "modifier_facture" : "creer_facture");
}

// The work is split in two: the first function reads through db and fs into local lists, and the
// function it returns moves the results into the screen's members and widgets. Keep widget access
// out of the first one.
void FactureFormScreen::loadData() {
    if (!allowed_) return;
    // A reload after a change elsewhere keeps the form on screen and what was typed.
    if (!loadedOnce_) {
        loading_ = true;
        refreshView();
    }
    IsarDatabaseService* db = &services_.db();
    FacturationService* fs = &services_.service();
    // The invoice is fetched just for the opening values. Once they are applied the id is left
    // empty, so a reload reads the lists and skips the invoice.
    const std::optional<std::string> id = loadedOnce_ ? std::nullopt : args_.factureId;
    load_.start(
        [self = this, db, fs, id]() -> std::function<void()> {
            auto clients = db->getClients();
            auto articles = db->getArticles();
            auto conditions = fs->getConditionsPaiement();
            auto taxes = db->getAllTaxes();
            // Tested before inactive taxes are removed, so the defaults stand in for an empty
            // table and not for one whose taxes were all switched off. Three inactive taxes give
            // an empty list here, not the defaults.
            if (taxes.empty()) taxes = Taxe::taxesParDefaut();
            std::erase_if(clients, [](const clients::Contact& c) { return !c.actif; });
            std::erase_if(articles, [](const catalogue::Article& a) { return !a.actif; });
            std::erase_if(conditions, [](const ConditionPaiement& c) { return !c.actif; });
            std::erase_if(taxes, [](const Taxe& t) { return !t.actif; });
            std::optional<Facture> found;
            if (id) found = fs->getFactureById(*id);
            return [self, clients = std::move(clients), articles = std::move(articles), conditions = std::move(conditions),
                    taxes = std::move(taxes), found = std::move(found)] {
                self->clients_ = clients;
                self->articles_ = articles;
                self->conditions_ = conditions;
                self->taxes_ = taxes;
                // The flag is set on success, so a first load that failed is followed by another
                // full one, invoice included. Applying the opening values a second time would
                // discard the user's edits.
                if (!self->loadedOnce_) {
                    self->loadedOnce_ = true;
                    self->applyOpeningValues(found);
                }
                self->loading_ = false;
                self->refreshView();
            };
        },
        [self = this](const QString& error) {
            // Leaves the loading page on failure too; otherwise the user would be stuck there with
            // the buttons hidden.
            self->loading_ = false;
            self->refreshView();
            showMessage(self, "Erreur: " + error, MessageKind::failure);
        });
}

// Fills the form's members from the arguments for a new invoice, or from the stored invoice when
// editing. It needs conditions_ and clients_ to be loaded already, and leaves most drawing to the
// refreshView call that follows it.
void FactureFormScreen::applyOpeningValues(const std::optional<Facture>& found) {
    if (!isEditing()) {
        std::optional<ConditionPaiement> def;
        for (const auto& c : conditions_)
            if (c.parDefaut) {
                def = c;
                break;
            }
        // The first term flagged as default wins; without one the first active term is taken, and
        // with no terms at all none is chosen.
        if (!def && !conditions_.empty()) def = conditions_.front();
        // Any argument other than "proforma" opens an ordinary invoice; a deposit invoice is
        // chosen in the list.
        type_ = args_.type == "proforma" ? TypeFacture::proforma : TypeFacture::facture;
        if (args_.client) client_ = args_.client;
        condition_ = def;
        // The first instalment of the term gives the due date. With no term, or a term without
        // instalments, the invoice is due on its own date.
        dateEcheance_ = def && !def->echeances.empty() ? def->echeances.front().calculerDateEcheance(dateFacture_) : dateFacture_;
        return;
    }
    // Leaves edited_ empty when the identifier matched nothing, and save goes by edited_ to decide
    // between creating and modifying.
    if (!found) return;
    edited_ = found;
    const Facture& f = *found;
    // The stored client and term stay unless the user changes them, even
    // when they are no longer among the active ones.
    client_.reset();
    for (const auto& c : clients_)
        if (c.id == f.clientId) client_ = c;
    // The client is not in the active list, so a contact is rebuilt from the details held on the
    // invoice. Saving without choosing another client then writes those same details back and
    // passes the check for a missing client.
    if (!client_ && !f.clientId.empty()) {
        clients::Contact stored;
        stored.id = f.clientId;
        stored.type = clients::ContactType::societe;
        stored.nom = f.clientNom;
        stored.email = f.clientEmail;
        stored.telephone1 = f.clientTelephone;
        client_ = stored;
    }
    // A term that is no longer active leaves condition_ empty. refreshConditions then shows its
    // name from edited_, and save leaves the term out of the changes.
    condition_.reset();
    for (const auto& c : conditions_)
        if (f.conditionPaiementId && c.id == *f.conditionPaiementId) condition_ = c;
    type_ = f.type;
    dateFacture_ = f.dateFacture;
    dateEcheance_ = f.dateEcheance;
    lignes_ = f.lignes;
    remiseGlobale_ = f.remiseGlobale;
    remiseGlobaleType_ = f.remiseGlobaleType;
    notes_->setPlainText(ecranTexte(f.notes.value_or("")));
    // Without the block, textChanged would read the formatted text back into remiseGlobale_ and
    // could replace the stored value with its displayed form.
    const QSignalBlocker block(remiseField_);
    remiseField_->setText(ecranNombre(remiseGlobale_));  // the field reads a decimal comma too
}

// Matches without regard to case, anywhere in the name or the code: typing "12" finds a client
// coded "C012". An empty search lists every loaded client.
QStringList FactureFormScreen::clientSuggestions(const QString& typed) const {
    QStringList out;
    const QString q = typed.toLower();
    for (const auto& c : clients_)
        if (q.isEmpty() || ecranTexte(c.nomComplet()).toLower().contains(q) || ecranTexte(c.code).toLower().contains(q)) out << ffClientLabel(c);
    return out;
}

void FactureFormScreen::selectClient(const std::optional<clients::Contact>& client) {
    client_ = client;
    const QSignalBlocker block(clientSearch_);
    clientSearch_->setText(client ? ffClientLabel(*client) : QString());
    refreshClientBox();
}

// The row number is an index into conditions_. refreshConditions may add one row past its end for
// a term that is no longer active; with three active terms that row is 3, which is refused here
// and leaves the term and due date unchanged.
void FactureFormScreen::selectCondition(int index) {
    if (index < 0 || index >= int(conditions_.size())) return;
    condition_ = conditions_[std::size_t(index)];
    updateDateEcheance();
}

// Counts from the current invoice date, so it is called after a change of either the date or the
// term. Without an instalment the due date stays as it is and the editor merely shows it again.
void FactureFormScreen::updateDateEcheance() {
    if (condition_ && !condition_->echeances.empty())
        dateEcheance_ = condition_->echeances.front().calculerDateEcheance(dateFacture_);
    // Keeps the editor's handler from writing the date back into dateEcheance_, which would drop
    // the seconds and take on any limit set by the editor's range.
    const QSignalBlocker block(dateEcheanceEdit_);
    dateEcheanceEdit_->setDate(ffDate(dateEcheance_));
}

void FactureFormScreen::showAddLigneDialog() {
    // The rate from the document settings is passed to the dialog, with 19.25 when there are no
    // settings.
    const auto settings = ventes::documentSettings();
    auto* d = new LigneFactureDialog(articles_, taxes_, settings ? settings->ventes.tauxTVA : 19.25, this);
    QPointer<FactureFormScreen> self(this);
    // open() returns at once, so the lines are collected when the dialog finishes. They must be
    // read before deleteLater, and the guarded pointer covers a screen that is destroyed while the
    // dialog is up.
    connect(d, &QDialog::finished, this, [self, d](int result) {
        if (self && result == QDialog::Accepted) self->addLignes(d->lignes());
        d->deleteLater();
    });
    d->open();
}

void FactureFormScreen::addLignes(const std::vector<LigneFacture>& lignes) {
    lignes_.insert(lignes_.end(), lignes.begin(), lignes.end());
    refreshLignes();
    refreshTotals();
}

// The row number must be current, since later lines move up by one after a removal. The delete
// buttons therefore look it up by line id at the moment of the click.
void FactureFormScreen::removeLigne(int index) {
    if (index < 0 || index >= int(lignes_.size())) return;
    lignes_.erase(lignes_.begin() + index);
    refreshLignes();
    refreshTotals();
}

// A Facture holding just the lines and the discount, enough for its own total methods. The summary
// panel and the check in save both use it, so the amount the discount is judged against is the
// subtotal on screen.
Facture FactureFormScreen::brouillonCourant() const {
    Facture f;
    f.lignes = lignes_;
    f.remiseGlobale = remiseGlobale_;
    f.remiseGlobaleType = remiseGlobaleType_;
    return f;
}

// The checks come first and return without changing saving_, so the user can correct the form and
// press again. After them the fields are copied into a Facture, and the background job works on
// that copy instead of the widgets.
void FactureFormScreen::save() {
    // Two buttons start a save, and this stops a second one while the first is still running.
    if (saving_) return;
    if (!client_) {
        showMessage(this, QString::fromUtf8("Veuillez sélectionner un client"), MessageKind::failure);
        return;
    }
    if (lignes_.empty()) {
        showMessage(this, "Ajoutez au moins une ligne", MessageKind::failure);
        return;
    }
    // A discount above the amount would store a negative invoice.
    if (!remiseErreur_->afficher(saisie::erreurRemiseGlobale(remiseGlobale_, remiseGlobaleType_ != "montant",
                                                              brouillonCourant().sousTotalHT()))) {
        // afficher returned false because it has an error to show, so the cursor goes to the field
        // to be corrected.
        remiseField_->setFocus();
        return;
    }
    // Must come before refreshView, which reads it to disable both save buttons.
    saving_ = true;
    refreshView();
    const auto user = services_.userService().currentUser();
    const DateTime now = DateTime::now();
    const QString notes = notes_->toPlainText();
    const std::optional<std::string> notesValue = notes.isEmpty() ? std::optional<std::string>() : std::optional<std::string>(notes.toStdString());
    // Depends on whether an invoice was really loaded, not on whether the screen was opened for
    // editing.
    const bool creating = !edited_;
    // The invoice is built here from the form; the call, a round trip on a
    // client machine, runs on the screen's worker.
    // What the form holds, laid over a new invoice or over the copy it opened.
    Facture::Changes c;
    c.type = type_;
    c.clientId = client_->id;
    c.clientNom = client_->nomComplet();
    c.clientEmail = client_->email.value_or("");
    c.clientTelephone = ffPhone(*client_);
    c.dateFacture = dateFacture_;
    c.dateEcheance = dateEcheance_;
    // With no term chosen both fields stay unset in the changes. Writing empty values instead
    // would wipe the name of a stored term that is no longer active.
    if (condition_) {
        c.conditionPaiementId = condition_->id;
        c.conditionPaiementNom = condition_->nom;
    }
    c.lignes = lignes_;
    c.remiseGlobale = remiseGlobale_;
    c.remiseGlobaleType = remiseGlobaleType_;
    c.updatedAt = now;
    Facture f;
    std::optional<Facture> avant;
    if (creating) {
        // One id for the invoice this form creates, kept across presses:
        // a press after a lost answer meets the invoice made.
        if (creationId_.empty()) creationId_ = "fac_" + std::to_string(now.microsecondsSinceEpoch() / 1000);
        // Sets what the form does not offer for editing: identity, category, origin, draft status
        // and author. The form's values are then laid over it by the same copyWith as for an
        // existing invoice.
        Facture nouvelle;
        nouvelle.id = creationId_;
        nouvelle.categorie = CategorieFacture::client;
        nouvelle.origine = OrigineFacture::manuelle;
        nouvelle.statut = StatutFacture::brouillon;
        // With nobody signed in, the author id is empty and the name reads "Inconnu".
        nouvelle.createdBy = user ? user->id : "";
        nouvelle.createdByName = user ? user->fullName() : "Inconnu";
        nouvelle.createdAt = now;
        f = nouvelle.copyWith(c);
    } else {
        f = edited_->copyWith(c);
        // The service receives the invoice as it was opened along with the new one, so the earlier
        // copy has to travel with the job.
        avant = *edited_;
    }
    // Has to follow copyWith: when editing, f starts from the opened invoice and still carries its
    // old notes.
    f.notes = notesValue;  // an emptied field stores no notes
    FacturationService* fs = &services_.service();
    // The job holds its own share of the session, which keeps it alive even if the screen is
    // closed before the job ends.
    std::shared_ptr<RecordPatchSession> session = patchSession_;
    QPointer<FactureFormScreen> self(this);
    BusyPress::of(this)->run(
        [fs, f, avant, session, creating, self]() -> std::function<void()> {
            if (creating)
                fs->creerFacture(f);
            else
                fs->modifierFacture(*avant, f, *session);
            // avant is dereferenced above just in the modifying branch, the one case in which it
            // was filled. This returned function does the screen's part once the service call has
            // succeeded.
            return [self, creating] {
                if (!self) return;
                self->saving_ = false;
                // Taken before the page is closed, because the success message needs a widget that
                // stays on screen afterwards.
                QWidget* below = self->window();
                // The message names what happened: an unknown identifier made a new invoice.
                const QString message = creating ? QString::fromUtf8("Facture créée") : QString::fromUtf8("Facture modifiée");
                closePage(self);
                showMessage(below, message, MessageKind::success);
            };
        },
        [self](const QString& erreur) {
            if (!self) return;
            // Re-enables the buttons with the form intact. creationId_ is kept, so another try at
            // creating sends the same id.
            self->saving_ = false;
            self->refreshView();
            showError(self, erreur);
        });
}

// Redraws the whole screen from the members, and can be called at any time after construction. It
// stops early when access is refused or a load is running, so the form fields are written just
// when the form is showing.
void FactureFormScreen::refreshView() {
    const QString singular = ecranTexte(AppTerminologyService::instance().singularLower(kModuleFacturationDevis, "facture"));
    title_->setText((isEditing() ? "Modifier la " : "Nouvelle ") + singular);
    const bool ready = allowed_ && !loading_;
    // The refusal page has its own button for going back, so the bar's buttons are hidden there as
    // well as during loading.
    cancelButton_->setVisible(ready);
    saveButton_->setVisible(ready);
    saveButton_->setEnabled(!saving_);
    summarySave_->setEnabled(!saving_);
    summarySave_->setText(isEditing() ? "Modifier" : QString::fromUtf8("Créer la facture"));
    if (!allowed_) {
        body_->setCurrentIndex(1);
        return;
    }
    body_->setCurrentIndex(loading_ ? 0 : 2);
    if (loading_) return;
    {
        // The blockers last until the end of this block. Without them setDate would run the date
        // handlers, and the invoice date's handler would recompute a due date the user had set by
        // hand.
        const QSignalBlocker b1(typeCombo_);
        typeCombo_->setCurrentIndex(typeCombo_->findData(int(type_)));
        const QSignalBlocker b2(dateFactureEdit_);
        dateFactureEdit_->setDate(ffDate(dateFacture_));
        const QSignalBlocker b3(dateEcheanceEdit_);
        const QDate today = QDate::currentDate();
        // The range is set before the date because the editor keeps its date within it. For an
        // invoice of 10 March 2025 viewed in 2025 it runs from 10 March 2020 to 1 January 2027.
        // With signals blocked, an adjustment made by the editor does not reach dateEcheance_.
        dateEcheanceEdit_->setDateRange(ffDate(dateFacture_).addYears(-5), QDate(today.year() + 2, 1, 1));
        dateEcheanceEdit_->setDate(ffDate(dateEcheance_));
    }
    refreshConditions();
    // A redraw can come from a reload in the background, so text being typed is left alone, and so
    // is a label already present.
    if (client_ && !clientSearch_->hasFocus()) {
        const QSignalBlocker block(clientSearch_);
        if (clientSearch_->text().isEmpty()) clientSearch_->setText(ecranTexte(client_->nomComplet()));
    }
    refreshClientBox();
    refreshLignes();
    refreshTotals();
}

// Rows follow the order of conditions_, because selectCondition uses the row as an index. An extra
// row may therefore be added at the end, but not before the others.
void FactureFormScreen::refreshConditions() {
    const QSignalBlocker block(conditionCombo_);
    conditionCombo_->clear();
    int current = -1;
    for (std::size_t i = 0; i < conditions_.size(); ++i) {
        conditionCombo_->addItem(ecranTexte(conditions_[i].nom));
        if (condition_ && conditions_[i].id == condition_->id) current = int(i);
    }
    if (current < 0 && condition_) {
        // A stored term no longer active still shows as chosen.
        conditionCombo_->addItem(ecranTexte(condition_->nom));
        current = conditionCombo_->count() - 1;
    } else if (current < 0 && edited_ && edited_->conditionPaiementNom) {
        // Here condition_ is empty but the opened invoice names a term, so that name is shown.
        // With two active terms it becomes row 2, outside what selectCondition accepts.
        conditionCombo_->addItem(ecranTexte(*edited_->conditionPaiementNom));
        current = conditionCombo_->count() - 1;
    }
    // When nothing matched, -1 leaves the list without a selection instead of suggesting that its
    // first term applies.
    conditionCombo_->setCurrentIndex(current);
}

// Shows or hides the box with the client and leaves the search field alone. Email and phone are
// listed when present, and their label is hidden when both are missing so that it takes no space.
void FactureFormScreen::refreshClientBox() {
    clientBox_->setVisible(bool(client_));
    if (!client_) return;
    clientInitiales_->setText(ecranTexte(client_->initiales()));
    clientNom_->setText(ecranTexte(client_->nomComplet()));
    QStringList details;
    if (client_->email && !client_->email->empty()) details << ecranTexte(*client_->email);
    if (const std::string phone = ffPhone(*client_); !phone.empty()) details << ecranTexte(phone);
    clientDetails_->setText(details.join("\n"));
    clientDetails_->setVisible(!details.isEmpty());
}

// Rebuilds every row from lignes_ instead of patching the table, so rows and lines stay in step
// after additions and removals. setItem takes ownership of the new cell and deletes the one it
// replaces.
void FactureFormScreen::refreshLignes() {
    lignesStack_->setCurrentIndex(lignes_.empty() ? 0 : 1);
    lignesTable_->setRowCount(int(lignes_.size()));
    for (std::size_t i = 0; i < lignes_.size(); ++i) {
        const auto& l = lignes_[i];
        const QString cells[] = {ecranTexte(l.description), ecranNombre(l.quantite), ecranMontant(l.prixUnitaireHT), remiseText(l),
                                 ecranNombre(l.tauxTva) + "%", ecranMontant(ligneTotalHT(l))};
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            lignesTable_->setItem(int(i), c, item);
        }
        auto* del = new QPushButton;
        del->setObjectName("deleteLigne");
        del->setIcon(AppTheme::icon("delete", QColor(0xC4, 0x2B, 0x1C), 18));
        del->setFlat(true);
        del->setStyleSheet("QPushButton { background: transparent; border: none; }");
        // Captures the line's id, not its row, which may have shifted by the time of the click.
        // The handler returns straight after removeLigne, since that call changes the vector being
        // searched and rebuilds the table holding this button.
        connect(del, &QPushButton::clicked, this, [this, id = l.id] {
            for (std::size_t k = 0; k < lignes_.size(); ++k)
                if (lignes_[k].id == id) return removeLigne(int(k));
        });
        lignesTable_->setCellWidget(int(i), 6, del);
    }
    // Grows by 32 pixels a line up to a ceiling: 3 lines give 132, 12 lines reach 420, and beyond
    // that the table scrolls. This replaces the height of 160 given at construction.
    lignesTable_->setMinimumHeight(std::min(420, 36 + 32 * int(lignes_.size())));
}

// The amounts come from Facture's own methods, so the panel does no arithmetic of its own. Call it
// after any change to the lines, the discount or its unit.
void FactureFormScreen::refreshTotals() {
    const Facture f = brouillonCourant();
    sousTotal_->setText(ecranMontant(f.sousTotalHT()));
    remiseRow_->setVisible(remiseGlobale_ > 0);
    remise_->setText("-" + ecranMontant(f.montantRemiseGlobale()));
    totalHT_->setText(ecranMontant(f.totalHT()));
    tva_->setText(ecranMontant(f.totalTVA()));
    totalTTC_->setText(ecranMontant(f.totalTTC()));
    // Any type other than "montant" counts as a percentage, the same test as in save. setChecked
    // does not emit clicked, so this does not call the unit handlers again.
    pourcentButton_->setChecked(remiseGlobaleType_ != "montant");
    montantButton_->setChecked(remiseGlobaleType_ == "montant");
}

}  // namespace tavrin::facturation
