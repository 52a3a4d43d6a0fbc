/*
 * Shows step 2 of 2 of a stock entry or exit: the chosen article lines, live totals and a panel of
 * details, which StockService records when the user validates. The rows edit the lines held in
 * articles_, refreshTotals recomputes the amounts from them, and validerMouvement copies them
 * before saving. One information panel serves both layouts: it sits beside the list on a wide
 * window and moves into a draggable sheet on a narrow one. Loading suppliers, loading the
 * catalogue and saving all run as a job that returns a closure, and that closure updates the page
 * if it still exists. The page ends by calling onDone_ with true after a save or false on going
 * back, then closes.
 */
#include "features/stocks/screens/validation_mouvement_screen.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/fournisseurs/services/fournisseur_service.h"
#include "features/stocks/screens/dialog_ajout_articles.h"
#include "features/stocks/services/stock_service.h"
#include "features/stocks/widgets/article_row_widget.h"
#include "features/stocks/widgets/stock_date_picker.h"
#include "features/stocks/widgets/stock_palette.h"
#include "platform/log.h"
#include "core/widgets/number_field.h"

namespace tavrin::stocks {

namespace {

using AjoutAnswer = std::function<std::optional<std::vector<ArticleSelectionne>>(
    const std::vector<catalogue::Article>&, const std::vector<std::string>&, bool)>;
// Holds the replacement answer for the add-articles dialog. It is static, so it outlives a page
// and stays in force until another one is set; while it is empty, ajouterArticles opens the real
// dialog.
AjoutAnswer& ajoutForTests() {
    static AjoutAnswer answer;
    return answer;
}

// The fixed width and right alignment keep the three amounts in one column whatever their length.
// The object name is what style rules and findChild go by.
QLabel* vmsTotalValue(const char* name, bool big = false) {
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setFixedWidth(150);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (big)
        l->setStyleSheet(QString("font-size: 18px; font-weight: 700; color: %1;").arg(stock_palette::css(stock_palette::accent)));
    return l;
}

// Adds a caption and an input to the layout, using the same label as caption and placeholder. The
// returned pointer is for access only: the widgets belong to the parent of the layout.
QLineEdit* vmsField(QVBoxLayout* into, const char* name, const QString& label) {
    auto* cap = new QLabel(label);
    cap->setStyleSheet(QString("color: %1; font-size: 12px;").arg(stock_palette::css(stock_palette::greyText)));
    auto* f = new QLineEdit;
    f->setObjectName(name);
    f->setPlaceholderText(label);
    into->addWidget(cap);
    into->addWidget(f);
    return f;
}

// Turns an untouched field into "no value" for the service. The test is for an empty string only,
// so a text made of spaces is still passed on as typed.
std::optional<std::string> vmsOrNone(const QString& t) {
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

}  // namespace

// Passing an empty function brings the real dialog back, since ajouterArticles tests the stored
// function before calling it.
void ValidationMouvementScreen::setAjoutDialogForTests(AjoutAnswer answer) { ajoutForTests() = std::move(answer); }

// The movement id is drawn once, when the page is built, and not at each click: a second try after
// a failed save sends the same id again. Null pointers in services are allowed and mean the shared
// instances. The fields differ by type: supplier and channel exist for an entry, reason and
// beneficiary for an exit, so code that touches them must check the type or the pointer first.
ValidationMouvementScreen::ValidationMouvementScreen(TypeMouvement type, Lines articles,
                                                     ValidationMouvementServices services,
                                                     std::function<void(bool)> onDone, QWidget* parent)
    : QWidget(parent),
      type_(type),
      articles_(std::move(articles)),
      services_(services),
      onDone_(std::move(onDone)),
      dateMouvement_(DateTime::now()),
      mouvementId_(StockService::generateId(type == TypeMouvement::entree ? "DA" : "SOR")) {
    setObjectName("validationMouvementScreen");
    setAutoFillBackground(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Keeps the layout from forcing its own minimum size on the page, which could otherwise stop a
    // window from becoming narrow enough for the mobile layout.
    root->setSizeConstraint(QLayout::SetNoConstraint);

    // Header bar.
    auto* bar = new QFrame;
    bar->setObjectName("validationAppBar");
    bar->setStyleSheet(QString("#validationAppBar { background: %1; } #validationAppBar QLabel, #validationAppBar QToolButton"
                               " { color: white; }")
                           .arg(stock_palette::css(stock_palette::accent)));
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(8, 8, 12, 8);
    auto* back = new QToolButton;
    back->setObjectName("backBtn");
    back->setIcon(AppTheme::icon("arrow_back", Qt::white, 20));
    back->setToolTip("Retour");
    back->setAutoRaise(true);
    // Going back reports false. onDone_ is cleared right after the call, as on the success path,
    // so the opener hears one outcome at most.
    connect(back, &QToolButton::clicked, this, [this] {
        if (onDone_) onDone_(false);
        onDone_ = nullptr;
        facturation::closePage(this);
    });
    auto* title = new QLabel(entree() ? QString::fromUtf8("Entrée de stock") : QString("Sortie de stock"));
    title->setObjectName("validationTitle");
    title->setStyleSheet("font-size: 18px; font-weight: 700;");
    auto* step = new QLabel(QString::fromUtf8("Étape 2/2 - Validation"));
    step->setObjectName("stepChip");
    step->setStyleSheet("background: rgba(255,255,255,40); border-radius: 10px; padding: 2px 8px;");
    headerTotal_ = new QLabel;
    headerTotal_->setObjectName("headerTotal");
    headerTotal_->setStyleSheet(QString("background: white; color: %1; border-radius: 8px; padding: 4px 10px; font-weight: 700;")
                                    .arg(stock_palette::css(stock_palette::accent)));
    bh->addWidget(back);
    bh->addWidget(title, 1);
    bh->addWidget(step);
    bh->addWidget(headerTotal_);
    root->addWidget(bar);

    auto* body = body_ = new QHBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(16);
    root->addLayout(body, 1);

    // Article list card.
    auto* card = new QFrame;
    card->setObjectName("articlesCard");
    card->setStyleSheet("#articlesCard { background: white; border-radius: 12px; }");
    auto* cv = new QVBoxLayout(card);
    auto* strip = new QHBoxLayout;
    auto* add = new QPushButton("Ajouter des articles");
    add->setObjectName("ajouterArticlesBtn");
    connect(add, &QPushButton::clicked, this, [this] { ajouterArticles(); });
    counter_ = new QLabel;
    counter_->setObjectName("articlesCounter");
    strip->addWidget(add);
    strip->addStretch(1);
    strip->addWidget(counter_);
    cv->addLayout(strip);
    auto* heads = new QFrame;
    heads->setObjectName("columnHeads");
    auto* hh = new QHBoxLayout(heads);
    for (const char* t : {"Quantité", "Article", "Stock actuel", "Nouveau stock", "Montant"}) {
        auto* l = new QLabel(QString::fromUtf8(t));
        l->setStyleSheet(QString("color: %1; font-weight: 600;").arg(stock_palette::css(stock_palette::greyText)));
        // The article column gets 3 of the 7 stretch shares (1 + 3 + 1 + 1 + 1), the others one
        // each.
        hh->addWidget(l, QString(t) == "Article" ? 3 : 1);
    }
    cv->addWidget(heads);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rowsHost = new QWidget;
    rowsLayout_ = new QVBoxLayout(rowsHost);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // This stretch keeps the rows packed at the top and must remain the last item: buildRows
    // leaves it in place when clearing and inserts new rows before it.
    rowsLayout_->addStretch(1);
    scroll->setWidget(rowsHost);
    cv->addWidget(scroll, 1);
    auto* totals = new QGridLayout;
    totalHTLabel_ = vmsTotalValue("totalHT");
    tvaLabel_ = vmsTotalValue("montantTVA");
    totalTTCLabel_ = vmsTotalValue("totalTTC", true);
    totals->setColumnStretch(0, 1);
    totals->addWidget(new QLabel("Total HT:"), 0, 1, Qt::AlignRight);
    totals->addWidget(totalHTLabel_, 0, 2);
    totals->addWidget(new QLabel("TVA:"), 1, 1, Qt::AlignRight);
    totals->addWidget(tvaLabel_, 1, 2);
    totals->addWidget(new QLabel("Total TTC:"), 2, 1, Qt::AlignRight);
    totals->addWidget(totalTTCLabel_, 2, 2);
    cv->addLayout(totals);
    body->addWidget(card, 1);

    // Information panel.
    infoPanel_ = new QFrame;
    infoPanel_->setObjectName("infoPanel");
    // closeInformationsSheet sets this same width again when the panel comes back from the sheet,
    // so both places must change together.
    infoPanel_->setFixedWidth(380);
    infoPanel_->setStyleSheet("#infoPanel { background: white; border-radius: 12px; }");
    auto* iv = new QVBoxLayout(infoPanel_);
    auto* it = new QLabel("Informations");
    it->setStyleSheet("font-weight: 700; font-size: 15px;");
    iv->addWidget(it);
    auto* dateBtn = new QPushButton;
    dateBtn->setObjectName("dateBox");
    dateLabel_ = new QLabel;
    dateLabel_->setObjectName("dateValue");
    auto* dh = new QHBoxLayout(dateBtn);
    dh->addWidget(new QLabel("Date"));
    dh->addStretch(1);
    dh->addWidget(dateLabel_);
    dateBtn->setMinimumHeight(40);
    connect(dateBtn, &QPushButton::clicked, this, [this] { selectDate(); });
    iv->addWidget(dateBtn);
    auto* tvaRow = new QHBoxLayout;
    tvaRow->addWidget(new QLabel("TVA"));
    tvaRow->addStretch(1);
    tvaField_ = new NumberField(0.0, NumberField::percent());
    tvaField_->setObjectName("tvaField");
    tvaField_->setFixedWidth(80);
    tvaField_->setAlignment(Qt::AlignRight);
    connect(tvaField_, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The totals follow the rate as typed; one the field refuses counts
        // nothing and stops the validation.
        tauxTVA_ = readTypedNumber(t.toStdString(), NumberField::percent()).value.value_or(0);
        refreshTotals();
    });
    tvaRow->addWidget(tvaField_);
    tvaRow->addWidget(new QLabel("%"));
    iv->addLayout(tvaRow);
    if (entree()) {
        iv->addWidget(new QLabel("Fournisseur *"));
        fournisseur_ = new QComboBox;
        fournisseur_->setObjectName("fournisseurField");
        // activated fires on a choice by the user and not on clear() or setCurrentIndex(), so
        // refilling the list in loadFournisseurs does not run selectFournisseur and leaves the
        // chosen channel alone.
        connect(fournisseur_, &QComboBox::activated, this, [this](int i) { selectFournisseur(i); });
        iv->addWidget(fournisseur_);
        fournisseurError_ = new QLabel(QString::fromUtf8("Veuillez sélectionner un fournisseur"));
        fournisseurError_->setObjectName("fournisseurError");
        fournisseurError_->setStyleSheet(QString("color: %1;").arg(stock_palette::css(stock_palette::rupture)));
        fournisseurError_->hide();
        iv->addWidget(fournisseurError_);
        // The channels the chosen supplier accepts, when it names some.
        canalLabel_ = new QLabel("Canal de communication");
        canalLabel_->setObjectName("canalLabel");
        iv->addWidget(canalLabel_);
        canal_ = new QComboBox;
        canal_->setObjectName("canalField");
        canal_->setPlaceholderText("Choisissez un canal");
        connect(canal_, &QComboBox::activated, this, [this](int i) {
            // The item index is used directly in canauxOfferts_, which relies on selectFournisseur
            // adding the items in the same order.
            if (i >= 0 && i < static_cast<int>(canauxOfferts_.size())) canalSelectionne_ = canauxOfferts_[i];
        });
        iv->addWidget(canal_);
        canalLabel_->hide();
        canal_->hide();
    } else {
        motif_ = vmsField(iv, "motifField", "Motif de sortie");
        beneficiaire_ = vmsField(iv, "beneficiaireField", QString::fromUtf8("Bénéficiaire / Observation"));
    }
    reference_ = vmsField(iv, "referenceField", QString::fromUtf8("Réf. de la commande"));
    // Read-only because the reference is generated, once per page; validerMouvement reads it back
    // from this field.
    reference_->setReadOnly(true);
    reference_->setText(QString::fromStdString(StockService::generateMouvementReference(type_)));
    magasin_ = vmsField(iv, "magasinField", entree() ? QString::fromUtf8("Magasin à approvisionner") : QString("Magasin source"));
    iv->addWidget(new QLabel("Notes"));
    notes_ = new QPlainTextEdit;
    notes_->setObjectName("notesField");
    notes_->setFixedHeight(70);
    iv->addWidget(notes_);
    iv->addStretch(1);
    valider_ = new QPushButton(entree() ? QString::fromUtf8("Valider l'entrée de stock") : QString("Valider la sortie"));
    valider_->setObjectName("validerBtn");
    valider_->setMinimumHeight(44);
    valider_->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 8px; font-weight: 700; }"
                                    " QPushButton:disabled { background: %2; }")
                                .arg(stock_palette::css(stock_palette::accent), stock_palette::css(stock_palette::lightGrey)));
    // This button lives in the information panel and so travels with it into the sheet. If a check
    // then fails on a narrow window, validerMouvement opens the sheet again to show the field at
    // fault.
    connect(valider_, &QPushButton::clicked, this, [this] {
        // From the sheet: the sheet closes first.
        if (informationsSheetOpen()) closeInformationsSheet();
        validerMouvement();
    });
    iv->addWidget(valider_);
    body->addWidget(infoPanel_);

    // Mobile bottom bar: the total and the two buttons.
    bottomBar_ = new QFrame;
    bottomBar_->setObjectName("mobileBottomBar");
    auto* mv = new QVBoxLayout(bottomBar_);
    auto* ml = new QHBoxLayout;
    ml->addWidget(new QLabel("Total TTC"));
    ml->addStretch(1);
    bottomTotal_ = new QLabel;
    bottomTotal_->setObjectName("bottomTotal");
    ml->addWidget(bottomTotal_);
    mv->addLayout(ml);
    auto* mb = new QHBoxLayout;
    auto* infos = new QPushButton("Infos");
    infos->setObjectName("infosBtn");
    // The information fields show in a sheet over the list on a narrow window.
    connect(infos, &QPushButton::clicked, this, [this] { openInformationsSheet(); });
    validerMobile_ = new QPushButton(entree() ? QString::fromUtf8("Valider l'entrée") : QString("Valider la sortie"));
    validerMobile_->setObjectName("validerMobileBtn");
    connect(validerMobile_, &QPushButton::clicked, this, [this] { validerMouvement(); });
    mb->addWidget(infos, 1);
    mb->addWidget(validerMobile_, 2);
    mv->addLayout(mb);
    root->addWidget(bottomBar_);

    // The narrow window's sheet, over everything; it borrows the panel.
    sheetBackdrop_ = new QWidget(this);
    sheetBackdrop_->setObjectName("sheetBackdrop");
    sheetBackdrop_->setAttribute(Qt::WA_StyledBackground);
    sheetBackdrop_->setStyleSheet("#sheetBackdrop { background: rgba(0,0,0,90); }");
    sheetBackdrop_->installEventFilter(this);
    sheetBackdrop_->hide();
    sheet_ = new QFrame(this);
    sheet_->setObjectName("informationsSheet");
    sheet_->setStyleSheet("#informationsSheet { background: white; border-top-left-radius: 16px; border-top-right-radius: 16px; }");
    auto* sv = new QVBoxLayout(sheet_);
    sv->setContentsMargins(0, 6, 0, 0);
    sv->setSpacing(0);
    sheetHandle_ = new QWidget;
    sheetHandle_->setObjectName("sheetHandle");
    sheetHandle_->setFixedHeight(18);
    sheetHandle_->setCursor(Qt::SizeVerCursor);
    auto* hl = new QHBoxLayout(sheetHandle_);
    hl->setContentsMargins(0, 0, 0, 0);
    auto* grip = new QFrame;
    grip->setFixedSize(40, 4);
    grip->setStyleSheet(QString("background: %1; border-radius: 2px;").arg(stock_palette::css(stock_palette::lightGrey)));
    hl->addWidget(grip, 0, Qt::AlignCenter);
    // Mouse events on the handle and on the backdrop arrive in eventFilter, which drags or closes
    // the sheet.
    sheetHandle_->installEventFilter(this);
    sv->addWidget(sheetHandle_);
    sheetScroll_ = new QScrollArea;
    sheetScroll_->setObjectName("sheetScroll");
    sheetScroll_->setWidgetResizable(true);
    sheetScroll_->setFrameShape(QFrame::NoFrame);
    sv->addWidget(sheetScroll_, 1);
    sheet_->hide();

    // These calls come last because they write to widgets built above: the date label, the
    // counter, the totals, the bottom bar and the sheet. Moving them up would use pointers that
    // are not set yet.
    setDateMouvement(dateMouvement_);
    buildRows();
    refreshLayout();

    PostedValueNotifier<int>& counter =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    QPointer<ValidationMouvementScreen> self(this);
    // Suppliers are loaded again when the refresh counter notifies, so one added or deactivated
    // elsewhere shows up here. The listener holds a QPointer and does nothing once the page is
    // gone.
    refreshWatch_ = counter.listen([self](const int&) {
        if (self) self->loadFournisseurs();
    });
    loadFournisseurs();
}

ValidationMouvementScreen::~ValidationMouvementScreen() = default;

// An injected database wins over the shared instance; stock() follows the same rule.
IsarDatabaseService& ValidationMouvementScreen::db() const {
    return services_.database ? *services_.database : IsarDatabaseService::instance();
}
StockService& ValidationMouvementScreen::stock() const {
    return services_.stock ? *services_.stock : StockService::instance();
}

// Day and month are padded to two digits: 5 March 2024 shows as 05/03/2024.
void ValidationMouvementScreen::setDateMouvement(const DateTime& d) {
    // Shown only: the service dates the movement with the application clock.
    dateMouvement_ = d;
    dateLabel_->setText(QString("%1/%2/%3").arg(d.day(), 2, 10, QChar('0')).arg(d.month(), 2, 10, QChar('0')).arg(d.year()));
}

void ValidationMouvementScreen::selectDate() {
    const DateTime l = dateMouvement_.toLocal();
    const QDate propose(l.year(), l.month(), l.day());
    // The latest date offered is 365 days from now (31536000 / 86400 seconds), the earliest 1
    // January 2020. Closing the picker without a choice returns nothing and keeps the current
    // date.
    const DateTime last = (DateTime::now() + std::chrono::seconds(31536000)).toLocal();
    const auto chosen = pickStockDate(this, QStringLiteral("validationDatePicker"), QStringLiteral("Date du mouvement"),
                                      propose, QDate(2020, 1, 1), QDate(last.year(), last.month(), last.day()));
    if (chosen) setDateMouvement(DateTime::local(chosen->year(), chosen->month(), chosen->day()));
}

// Sums quantity times purchase price, for exits as well as entries. Three units at 200 and two at
// 50 give 600 + 100 = 700; an empty list gives 0.
double ValidationMouvementScreen::totalHT() const {
    double t = 0;
    for (const auto& a : articles_) t += a->quantite * a->prixAchat;
    return t;
}

// Throws away all rows and creates them again from articles_, which also renumbers their object
// names from 0 and refreshes the counter and totals. It is called after a line is added or removed
// and when the layout switches, because a row receives the mobile flag when it is constructed.
void ValidationMouvementScreen::buildRows() {
    while (rowsLayout_->count() > 1) {
        QLayoutItem* item = rowsLayout_->takeAt(0);
        // deleteLater and not delete: a rebuild can start from a row's own remove callback, and
        // that row must survive until its code has returned. The layout item is separate from the
        // widget and can be freed at once.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    int index = 0;
    for (const auto& a : articles_) {
        QPointer<ValidationMouvementScreen> self(this);
        auto* row = new ArticleRowWidget(
            a, entree(), mobile_,
            [self] {
                if (self) self->refreshTotals();
            },
            [self](const QString& m) {
                if (self) self->showError(m);
            },
            [self, key = a.get()] {
                if (!self) return;
                // The line leaves this page only: the opener's selection keeps it.
                auto& v = self->articles_;
                v.erase(std::remove_if(v.begin(), v.end(), [key](const auto& p) { return p.get() == key; }), v.end());
                self->buildRows();
            });
        row->setObjectName(QString("articleRow_%1").arg(index++));
        rowsLayout_->insertWidget(rowsLayout_->count() - 1, row);
    }
    const std::size_t n = articles_.size();
    // French plural: 0 and 1 take "article", 2 and above take "articles".
    counter_->setText(QString::number(n) + (n >= 2 ? " articles" : " article"));
    refreshTotals();
}

// Must run after any change to a quantity, a price, the VAT rate or the layout, since the labels
// hold plain text and do not update themselves. The header drops its "Total: " prefix on a narrow
// window to save room.
void ValidationMouvementScreen::refreshTotals() {
    const auto money = [](double v) { return stockMontantText(v); };
    totalHTLabel_->setText(money(totalHT()));
    tvaLabel_->setText(money(montantTVA()));
    totalTTCLabel_->setText(money(totalTTC()));
    headerTotal_->setText(mobile_ ? money(totalTTC()) : "Total: " + money(totalTTC()));
    bottomTotal_->setText(money(totalTTC()));
}

// Runs at the end of construction and on each resize. mobile_ is updated before the sheet is
// closed because closeInformationsSheet reads it to decide whether the panel reappears beside the
// list.
void ValidationMouvementScreen::refreshLayout() {
    const bool mobile = width() > 0 && isMobile(this);
    const bool changed = mobile != mobile_;
    mobile_ = mobile;
    if (!mobile_ && informationsSheetOpen()) closeInformationsSheet();
    bottomBar_->setVisible(mobile_);
    // While the sheet is open it contains the panel, so hiding the panel here would leave the
    // sheet empty.
    if (!informationsSheetOpen()) infoPanel_->setVisible(!mobile_);
    placeSheet();
    if (auto* heads = findChild<QWidget*>("columnHeads")) heads->setVisible(!mobile_);
    if (auto* step = findChild<QWidget*>("stepChip")) step->setVisible(!mobile_);
    // Rows are rebuilt only when the mode flips; a plain resize within one mode keeps the existing
    // rows and whatever is being typed in them.
    if (changed) buildRows();
    refreshTotals();
}

// Takes an index into fournisseurs_, which has the same order as the combo box. An index outside
// the list, such as -1 for no selection, is ignored.
void ValidationMouvementScreen::selectFournisseur(int i) {
    if (i < 0 || i >= static_cast<int>(fournisseurs_.size())) return;
    fournisseurSelectionne_ = fournisseurs_[i].id;
    fournisseurError_->hide();
    // Another supplier: the channel is chosen again among its own.
    canalSelectionne_.reset();
    canauxOfferts_ = fournisseurs_[i].canauxCommunicationAcceptes;
    static const std::pair<fournisseurs::CanalCommunication, const char*> kLabels[] = {
        {fournisseurs::CanalCommunication::sms, "SMS"},
        {fournisseurs::CanalCommunication::whatsapp, "WhatsApp"},
        {fournisseurs::CanalCommunication::mail, "Email"},
        {fournisseurs::CanalCommunication::notification, "Notification"},
    };
    canal_->clear();
    // Items follow the order of canauxOfferts_ so that an item index is also an index in that
    // vector. A channel without an entry in kLabels would add no item and shift the ones after it,
    // so a new channel needs a label here.
    for (const auto c : canauxOfferts_)
        for (const auto& [value, label] : kLabels)
            if (value == c) canal_->addItem(label);
    // Adding the first item to an empty combo box selects it. Going back to -1 shows the
    // placeholder instead and matches canalSelectionne_, which was just cleared.
    canal_->setCurrentIndex(-1);
    canalLabel_->setVisible(!canauxOfferts_.empty());
    canal_->setVisible(!canauxOfferts_.empty());
}

// Moves the panel itself rather than a copy, so what was typed stays and the same field pointers
// work in both places. The fixed width is lifted first to let the panel fill the sheet.
void ValidationMouvementScreen::openInformationsSheet() {
    if (informationsSheetOpen()) return;
    body_->removeWidget(infoPanel_);
    infoPanel_->setMinimumWidth(0);
    infoPanel_->setMaximumWidth(QWIDGETSIZE_MAX);
    sheetScroll_->setWidget(infoPanel_);
    infoPanel_->show();
    valider_->setText(entree() ? QString::fromUtf8("Valider l'entrée") : QString("Valider la sortie"));
    sheetShare_ = 0.75;
    sheetBackdrop_->show();
    sheet_->show();
    // Has to follow show(): placeSheet returns early while the sheet counts as closed. The sheet
    // is raised after the backdrop so that it ends up on top.
    placeSheet();
    sheetBackdrop_->raise();
    sheet_->raise();
}

void ValidationMouvementScreen::closeInformationsSheet() {
    if (!informationsSheetOpen()) return;
    // takeWidget hands the panel back without deleting it; the scroll area would otherwise still
    // own it. Reparenting hides a widget, which is why visibility is set again after it rejoins
    // the body layout.
    sheetScroll_->takeWidget();
    infoPanel_->setFixedWidth(380);
    body_->addWidget(infoPanel_);
    infoPanel_->setVisible(!mobile_);
    valider_->setText(entree() ? QString::fromUtf8("Valider l'entrée de stock") : QString("Valider la sortie"));
    sheet_->hide();
    sheetBackdrop_->hide();
}

// isVisibleTo asks whether the sheet would show if the page did, so the answer is right even while
// the page itself is hidden, for instance before its first display.
bool ValidationMouvementScreen::informationsSheetOpen() const { return sheet_ && sheet_->isVisibleTo(this); }

// The share is the part of the page height the sheet takes, held between 0.4 and 0.95 so that the
// handle stays reachable and a strip of backdrop remains for closing.
void ValidationMouvementScreen::setSheetHeightShare(double share) {
    sheetShare_ = std::clamp(share, 0.4, 0.95);
    placeSheet();
}

// With a page 800 high and a share of 0.75 the sheet is 600 high and starts at y = 200, and the
// backdrop covers the 200 above it. The two never overlap, so a click on the sheet does not reach
// the backdrop.
void ValidationMouvementScreen::placeSheet() {
    if (!sheet_ || !informationsSheetOpen()) return;
    const int h = static_cast<int>(std::lround(height() * sheetShare_));
    sheetBackdrop_->setGeometry(0, 0, width(), height() - h);
    sheet_->setGeometry(0, height() - h, width(), h);
}

bool ValidationMouvementScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sheetBackdrop_ && event->type() == QEvent::MouseButtonPress) {
        closeInformationsSheet();
        return true;
    }
    // The height check protects the division below. A press records the starting point, and -1 in
    // dragStartY_ means no drag is under way.
    if (watched == sheetHandle_ && height() > 0) {
        if (event->type() == QEvent::MouseButtonPress) {
            dragStartY_ = static_cast<int>(static_cast<QMouseEvent*>(event)->globalPosition().y());
            dragStartShare_ = sheetShare_;
            return true;
        }
        if (event->type() == QEvent::MouseMove && dragStartY_ >= 0) {
            // Global coordinates are needed because the handle moves along with the sheet. Each
            // move is measured from the press, not from the previous move: from a share of 0.75 on
            // a page 800 high, 80 pixels up gives -0.1 and a share of 0.85.
            const double moved = (static_cast<QMouseEvent*>(event)->globalPosition().y() - dragStartY_) / height();
            setSheetHeightShare(dragStartShare_ - moved);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            dragStartY_ = -1;
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ValidationMouvementScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshLayout();
}

// The job gathers the active suppliers and the closure it returns fills the combo box. Widgets are
// touched in that closure alone, after checking that the page still exists.
void ValidationMouvementScreen::loadFournisseurs() {
    fournisseurs::FournisseurService* service =
        services_.fournisseurs ? services_.fournisseurs : &fournisseurs::FournisseurService::instance();
    QPointer<ValidationMouvementScreen> self(this);
    fournisseursLoad_.start([service, self]() -> std::function<void()> {
        std::vector<fournisseurs::Fournisseur> actifs;
        for (auto& f : service->getFournisseurs())
            if (f.actif) actifs.push_back(std::move(f));
        return [self, actifs = std::move(actifs)]() mutable {
            if (!self) return;
            self->fournisseurs_ = std::move(actifs);
            // An exit has no supplier field, so there is nothing to fill.
            if (!self->fournisseur_) return;
            self->fournisseur_->clear();
            int current = -1;
            for (std::size_t i = 0; i < self->fournisseurs_.size(); ++i) {
                self->fournisseur_->addItem(QString::fromStdString(self->fournisseurs_[i].nom));
                if (self->fournisseurSelectionne_ == self->fournisseurs_[i].id) current = static_cast<int>(i);
            }
            // A supplier chosen earlier is found again by id, since its position may have changed.
            // If it is no longer in the active list the choice is dropped, and an entry cannot be
            // validated until another is picked.
            if (current < 0) self->fournisseurSelectionne_.reset();
            self->fournisseur_->setCurrentIndex(current);
        };
    });
}

void ValidationMouvementScreen::showError(const QString& text) { showMessage(this, text, MessageKind::warning, std::chrono::seconds(2)); }

// Checks the form, takes a snapshot of it, then saves in a job. The VAT rate is checked before the
// supplier, so the supplier message appears once the rate is accepted. Nothing is disabled until
// both checks pass, and a refused form can be corrected at once.
void ValidationMouvementScreen::validerMouvement() {
    if (isLoading_) return;
    if (!tvaField_->check()) {
        if (mobile_) openInformationsSheet();
        return;
    }
    if (entree() && !fournisseurSelectionne_) {
        fournisseurError_->show();
        // On a narrow window the field is in the information sheet: open it.
        if (mobile_) openInformationsSheet();
        return;
    }
    // Set together with disabling both buttons, so that a second click cannot start another save.
    // The closure done undoes all three and must run on success and failure alike.
    isLoading_ = true;
    valider_->setEnabled(false);
    validerMobile_->setEnabled(false);
    // Later edits on this page never reach what is recorded.
    std::vector<ArticleSelectionne> lignes;
    lignes.reserve(articles_.size());
    // articles_ holds shared objects that the rows edit in place, so the line contents are copied
    // here and not just the pointers.
    for (const auto& a : articles_) lignes.push_back(*a);
    StockService* service = &stock();
    const bool isEntree = entree();
    const QString magasinText = magasin_->text();
    const std::string magasin = magasinText.isEmpty() ? "Magasin Central" : magasinText.toStdString();
    const std::optional<std::string> notes = vmsOrNone(notes_->toPlainText());
    const std::optional<std::string> beneficiaire = isEntree ? std::nullopt : vmsOrNone(beneficiaire_->text());
    // isEntree is tested first because motif_ and beneficiaire_ are not created for an entry and
    // must not be read then. An empty reason is recorded as "Sortie de stock", as an empty store
    // name becomes "Magasin Central" above.
    const std::string motif = isEntree || motif_->text().isEmpty() ? std::string("Sortie de stock") : motif_->text().toStdString();
    const double tva = tauxTVA_;
    const std::string id = mouvementId_;
    // The exit is stored under the reference the form shows.
    const std::string reference = reference_->text().toStdString();
    QPointer<ValidationMouvementScreen> self(this);
    const auto done = [self] {
        if (!self) return;
        self->isLoading_ = false;
        self->valider_->setEnabled(true);
        self->validerMobile_->setEnabled(true);
    };
    validation_.start(
        [=]() -> std::function<void()> {
            if (isEntree) service->creerDemandeApprovisionnement(lignes, magasin, notes, tva, id);
            else service->effectuerSortie(lignes, beneficiaire, magasin, motif, notes, id, reference);
            return [self, done, isEntree] {
                done();
                if (!self) return;
                // Shown on the window and not on the page, because the page closes a few lines
                // further down.
                showMessage(self->window(),
                            isEntree ? QString::fromUtf8("Entrée de stock sauvegardée (brouillon)")
                                     : QString::fromUtf8("Sortie de stock validee et enregistrée"),
                            MessageKind::success);
                // The callback is moved out and cleared before it runs, so nothing it triggers can
                // report a second outcome. It also no longer depends on the page, should the
                // opener delete it during the call.
                auto onDone = std::move(self->onDone_);
                self->onDone_ = nullptr;
                if (onDone) onDone(true);
                facturation::closePage(self);
            };
        },
        [self, done](const QString& error) {
            // After a failure the page stays open with its lines, fields and onDone_ intact, and
            // the buttons work again for another try.
            done();
            if (!self) return;
            std::fprintf(stderr, "validation du mouvement: %s\n", error.toUtf8().constData());
            showMessage(self, "Erreur lors de la validation: " + error, MessageKind::failure);
        });
}

// Opens the dialog straight away when the catalogue is already held, otherwise loads it first and
// opens afterwards. A catalogue that came back empty is not remembered as loaded, so the next
// click queries the database again.
void ValidationMouvementScreen::ajouterArticles() {
    QPointer<ValidationMouvementScreen> self(this);
    const auto open = [self] {
        if (!self) return;
        std::vector<std::string> excluded;
        // Keys of the lines already on the page, read at each opening so that lines added or
        // removed since the last one are taken into account.
        for (const auto& a : self->articles_) excluded.push_back(a->key());
        std::optional<std::vector<ArticleSelectionne>> added;
        if (ajoutForTests()) {
            added = ajoutForTests()(self->articlesDisponibles_, excluded, self->entree());
        } else {
            DialogAjoutArticles dialog(self->articlesDisponibles_, {excluded.begin(), excluded.end()}, self->entree(),
                                       &self->db(), self);
            if (dialog.exec() == QDialog::Accepted) added = dialog.result();
        }
        // added stays empty when the dialog is cancelled, which leaves the page as it was.
        if (self && added) self->appendArticles(*added);
    };
    if (!articlesDisponibles_.empty()) {
        open();
        return;
    }
    IsarDatabaseService* database = &db();
    catalogue_.start(
        [database, self, open]() -> std::function<void()> {
            auto articles = database->getArticles();
            return [self, open, articles = std::move(articles)]() mutable {
                if (!self) return;
                self->articlesDisponibles_ = std::move(articles);
                open();
            };
        },
        [self](const QString& error) {
            if (self) showMessage(self, "Erreur de chargement: " + error, MessageKind::failure);
        });
}

// Each line gets its own shared object, which its row then edits. Duplicates are not looked for
// here: ajouterArticles passes the present keys to the dialog as exclusions. An empty selection
// shows no message.
void ValidationMouvementScreen::appendArticles(const std::vector<ArticleSelectionne>& added) {
    if (added.empty()) return;
    for (const auto& a : added) articles_.push_back(std::make_shared<ArticleSelectionne>(a));
    buildRows();
    showMessage(this, QString::number(added.size()) + QString::fromUtf8(" article(s) ajouté(s)"), MessageKind::success);
}

}  // namespace tavrin::stocks
