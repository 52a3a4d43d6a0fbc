/*
 * Builds the form that creates or edits one supplier, and carries its values to the supplier
 * service. The constructor lays out the cards and names the entries; fill() and build() later find
 * those entries by object name, so a name is a key as much as a label. save() checks the entries,
 * takes a snapshot of them, and hands the storage work to a loader whose returned closure updates
 * the form. Categories are loaded separately and pass through applyCategories(), which keeps
 * selectedCategorie_ and the drop-down in agreement. Closures that come back later hold a
 * QPointer, because the form may be gone by then.
 */
#include "features/fournisseurs/screens/fournisseur_form_screen.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>

#include <cmath>
#include <regex>

#include "core/currency/app_constants.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/services/app_terminology_service.h"
#include "core/services/image_sync_service.h"
#include "core/services/lan_operations.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/repository/lan_operation_key.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/screen_load.h"
#include "core/widgets/synced_image_widget.h"
#include "features/fournisseurs/screens/categorie_fournisseur_dialog.h"
#include "features/fournisseurs/screens/fournisseurs_views.h"
#include "features/fournisseurs/services/categorie_fournisseur_service.h"
#include "features/fournisseurs/services/fournisseur_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/text.h"

#include "core/database/record_patch.h"
#include "core/widgets/number_field.h"

namespace tavrin::fournisseurs {

namespace {

// The conversion to local time comes before the day is taken, otherwise an instant near midnight
// could show the wrong date: 23:30 UTC on 31 January, read one hour east, gives 01/02.
QString formJour(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QDate(l.year(), l.month(), l.day()).toString(QStringLiteral("dd/MM/yyyy"));
}

// Turns a text entry into an optional field. Outer spaces are dropped, so " Paris " is kept as
// "Paris", while an entry of blanks alone becomes no value rather than an empty string.
std::optional<std::string> formOuRien(const QString& s) {
    const std::string t = text::trim(s.toStdString());
    if (t.empty()) return std::nullopt;
    return t;
}

// Returns the card and hands its layout back through corps, whose previous value is overwritten.
// The card has no parent yet: the caller must add it to a layout, which then gives it an owner.
QFrame* formSection(const QString& titre, QBoxLayout*& corps) {
    auto* carte = new QFrame;
    carte->setObjectName("sectionCard");
    // The selector names the card because QLabel derives from QFrame: a rule on QFrame alone would
    // draw the border around the labels inside as well.
    carte->setStyleSheet("QFrame#sectionCard { background: white; border: 1px solid #E5E7EB; border-radius: 12px; }");
    auto* v = new QVBoxLayout(carte);
    v->setContentsMargins(16, 12, 16, 14);
    auto* t = new QLabel(titre);
    t->setStyleSheet("font-size: 15px; font-weight: 600; color: #006699;");
    v->addWidget(t);
    corps = v;
    return carte;
}

// The label under the box is named after it, with "Subtitle" added: "actifSwitch" gives
// "actifSwitchSubtitle". The constructor relies on this to change the text when the box is
// toggled.
QCheckBox* formSwitch(const char* name, const QString& titre, const QString& sous, QBoxLayout* into) {
    auto* c = new QCheckBox(titre);
    c->setObjectName(name);
    c->setStyleSheet("QCheckBox { font-weight: 500; }");
    into->addWidget(c);
    auto* s = new QLabel(sous);
    s->setObjectName(QString(name) + "Subtitle");
    s->setStyleSheet("color: #6B7280; font-size: 12px; margin-left: 24px;");
    into->addWidget(s);
    return c;
}

// Climbs from the parent of w, not from w itself, and returns the nearest PageStack. The result is
// null when w is null or when no ancestor is a stack; finish() then closes the widget instead.
PageStack* formPile(QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) return s;
    return nullptr;
}

}  // namespace

// The order matters here: the whole widget tree is attached to the form first, then the listeners
// are set, then the entries are filled, and last the categories are requested. Categories and
// saving each have their own loader, so reloading the list does not go through the one that
// carries a save.
FournisseurFormScreen::FournisseurFormScreen(std::optional<Fournisseur> edited, FournisseursScreenServices services,
                                             QWidget* parent)
    : QWidget(parent),
      edited_(std::move(edited)),
      services_(std::move(services)),
      load_(new ventes::LatestLoad(this)),
      saveLoad_(new ventes::LatestLoad(this)) {
    setObjectName("fournisseurFormScreen");
    setStyleSheet("QWidget#fournisseurFormScreen { background: #F4F6FA; }");
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new QFrame;
    barre->setObjectName("formTitleBar");
    barre->setStyleSheet("QFrame#formTitleBar { background: white; border-bottom: 1px solid #E5E7EB; }");
    auto* bh = new QHBoxLayout(barre);
    auto* retour = new QToolButton;
    retour->setObjectName("backButton");
    retour->setAutoRaise(true);
    retour->setIcon(AppTheme::icon("arrow_back", QColor(0x37, 0x41, 0x51), 22));
    // Leaving with the back arrow passes no result, so onSaved is not called and whatever was
    // typed is dropped.
    connect(retour, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    bh->addWidget(retour);
    title_ = new QLabel;
    title_->setObjectName("formTitle");
    title_->setStyleSheet("font-size: 18px; font-weight: 600;");
    bh->addWidget(title_, 1);
    saveButton_ = new QPushButton(isEditing() ? QStringLiteral("Mettre à jour") : QStringLiteral("Enregistrer"));
    saveButton_->setObjectName("saveButton");
    saveButton_->setIcon(AppTheme::icon("save", Qt::white, 18));
    saveButton_->setStyleSheet("QPushButton { background: #006699; color: white; border-radius: 8px; padding: 7px 14px; }"
                               "QPushButton:disabled { background: #9CA3AF; }");
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    bh->addWidget(saveButton_);
    racine->addWidget(barre);

    auto* defil = new QScrollArea;
    defil->setObjectName("formScroll");
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* pageW = new QWidget;
    page_ = new QBoxLayout(QBoxLayout::LeftToRight, pageW);
    page_->setContentsMargins(16, 16, 16, 16);
    page_->setSpacing(16);
    auto* contenu = new QWidget;
    auto* cv = new QVBoxLayout(contenu);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(14);
    // Adds a horizontal row and records it in rows_, which is how resizeEvent() finds the rows to
    // stack on a narrow screen. A row created without this helper would stay horizontal there.
    auto rangee = [this](QBoxLayout* into) {
        auto* r = new QBoxLayout(QBoxLayout::LeftToRight);
        r->setSpacing(12);
        into->addLayout(r);
        rows_.push_back(r);
        return r;
    };
    // One pointer serves all the cards in turn: each call to formSection() moves s to the newest
    // card. A row or line must therefore be added after its own card is created and before the
    // next one.
    QBoxLayout* s = nullptr;
    // Informations générales.
    cv->addWidget(formSection(QStringLiteral("Informations générales"), s));
    auto* gen = rangee(s);
    auto* tile = new QPushButton;
    tile->setObjectName("logoTile");
    tile->setFixedSize(120, 120);
    tile->setStyleSheet("QPushButton#logoTile { background: #F3F4F6; border: 1px dashed #D1D5DB; border-radius: 12px; }");
    auto* image = new SyncedImageWidget(tile);
    image->setObjectName("logoImage");
    image->setCategory("fournisseurs");
    image->setFit(SyncedImageWidget::Fit::cover);
    image->setBorderRadius(12);
    // The image covers the whole button, so it must let mouse events through; otherwise clicks
    // would land on it and pickImage() would not be reached.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    image->setPlaceholder([](QWidget* parent) -> QWidget* {
        auto* w = new QWidget(parent);
        auto* v = new QVBoxLayout(w);
        auto* ic = new QLabel(AppTheme::iconText("add_a_photo"));
        ic->setFont(AppTheme::iconFont(32));
        ic->setStyleSheet("color: #9CA3AF;");
        v->addWidget(ic, 0, Qt::AlignHCenter);
        auto* l = new QLabel(QStringLiteral("Logo"));
        l->setStyleSheet("color: #9CA3AF;");
        v->addWidget(l, 0, Qt::AlignHCenter);
        return w;
    });
    auto* tl = new QVBoxLayout(tile);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(image);
    connect(tile, &QPushButton::clicked, this, [this] { pickImage(); });
    logoTile_ = tile;
    gen->addWidget(tile, 0, Qt::AlignTop | Qt::AlignHCenter);
    auto* genDroite = new QVBoxLayout;
    line("nomController", QStringLiteral("Raison sociale *"), genDroite);
    nomError_ = new QLabel;
    nomError_->setObjectName("nomError");
    nomError_->setStyleSheet("color: #E53935; font-size: 12px;");
    nomError_->hide();
    genDroite->addWidget(nomError_);
    genDroite->addWidget(new QLabel(QStringLiteral("Catégorie")));
    // A category sorts the directory; a supplier needs none, so the first
    // entry is always "Aucune catégorie".
    auto* ligneCategorie = new QHBoxLayout;
    categorie_ = new QComboBox;
    categorie_->setObjectName("categorieDropdown");
    // The activated signal comes from a choice made by the user, not from setCurrentIndex() or
    // clear(). Rebuilding the list in refreshCategorieField() therefore leaves selectedCategorie_
    // alone. Entry 0 means no category, so entry 3 stands for categories_[2].
    connect(categorie_, &QComboBox::activated, this, [this](int i) {
        if (i >= 1 && i <= static_cast<int>(categories_.size()))
            selectedCategorie_ = categories_[static_cast<std::size_t>(i - 1)].id;
        else
            selectedCategorie_.reset();
    });
    ligneCategorie->addWidget(categorie_, 1);
    auto* creerCategorie = new QToolButton;
    creerCategorie->setObjectName("createCategorieButton");
    creerCategorie->setToolTip(QStringLiteral("Créer une catégorie"));
    creerCategorie->setIcon(AppTheme::icon("add", QColor("#006699"), 18));
    connect(creerCategorie, &QToolButton::clicked, this, [this] { showAddCategorieDialog(); });
    ligneCategorie->addWidget(creerCategorie);
    genDroite->addLayout(ligneCategorie);
    actif_ = formSwitch("actifSwitch", QStringLiteral("Actif"), QStringLiteral("Le fournisseur est actif"), genDroite);
    // Checked before the handler below is connected, as that handler looks the subtitle up from
    // the form, to which the card is not attached yet. The subtitle was created with the text for
    // the active state, so both already agree.
    actif_->setChecked(true);
    connect(actif_, &QCheckBox::toggled, this, [this](bool on) {
        findChild<QLabel*>("actifSwitchSubtitle")
            ->setText(on ? QStringLiteral("Le fournisseur est actif") : QStringLiteral("Le fournisseur est inactif"));
    });
    gen->addLayout(genDroite, 1);
    // Contact.
    cv->addWidget(formSection(QStringLiteral("Contact"), s));
    auto* c1 = rangee(s);
    line("contactController", QStringLiteral("Nom du contact"), c1);
    auto* emailCol = new QVBoxLayout;
    line("emailController", QStringLiteral("Email *"), emailCol);
    emailError_ = new QLabel;
    emailError_->setObjectName("emailError");
    emailError_->setStyleSheet("color: #E53935; font-size: 12px;");
    emailError_->hide();
    emailCol->addWidget(emailError_);
    c1->addLayout(emailCol, 1);
    auto* c2 = rangee(s);
    line("telephone1Controller", QStringLiteral("Téléphone 1"), c2);
    line("telephone2Controller", QStringLiteral("Téléphone 2"), c2);
    line("siteWebController", QStringLiteral("Site web"), c2);
    cv->addWidget(formSection(QStringLiteral("Adresse"), s));
    line("adresseController", QStringLiteral("Adresse"), s, 0);
    auto* a2 = rangee(s);
    line("villeController", QStringLiteral("Ville"), a2);
    line("codePostalController", QStringLiteral("Code postal"), a2);
    line("paysController", QStringLiteral("Pays"), a2);
    cv->addWidget(formSection(QStringLiteral("Informations bancaires"), s));
    auto* b1 = rangee(s);
    line("banqueController", QStringLiteral("Banque"), b1);
    line("numeroCompteController", QStringLiteral("Numéro de compte"), b1);
    line("ribController", QStringLiteral("RIB"), b1);
    cv->addWidget(formSection(QStringLiteral("Informations légales"), s));
    auto* l1 = rangee(s);
    line("numeroFiscalController", QStringLiteral("Numéro fiscal"), l1);
    line("registreCommerceController", QStringLiteral("Registre de commerce"), l1);
    cv->addWidget(formSection(QStringLiteral("Notes"), s));
    s->addWidget(new QLabel(QStringLiteral("Notes / Observations")));
    notes_ = new QPlainTextEdit;
    notes_->setObjectName("notesController");
    // Room for four lines of text plus 14 pixels for the edges: with a line spacing of 16 the
    // height is 78. Longer notes scroll inside the box.
    notes_->setFixedHeight(QFontMetrics(notes_->font()).lineSpacing() * 4 + 14);
    s->addWidget(notes_);
    cv->addStretch();
    page_->addWidget(contenu, 1);

    // Side panel.
    sidePanel_ = new QFrame;
    sidePanel_->setObjectName("sidePanel");
    sidePanel_->setStyleSheet("QFrame#sidePanel { background: white; border: 1px solid #E5E7EB; border-radius: 12px; }");
    auto* sp = new QVBoxLayout(sidePanel_);
    sp->setContentsMargins(16, 12, 16, 14);
    auto* spt = new QLabel(QStringLiteral("Conditions commerciales"));
    spt->setStyleSheet("font-size: 15px; font-weight: 600; color: #006699;");
    sp->addWidget(spt);
    sp->addWidget(new QLabel(QStringLiteral("Conditions de paiement")));
    condition_ = new QComboBox;
    condition_->setObjectName("conditionPaiementDropdown");
    // Entries are added in the order of the enum, so an index in the list is the enum value
    // itself, from 0 to 5. fill() and build() cast between the two directly; sorting the list or
    // inserting an entry would shift the stored conditions.
    for (int i = 0; i < 6; ++i)
        condition_->addItem(QString::fromUtf8(conditionPaiementLabel(static_cast<ConditionPaiement>(i)).data()));
    sp->addWidget(condition_);
    line("delaiLivraisonController", QStringLiteral("Délai de livraison (jours)"), sp, 0, NumberField::count());
    line("remiseDefautController", QStringLiteral("Remise par défaut (%)"), sp, 0, NumberField::percent());
    QBoxLayout* pref = nullptr;
    auto* prefCard = formSection(QStringLiteral("Préférences de communication"), pref);
    sms_ = formSwitch("smsSwitch", QStringLiteral("Accepte les SMS"), QStringLiteral("Recevoir des SMS"), pref);
    whatsapp_ = formSwitch("whatsappSwitch", QStringLiteral("Accepte WhatsApp"), QStringLiteral("Recevoir des messages WhatsApp"), pref);
    whatsapp_->setChecked(true);
    mail_ = formSwitch("mailSwitch", QStringLiteral("Accepte les emails"), QStringLiteral("Recevoir des emails"), pref);
    notification_ = formSwitch("notificationSwitch", QStringLiteral("Accepte les notifications"),
                               QStringLiteral("Recevoir des notifications via l'app"), pref);
    sp->addWidget(prefCard);
    statistiques_ = nullptr;
    // The figures are written once from the supplier as it was opened. They are plain labels:
    // neither a refresh nor typing changes them, and build() takes the same values from edited_,
    // not from here.
    if (edited_) {
        QBoxLayout* st = nullptr;
        statistiques_ = formSection(QStringLiteral("Statistiques"), st);
        // Renaming the card takes it out of reach of the "#sectionCard" selector set by
        // formSection(), so the style has to be given again under the new name.
        statistiques_->setObjectName("statistiquesCard");
        statistiques_->setStyleSheet("QFrame#statistiquesCard { background: white; border: 1px solid #E5E7EB; border-radius: 12px; }");
        auto ligneStat = [st](const char* name, const QString& label, const QString& valeur) {
            auto* h = new QHBoxLayout;
            auto* l = new QLabel(label);
            l->setStyleSheet("color: #6B7280;");
            h->addWidget(l);
            h->addStretch();
            auto* v = new QLabel(valeur);
            v->setObjectName(name);
            v->setStyleSheet("font-weight: 600;");
            h->addWidget(v);
            st->addLayout(h);
        };
        ligneStat("statTotalAchats", QStringLiteral("Total achats"),
                  formatNumber(edited_->totalAchats) + " " + QString::fromStdString(AppConstants::currencySymbol));
        ligneStat("statNombreCommandes", QStringLiteral("Nombre de commandes"), QString::number(edited_->nombreCommandes));
        if (edited_->derniereCommande)
            ligneStat("statDerniereCommande", QStringLiteral("Dernière commande"), formJour(*edited_->derniereCommande));
        ligneStat("statCreeLe", QStringLiteral("Créé le"), formJour(edited_->createdAt));
        sp->addWidget(statistiques_);
    }
    sp->addStretch();
    page_->addWidget(sidePanel_, 0, Qt::AlignTop);
    // From here to the next statement the page joins the form's widget tree. findChild() sees only
    // descendants, so the calls in fill() and the lookup of the country entry below have to come
    // after both.
    defil->setWidget(pageW);
    racine->addWidget(defil, 1);

    QPointer<FournisseurFormScreen> moi(this);
    // A refresh signal reloads the categories only while the form is visible; a hidden form
    // ignores it and does not catch up by itself when shown again.
    refresh_ = services_.refresh().listen([moi](const int&) {
        if (moi && moi->isVisible()) moi->initializeForm();
    });
    // The word for a supplier can change while the form is open, so the title is computed again on
    // each change of terms.
    terms_ = services_.terms().changeCounter().addListener([moi](const int&) {
        if (moi) moi->title_->setText(moi->title());
    });
    title_->setText(title());
    if (edited_) fill(*edited_);
    else findChild<QLineEdit*>("paysController")->setText(QStringLiteral("République du Congo"));
    // Puts "Aucune catégorie" in the list while the load is still running. The supplier's own
    // category stays in selectedCategorie_ meanwhile, so a save made before the list arrives still
    // carries it.
    refreshCategorieField();
    initializeForm();
}

FournisseurFormScreen::~FournisseurFormScreen() = default;

// Creates a label above an entry and files the entry under name for later findChild() calls. With
// a number rule the entry is a NumberField, and code that needs its value must look it up by that
// type; without one it is a plain line of text.
QLineEdit* FournisseurFormScreen::line(const char* name, const QString& label, QBoxLayout* into, int stretch,
                                       std::optional<NumberRule> number) {
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    auto* l = new QLabel(label);
    l->setStyleSheet("color: #374151;");
    col->addWidget(l);
    auto* e = number ? new NumberField(*number) : new QLineEdit;
    e->setObjectName(name);
    e->setStyleSheet("QLineEdit { border: 1px solid #D1D5DB; border-radius: 8px; padding: 6px; background: white; }");
    col->addWidget(e);
    into->addLayout(col, stretch);
    return e;
}

QString FournisseurFormScreen::title() const {
    const QString terme = QString::fromStdString(services_.terms().singularLower("fournisseurs", "fournisseur"));
    return (isEditing() ? QStringLiteral("Modifier le ") : QStringLiteral("Nouveau ")) + terme;
}

// Copies a stored supplier into the entries, absent values becoming empty text. It overwrites what
// is there, so it runs from the constructor only and not on a refresh. logoChanged_ is left as it
// is: showing the stored logo must not count as picking a new one.
void FournisseurFormScreen::fill(const Fournisseur& f) {
    auto set = [this](const char* name, const std::optional<std::string>& v) {
        findChild<QLineEdit*>(name)->setText(QString::fromStdString(v.value_or("")));
    };
    set("nomController", f.nom);
    set("contactController", f.contact);
    set("telephone1Controller", f.telephone1);
    set("telephone2Controller", f.telephone2);
    set("emailController", f.email);
    set("siteWebController", f.siteWeb);
    set("adresseController", f.adresse);
    set("villeController", f.ville);
    set("paysController", f.pays);
    set("codePostalController", f.codePostal);
    set("numeroCompteController", f.numeroCompte);
    set("banqueController", f.banque);
    set("ribController", f.rib);
    set("numeroFiscalController", f.numeroFiscal);
    set("registreCommerceController", f.registreCommerce);
    notes_->setPlainText(QString::fromStdString(f.notes.value_or("")));
    findChild<NumberField*>("delaiLivraisonController")->setValue(double(f.delaiLivraisonJours));
    findChild<NumberField*>("remiseDefautController")->setValue(f.remiseDefaut);
    // Works because the list holds the conditions in enum order.
    condition_->setCurrentIndex(static_cast<int>(f.conditionPaiement));
    actif_->setChecked(f.actif);
    sms_->setChecked(f.accepteCanal(CanalCommunication::sms));
    whatsapp_->setChecked(f.accepteCanal(CanalCommunication::whatsapp));
    mail_->setChecked(f.accepteCanal(CanalCommunication::mail));
    notification_->setChecked(f.accepteCanal(CanalCommunication::notification));
    logo_ = f.logo;
    findChild<SyncedImageWidget*>("logoImage")->setImage(logo_);
    selectedCategorie_ = f.categorieId;
}

// Only the category list is reloaded: a refresh from any machine must not
// put stored values back over what the user is typing.
void FournisseurFormScreen::initializeForm() {
    // The service pointer is taken here so that the loading function does not have to touch the
    // form. That function only fetches; the closure it returns checks that the form still exists
    // before changing its fields and widgets.
    CategorieFournisseurService* cs = &services_.categorieService();
    QPointer<FournisseurFormScreen> moi(this);
    load_->start(
        [cs, moi]() -> std::function<void()> {
            auto categories = cs->getCategories();
            return [moi, categories = std::move(categories)]() mutable {
                if (moi) moi->applyCategories(std::move(categories));
            };
        },
        [moi](const QString&) {
            if (moi) moi->applyCategories({});
        });
}

// Takes over a new list and checks the current choice against it. The choice has to be settled
// before refreshCategorieField() runs, since that method reads it to pick the entry. An id absent
// from the list, such as the "non_categorise" written by build() when no category bears it, ends
// up as no choice.
void FournisseurFormScreen::applyCategories(std::vector<CategorieFournisseurModel> categories) {
    categories_ = std::move(categories);
    const bool present = selectedCategorie_ && std::any_of(categories_.begin(), categories_.end(), [&](const auto& c) {
                             return c.id == *selectedCategorie_;
                         });
    // A category deleted meanwhile leaves the supplier without one.
    if (!present) selectedCategorie_.reset();
    loading_ = false;
    refreshCategorieField();
}

// Rebuilds the drop-down from categories_ and selectedCategorie_ without changing either. When the
// choice matches nothing, the index stays at 0, the entry for no category.
void FournisseurFormScreen::refreshCategorieField() {
    categorie_->clear();
    categorie_->addItem(QString::fromUtf8("Aucune catégorie"));
    int choisi = 0;
    for (std::size_t i = 0; i < categories_.size(); ++i) {
        const auto& c = categories_[i];
        QPixmap point(12, 12);
        point.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the pixmap before
            // the icon is made from it. The disc of 10 pixels inside a square of 12 leaves a
            // one-pixel margin for its smoothed edge.
            QPainter p(&point);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(couleurCategorie(c));
            p.drawEllipse(1, 1, 10, 10);
        }
        categorie_->addItem(QIcon(point), QString::fromStdString(c.nom));
        // Shifted by one for the "Aucune catégorie" entry: a match at position 0 of categories_
        // selects entry 1.
        if (selectedCategorie_ && c.id == *selectedCategorie_) choisi = static_cast<int>(i) + 1;
    }
    categorie_->setCurrentIndex(choisi);
}

// Switches between two columns and a single one each time the size changes. On mobile the side
// panel goes below the main cards, and the recorded rows stack their entries.
void FournisseurFormScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool mobile = isMobile(this);
    page_->setDirection(mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    for (QBoxLayout* r : rows_) r->setDirection(mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (mobile) {
        // setFixedWidth() sets both the minimum and the maximum, so both must be released here.
        // Otherwise a window that was once wide would leave the panel stuck at 350 pixels after
        // shrinking.
        sidePanel_->setMinimumWidth(0);
        sidePanel_->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        sidePanel_->setFixedWidth(350);
    }
    logoTile_->setFixedSize(mobile ? 100 : 120, mobile ? 100 : 120);
}

// Collects the checked channels. The result is never empty: with all four boxes unchecked it holds
// WhatsApp, so a supplier saved that way opens again with that box checked.
std::vector<CanalCommunication> FournisseurFormScreen::canauxCommunication() const {
    std::vector<CanalCommunication> out;
    if (whatsapp_->isChecked()) out.push_back(CanalCommunication::whatsapp);
    if (sms_->isChecked()) out.push_back(CanalCommunication::sms);
    if (mail_->isChecked()) out.push_back(CanalCommunication::mail);
    if (notification_->isChecked()) out.push_back(CanalCommunication::notification);
    if (out.empty()) out.push_back(CanalCommunication::whatsapp);
    return out;
}

// Shortens an amount for the statistics card. From one million up it is divided and shown with one
// decimal and an M, so 2500000 is formatted from 2.5. From one thousand up the fraction is cut
// off, and below that the value is rounded.
QString FournisseurFormScreen::formatNumber(double x) {
    if (x >= 1000000) return QString::fromStdString(MontantFormat{.decimals = 1}.format(x / 1000000)) + "M";
    if (x >= 1000) {
        const auto entier = static_cast<long long>(x);
        // The remainder is padded to three digits, without which 12045 would read "12 45": 12045 /
        // 1000 gives 12, 12045 % 1000 gives 45, and the result is "12 045".
        return QString::number(entier / 1000) + " " + QStringLiteral("%1").arg(entier % 1000, 3, 10, QChar('0'));
    }
    return QString::number(std::llround(x));
}

bool FournisseurFormScreen::emailValide(const QString& email) {
    // \w is ASCII here (bytes of the UTF-8 text): an accented address is refused.
    static const std::regex motif(R"(^[\w.-]+@([\w-]+\.)+[\w-]{2,4}$)");
    return std::regex_match(email.toStdString(), motif);
}

// Reads the form into a new Fournisseur without changing any widget. save() calls it with an empty
// id, so the result is a draft until the real id is set.
Fournisseur FournisseurFormScreen::build(const std::string& id, const std::string& email,
                                         const std::optional<std::string>& logo, const DateTime& now) const {
    auto champ = [this](const char* name) { return findChild<QLineEdit*>(name)->text(); };
    Fournisseur f;
    f.id = id;
    f.code = email + "_-_tavrin_ERP";
    f.nom = text::trim(champ("nomController").toStdString());
    f.contact = formOuRien(champ("contactController"));
    f.telephone1 = formOuRien(champ("telephone1Controller"));
    f.telephone2 = formOuRien(champ("telephone2Controller"));
    f.email = email;
    f.siteWeb = formOuRien(champ("siteWebController"));
    f.adresse = formOuRien(champ("adresseController"));
    f.ville = formOuRien(champ("villeController"));
    f.pays = formOuRien(champ("paysController"));
    f.codePostal = formOuRien(champ("codePostalController"));
    f.categorieId = selectedCategorie_.value_or("non_categorise");
    // A drop-down with nothing selected reports -1, which is not a valid condition; the lower
    // bound turns it into the first one.
    f.conditionPaiement = static_cast<ConditionPaiement>(std::max(0, condition_->currentIndex()));
    f.delaiLivraisonJours = static_cast<std::int64_t>(findChild<NumberField*>("delaiLivraisonController")->valueOr(0));
    f.remiseDefaut = findChild<NumberField*>("remiseDefautController")->valueOr(0);
    f.numeroCompte = formOuRien(champ("numeroCompteController"));
    f.banque = formOuRien(champ("banqueController"));
    f.rib = formOuRien(champ("ribController"));
    f.numeroFiscal = formOuRien(champ("numeroFiscalController"));
    f.registreCommerce = formOuRien(champ("registreCommerceController"));
    f.notes = formOuRien(notes_->toPlainText());
    f.logo = logo;
    f.actif = actif_->isChecked();
    f.canauxCommunicationAcceptes = canauxCommunication();
    // The form has no entry for these values, so they are carried over from the supplier being
    // edited. Without this the update would be built with default totals and a lost creation date.
    // An empty author becomes "system", as for a new supplier, and updatedAt takes the current
    // time in both cases.
    if (edited_) {
        f.totalAchats = edited_->totalAchats;
        f.nombreCommandes = edited_->nombreCommandes;
        f.derniereCommande = edited_->derniereCommande;
        f.createdAt = edited_->createdAt;
        f.createdBy = edited_->createdBy.empty() ? "system" : edited_->createdBy;
        f.createdByName = edited_->createdByName;
    } else {
        f.createdAt = now;
        f.createdBy = "system";
    }
    f.updatedAt = now;
    return f;
}

// Sets the flag and the button together, so that the guard at the top of save() and what the user
// sees agree. Each path that ends a save while the form stays open must call it with false, or the
// button remains disabled.
void FournisseurFormScreen::setSaving(bool on) {
    saving_ = on;
    saveButton_->setEnabled(!on);
    saveButton_->setText(on ? QStringLiteral("…") : (isEditing() ? QStringLiteral("Mettre à jour") : QStringLiteral("Enregistrer")));
}

void FournisseurFormScreen::save() {
    if (saving_) return;
    const QString nom = findChild<QLineEdit*>("nomController")->text();
    const QString email = findChild<QLineEdit*>("emailController")->text();
    // The messages are set on each attempt, so one left by an earlier press disappears once its
    // entry is corrected.
    nomError_->setVisible(nom.isEmpty());
    nomError_->setText(QStringLiteral("Le nom est requis"));
    QString erreurEmail;
    if (email.isEmpty()) erreurEmail = QStringLiteral("L'email est requis");
    else if (!emailValide(email)) erreurEmail = QStringLiteral("Email invalide");
    emailError_->setText(erreurEmail);
    emailError_->setVisible(!erreurEmail.isEmpty());
    // Both checks are run before the test below. Placed directly inside it, the second could be
    // skipped by the short-circuit, and the user would learn of the two bad numbers one press at a
    // time.
    const bool delaiLu = findChild<NumberField*>("delaiLivraisonController")->check();
    const bool remiseLue = findChild<NumberField*>("remiseDefautController")->check();
    if (nom.isEmpty() || !erreurEmail.isEmpty() || !delaiLu || !remiseLue) return;
    setSaving(true);
    const DateTime now = DateTime::now();
    const std::string mail = text::trim(email.toStdString());
    // Everything read from the entries now, on the main thread; the id and
    // the logo are settled on the worker.
    const Fournisseur brouillon = build("", mail, logo_, now);
    // Copies are taken so that the loading function works on the state at the moment of the press
    // and does not read the form's members while the user goes on typing.
    const std::optional<Fournisseur> edite = edited_;
    const bool logoChange = logoChanged_;
    FournisseurService* fs = &services_.fournisseurService();
    const auto patchSession = patchSession_;
    // A new supplier's presses make one supplier: the id drawn by the first
    // is kept until one goes through.
    if (!edite && !nouveauId_) nouveauId_ = FournisseurService::generateId();
    const std::string nouveauId = edite ? std::string() : *nouveauId_;
    QPointer<FournisseurFormScreen> moi(this);
    saveLoad_->start(
        [fs, brouillon, edite, nouveauId, logoChange, moi, patchSession]() -> std::function<void()> {
            std::optional<Fournisseur> premier;
            // The search for an address already in use comes before the logo is stored and before
            // any write, so a refused save leaves neither an image nor a record behind.
            for (const auto& f : fs->getFournisseurs())
                if (f.code == brouillon.code) {
                    premier = f;
                    break;
                }
            // Stored under this form's own id: an earlier press went through
            // and only its answer was lost.
            if (premier && !edite && premier->id == nouveauId)
                return [moi, premier] {
                    if (!moi) return;
                    moi->setSaving(false);
                    moi->nouveauId_.reset();
                    moi->finish(premier);
                };
            // Finding the edited supplier itself is no conflict, it only means the email was not
            // changed. Editing F1 and finding F1 goes on; finding F2, or finding any other
            // supplier while creating, stops with its name in the message.
            if (premier && (!edite || premier->id != edite->id)) {
                const QString texte = (edite ? QStringLiteral("Cet email est déjà utilisé par : ")
                                             : QStringLiteral("Un fournisseur avec cet email existe déjà : ")) +
                                      QString::fromStdString(premier->nom);
                return [moi, texte] {
                    if (!moi) return;
                    showMessage(moi, texte, MessageKind::failure);
                    moi->setSaving(false);
                };
            }
            // A working copy, since what the lambda captured is const. The id is set on it before
            // the logo is handled, because the image is stored under that id.
            Fournisseur f = brouillon;
            f.id = edite ? edite->id : nouveauId;
            // Only a logo picked in this form is stored again; an untouched one keeps its present
            // reference. A web address is passed on as it is, while a local file is read here and
            // sent as bytes.
            if (logoChange && f.logo && !f.logo->empty()) {
                try {
                    auto& images = ImageSyncService::instance();
                    if (ImageSyncService::isWebUrl(f.logo)) {
                        f.logo = images.saveImageFromUrl("fournisseurs", f.id, *f.logo);
                    } else {
                        QFile fichier(QString::fromStdString(*f.logo));
                        if (fichier.open(QIODevice::ReadOnly)) {
                            const QByteArray octets = fichier.readAll();
                            // The size is given explicitly because image data contains zero bytes:
                            // a string built from the pointer alone would stop at the first one.
                            f.logo = images.saveImage(std::string(octets.constData(), static_cast<std::size_t>(octets.size())),
                                                      "fournisseurs", f.id);
                        }
                    }
                } catch (const std::exception&) {
                    // The logo stays as picked.
                }
            }
            // An update passes the supplier as it was opened next to the new values, together with
            // the patch session. In both branches f is replaced by what the service returns, and
            // that record is the one given to onSaved.
            if (edite)
                f = fs->modifierFournisseur(*edite, f, *patchSession);
            else {
                // The id stands for the action: a press after a lost answer
                // asks the server again under the same key.
                const LanOperationKeyScope cle("creation_" + nouveauId);
                f = fs->addFournisseur(f);
            }
            return [moi, f] {
                if (!moi) return;
                // finish() comes last because it takes the form off the screen. The drawn id is
                // dropped at this point only, after a success, so that a later creation would not
                // reuse it.
                moi->setSaving(false);
                moi->nouveauId_.reset();
                moi->finish(f);
            };
        },
        [moi](const QString& erreur) {
            if (!moi) return;
            // The button comes back and the entries stay as typed, so the user can press again.
            // nouveauId_ is kept, which lets a creation that in fact went through be recognised on
            // the next press.
            showMessage(moi, QStringLiteral("Erreur: ") + erreur, MessageKind::failure);
            moi->setSaving(false);
        });
}

// The single way out of the form, for a save as for the back arrow. onSaved is optional and is
// called before the page is removed, and only when there is a supplier to report.
void FournisseurFormScreen::finish(const std::optional<Fournisseur>& result) {
    if (result && onSaved) onSaved(*result);
    if (PageStack* s = formPile(this)) {
        s->pop();
        return;
    }
    QWidget::close();
}

void FournisseurFormScreen::pickImage() {
    const QString chemin = QFileDialog::getOpenFileName(this, QStringLiteral("Choisir un logo"), {},
                                                        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
    // The path is empty when the user cancels; the current logo then stays, and logoChanged_ is
    // not set.
    if (!chemin.isEmpty()) setPickedLogo(chemin);
}

// Shows the logo and marks it as changed, but stores nothing: save() does that, when the
// supplier's id is known. Both a file path and a web address are accepted, as save() tells them
// apart.
void FournisseurFormScreen::setPickedLogo(const QString& logo) {
    logo_ = logo.toStdString();
    logoChanged_ = true;
    findChild<SyncedImageWidget*>("logoImage")->setImage(logo_);
}

void FournisseurFormScreen::showAddCategorieDialog() {
    auto* d = new CategorieFournisseurDialog(std::nullopt, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<FournisseurFormScreen> moi(this);
    // The values are read from the dialog inside this handler, while it still exists; it deletes
    // itself on closing. What runs afterwards works on the copy c. A name made of blanks creates
    // nothing.
    connect(d, &QDialog::accepted, this, [moi, d] {
        if (!moi || text::trim(d->nom().toStdString()).empty()) return;
        // Pressed again after a failure, it is the same category: the id the
        // first press drew (and with it the key), its place and stamp are
        // kept until one goes through, so that a lost answer leaves one
        // category, not two.
        const auto c = d->nouvelleCategorie(static_cast<int>(moi->categories_.size()), moi->categorieEnCours_);
        // Remembered before the request starts, so that a failure at any later point finds it in
        // place for the next attempt. The error handler below deliberately differs from the two
        // closures that complete the work: it does not clear this value.
        moi->categorieEnCours_ = c;
        CategorieFournisseurService* cs = &moi->services_.categorieService();
        auto actions = moi->categorieActions_;
        BusyPress::of(moi)->run(
            [cs, actions, c, moi]() -> std::function<void()> {
                CategorieFournisseurModel cree;
                try {
                    // The action is named after the category's id, so a second press with the same
                    // pending category runs under the same name: for an id of "c1" that is
                    // "creer:c1".
                    actions->executer("creer:" + c.id, {}, [&] { cree = cs->addCategorie(c); });
                } catch (const LanOperationAppliedOtherwise& e) {
                    // Made with the first press's values: the list shows
                    // them, and the user hears the correction was not applied.
                    return [moi, categories = cs->getCategories(), raison = QString::fromUtf8(e.what())]() mutable {
                        if (!moi) return;
                        moi->categorieEnCours_.reset();
                        moi->applyCategories(std::move(categories));
                        showMessage(moi, QStringLiteral("Erreur: ") + raison, MessageKind::failure);
                    };
                }
                // The list is read again after the creation, so it includes the new category along
                // with changes made elsewhere in the meantime.
                auto categories = cs->getCategories();
                return [moi, cree, categories = std::move(categories)]() mutable {
                    if (!moi) return;
                    moi->categorieEnCours_.reset();
                    // The choice is set before the list is applied, because applyCategories() both
                    // checks it against the new list and selects its entry. In the opposite order
                    // the drop-down would still show the previous category.
                    moi->selectedCategorie_ = cree.id;
                    moi->applyCategories(std::move(categories));
                    showMessage(moi, QStringLiteral("Catégorie créée avec succès"), MessageKind::success);
                };
            },
            [moi](const QString& e) {
                if (moi) showMessage(moi, QStringLiteral("Erreur: ") + e, MessageKind::failure);
            },
            QStringLiteral("Enregistrement en cours..."));
    });
    // open() returns at once instead of waiting for the dialog, so the work is done in the
    // accepted handler; nothing placed after this call could count on an answer.
    d->open();
}

}  // namespace tavrin::fournisseurs
