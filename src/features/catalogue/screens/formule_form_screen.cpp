/*
 * Builds the form that creates or edits one set menu and writes it to the database. fillFrom()
 * copies a record into the widgets and members, edits change only those, and composer() gathers
 * them back into a Formule that save() hands to a background job. The lines live in lignes_, and
 * their tiles are rebuilt from it after a change. Loading, saving and deleting each work on local
 * copies and return a closure that touches the widgets, guarded by a QPointer because the screen
 * may be closed meanwhile. The screen reports its end through finished(): true after a write,
 * false from the back button.
 */
#include "features/catalogue/screens/formule_form_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/services/image_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/message_bar.h"
#include "features/catalogue/models/catalogue_rights.h"
#include "features/catalogue/screens/formule_article_selector.h"
#include "features/catalogue/widgets/image_picker_box.h"
#include "features/users/services/user_service.h"
#include "platform/ids.h"

#include "core/database/record_patch.h"
#include "core/widgets/number_field.h"

namespace tavrin::catalogue {

// An injected database wins; without one the shared instance is used. The user service below
// follows the same rule.
IsarDatabaseService& FormuleScreenServices::db() const { return database ? *database : IsarDatabaseService::instance(); }
users::UserService& FormuleScreenServices::userService() const {
    return users ? *users : users::UserService::instance();
}

// Builds the code from the name alone: ASCII letters and digits in upper case, without a leading
// "FORMULE" or "FOR", cut to three and put after "FOR". "Formule midi" becomes FORMULEMIDI, then
// MIDI, then FORMID. Names that begin alike get the same code, and a name without a usable
// character gives just "FOR".
std::string genererCodeFormule(const std::string& nom) {
    const std::string prefixe = "FOR";
    std::string lettres;
    // Works byte by byte. The UTF-8 bytes of an accented letter all lie above 127, outside both
    // ranges, so the letter is dropped: "Été 12" leaves T12.
    for (unsigned char c : nom) {
        const unsigned char u = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
        if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) lettres.push_back(static_cast<char>(u));
    }
    // The code says "set menu" once: a name that starts with the word
    // ("Formule midi") or with its letters gives them to the prefix.
    if (lettres.starts_with("FORMULE") && lettres.size() > 7) lettres.erase(0, 7);
    else if (lettres.starts_with(prefixe)) lettres.erase(0, prefixe.size());
    // substr() accepts a text shorter than three, even an empty one. The word "Formule" alone is
    // not longer than 7, so it loses only FOR, leaves MULE and gives FORMUL.
    return prefixe + lettres.substr(0, 3);
}

// Blocks in its own event loop until the user answers. Only "Supprimer" returns true; "Annuler",
// Escape and closing the window all count as no.
bool confirmerSuppressionFormule(QWidget* parent, const QString& titre, const QString& texte) {
    QDialog d(parent);
    d.setObjectName("confirmDeleteDialog");
    d.setWindowTitle(titre);
    auto* v = new QVBoxLayout(&d);
    auto* t = new QLabel(titre);
    t->setObjectName("confirmTitle");
    t->setFont(AppTheme::textFont(16, QFont::DemiBold));
    auto* body = new QLabel(texte);
    body->setObjectName("confirmText");
    body->setWordWrap(true);
    body->setMinimumWidth(340);
    v->addWidget(t);
    v->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* non = new QPushButton("Annuler");
    non->setObjectName("cancelButton");
    auto* oui = new QPushButton("Supprimer");
    oui->setObjectName("confirmButton");
    oui->setStyleSheet("QPushButton { background: #C62828; color: white; border: none; border-radius: 6px; padding: 6px 14px; }");
    row->addWidget(non);
    row->addWidget(oui);
    v->addLayout(row);
    QObject::connect(non, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(oui, &QPushButton::clicked, &d, &QDialog::accept);
    return d.exec() == QDialog::Accepted;
}

namespace {

const QColor kFfGoods(0x19, 0x76, 0xD2);
const QColor kFfService(0x7B, 0x1F, 0xA2);

// Reads with the money rules of NumberField whichever field the text came from. An empty result
// means unreadable, which lets save() tell a typing error from a real 0.
std::optional<double> ffReadNumber(const QString& text) {
    return readTypedNumber(text.toStdString(), NumberField::money()).value;
}

// Converts to local time before taking the day, since the UTC day can be a different one: 23:00
// UTC is already 01:00 of the next day at UTC+2. This is the counterpart of setPeriode(), which
// stores local midnights.
QDate ffQDate(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QDate(l.year(), l.month(), l.day());
}
QString ffDay(const DateTime& d) { return ffQDate(d).toString("dd/MM/yyyy"); }

// The background is the text colour at alpha 28 of 255, about 11 %. HexArgb is needed, because the
// default form of name() leaves the alpha out.
QLabel* ffChip(const QString& text, const QColor& colour, const char* name = "chip") {
    auto* l = new QLabel(text);
    l->setObjectName(name);
    l->setStyleSheet(QString("color: %1; background: %2; border-radius: 8px; padding: 1px 7px; font-size: 11px;")
                         .arg(colour.name(), QColor(colour.red(), colour.green(), colour.blue(), 28).name(QColor::HexArgb)));
    return l;
}

// Returns the card and hands back in `body` the layout that the caller fills. The style is tied to
// the card's object name, so labels and frames inside do not inherit its border; each card
// therefore needs a name of its own. action may be null.
QFrame* ffCard(const char* name, const char* icon, const QString& title, QWidget* action, QVBoxLayout*& body) {
    auto* card = new QFrame;
    card->setObjectName(name);
    card->setStyleSheet(QString("#%1 { background: white; border-radius: 12px; border: 1px solid #F0F0F0; }").arg(name));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 12, 16, 16);
    v->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* ic = new QLabel;
    ic->setPixmap(AppTheme::icon(icon, QColor(AppTheme::primary), 20).pixmap(20, 20));
    auto* t = new QLabel(title);
    t->setFont(AppTheme::textFont(15, QFont::Bold));
    head->addWidget(ic);
    head->addWidget(t, 1);
    if (action) head->addWidget(action);
    v->addLayout(head);
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet("background: #EBEBEB;");
    v->addWidget(line);
    // Already part of the card's layout: what the caller adds becomes a child of the card, and the
    // caller must not delete it.
    body = new QVBoxLayout;
    body->setSpacing(10);
    v->addLayout(body);
    return card;
}

// Starts hidden; save() sets the text and shows or hides it at each attempt.
QLabel* ffFieldError(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setStyleSheet("color: #C62828; font-size: 12px;");
    l->hide();
    return l;
}

const char* kFfFieldStyle = "QLineEdit, QPlainTextEdit { background: #F7F7F7; border: 1px solid #E5E5E5; border-radius: 8px;"
                            " padding: 6px 10px; } QLineEdit:focus, QPlainTextEdit:focus { border-color: #006699; }";

}  // namespace

// The order matters. Both cards must exist before fillFrom() writes into their widgets, and
// loadArticles() comes last because its result enables a button and rebuilds the tiles. Until the
// articles arrive the form is usable, except for adding lines.
FormuleFormScreen::FormuleFormScreen(std::optional<Formule> formule, bool arborescenceActive,
                                     std::vector<FormuleFamille> familles, std::vector<FormuleCategorie> categories,
                                     FormuleScreenServices services, QWidget* parent)
    : QWidget(parent), arborescence_(arborescenceActive), familles_(std::move(familles)),
      categories_(std::move(categories)), services_(std::move(services)) {
    setObjectName("formuleFormScreen");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(AppTheme::pageBackground));
    setPalette(pal);
    setStyleSheet(kFfFieldStyle);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* bar = new QWidget;
    bar->setObjectName("topBar");
    bar->setStyleSheet("#topBar { background: white; border-bottom: 1px solid #EBEBEB; }");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 16, 8);
    auto* back = new QPushButton;
    back->setObjectName("backButton");
    back->setIcon(AppTheme::icon("arrow_back", QColor(AppTheme::onSurface), 20));
    back->setFlat(true);
    back->setFixedSize(36, 36);
    // Leaves at once and writes nothing; edits in the form are dropped with it.
    connect(back, &QPushButton::clicked, this, [this] { emit finished(false); });
    title_ = new QLabel;
    title_->setObjectName("title");
    title_->setFont(AppTheme::textFont(18, QFont::DemiBold));
    row->addWidget(back);
    row->addWidget(title_);
    row->addStretch();
    auto* ring = new QProgressBar;
    ring->setObjectName("savingIndicator");
    // A range of 0 to 0 puts the bar in busy mode, since the job reports no progress.
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedWidth(80);
    progress_ = ring;
    progress_->hide();
    deleteButton_ = new QPushButton("Supprimer");
    deleteButton_->setObjectName("deleteButton");
    deleteButton_->setStyleSheet("QPushButton { color: #C62828; border: none; padding: 6px 12px; }");
    saveButton_ = new QPushButton("Enregistrer");
    saveButton_->setObjectName("saveButton");
    saveButton_->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 8px;"
                               " padding: 8px 16px; font-weight: 600; }");
    row->addWidget(progress_);
    row->addWidget(deleteButton_);
    row->addWidget(saveButton_);
    connect(deleteButton_, &QPushButton::clicked, this, &FormuleFormScreen::deleteFormule);
    connect(saveButton_, &QPushButton::clicked, this, &FormuleFormScreen::save);
    col->addWidget(bar);

    auto* scroll = new QScrollArea;
    scroll->setObjectName("formScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName("formContent");
    auto* cv = new QVBoxLayout(content);
    cv->setContentsMargins(16, 16, 16, 24);
    cv->setSpacing(16);
    // Connects the stock checkbox to refreshStockNotes(), which also writes to the note created by
    // buildLignesCard(). The checkbox must not be toggled before both cards are built.
    cv->addWidget(buildInfoCard());
    cv->addWidget(buildLignesCard());
    cv->addStretch();
    // A readable column on a wide window.
    auto* centre = new QHBoxLayout;
    auto* holder = new QWidget;
    holder->setLayout(centre);
    content->setMaximumWidth(820);
    // The side stretches have factor 0 and the content 1, so the content takes the whole width up
    // to its 820 pixels and only the surplus goes to the sides.
    centre->addStretch();
    centre->addWidget(content, 1);
    centre->addStretch();
    scroll->setWidget(holder);
    col->addWidget(scroll, 1);

    // Runs in the new and the edit case alike, and sets the title and the state of the delete
    // button too.
    fillFrom(formule);
    loadArticles();
}

FormuleFormScreen::~FormuleFormScreen() = default;

// Creates the inputs without values, which fillFrom() supplies. Members such as categorie_ are set
// only in some configurations, so later code has to test them.
QWidget* FormuleFormScreen::buildInfoCard() {
    QVBoxLayout* body = nullptr;
    auto* card = ffCard("infoCard", "info", QString::fromUtf8("Informations générales"), nullptr, body);
    imageBox_ = new ImagePickerBox(ImagePickerBox::Options{
        .category = "formules", .images = services_.images, .pickFile = services_.pickFile, .height = 180,
        .sourceLabels = false, .brokenPictureText = false, .formatNote = false,
        .urlInvalide = QStringLiteral("URL invalide (http:// ou https://)"), .pickErrorPrefix = QStringLiteral("Erreur : ")});
    body->addWidget(imageBox_);

    auto label = [](const QString& t) {
        auto* l = new QLabel(t);
        l->setStyleSheet("color: #6B6B6B; font-size: 12px;");
        return l;
    };
    body->addWidget(label("Nom de la formule *"));
    nom_ = new QLineEdit;
    nom_->setObjectName("nomField");
    // Only a hint for on-screen keyboards. The upper case that gets stored is made in composer().
    nom_->setInputMethodHints(Qt::ImhUppercaseOnly);
    body->addWidget(nom_);
    nomError_ = ffFieldError("nomError");
    body->addWidget(nomError_);

    body->addWidget(label("Description (optionnel)"));
    description_ = new QPlainTextEdit;
    description_->setObjectName("descriptionField");
    description_->setFixedHeight(60);
    body->addWidget(description_);

    auto* prixRow = new QHBoxLayout;
    auto* prixCol = new QVBoxLayout;
    prixCol->addWidget(label("Prix de la formule *"));
    auto* prixLine = new QHBoxLayout;
    // Must stay a NumberField, like tva_ below: fillFrom() and save() reach its number functions
    // through a static_cast that nothing checks at run time.
    prix_ = new NumberField(NumberField::money());
    prix_->setObjectName("prixField");
    prix_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    prixLine->addWidget(prix_, 1);
    auto* devise = new QLabel(QString::fromStdString(AppConstants::currencySymbol));
    devise->setObjectName("prixSuffix");
    prixLine->addWidget(devise);
    prixCol->addLayout(prixLine);
    prixError_ = ffFieldError("prixError");
    prixCol->addWidget(prixError_);
    auto* tvaCol = new QVBoxLayout;
    tvaCol->addWidget(label("TVA %"));
    tva_ = new NumberField(NumberField::percent());
    tva_->setObjectName("tvaField");
    tva_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    tvaCol->addWidget(tva_);
    tvaCol->addStretch();
    prixRow->addLayout(prixCol, 2);
    prixRow->addLayout(tvaCol, 1);
    body->addLayout(prixRow);

    actif_ = new QCheckBox("Formule active");
    actif_->setObjectName("actifSwitch");
    body->addWidget(actif_);

    auto* periodeRow = new QHBoxLayout;
    auto* pc = new QVBoxLayout;
    pc->addWidget(new QLabel(QString::fromUtf8("Période d'activité")));
    periode_ = new QLabel;
    periode_->setObjectName("periodeText");
    periode_->setStyleSheet("color: #6B6B6B;");
    pc->addWidget(periode_);
    periodeRow->addLayout(pc, 1);
    periodeButton_ = new QPushButton(QString::fromUtf8("Sélectionner"));
    periodeButton_->setObjectName("periodeButton");
    periodeClear_ = new QPushButton;
    periodeClear_->setObjectName("periodeClear");
    periodeClear_->setToolTip(QString::fromUtf8("Effacer la période"));
    periodeClear_->setIcon(AppTheme::icon("clear", QColor(AppTheme::failure), 18));
    periodeClear_->setFlat(true);
    periodeRow->addWidget(periodeButton_);
    periodeRow->addWidget(periodeClear_);
    body->addLayout(periodeRow);
    connect(periodeClear_, &QPushButton::clicked, this, [this] { setPeriode(std::nullopt, std::nullopt); });
    // The picker opens on the current period only if both ends are set, as a range needs two days.
    // Cancelling returns nothing and leaves the period as it was.
    connect(periodeButton_, &QPushButton::clicked, this, [this] {
        DateRangePicker::Options o{.firstDate = QDate(2000, 1, 1), .lastDate = QDate(2100, 1, 1)};
        if (debut_ && fin_) o.initial = DateRange{ffQDate(*debut_), ffQDate(*fin_)};
        if (auto r = DateRangePicker::pick(this, o)) setPeriode(r->start, r->end);
    });

    stockVirtuel_ = new QCheckBox(QString::fromUtf8("Gérer le stock virtuel"));
    stockVirtuel_->setObjectName("stockVirtuelSwitch");
    body->addWidget(stockVirtuel_);
    stockNote_ = new QLabel;
    stockNote_->setObjectName("stockVirtuelNote");
    stockNote_->setWordWrap(true);
    stockNote_->setStyleSheet("color: #6B6B6B; font-size: 12px;");
    body->addWidget(stockNote_);
    stockWarning_ = new QLabel(QString::fromUtf8(
        "Le stock virtuel est calculé en temps réel : min(stock_article ÷ quantité) pour chaque article bien "
        "composant la formule. Quand il atteint 0, la vente est bloquée dans le POS."));
    stockWarning_->setObjectName("stockVirtuelWarning");
    stockWarning_->setWordWrap(true);
    stockWarning_->setStyleSheet("color: #8A4B00; background: #FFF4E5; border: 1px solid #FFD8A8; border-radius: 8px; padding: 8px;");
    body->addWidget(stockWarning_);
    // toggled also fires when fillFrom() changes the box from code. The tiles are rebuilt because
    // the button for the allotted stock exists only while the box is ticked.
    connect(stockVirtuel_, &QCheckBox::toggled, this, [this] {
        refreshStockNotes();
        refreshLignes();
    });

    if (arborescence_) {
        // Without categories a hint takes the place of the combo box, and categorie_ is not
        // assigned.
        if (categories_.empty()) {
            auto* none = new QLabel(QString::fromUtf8(
                "Aucune catégorie disponible. Créez-en depuis l'écran Formules → icône arborescence."));
            none->setObjectName("aucuneCategorie");
            none->setWordWrap(true);
            none->setStyleSheet("color: #8A8A8A;");
            body->addWidget(none);
        } else {
            body->addWidget(label(QString::fromUtf8("Catégorie")));
            categorie_ = new QComboBox;
            categorie_->setObjectName("categorieDropdown");
            // Entry 0 carries an empty id and stands for no category, so category k of the list
            // sits at position k + 1. fillFrom() relies on this when it searches from 1.
            categorie_->addItem(QString::fromUtf8("— Aucune catégorie —"), QString());
            for (const auto& c : categories_)
                categorie_->addItem(QString::fromStdString(c.nom), QString::fromStdString(c.id));
            body->addWidget(categorie_);
            // activated fires for the user's choices only. With currentIndexChanged, the selection
            // made by fillFrom() would write back into categorieId_ as well.
            connect(categorie_, &QComboBox::activated, this, [this](int i) {
                const QString id = categorie_->itemData(i).toString();
                categorieId_ = id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString());
            });
        }
    }
    return card;
}

// The button is made before the card because ffCard() places it in the title row.
QWidget* FormuleFormScreen::buildLignesCard() {
    ajouter_ = new QPushButton("Ajouter");
    ajouter_->setObjectName("ajouterButton");
    ajouter_->setIcon(AppTheme::icon("add", QColor(AppTheme::primary), 18));
    // Stays off until loadArticles() has delivered, for the selector has nothing to offer before
    // that.
    ajouter_->setEnabled(false);
    connect(ajouter_, &QPushButton::clicked, this, &FormuleFormScreen::addLigne);
    QVBoxLayout* body = nullptr;
    auto* card = ffCard("lignesCard", "list", "Composition de la formule", ajouter_, body);
    lignesNote_ = new QLabel;
    lignesNote_->setObjectName("lignesNote");
    lignesNote_->setWordWrap(true);
    lignesNote_->setStyleSheet("color: #0D47A1; background: #E8F1FB; border-radius: 8px; padding: 8px; font-size: 12px;");
    body->addWidget(lignesNote_);
    // The tiles get a box of their own, so refreshLignes() can empty its layout completely without
    // touching the note above.
    auto* box = new QWidget;
    box->setObjectName("lignesBox");
    lignesBox_ = new QVBoxLayout(box);
    lignesBox_->setContentsMargins(0, 0, 0, 0);
    lignesBox_->setSpacing(6);
    body->addWidget(box);
    return card;
}

// Overwrites the whole form with the record, or with the defaults of a new set menu; unsaved edits
// are lost. Both branches set the same fields, because the form may still hold another set menu
// when setFormule() calls this.
void FormuleFormScreen::fillFrom(const std::optional<Formule>& f) {
    // From here on formule_ decides between edit and creation, in the delete button as in
    // composer() and save(), and it is the base against which save() builds its patch.
    formule_ = f;
    title_->setText(f ? "Modifier la formule" : "Nouvelle formule");
    deleteButton_->setVisible(f.has_value() && !saving_);
    familleId_.reset();
    categorieId_.reset();
    if (!f) {
        nom_->clear();
        description_->clear();
        prix_->setText("0");
        tva_->setText("0");
        actif_->setChecked(true);
        stockVirtuel_->setChecked(false);
        lignes_.clear();
        imageBox_->setImage(std::nullopt);
        debut_.reset();
        fin_.reset();
    } else {
        nom_->setText(QString::fromStdString(f->nom));
        description_->setPlainText(QString::fromStdString(f->description.value_or("")));
        static_cast<NumberField*>(prix_)->setValue(f->prixVente);
        static_cast<NumberField*>(tva_)->setValue(f->tva);
        actif_->setChecked(f->actif);
        // May fire toggled and rebuild the tiles while lignes_ still holds the former lines; the
        // refreshLignes() at the end puts that right.
        stockVirtuel_->setChecked(f->useStockVirtuel);
        lignes_ = f->lignes;
        imageBox_->setImage(f->image);
        debut_ = f->periodeActiviteDebut;
        fin_ = f->periodeActiviteFin;
        if (arborescence_) {
            // Keeps a stored id only if it occurs in the list the screen was given. An unknown id
            // is dropped here, and in tree mode the next save then stores none.
            auto known = [](const auto& list, const std::optional<std::string>& id) {
                return id && std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.id == *id; });
            };
            if (known(familles_, f->formuleFamilleId)) familleId_ = f->formuleFamilleId;
            if (known(categories_, f->formuleCategorieId)) categorieId_ = f->formuleCategorieId;
        }
    }
    if (categorie_) {
        // Falls back to entry 0 when there is no category. With categories A and B and the id of
        // B, the loop ends on position 2.
        int at = 0;
        for (int i = 1; i < categorie_->count(); ++i)
            if (categorieId_ && categorie_->itemData(i).toString().toStdString() == *categorieId_) at = i;
        categorie_->setCurrentIndex(at);
    }
    // Called explicitly, since the checkbox emits nothing when its new state equals the old one.
    refreshPeriode();
    refreshStockNotes();
    refreshLignes();
}

// Compares ids only. Receiving the same set menu again, even with other contents, leaves the form
// and its unsaved edits alone, and formule_ stays the version that was loaded. Two absent set
// menus compare as equal empty ids, so a new form is not reset either.
void FormuleFormScreen::setFormule(std::optional<Formule> formule) {
    const std::string before = formule_ ? formule_->id : std::string();
    const std::string after = formule ? formule->id : std::string();
    if (before == after) return;
    fillFrom(formule);
}

// Reads articles and variants in the background. Called once, from the constructor, so the two
// vectors do not change again after they arrive.
void FormuleFormScreen::loadArticles() {
    // Taken out before the job starts, which must not go through services_: that member dies with
    // the screen.
    IsarDatabaseService* db = &services_.db();
    QPointer<FormuleFormScreen> self(this);
    // Serves success and failure alike. A failed read passes empty lists, so loading still ends
    // and the stored lines stay; only their stock chips are missing.
    auto apply = [self](std::vector<Article> a, std::vector<ArticleVariante> v) {
        if (!self) return;
        self->articles_ = std::move(a);
        self->variantes_ = std::move(v);
        self->loadingArticles_ = false;
        // A save may be running when the lists arrive; the button then stays off until
        // setSaving(false).
        self->ajouter_->setEnabled(!self->saving_);
        // The tiles were first built without articles, so this second pass adds the stock chips.
        self->refreshLignes();
    };
    load_.start(
        [db, apply]() -> std::function<void()> {
            auto articles = db->getArticles();
            // This is also the order in which the selector offers the articles. The comparison is
            // by bytes: capitals come before small letters, and names starting with an accented
            // letter come after z.
            std::sort(articles.begin(), articles.end(), [](const Article& x, const Article& y) { return x.nom < y.nom; });
            auto variantes = db->getArticleVariantes();
            // mutable, because the captured vectors could otherwise only be copied, not moved on
            // to apply().
            return [apply, articles = std::move(articles), variantes = std::move(variantes)]() mutable {
                apply(std::move(articles), std::move(variantes));
            };
        },
        [apply](const QString&) { apply({}, {}); });
}

// Stores each day as its local midnight, the end day too: the stored end is the start of the last
// day, not its close. Either side may be absent, and two absent sides mean no limit.
void FormuleFormScreen::setPeriode(std::optional<QDate> debut, std::optional<QDate> fin) {
    auto stamp = [](const std::optional<QDate>& d) {
        return d ? std::optional<DateTime>(DateTime::local(d->year(), d->month(), d->day())) : std::nullopt;
    };
    debut_ = stamp(debut);
    fin_ = stamp(fin);
    refreshPeriode();
}

QString FormuleFormScreen::periodeText() const { return periode_->text(); }

// An open side is named in words, so a start alone reads as its day followed by "- Fin". The clear
// button shows as soon as one side is set, the highlight only when both are.
void FormuleFormScreen::refreshPeriode() {
    if (!debut_ && !fin_)
        periode_->setText("Pas de limite");
    else
        periode_->setText((debut_ ? ffDay(*debut_) : QString::fromUtf8("Début")) + " - " + (fin_ ? ffDay(*fin_) : QString("Fin")));
    periodeClear_->setVisible(debut_ || fin_);
    const bool both = debut_ && fin_;
    periodeButton_->setStyleSheet(both ? "QPushButton { background: #E6F0F5; color: #006699; border: 1px solid #006699;"
                                         " border-radius: 8px; padding: 6px 12px; }"
                                       : "QPushButton { border: 1px solid #E5E5E5; border-radius: 8px; padding: 6px 12px; }");
}

// Follows the checkbox alone and stores nothing. Called by its toggled signal and at the end of
// fillFrom().
void FormuleFormScreen::refreshStockNotes() {
    const bool on = stockVirtuel_->isChecked();
    stockNote_->setText(QString::fromUtf8(on ? "Stock calculé à partir des articles composants. Ventes bloquées à 0."
                                             : "Pas de vérification de stock sur la formule. Déstockage à la vente uniquement."));
    stockWarning_->setVisible(on);
    lignesNote_->setText(QString::fromUtf8(
        on ? "Stock virtuel activé : définissez le nombre d'unités allouées par article bien. La formule sera bloquée "
             "dans le POS quand le stock alloué est épuisé. Le déstockage s'effectue toujours sur le stock général de "
             "l'article."
           : "Les articles (biens) seront déstockés sur leur stock général à chaque vente. Aucune limite sur le nombre "
             "de ventes. Les services ne génèrent pas de mouvement de stock."));
}

// Throws all tiles away and builds them again. Tiles know their line only by index, so this must
// follow every change to lignes_; otherwise a button would act on the wrong line.
void FormuleFormScreen::refreshLignes() {
    // takeAt() hands the layout item over, so it is deleted here. The widget inside belongs to the
    // parent box and needs its own removal.
    while (QLayoutItem* item = lignesBox_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();  // gone at once; deleted once its own signal has returned
            w->deleteLater();
        }
        delete item;
    }
    if (lignes_.empty()) {
        auto* empty = new QWidget;
        empty->setObjectName("lignesEmpty");
        auto* v = new QVBoxLayout(empty);
        auto* ic = new QLabel;
        ic->setPixmap(AppTheme::icon("playlist_add", QColor(AppTheme::hint), 40).pixmap(40, 40));
        ic->setAlignment(Qt::AlignCenter);
        auto* t = new QLabel(QString::fromUtf8("Aucun élément dans la formule"));
        t->setAlignment(Qt::AlignCenter);
        t->setStyleSheet("color: #8A8A8A;");
        v->addWidget(ic);
        v->addWidget(t);
        lignesBox_->addWidget(empty);
        return;
    }
    for (int i = 0; i < int(lignes_.size()); ++i) lignesBox_->addWidget(buildLigneTile(i));
}

// Builds the tile for a valid index, which is not checked. The slots capture the index rather than
// the line, so the tile holds good only until lignes_ changes.
QWidget* FormuleFormScreen::buildLigneTile(int index) {
    const FormuleLigne& l = lignes_[std::size_t(index)];
    const bool bien = l.typeArticle == TypeArticle::bien;
    auto* tile = new QFrame;
    tile->setObjectName(QString("ligne_%1").arg(index));
    tile->setStyleSheet(QString("#ligne_%1 { background: #FAFAFA; border: 1px solid #EEEEEE; border-radius: 10px; }").arg(index));
    auto* h = new QHBoxLayout(tile);
    h->setContentsMargins(10, 8, 10, 8);
    const QColor c = bien ? kFfGoods : kFfService;
    auto* ic = new QLabel;
    ic->setFixedSize(36, 36);
    ic->setAlignment(Qt::AlignCenter);
    ic->setPixmap(AppTheme::icon(bien ? "inventory_2" : "miscellaneous_services", c, 20).pixmap(20, 20));
    ic->setStyleSheet(QString("background: %1; border-radius: 8px;").arg(QColor(c.red(), c.green(), c.blue(), 28).name(QColor::HexArgb)));
    h->addWidget(ic);
    auto* texts = new QVBoxLayout;
    auto* nom = new QLabel(QString::fromStdString(l.articleNom));
    nom->setObjectName("ligneTitre");
    nom->setFont(AppTheme::textFont(13, QFont::DemiBold));
    texts->addWidget(nom);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(4);
    if (l.articleCode && !l.articleCode->empty()) chips->addWidget(ffChip(QString::fromStdString(*l.articleCode), QColor(AppTheme::mutedText)));
    chips->addWidget(ffChip(bien ? QString::fromUtf8("Bien • déstockage") : QString("Service"), c));
    if (l.varianteNom) chips->addWidget(ffChip(QString::fromStdString(*l.varianteNom), QColor(AppTheme::primary), "varianteChip"));
    // Only goods have a stock to show. No chip appears while the articles are loading or when the
    // article is not in the list.
    if (bien) {
        auto a = std::find_if(articles_.begin(), articles_.end(), [&](const Article& x) { return x.id == l.articleId; });
        if (a != articles_.end()) {
            const double s = a->stockActuel;
            const QString n = QString::fromStdString(formatInput(s, 3));
            // Zero or less takes the failure colour, anything above 0 and below 5 the warning
            // colour, and 5 or more the success colour; 4.5 is still a warning.
            const QColor sc = s <= 0 ? QColor(AppTheme::failure) : s < 5 ? QColor(AppTheme::warning) : QColor(AppTheme::success);
            chips->addWidget(ffChip("Stock: " + n, sc, "stockChip"));
        }
    }
    chips->addStretch();
    texts->addLayout(chips);
    h->addLayout(texts, 1);
    // editLigneQuantite() tests the same two conditions, so change them together.
    if (stockVirtuel_->isChecked() && bien) {
        auto* allot = new QPushButton(l.stockAlloue ? QString::number(*l.stockAlloue) + QString::fromUtf8(" unités") : QString::fromUtf8("Définir"));
        allot->setObjectName("allotButton");
        allot->setStyleSheet("QPushButton { color: #006699; background: #E6F0F5; border: none; border-radius: 12px; padding: 4px 10px; }");
        connect(allot, &QPushButton::clicked, this, [this, index] { editLigneQuantite(index); });
        h->addWidget(allot);
    }
    auto* retirer = new QPushButton("Retirer");
    retirer->setObjectName("retirerButton");
    retirer->setStyleSheet("QPushButton { color: #C62828; border: none; padding: 4px 8px; }");
    // The slot ends up removing the very tile that holds this button, which is why refreshLignes()
    // uses deleteLater() and not delete.
    connect(retirer, &QPushButton::clicked, this, [this, index] { removeLigne(index); });
    h->addWidget(retirer);
    return tile;
}

// Changes the form only; the database sees it at the next save. An index outside the list is
// ignored.
void FormuleFormScreen::removeLigne(int index) {
    if (index < 0 || index >= int(lignes_.size())) return;
    lignes_.erase(lignes_.begin() + index);
    refreshLignes();
}

// Returns a number above zero, or nothing if the user cancels. It runs a nested event loop, so
// callers must check their own state again afterwards.
std::optional<std::int64_t> FormuleFormScreen::showStockAlloueDialog(const QString& label) {
    QDialog d(this);
    d.setObjectName("stockAlloueDialog");
    d.setWindowTitle(QString::fromUtf8("Stock alloué"));
    auto* v = new QVBoxLayout(&d);
    auto* t = new QLabel(QString::fromUtf8("Stock alloué"));
    t->setFont(AppTheme::textFont(16, QFont::DemiBold));
    v->addWidget(t);
    auto* art = new QLabel("Article : " + label);
    art->setObjectName("stockAlloueArticle");
    v->addWidget(art);
    v->addWidget(new QLabel(QString::fromUtf8("Combien d'unités de cet article allouez-vous à cette formule ?")));
    v->addWidget(new QLabel(QString::fromUtf8("Nombre d'unités allouées")));
    auto* row = new QHBoxLayout;
    auto* field = new NumberField(NumberField::count());
    field->setObjectName("stockAlloueField");
    field->setPlaceholderText("ex: 10");
    row->addWidget(field, 1);
    row->addWidget(new QLabel(QString::fromUtf8("unités")));
    v->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("cancelButton");
    auto* ok = new QPushButton("Confirmer");
    ok->setObjectName("confirmButton");
    ok->setDefault(true);
    buttons->addWidget(annuler);
    buttons->addWidget(ok);
    v->addLayout(buttons);
    // Written by the slot below through a reference, which is valid because exec() returns before
    // this local goes out of scope.
    std::optional<std::int64_t> value;
    connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
    connect(ok, &QPushButton::clicked, &d, [&] {
        if (!field->check()) return;  // stays open, the field says why
        const double n = field->valueOr(0);
        // A typed 0 and the fallback 0 both end here, with the dialog still open.
        if (n <= 0) return;
        value = static_cast<std::int64_t>(n);
        d.accept();
    });
    field->setFocus();
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return value;
}

// Collects the choices, asks for an allotted stock where one is needed, and appends all new lines
// in one go. Leaving halfway therefore adds none of them.
void FormuleFormScreen::addLigne() {
    // The selector keeps references to articles_ and variantes_, so it must not open while
    // loadArticles() can still replace them.
    if (loadingArticles_) return;
    std::vector<std::string> existing;
    // Article ids, not variants: once one variant of an article is in the set menu, the selector
    // no longer offers that article, unless its line is removed first.
    for (const auto& l : lignes_) existing.push_back(l.articleId);
    FormuleArticleSelectorDialog selector(articles_, std::move(existing), variantes_, this);
    if (selector.exec() != QDialog::Accepted || selector.result().empty()) return;
    const auto choices = selector.result();
    // "new" only fills the field for a set menu without an id; composer() writes the real id into
    // each line.
    const std::string formuleId = formule_ ? formule_->id : std::string("new");
    QPointer<FormuleFormScreen> self(this);
    std::vector<FormuleLigne> made;
    // Returns false to give up the whole addition, and true to go on, also when this one item was
    // skipped.
    auto make = [&](const Article& a, const ArticleVariante* v) -> bool {
        std::optional<std::int64_t> alloue;
        if (stockVirtuel_->isChecked() && a.typeArticle == TypeArticle::bien) {
            // The user may face several of these dialogs in a row, so the label names the variant
            // too, as in "Soda — Cola".
            const QString label = QString::fromStdString(a.nom) +
                                  (v && v->varianteNom ? QString::fromUtf8(" — ") + QString::fromStdString(*v->varianteNom) : QString());
            alloue = showStockAlloueDialog(label);
            // The screen can be closed or destroyed while the dialog's event loop runs. self has
            // to be tested first, since isVisible() needs a living object.
            if (!self || !isVisible()) return false;
            if (!alloue) return true;  // skipped, the next one is asked
        }
        made.push_back(FormuleLigne{.id = uuidV4(), .formuleId = formuleId, .articleId = a.id, .articleNom = a.nom,
                                    .articleCode = a.code, .typeArticle = a.typeArticle, .quantite = 1,
                                    .varianteId = v ? std::optional<std::string>(v->varianteId) : std::nullopt,
                                    .varianteNom = v ? v->varianteNom : std::nullopt, .stockAlloue = alloue,
                                    .stockVendu = 0});
        return true;
    };
    // One line per chosen variant. An empty variant list stands for the article itself and gives a
    // single line without a variant id.
    for (const auto& c : choices) {
        if (c.variantes.empty()) {
            if (!make(c.article, nullptr)) return;
        } else {
            for (const auto& v : c.variantes)
                if (!make(c.article, &v)) return;
        }
    }
    // Skipped items are not in made; if all were skipped, the list stays as it was.
    lignes_.insert(lignes_.end(), made.begin(), made.end());
    refreshLignes();
}

// Edits the allotted stock of a line, not its quantite, despite the name. It applies to goods
// only, and only while virtual stock is on.
void FormuleFormScreen::editLigneQuantite(int index) {
    if (index < 0 || index >= int(lignes_.size())) return;
    if (!stockVirtuel_->isChecked() || lignes_[std::size_t(index)].typeArticle != TypeArticle::bien) return;
    const auto v = showStockAlloueDialog(QString::fromStdString(lignes_[std::size_t(index)].articleNom));
    // The index is checked again because the lines may have changed while the dialog was open.
    if (!v || index >= int(lignes_.size())) return;
    lignes_[std::size_t(index)] = lignes_[std::size_t(index)].copyWith({.stockAlloue = *v});
    refreshLignes();
}

// Switches between the busy bar and the buttons. saving_ also stops save() and deleteFormule()
// from starting a second job.
void FormuleFormScreen::setSaving(bool on) {
    saving_ = on;
    progress_->setVisible(on);
    saveButton_->setVisible(!on);
    deleteButton_->setVisible(!on && formule_.has_value());
    // Two independent reasons can hold this button back, so both are tested here as in
    // loadArticles().
    ajouter_->setEnabled(!on && !loadingArticles_);
}

// Reads the widgets into a Formule without writing anything. The caller supplies the id, for a new
// set menu as well. The picture is taken over as given; save() may replace its path later.
Formule FormuleFormScreen::composer(const std::string& id, std::optional<std::string> image) const {
    const auto& user = services_.userService().currentUser();
    const DateTime now = DateTime::now();
    // QString upper-cases accented letters too, so "Été" is stored as "ÉTÉ".
    const std::string nom = nom_->text().trimmed().toUpper().toStdString();
    const QString desc = description_->toPlainText().trimmed();
    // Starting from the loaded record keeps the fields the form does not show, such as the code,
    // the order and the creator.
    Formule f = formule_.value_or(Formule{});
    f.id = id;
    // The code is derived from the name only at creation; renaming a stored set menu leaves its
    // code unchanged.
    if (!formule_) {
        f.code = genererCodeFormule(nom);
        f.ordre = 0;
        f.createdBy = user ? user->id : std::string();
        f.createdByName = user ? user->fullName() : std::string("Inconnu");
        f.createdAt = now;
        f.updatedBy.reset();
        f.updatedByName.reset();
    } else {
        if (user) f.updatedBy = user->id;
        f.updatedByName = user ? user->fullName() : std::string("Inconnu");
    }
    f.updatedAt = now;
    f.nom = nom;
    // A description of blanks only is stored as absent, not as an empty text.
    f.description = desc.isEmpty() ? std::nullopt : std::optional<std::string>(desc.toStdString());
    f.image = std::move(image);
    // save() has already refused an empty or unreadable price, so the fallback does not come into
    // play for it.
    f.prixVente = ffReadNumber(prix_->text()).value_or(0);
    f.tva = ffReadNumber(tva_->text()).value_or(0);
    f.actif = actif_->isChecked();
    f.useStockVirtuel = stockVirtuel_->isChecked();
    f.lignes = lignes_;
    // The lines point at the set menu they are stored in, also when it is new.
    for (auto& l : f.lignes) l.formuleId = id;
    // Outside tree mode the form neither shows nor edits the classification: the stored one stays.
    if (arborescence_) {
        // Empty members are written too, so choosing no category clears the stored one.
        f.formuleFamilleId = familleId_;
        f.formuleCategorieId = categorieId_;
    }
    f.periodeActiviteDebut = debut_;
    f.periodeActiviteFin = fin_;
    return f;
}

// Checks rights and input first, then reads everything it needs from the widgets into locals, and
// only then starts the job, which must not touch a widget.
void FormuleFormScreen::save() {
    if (saving_) return;
    // Asked at each attempt and not only when the form opens, so the current user's rights decide.
    if (!peutGererFormules(services_.userService().currentUser())) {
        showMessage(this, kFormuleDroitRefuse, MessageKind::failure);
        return;
    }
    // Name and price are both checked before the return, so that the user sees both messages at
    // once.
    bool valid = true;
    const bool nomVide = nom_->text().trimmed().isEmpty();
    nomError_->setText("Champ requis");
    nomError_->setVisible(nomVide);
    valid = valid && !nomVide;
    const QString prix = prix_->text().trimmed();
    const bool prixVide = prix.isEmpty();
    // Empty and unreadable are kept apart: an empty field shows "Requis", while a text like "abc"
    // shows the field's own message.
    const bool prixFaux = !prixVide && !ffReadNumber(prix);
    prixError_->setText(prixVide ? QStringLiteral("Requis") : static_cast<NumberField*>(prix_)->error());
    prixError_->setVisible(prixVide || prixFaux);
    valid = valid && !prixVide && !prixFaux;
    if (!valid) return;
    // Comes after the field checks, so this message appears only once name and price are in order.
    if (lignes_.empty()) {
        showMessage(this, QString::fromUtf8("Ajoutez au moins un article ou service à la formule"), MessageKind::warning,
                    std::chrono::seconds(4));
        return;
    }
    setSaving(true);
    // Chosen before composer() runs, because the lines and the picture are stored under it.
    const std::string id = formule_ ? formule_->id : uuidV4();
    const bool creation = !formule_;
    const bool imageChanged = imageBox_->changed();
    const std::optional<std::string> image = imageBox_->image();
    Formule f = composer(id, image);
    IsarDatabaseService* db = &services_.db();
    ImageSyncService* images = services_.images ? services_.images : &ImageSyncService::instance();
    // This copy and the next keep the job independent of the screen's members, since the screen
    // may be gone before the job ends.
    const std::optional<Formule> base = formule_;
    const auto patchSession = patchSession_;
    QPointer<FormuleFormScreen> self(this);
    // The picture's copy or download and the write may wait: on the screens' worker.
    action_.start(
        [db, images, f, creation, imageChanged, image, self, base, patchSession]() mutable -> std::function<void()> {
            // Only a newly chosen picture is stored. An unchanged one keeps its path, and a
            // removed one is already absent from f through composer().
            if (imageChanged && image && !image->empty()) {
                try {
                    // A web address is downloaded by the image service; anything else is taken as
                    // a local path and read here, in binary so that the bytes stay as they are.
                    if (ImageSyncService::isWebUrl(image)) {
                        f.image = images->saveImageFromUrl("formules", f.id, *image);
                    } else {
                        std::ifstream in(*image, std::ios::binary);
                        // If the file cannot be opened, f.image keeps the chosen path from
                        // composer() and the save goes on.
                        if (in) {
                            std::ostringstream bytes;
                            bytes << in.rdbuf();
                            f.image = images->saveImage(bytes.str(), "formules", f.id);
                        }
                    }
                } catch (const std::exception&) {
                    f.image = image;  // the set menu is worth more than its picture
                }
            }
            // A new set menu is sent as a whole record. An edit passes the record as it was loaded
            // next to the new one, so that the patch can be limited to what changed in this form.
            if (creation || !base)  // keyed too: a retry after a lost answer makes no second set menu
                patchSession->appliquer(*db, {RecordPatch::creation(patch_collections::kFormules, f.id, f.toJson())});
            else  // the lines' sold counts stay as the sales left them
                patchSession->appliquer(
                    *db, {patchSession->vers(patch_collections::kFormules, f.id, base->toJson(), f.toJson())});
            return [self] {
                // Tested when the closure runs, not when the job starts: the write is done either
                // way, and only the screen's update is skipped.
                if (!self) return;
                // The busy state ends before the signal, because a listener may close the screen
                // in response; nothing may use self after the emit.
                self->setSaving(false);
                emit self->finished(true);
            };
        },
        [self](const QString& error) {
            // The form stays open with all its entries, so the user can simply try again.
            if (!self) return;
            self->setSaving(false);
            showMessage(self, "Erreur : " + error, MessageKind::failure);
        });
}

// Does nothing for a set menu that was never stored or while a job is running. Rights are checked
// before the question, so a user without them is never asked to confirm.
void FormuleFormScreen::deleteFormule() {
    if (!formule_ || saving_) return;
    if (!peutGererFormules(services_.userService().currentUser())) {
        showMessage(this, kFormuleDroitRefuse, MessageKind::failure);
        return;
    }
    if (!confirmerSuppressionFormule(this, "Supprimer la formule",
                                     "Voulez-vous supprimer \"" + QString::fromStdString(formule_->nom) +
                                         QString::fromUtf8("\" ? Cette action est irréversible.")))
        return;
    setSaving(true);
    IsarDatabaseService* db = &services_.db();
    QPointer<FormuleFormScreen> self(this);
    // Captures the id by value, so the job does not depend on formule_. It ends like save():
    // finished(true) on success, a message and an open form on failure.
    action_.start(
        [db, id = formule_->id, suppressions = suppressions_, self]() -> std::function<void()> {
            suppressions->executer(id, {}, [&] { supprimerFormule(*db, id); });
            return [self] {
                if (!self) return;
                self->setSaving(false);
                emit self->finished(true);
            };
        },
        [self](const QString& error) {
            if (!self) return;
            self->setSaving(false);
            showMessage(self, "Erreur lors de la suppression : " + error, MessageKind::failure);
        });
}

}  // namespace tavrin::catalogue
