/*
 * Shows a form that creates a promotion, or edits the one handed to the constructor, and reports
 * the end through the finished signal. Dates, discount type and ticked articles live in members,
 * while name, description, active flag and value stay in their widgets until save reads them.
 * loadData fetches articles, families and categories off the widgets, then swaps the loading page
 * for the form; applyLists refills the combos and applyFilter narrows the article list. save
 * checks the input, builds a complete Promotion and passes it to the promotion service in the
 * background. The flags loading_ and saving_ keep a save from starting during a load or another
 * write.
 */
#include "features/catalogue/screens/promotion_form_screen.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/responsive/device_type.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/catalogue/screens/article_check_list.h"
#include "features/catalogue/screens/catalogue_page_parts.h"
#include "features/catalogue/screens/promotion_card.h"
#include "features/catalogue/services/promotion_service.h"
#include "features/users/services/user_service.h"
#include "features/users/widgets/admin_list_scaffold.h"
#include "platform/ids.h"
#include "platform/number_format.h"
#include "core/widgets/number_field.h"

namespace tavrin::catalogue {
namespace {

// 30 * 86,400 s = 2,592,000 s, times 1,000,000 gives 2,592,000,000,000 microseconds. That product
// does not fit in 32 bits, so the first factor is widened before the multiplication.
constexpr std::int64_t kPromoDureeParDefautUs = std::int64_t(2'592'000) * 1'000'000;  // 30 days

QString promoFormQs(const std::string& s) { return QString::fromStdString(s); }

QLabel* promoFormFieldLabel(const QString& text) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(13, QFont::Medium));
    l->setStyleSheet("color: #4A4A4A;");
    return l;
}

// The label starts hidden and without text, so it takes no room in the layout; validate fills it
// and decides whether it shows.
QLabel* promoFormError(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setStyleSheet("color: #C62828; font-size: 12px;");
    l->hide();
    return l;
}

QPushButton* promoFormOutlined(const char* name, const QString& text) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(36);
    b->setStyleSheet("QPushButton { background: white; border: 1px solid #D0D0D0; border-radius: 8px; padding: 0 12px; }"
                     " QPushButton:hover { border-color: #006699; color: #006699; }");
    return b;
}

// Set on the whole screen, this sheet reaches the fields inside every card through Qt's style
// cascade, so the fields need no sheet of their own.
const char* kPromoFieldStyle =
    "QLineEdit, QPlainTextEdit, QComboBox { border: 1px solid #D0D0D0; border-radius: 8px; padding: 6px 10px;"
    " background: white; } QLineEdit:focus, QPlainTextEdit:focus { border-color: #006699; }";

}  // namespace

// An empty promotion means creation, a filled one means editing. The order of the body matters:
// dates, type and selection are set first because the widgets are built from them, and the refresh
// calls at the end need all the labels, combos and the list to exist.
PromotionFormScreen::PromotionFormScreen(std::optional<Promotion> promotion, PromotionScreenServices services,
                                         QWidget* parent)
    : QWidget(parent), services_(services), edited_(std::move(promotion)) {
    setObjectName("promotionFormScreen");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(AppTheme::pageBackground));
    setPalette(pal);
    setStyleSheet(kPromoFieldStyle);

    // Start-up: follow the refresh counter, fill from the promotion, load.
    new RefreshFollower(this, services_.refreshCounter, [this] { loadData(); });
    // One reading of the clock serves both dates, so a new promotion spans exactly 30 days, for
    // example 2 June 10:15 to 2 July 10:15. The time of day stays until the user picks a day, when
    // pickDate moves it to the edge of that day.
    const DateTime now = DateTime::now();
    dateDebut_ = edited_ ? edited_->dateDebut : now;
    dateFin_ = edited_ ? edited_->dateFin : now + Duration(kPromoDureeParDefautUs);
    typeRemise_ = edited_ ? edited_->typeRemise : TypeRemise::pourcentage;
    // Going through addToSelection fills both containers together and drops an id that the stored
    // promotion lists twice.
    if (edited_)
        for (const auto& id : edited_->articleIds) addToSelection(id);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Top bar.
    auto* bar = new QWidget;
    bar->setObjectName("topBar");
    bar->setStyleSheet("#topBar { background: #006699; }");
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 16, 8);
    auto* back = new QPushButton;
    back->setObjectName("backButton");
    back->setIcon(AppTheme::icon("arrow_back", Qt::white, 22));
    back->setToolTip("Retour");
    back->setFlat(true);
    back->setFixedSize(40, 40);
    connect(back, &QPushButton::clicked, this, [this] { cancel(); });
    title_ = new QLabel(isEdit() ? "Modifier la promotion" : "Nouvelle promotion");
    title_->setObjectName("title");
    title_->setFont(AppTheme::textFont(19, QFont::DemiBold));
    title_->setStyleSheet("color: white;");
    saveButton_ = new QPushButton;
    saveButton_->setObjectName("saveButton");
    saveButton_->setToolTip("Enregistrer");
    saveButton_->setIcon(AppTheme::icon("check", Qt::white, 24));
    saveButton_->setFlat(true);
    saveButton_->setFixedSize(40, 40);
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    auto* saving = new QProgressBar;
    saving->setObjectName("savingIndicator");
    // Equal minimum and maximum put a QProgressBar in its busy mode, which suits a write whose
    // progress is unknown.
    saving->setRange(0, 0);
    saving->setTextVisible(false);
    saving->setFixedSize(28, 6);
    saving->hide();
    savingIndicator_ = saving;
    barRow->addWidget(back);
    barRow->addWidget(title_, 1);
    barRow->addWidget(savingIndicator_);
    barRow->addWidget(saveButton_);
    col->addWidget(bar);

    // The order of insertion fixes the indexes that loadData uses: page 0 is the loading page,
    // page 1, added at the end of the constructor, is the form.
    body_ = new QStackedWidget;
    body_->addWidget(catalogueLoadingPage());

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName("formContent");
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(24, 20, 24, 24);
    form->setSpacing(16);
    // Read once, while the form is built: the date grid and the family/category grid are stacked
    // or set side by side for this value and are not rearranged afterwards.
    const bool mobile = isMobile(this);

    // 1. Information.
    {
        auto* w = new QWidget;
        auto* c = new QVBoxLayout(w);
        c->setContentsMargins(0, 0, 0, 0);
        c->addWidget(promoFormFieldLabel("Nom de la promotion *"));
        nom_ = new QLineEdit(edited_ ? promoFormQs(edited_->nom) : QString());
        nom_->setObjectName("nomController");
        nom_->setPlaceholderText(QString::fromUtf8("Ex: Soldes d'été 2026"));
        c->addWidget(nom_);
        nomError_ = promoFormError("nomError");
        c->addWidget(nomError_);
        c->addWidget(promoFormFieldLabel("Description (optionnel)"));
        // A missing description becomes an empty text, and save turns an empty text back into a
        // missing description, so opening and saving leaves that case unchanged.
        description_ = new QPlainTextEdit(edited_ && edited_->description ? promoFormQs(*edited_->description) : QString());
        description_->setObjectName("descriptionController");
        description_->setPlaceholderText("Description de la promotion");
        description_->setFixedHeight(78);
        // Tab moves to the next field instead of inserting a tab character in the text.
        description_->setTabChangesFocus(true);
        c->addWidget(description_);
        actif_ = new QCheckBox("Promotion active");
        actif_->setObjectName("actifSwitch");
        actif_->setChecked(edited_ ? edited_->actif : true);
        c->addWidget(actif_);
        auto* hint = new QLabel(QString::fromUtf8("La promotion sera appliquée automatiquement"));
        hint->setStyleSheet("color: #8A8A8A; font-size: 12px; margin-left: 24px;");
        c->addWidget(hint);
        form->addWidget(buildCard("info", QString::fromUtf8("Informations générales"), w));
    }
    // 2. Discount.
    {
        auto* w = new QWidget;
        auto* c = new QVBoxLayout(w);
        c->setContentsMargins(0, 0, 0, 0);
        auto* radios = new QHBoxLayout;
        pourcentage_ = new QRadioButton("Pourcentage");
        pourcentage_->setObjectName("typePourcentage");
        montantFixe_ = new QRadioButton("Montant fixe");
        montantFixe_->setObjectName("typeMontantFixe");
        (typeRemise_ == TypeRemise::pourcentage ? pourcentage_ : montantFixe_)->setChecked(true);
        radios->addWidget(pourcentage_);
        radios->addWidget(montantFixe_);
        radios->addStretch();
        c->addLayout(radios);
        // A change of radio emits toggled on both buttons, so the test on the flag lets only the
        // newly chosen one act. The connections come after the initial setChecked on purpose:
        // refreshTypeRemise writes to the value label, field and suffix, which are created further
        // down.
        connect(pourcentage_, &QRadioButton::toggled, this, [this](bool on) {
            if (on) typeRemise_ = TypeRemise::pourcentage, refreshTypeRemise();
        });
        connect(montantFixe_, &QRadioButton::toggled, this, [this](bool on) {
            if (on) typeRemise_ = TypeRemise::montantFixe, refreshTypeRemise();
        });
        valeurLabel_ = promoFormFieldLabel({});
        c->addWidget(valeurLabel_);
        auto* row = new QHBoxLayout;
        // The field is built with NumberField::money(), and validate and save read its text back
        // with the same rules. Change all three together, or a number the field accepts may be
        // read differently later.
        auto* valeurNombre = new NumberField(NumberField::money());
        if (edited_) valeurNombre->setValue(edited_->valeurRemise);
        valeur_ = valeurNombre;
        valeur_->setObjectName("valeurRemiseController");
        valeur_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        valeurSuffix_ = new QLabel;
        valeurSuffix_->setObjectName("valeurSuffix");
        valeurSuffix_->setStyleSheet("color: #6B6B6B;");
        row->addWidget(valeur_, 1);
        row->addWidget(valeurSuffix_);
        c->addLayout(row);
        valeurError_ = promoFormError("valeurError");
        c->addWidget(valeurError_);
        form->addWidget(buildCard("percent", "Configuration de la remise", w));
    }
    // 3. Period.
    {
        auto* w = new QWidget;
        auto* grid = new QGridLayout(w);
        grid->setContentsMargins(0, 0, 0, 0);
        // The date buttons start without text; refreshDates writes the chosen days on them.
        debutButton_ = promoFormOutlined("dateDebutButton", {});
        finButton_ = promoFormOutlined("dateFinButton", {});
        debutButton_->setIcon(AppTheme::icon("calendar_today", QColor(AppTheme::primary), 18));
        finButton_->setIcon(AppTheme::icon("event", QColor(AppTheme::primary), 18));
        connect(debutButton_, &QPushButton::clicked, this, [this] { selectDate(true); });
        connect(finButton_, &QPushButton::clicked, this, [this] { selectDate(false); });
        auto* l1 = promoFormFieldLabel(QString::fromUtf8("Date de début"));
        auto* l2 = promoFormFieldLabel("Date de fin");
        if (mobile) {
            grid->addWidget(l1, 0, 0), grid->addWidget(debutButton_, 1, 0);
            grid->addWidget(l2, 2, 0), grid->addWidget(finButton_, 3, 0);
        } else {
            grid->addWidget(l1, 0, 0), grid->addWidget(debutButton_, 1, 0);
            grid->addWidget(l2, 0, 1), grid->addWidget(finButton_, 1, 1);
        }
        form->addWidget(buildCard("calendar_today", QString::fromUtf8("Période de validité"), w));
    }
    // 4. Articles.
    {
        auto* w = new QWidget;
        auto* c = new QVBoxLayout(w);
        c->setContentsMargins(0, 0, 0, 0);
        auto* grid = new QGridLayout;
        famille_ = new QComboBox;
        famille_->setObjectName("familleCombo");
        categorie_ = new QComboBox;
        categorie_->setObjectName("categorieCombo");
        auto* fl = promoFormFieldLabel("Famille");
        auto* cl = promoFormFieldLabel(QString::fromUtf8("Catégorie"));
        if (mobile) {
            grid->addWidget(fl, 0, 0), grid->addWidget(famille_, 1, 0);
            grid->addWidget(cl, 2, 0), grid->addWidget(categorie_, 3, 0);
        } else {
            grid->addWidget(fl, 0, 0), grid->addWidget(famille_, 1, 0);
            grid->addWidget(cl, 0, 1), grid->addWidget(categorie_, 1, 1);
        }
        c->addLayout(grid);
        // QComboBox emits activated only for a user's choice, so applyLists can clear and refill
        // the combos without coming back here. The entry for all families carries empty data,
        // which becomes an unset familleId_. The category combo depends on the family, hence
        // applyLists rather than applyFilter alone.
        connect(famille_, &QComboBox::activated, this, [this](int i) {
            const QString id = famille_->itemData(i).toString();
            familleId_ = id.isEmpty() ? std::nullopt : std::optional(id.toStdString());
            categorieId_.reset();  // a family change clears the category
            applyLists();
        });
        // The category changes neither combo's entries, so refiltering the articles is enough.
        connect(categorie_, &QComboBox::activated, this, [this](int i) {
            const QString id = categorie_->itemData(i).toString();
            categorieId_ = id.isEmpty() ? std::nullopt : std::optional(id.toStdString());
            applyFilter();
        });
        c->addWidget(promoFormFieldLabel("Rechercher un article"));
        searchField_ = new QLineEdit;
        searchField_->setObjectName("searchField");
        searchField_->setPlaceholderText("Nom ou code");
        searchField_->addAction(AppTheme::icon("search", QColor(AppTheme::mutedText), 18), QLineEdit::LeadingPosition);
        connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& t) {
            search_ = t;
            applyFilter();
        });
        c->addWidget(searchField_);
        auto* buttons = new QHBoxLayout;
        auto* all = promoFormOutlined("selectAllButton", QString::fromUtf8("Tout sélectionner"));
        auto* none = promoFormOutlined("deselectAllButton", QString::fromUtf8("Tout désélectionner"));
        // Adds only the articles that pass the current filter and keeps earlier ticks. With 3
        // articles ticked in one family and 5 others shown for another, the selection becomes 8.
        connect(all, &QPushButton::clicked, this, [this] {
            for (const auto& id : list_->articles()->shownIds()) addToSelection(id);
            // The selection changed without a click in the list, so the list has to be told that
            // its ticks are out of date.
            list_->articles()->checksChanged();
            refreshSelectionTitle();
        });
        // Unlike the button beside it, this one ignores the filter: ticks on articles that are not
        // shown go too. Both containers must be emptied together.
        connect(none, &QPushButton::clicked, this, [this] {
            selection_.clear();
            selected_.clear();
            list_->articles()->checksChanged();
            refreshSelectionTitle();
        });
        buttons->addWidget(all);
        buttons->addWidget(none);
        c->addLayout(buttons);
        list_ = new ArticleCheckList;
        list_->setObjectName("articleList");
        list_->setMinimumHeight(240);
        list_->setMaximumHeight(400);
        // The list holds no ticks of its own here: it asks this function, which looks in
        // selected_. That is why ticks survive filtering and reloading, and why the function must
        // not outlive the form it captures.
        list_->articles()->setChecked([this](const std::string& id) { return selected_.count(id) > 0; });
        list_->articles()->setSubtitle([](const Article& a) {
            return promoFormQs(a.code) + " - " + promoFormQs(AppConstants::formatCurrency(a.prixVente)) + " TTC";
        });
        connect(list_, &ArticleCheckList::toggled, this, &PromotionFormScreen::onToggled);
        aucunArticle_ = new QLabel(QString::fromUtf8("Aucun article trouvé"));
        aucunArticle_->setObjectName("aucunArticle");
        aucunArticle_->setAlignment(Qt::AlignCenter);
        aucunArticle_->setMinimumHeight(80);
        aucunArticle_->setStyleSheet("color: #8A8A8A; border: 1px solid #E5E5E5; border-radius: 8px; background: white;");
        c->addWidget(list_);
        c->addWidget(aucunArticle_);
        // This card gets no title of its own; its label is handed back in articlesTitle_ so that
        // refreshSelectionTitle can write the count into it.
        form->addWidget(buildCard("inventory_2", {}, w, &articlesTitle_));
    }
    form->addStretch();
    scroll->setWidget(content);
    body_->addWidget(scroll);
    col->addWidget(body_, 1);

    // Everything these calls write to exists by now. applyLists runs before any rows have been
    // loaded, which gives the combos their first entry, and loadData comes last because it covers
    // the form with the loading page.
    refreshTypeRemise();
    refreshDates();
    refreshSelectionTitle();
    applyLists();
    loadData();
}

PromotionFormScreen::~PromotionFormScreen() = default;

// Wraps content in a framed card with a header band. The card comes back without a parent, so the
// caller must put it in a layout, which then takes it over. titleLabel is an optional output for a
// title that changes later; the object name given in that branch is the articles one, so a second
// card using it would share that name. The sheet uses id selectors to keep the border off the
// widgets inside.
QWidget* PromotionFormScreen::buildCard(const char* icon, const QString& title, QWidget* content, QLabel** titleLabel) {
    auto* card = new QFrame;
    card->setObjectName("sectionCard");
    card->setStyleSheet("#sectionCard { background: white; border: 1px solid #E5E5E5; border-radius: 12px; }"
                        " #sectionHeader { background: #E6F0F5; border-top-left-radius: 12px;"
                        " border-top-right-radius: 12px; }");
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* header = new QWidget;
    header->setObjectName("sectionHeader");
    auto* hr = new QHBoxLayout(header);
    hr->setContentsMargins(16, 10, 16, 10);
    auto* glyph = new QLabel(AppTheme::iconText(icon));
    glyph->setFont(AppTheme::iconFont(20));
    glyph->setStyleSheet("color: #006699;");
    auto* t = new QLabel(title);
    t->setFont(AppTheme::textFont(15, QFont::DemiBold));
    t->setStyleSheet("color: #006699;");
    if (titleLabel) {
        *titleLabel = t;
        t->setObjectName("articlesTitle");
    }
    hr->addWidget(glyph);
    hr->addWidget(t, 1);
    col->addWidget(header);
    auto* inner = new QWidget;
    auto* ic = new QVBoxLayout(inner);
    ic->setContentsMargins(16, 14, 16, 16);
    ic->addWidget(content);
    col->addWidget(inner);
    return card;
}

// Keeps the rule that selection_ and selected_ hold the same ids: selection_ keeps the order of
// ticking, which is the order saved, and selected_ answers quickly whether an id is ticked. insert
// reports whether the id is new, so adding a, b, a leaves selection_ as a, b.
void PromotionFormScreen::addToSelection(const std::string& id) {
    if (selected_.insert(id).second) selection_.push_back(id);
}

// Called when the user ticks or unticks a row. selection_ is searched only when selected_ really
// held the id, so unticking an unknown id changes nothing.
void PromotionFormScreen::onToggled(const std::string& id, bool checked) {
    if (checked) {
        addToSelection(id);
    } else if (selected_.erase(id)) {
        std::erase(selection_, id);
    }
    refreshSelectionTitle();
}

// Must follow every change of the selection. French keeps the singular for zero and one: "(0
// sélectionné)", "(1 sélectionné)", then "(2 sélectionnés)". The count covers the whole selection,
// not just the rows shown.
void PromotionFormScreen::refreshSelectionTitle() {
    const auto n = selection_.size();
    articlesTitle_->setText(QString::fromUtf8("Articles concernés (") + QString::number(n) +
                            QString::fromUtf8(" sélectionné") + (n >= 2 ? "s" : "") + ")");
}

void PromotionFormScreen::refreshDates() {
    debutButton_->setText(promotionDayText(dateDebut_));
    finButton_->setText(promotionDayText(dateFin_));
}

// Changes only the wording around the value and leaves the typed number alone. A 5000 typed as a
// fixed amount therefore stays when the user switches to a percentage, and validate then refuses
// it for being above 100.
void PromotionFormScreen::refreshTypeRemise() {
    const bool pct = typeRemise_ == TypeRemise::pourcentage;
    valeurLabel_->setText(pct ? "Pourcentage de remise *" : "Montant de remise *");
    valeur_->setPlaceholderText(pct ? "Ex: 20" : "Ex: 5000");
    valeurSuffix_->setText(pct ? "%" : "CFA");
}

// Rebuilds both combos from familles_ and categories_, then refilters the articles, so it suits
// both a fresh load and a change of family. The chosen ids are kept in members because clearing a
// combo loses its current entry.
void PromotionFormScreen::applyLists() {
    // The choices follow the loaded lists; a family narrows the categories.
    famille_->clear();
    famille_->addItem("Toutes les familles", QString());
    for (const auto& f : familles_) famille_->addItem(promoFormQs(f.nom), promoFormQs(f.id));
    if (familleId_) famille_->setCurrentIndex(std::max(0, famille_->findData(promoFormQs(*familleId_))));
    categorie_->clear();
    categorie_->addItem(QString::fromUtf8("Toutes les catégories"), QString());
    for (const auto& c : categories_)
        if (!familleId_ || c.familleId == *familleId_) categorie_->addItem(promoFormQs(c.nom), promoFormQs(c.id));
    if (categorieId_) categorie_->setCurrentIndex(std::max(0, categorie_->findData(promoFormQs(*categorieId_))));
    applyFilter();
}

// Builds the article filter from the two chosen ids and hands it over with the search text. With
// no family and no category, keep stays empty and only the search text is passed on.
void PromotionFormScreen::applyFilter() {
    std::function<bool(const Article&)> keep;
    if (familleId_ || categorieId_) {
        // An article knows its category but not its family, so the family is first turned into the
        // set of its category ids. If a family owns categories c1 and c2, an article in c3 is left
        // out. Only loaded categories count, and those are the active ones.
        std::unordered_set<std::string> ofFamille;
        if (familleId_)
            for (const auto& c : categories_)
                if (c.familleId == *familleId_) ofFamille.insert(c.id);
        // The function owns copies of the ids and the set, so it stays valid after the members
        // change, but it does not follow them: each new choice needs another applyFilter.
        keep = [ofFamille = std::move(ofFamille), famille = familleId_, categorie = categorieId_](const Article& a) {
            if (famille && !ofFamille.count(a.categorieId)) return false;
            if (categorie && a.categorieId != *categorie) return false;
            return true;
        };
    }
    list_->articles()->setFilter(std::move(keep), search_);
    // Counted after the filter is in place; the list and the "Aucun article trouvé" label swap
    // places so that exactly one of them is left visible.
    const bool none = list_->articles()->rowCount() == 0;
    list_->setVisible(!none);
    aucunArticle_->setVisible(none);
}

std::vector<std::string> PromotionFormScreen::filteredArticleIds() const { return list_->articles()->shownIds(); }

// Runs at start-up and each time the refresh counter fires. The first function given to start
// reads and prepares the data and touches no widget; the function it returns puts the result on
// screen; the last one handles an error.
void PromotionFormScreen::loadData() {
    loading_ = true;
    // A reload shows the ring in place of the form; the fields keep what
    // was typed, chosen and ticked.
    saveButton_->setEnabled(false);
    body_->setCurrentIndex(0);
    // The work uses this pointer instead of the form, which may be closed before the data arrives.
    // The database service itself must outlive the load. The QPointer turns null when the form is
    // destroyed, so both callbacks test it before touching a member.
    IsarDatabaseService* db = &services_.db();
    QPointer<PromotionFormScreen> self(this);
    load_.start(
        [db, self]() -> std::function<void()> {
            auto articles = db->getArticles();
            auto familles = db->getFamilles();
            auto categories = db->getCategories();
            // Inactive rows are dropped before the source is prepared, so they are offered neither
            // in the list nor in the combos. An id already in the selection is not removed by
            // this.
            std::erase_if(articles, [](const Article& a) { return !a.actif; });
            std::erase_if(familles, [](const Famille& f) { return !f.actif; });
            std::erase_if(categories, [](const Categorie& c) { return !c.actif; });
            auto source = ArticleCheckSource::prepare(std::move(articles));
            // The lambda is mutable so that it can move the loaded lists out of its captures; it
            // is therefore good for one call only.
            return [self, source = std::move(source), familles = std::move(familles),
                    categories = std::move(categories)]() mutable {
                if (!self) return;
                self->familles_ = std::move(familles);
                self->categories_ = std::move(categories);
                self->list_->articles()->setSource(std::move(source));
                // Must come after the three assignments above: applyLists fills the combos from
                // the new lists, and its filter step reads categories_ and counts the rows of the
                // new source.
                self->applyLists();
                self->loading_ = false;
                self->saveButton_->setEnabled(true);
                self->body_->setCurrentIndex(1);
            };
        },
        [self](const QString& error) {
            // After a failure the form returns with the lists it had before and can be saved
            // again. The error is shown only if the form is still visible.
            if (!self) return;
            self->loading_ = false;
            self->saveButton_->setEnabled(true);
            self->body_->setCurrentIndex(1);
            if (self->isVisible()) showError(self, error);
        });
}

// Months count from 1, as in QDate. Choosing 5 June for both dates gives 00:00:00 to
// 23:59:59.999999 of that day, a valid one-day promotion. The order of the two dates is not
// checked here, since the user may change them one after the other; save does that.
void PromotionFormScreen::pickDate(bool debut, int year, int month, int day) {
    // A start counts from the first instant of its day, an end to the last.
    if (debut)
        dateDebut_ = DateTime::local(year, month, day);
    else
        dateFin_ = DateTime::local(year, month, day, 23, 59, 59, 999, 999);
    refreshDates();
}

// exec blocks until the dialog is closed, and cancelling leaves the date as it was. The calendar
// deals in whole days, so pickDate sets the time of day.
void PromotionFormScreen::selectDate(bool debut) {
    QDialog dialog(this);
    dialog.setObjectName("datePicker");
    dialog.setWindowTitle(debut ? QString::fromUtf8("Date de début") : "Date de fin");
    auto* col = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName("calendar");
    calendar->setDateRange(QDate(2020, 1, 1), QDate(2030, 1, 1));
    // The day must be read in local time: 4 June 23:30 UTC is already 5 June in a zone one hour
    // ahead, and the calendar should open on the 5th.
    const DateTime current = (debut ? dateDebut_ : dateFin_).toLocal();
    calendar->setSelectedDate(QDate(current.year(), current.month(), current.day()));
    calendar->setLocale(QLocale(QLocale::French, QLocale::France));
    col->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Cancel)->setText("Annuler");
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Activating a day, by double click or Enter, accepts the dialog as the OK button does.
    connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    col->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return;
    const QDate d = calendar->selectedDate();
    pickDate(debut, d.year(), d.month(), d.day());
}

// Checks the name and the value, and goes through both before returning so that the two errors can
// show together. Each call also hides the errors that no longer apply. The selection and the dates
// are checked in save, with messages instead of labels.
bool PromotionFormScreen::validate() {
    bool ok = true;
    nomError_->setVisible(nom_->text().isEmpty());
    nomError_->setText("Veuillez entrer un nom");
    ok = ok && !nom_->text().isEmpty();
    QString error;
    const QString text = valeur_->text();
    if (text.isEmpty()) {
        error = "Veuillez entrer une valeur";
    } else {
        const TypedNumber lu = readTypedNumber(text.toStdString(), NumberField::money());
        const auto v = lu.value;
        // The order of the tests matters: a reading error wins, then a missing value is caught
        // before it is dereferenced. Zero is refused for both types; 100 passes as a percentage,
        // while 150 passes only as a fixed amount.
        if (!lu.error.empty())
            error = QString::fromStdString(lu.error);
        else if (!v || *v <= 0)
            error = "Veuillez entrer une valeur positive";
        else if (typeRemise_ == TypeRemise::pourcentage && *v > 100)
            error = QString::fromUtf8("Le pourcentage ne peut pas dépasser 100%");
    }
    valeurError_->setText(error);
    valeurError_->setVisible(!error.isEmpty());
    return ok && error.isEmpty();
}

// Goes from the cheapest check to the write: busy flags, fields, selection, dates, then the right
// to manage promotions. Nothing is changed until all have passed, so a refusal leaves the form
// ready for correction.
void PromotionFormScreen::save() {
    if (loading_ || saving_) return;
    if (!validate()) return;
    if (selection_.empty()) {
        showMessage(this, QString::fromUtf8("Veuillez sélectionner au moins un article"), MessageKind::warning,
                    std::chrono::seconds(4));
        return;
    }
    // Equal instants pass; only a start after the end is refused.
    if (dateDebut_ > dateFin_) {
        showMessage(this, QString::fromUtf8("La date de début doit être avant la date de fin"), MessageKind::warning,
                    std::chrono::seconds(4));
        return;
    }
    auto& promotions = services_.promotionService();
    if (!promotions.peutGerer()) {
        showMessage(this, kPromotionDroitRefuse, MessageKind::failure);
        return;
    }
    saving_ = true;
    saveButton_->hide();
    savingIndicator_->show();
    const auto& user = services_.userService().currentUser();
    const DateTime now = DateTime::now();
    Promotion p;
    // Editing keeps the id, creation date and creator of the opened promotion, while a new one
    // gets a fresh id and the current user, or the "unknown" and "Inconnu" placeholders when
    // nobody is signed in.
    p.id = edited_ ? edited_->id : uuidV4();
    p.nom = nom_->text().toStdString();
    const QString description = description_->toPlainText();
    if (!description.isEmpty()) p.description = description.toStdString();
    p.dateDebut = dateDebut_;
    p.dateFin = dateFin_;
    p.actif = actif_->isChecked();
    p.typeRemise = typeRemise_;
    // validate has just read the same text with the same rules and refused a missing value, so the
    // fallback to 0 only satisfies the optional.
    p.valeurRemise = readTypedNumber(valeur_->text().toStdString(), NumberField::money()).value.value_or(0);
    p.articleIds = selection_;
    // The form has no field for the price groups, so they are copied over; without this line,
    // editing a promotion would empty them.
    if (edited_) p.groupePrixIds = edited_->groupePrixIds;
    p.createdAt = edited_ ? edited_->createdAt : now;
    p.updatedAt = now;
    p.createdBy = edited_ ? edited_->createdBy : (user ? user->id : "unknown");
    p.createdByName = edited_ ? edited_->createdByName : (user ? user->fullName() : "Inconnu");
    if (edited_ && user) {
        p.updatedBy = user->id;
        p.updatedByName = user->fullName();
    }
    // The write may cross the LAN: it runs on the screens' worker.
    PromotionService* service = &promotions;
    QPointer<PromotionFormScreen> self(this);
    const bool edit = isEdit();
    auto session = session_;
    // The write works on copies of the new promotion, the opened one and the session, so nothing
    // on the form is read while it runs. The service receives the opened version beside the new
    // one, and an empty one for a creation. The service must outlive the write.
    save_.start(
        [service, self, p, edit, ouverte = edited_, session]() -> std::function<void()> {
            service->enregistrer(ouverte, p, *session);
            return [self, edit] {
                if (!self) return;
                // The message outlives the form: it goes to the page underneath.
                QWidget* context = self->parentWidget() ? self->parentWidget() : self.data();
                showMessage(context, edit ? QString::fromUtf8("Promotion modifiée avec succès")
                                          : QString::fromUtf8("Promotion créée avec succès"),
                            MessageKind::success);
                // Set before the signal: if the receiver closes the form in response, closeEvent
                // finds the flag and does not report a cancellation after the success.
                self->finished_ = true;
                emit self->finished(true);
            };
        },
        [self](const QString& error) {
            // Only a failure clears saving_ and brings the button back; the fields were not
            // touched, so the user can try again.
            if (!self) return;
            self->saving_ = false;
            self->savingIndicator_->hide();
            self->saveButton_->show();
            if (self->isVisible()) showError(self, error);
        });
}

// Shares finished_ with closeEvent, so going back and then closing the widget reports the
// cancellation once.
void PromotionFormScreen::cancel() {
    if (finished_) return;
    finished_ = true;
    emit finished(false);
}

// Closing the widget directly counts as a cancellation, unless cancel or a successful save has
// already reported the end.
void PromotionFormScreen::closeEvent(QCloseEvent* event) {
    if (!finished_) {
        finished_ = true;
        emit finished(false);
    }
    QWidget::closeEvent(event);
}

}  // namespace tavrin::catalogue
