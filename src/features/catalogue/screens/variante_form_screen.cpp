/*
 * Builds and runs the modal form that creates or edits a variant with its article row: prices,
 * stock, group prices and picture. The constructor lays out the widgets from the parameters, then
 * charger() reads warehouses, locations, stock rows and groups in the background and
 * appliquerChargement() puts them in. User actions change the form's members, and the refresh
 * methods redraw the widgets from those members. save() validates, copies the input into plain
 * values and hands the writes to a background task, which sets the result and closes the form.
 * While a save runs, the form can be neither dismissed nor saved again.
 */
#include "features/catalogue/screens/variante_form_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/services/image_sync_service.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/catalogue/screens/approvisionnement_dialog.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "features/catalogue/services/approvisionnement_service.h"
#include "features/fournisseurs/services/fournisseur_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"
#include "core/widgets/number_field.h"

namespace tavrin::catalogue {

namespace {

QString vf_q(const std::string& s) { return QString::fromStdString(s); }
std::string vf_s(const QString& s) { return s.toStdString(); }

// Plain decimal text of a number above 0, else empty.
QString vf_positif(std::optional<double> v) { return v && *v > 0 ? vf_q(formatInput(*v)) : QString(); }

// Takes the first candidate above 0, so both an absent value and a 0 let the next one through:
// {none, 0, 1500} gives 1500. The result is a copy, as the list does not outlive the call.
std::optional<double> vf_premierPositif(std::initializer_list<std::optional<double>> valeurs) {
    for (const auto& v : valeurs)
        if (v && *v > 0) return v;
    return std::nullopt;
}

// A number field read leniently: 0 when the text is not a number.
double vf_lu(const QLineEdit* e) { return ApprovisionnementService::lireNombre(vf_s(e->text())).value_or(0); }

QLabel* vf_erreur(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppTheme::failure).name()));
    // Hidden explicitly, because a child widget otherwise becomes visible along with its form;
    // vf_montrerErreur() brings it up once there is a text.
    l->hide();
    return l;
}

// Returns the frame for the caller to place and hands out its layout through contenu. The layout
// belongs to the frame, so the caller adds to it but never deletes it.
QFrame* vf_carte(const QString& titre, QVBoxLayout** contenu, const char* name) {
    auto* f = new QFrame;
    f->setObjectName(name);
    f->setProperty("card", true);
    auto* v = new QVBoxLayout(f);
    auto* t = new QLabel(titre);
    t->setFont(AppTheme::textFont(15, QFont::DemiBold));
    v->addWidget(t);
    *contenu = v;
    return f;
}

// An empty text hides the label, so one call both shows an error and clears the one left by an
// earlier attempt.
void vf_montrerErreur(QLabel* l, const QString& texte) {
    l->setText(texte);
    l->setVisible(!texte.isEmpty());
}

}  // namespace

// One extra stock location on the form. The two ids hold the choice; the combo boxes are emptied
// and refilled from them by refreshAutresEmplacements(). The widgets live inside row and belong to
// Qt, so destroying this struct does not remove them from the screen.
struct VarianteFormScreen::AutreEmplacement {
    std::optional<std::string> entrepotId;
    std::optional<std::string> emplacementId;
    QWidget* row = nullptr;
    QComboBox* entrepot = nullptr;
    QLabel* emplacementLabel = nullptr;
    QComboBox* emplacement = nullptr;
    QLineEdit* quantite = nullptr;
};

VarianteFormScreen::VarianteFormScreen(VarianteFormParams params, VarianteFormServices services, QWidget* parent)
    : QDialog(parent),
      params_(std::move(params)),
      services_(std::move(services)),
      saveLoad_(new ventes::LatestLoad(this)),
      groupeLoad_(new ventes::LatestLoad(this)),
      chargement_(new ventes::LatestLoad(this)) {
    // Null services are replaced by the process-wide ones. images, facturation and
    // ouvrirFicheArticle are not filled in here: images gets its fallback at save time,
    // facturation is passed on as it is, and without ouvrirFicheArticle the details button stays
    // hidden.
    if (!services_.database) services_.database = &IsarDatabaseService::instance();
    if (!services_.users) services_.users = &users::UserService::instance();
    if (!services_.entrepots) services_.entrepots = &stocks::EntrepotService::instance();
    if (!services_.emplacements) services_.emplacements = &stocks::EmplacementService::instance();
    if (!services_.session) services_.session = &EmplacementSessionService::instance();
    if (!services_.parametres) services_.parametres = &parametres::ParametresService::instance();
    if (!services_.fournisseursActifs)
        services_.fournisseursActifs = [] { return fournisseurs::FournisseurService::instance().getFournisseursActifs(); };
    setObjectName("varianteFormScreen");
    setModal(true);
    buildUi();
    // Loading waits for the event loop, so it starts once construction is over. With the form as
    // context, the call is dropped if the form is destroyed first.
    QTimer::singleShot(0, this, [this] { charger(); });
}

VarianteFormScreen::~VarianteFormScreen() {
    // The destructor's body runs before the members are destroyed, so the three loads go while the
    // widgets and lists their callbacks touch still exist.
    delete saveLoad_;
    delete groupeLoad_;
    delete chargement_;
}

void VarianteFormScreen::ouvrir() {
    if (const QScreen* ecran = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // Takes 80% of the available width and 90% of the height: 1920 by 1040 gives 1536 by 936.
        // Multiplying before dividing keeps the integer arithmetic from truncating the ratio to 0.
        const QSize t = ecran->availableSize();
        resize(t.width() * 8 / 10, t.height() * 9 / 10);
    }
    // Returns at once without waiting for the dialog to close, so a caller learns the outcome from
    // the dialog's signals and not from this call.
    open();
}

void VarianteFormScreen::buildUi() {
    const auto& av = params_.articleVariante;
    const auto& var = params_.variante;
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);

    // Title bar.
    auto* barre = new QFrame;
    barre->setProperty("appBar", true);
    auto* bh = new QHBoxLayout(barre);
    titre_ = new QLabel(isEdit() ? QStringLiteral("Modifier la variante") : QString::fromUtf8("Créer une variante"));
    titre_->setObjectName("titreLabel");
    titre_->setProperty("appBarTitle", true);
    bh->addWidget(titre_);
    bh->addStretch();
    info_ = new QPushButton(AppTheme::icon("info", QColor(AppTheme::onPrimary), 20), QString());
    info_->setObjectName("infoButton");
    info_->setToolTip(QString::fromUtf8("Voir les détails de l'article"));
    info_->setFlat(true);
    info_->setProperty("variant", "text");
    info_->setVisible(params_.article && services_.ouvrirFicheArticle);
    connect(info_, &QPushButton::clicked, this, [this] {
        if (params_.article && services_.ouvrirFicheArticle) services_.ouvrirFicheArticle(this, *params_.article);
    });
    bh->addWidget(info_);
    racine->addWidget(barre);

    auto* defile = new QScrollArea;
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);
    defile->setWidget(page);
    racine->addWidget(defile, 1);

    v->addWidget(new QLabel(QStringLiteral("Nom de la variante *")));
    nom_ = new QLineEdit(var ? vf_q(var->nom) : QString());
    nom_->setObjectName("nomController");
    nom_->setPlaceholderText(QStringLiteral("Ex: Rouge, XL, Premium, 50cl..."));
    v->addWidget(nom_);
    nomErreur_ = vf_erreur("nomErreur");
    v->addWidget(nomErreur_);
    v->addWidget(new QLabel(QStringLiteral("Description")));
    description_ = new QPlainTextEdit(var ? vf_q(var->description.value_or("")) : QString());
    description_->setObjectName("descriptionController");
    description_->setPlaceholderText(QStringLiteral("Description optionnelle..."));
    description_->setFixedHeight(72);
    v->addWidget(description_);

    // Prices.
    QVBoxLayout* tarif = nullptr;
    v->addWidget(vf_carte(QStringLiteral("Tarification et Stock"), &tarif, "tarificationCard"));
    auto* prix = new QHBoxLayout;
    // Builds one labelled number column inside the price row. With an error pointer it also
    // creates the error label, stores it there and takes twice the width; the TVA column passes
    // null, so it is narrower and has no error label.
    const auto champ = [&](const char* name, const QString& label, const QString& texte, const QString& suffixe,
                           QLabel** erreur, const char* erreurName) {
        auto* col = new QVBoxLayout;
        col->addWidget(new QLabel(label + QStringLiteral(" (") + suffixe + QStringLiteral(")")));
        auto* e = new QLineEdit(texte);
        e->setObjectName(name);
        e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        col->addWidget(e);
        if (erreur) {
            *erreur = vf_erreur(erreurName);
            col->addWidget(*erreur);
        }
        col->addStretch();
        prix->addLayout(col, erreur ? 2 : 1);
        return e;
    };
    const QString devise = vf_q(AppConstants::currencySymbol);
    // The price offered is the first one above 0 among the variant row's own, the one typed in the
    // article form and the one stored on the article. A row price of 0 therefore shows the
    // article's price.
    prixAchat_ = champ("prixAchatController", QString::fromUtf8("Prix d'achat"),
                       vf_positif(vf_premierPositif({av ? std::optional(av->prixAchat) : std::nullopt,
                                                     params_.prixAchatArticle,
                                                     params_.article ? std::optional(params_.article->prixAchat)
                                                                     : std::nullopt})),
                       devise, &prixAchatErreur_, "prixAchatErreur");
    prixVente_ = champ("prixVenteController", QStringLiteral("Prix de vente"),
                       vf_positif(vf_premierPositif({av ? std::optional(av->prixVente) : std::nullopt,
                                                     params_.prixVenteArticle,
                                                     params_.article ? std::optional(params_.article->prixVente)
                                                                     : std::nullopt})),
                       devise, &prixVenteErreur_, "prixVenteErreur");
    // The article form's rate, else the sales settings' default rate.
    QString tva = vf_positif(params_.tvaArticle);
    // Reached when the article form gave no rate above 0. The sales settings come next, and 20 is
    // used only when there are no general settings.
    if (tva.isEmpty()) {
        const auto generaux = services_.parametres->parametresGeneraux();
        tva = generaux ? vf_q(formatInput(generaux->ventes.tauxTVA)) : QStringLiteral("20");
    }
    tva_ = champ("tvaController", QStringLiteral("TVA"), tva, QStringLiteral("%"), nullptr, nullptr);
    tarif->addLayout(prix);
    marge_ = new QLabel;
    marge_->setObjectName("margeLabel");
    marge_->hide();
    tarif->addWidget(marge_);
    // Connected after the starting texts are in place, so filling the fields does not trigger it;
    // buildUi() makes the first margin call itself at its end.
    connect(prixAchat_, &QLineEdit::textChanged, this, [this] { updateMarge(); });
    connect(prixVente_, &QLineEdit::textChanged, this, [this] { updateMarge(); });

    // Stock.
    QVBoxLayout* stockCarte = nullptr;
    v->addWidget(vf_carte(QStringLiteral("Stock et variante"), &stockCarte, "stockCard"));
    stockCarte->addWidget(new QLabel(QString::fromUtf8("Code-barres spécifique")));
    codeBarre_ = new QLineEdit(av ? vf_q(av->codeBarre.value_or("")) : QString());
    codeBarre_->setObjectName("codeBarreVarianteController");
    codeBarre_->setPlaceholderText(QStringLiteral("Code-barres de cette variante d'article..."));
    // not typed: a barcode, letters and digits, no number
    codeBarre_->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9-]*"), codeBarre_));
    stockCarte->addWidget(codeBarre_);
    serviceNote_ = new QLabel(QStringLiteral("Ce service n'a pas de gestion de stock."));
    serviceNote_->setObjectName("serviceNote");
    serviceNote_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppTheme::success).name()));
    stockCarte->addWidget(serviceNote_);

    stockLieBox_ = new QFrame;
    stockLieBox_->setObjectName("stockLieBox");
    auto* lieV = new QVBoxLayout(stockLieBox_);
    stockLie_ = new QCheckBox(QString::fromUtf8("Stock lié au produit"));
    stockLie_->setObjectName("stockLieSwitch");
    lieV->addWidget(stockLie_);
    stockLieSousTitre_ = new QLabel;
    stockLieSousTitre_->setObjectName("stockLieSousTitre");
    lieV->addWidget(stockLieSousTitre_);
    stockCarte->addWidget(stockLieBox_);

    pourcentageBox_ = new QWidget;
    auto* pv = new QVBoxLayout(pourcentageBox_);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->addWidget(new QLabel(QString::fromUtf8("Quantité relative au stock produit")));
    // A stored share of 0 or less opens as 1, the same quantity as the product.
    pourcentage_ = new NumberField(av && av->pourcentageStock > 0 ? av->pourcentageStock : 1.0, NumberField::quantity());
    pourcentage_->setObjectName("pourcentageStockController");
    pourcentage_->setPlaceholderText(QString::fromUtf8("Ex: 1 = même quantité, 0.5 = moitié"));
    pv->addWidget(pourcentage_);
    pourcentageErreur_ = vf_erreur("pourcentageErreur");
    pv->addWidget(pourcentageErreur_);
    stockCarte->addWidget(pourcentageBox_);

    stockPropreBox_ = new QWidget;
    auto* sv = new QVBoxLayout(stockPropreBox_);
    sv->setContentsMargins(0, 0, 0, 0);
    emplacementActifLabel_ = new QLabel(QStringLiteral("Emplacement actif"));
    sv->addWidget(emplacementActifLabel_);
    emplacementActif_ = new QComboBox;
    emplacementActif_->setObjectName("emplacementActifCombo");
    sv->addWidget(emplacementActif_);
    // activated fires only on a user's choice. Refilling the box in code therefore does not
    // overwrite emplacementPrincipalId_, which refreshEmplacementPrincipal() depends on to restore
    // the selection.
    connect(emplacementActif_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        emplacementPrincipalId_ = vf_s(emplacementActif_->itemData(i).toString());
    });
    stockLabel_ = new QLabel(QStringLiteral("Stock"));
    stockLabel_->setObjectName("stockLabel");
    sv->addWidget(stockLabel_);
    stock_ = new QLineEdit;
    stock_->setObjectName("stockController");
    stock_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    sv->addWidget(stock_);

    autresBox_ = new QWidget;
    autresBox_->setObjectName("autresEmplacementsSection");
    auto* av2 = new QVBoxLayout(autresBox_);
    av2->setContentsMargins(0, 8, 0, 0);
    auto* tete = new QHBoxLayout;
    auto* icone = new QLabel(AppTheme::iconText("store"));
    icone->setFont(AppTheme::iconFont(18));
    tete->addWidget(icone);
    tete->addWidget(new QLabel(QStringLiteral("Autres emplacements")));
    tete->addStretch();
    auto* ajouter = new QPushButton(QStringLiteral("Ajouter"));
    ajouter->setObjectName("ajouterEmplacementButton");
    ajouter->setProperty("variant", "text");
    tete->addWidget(ajouter);
    av2->addLayout(tete);
    autresHint_ = new QLabel(QString::fromUtf8("Cliquez sur \"Ajouter\" pour définir le stock dans d'autres emplacements."));
    autresHint_->setObjectName("autresEmplacementsHint");
    autresHint_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppTheme::mutedText).name()));
    av2->addWidget(autresHint_);
    autresRows_ = new QVBoxLayout;
    av2->addLayout(autresRows_);
    sv->addWidget(autresBox_);
    // The new row has neither warehouse nor location yet. The refresh must follow, because
    // addAutreEmplacement() leaves the combo boxes empty.
    connect(ajouter, &QPushButton::clicked, this, [this] {
        addAutreEmplacement(std::nullopt, std::nullopt, QStringLiteral("0"));
        refreshAutresEmplacements();
    });
    stockCarte->addWidget(stockPropreBox_);

    appro_ = new QPushButton(QStringLiteral("Faire un approvisionnement"));
    appro_->setObjectName("approButton");
    appro_->setProperty("variant", "outlined");
    connect(appro_, &QPushButton::clicked, this, [this] { ouvrirApprovisionnement(); });
    stockCarte->addWidget(appro_);

    // The box is set before its signal is connected. The other way round, opening a linked variant
    // would run setStockLie() as if the user had switched, in the middle of building the form.
    stockLieAuProduit_ = av && av->stockLieAuProduit;
    stockLie_->setChecked(stockLieAuProduit_);
    connect(stockLie_, &QCheckBox::toggled, this, [this](bool on) { setStockLie(on); });

    // Group prices.
    QVBoxLayout* grille = nullptr;
    v->addWidget(vf_carte(QStringLiteral("Grille Tarifaire"), &grille, "grilleCard"));
    groupesRows_ = new QVBoxLayout;
    grille->addLayout(groupesRows_);
    if (av)
        for (const auto& [id, p] : av->prixParGroupe) prixParGroupe_.emplace_back(id, p);

    // Picture.
    QVBoxLayout* image = nullptr;
    v->addWidget(vf_carte(QStringLiteral("Image de la variante"), &image, "imageCard"));
    auto* ih = new QHBoxLayout;
    imageNom_ = new QLabel;
    imageNom_->setObjectName("imageNom");
    ih->addWidget(imageNom_, 1);
    imageSupprimer_ = new QPushButton(AppTheme::icon("delete", QColor(AppTheme::failure), 18), QString());
    imageSupprimer_->setObjectName("supprimerImageButton");
    imageSupprimer_->setToolTip(QStringLiteral("Supprimer l'image"));
    imageSupprimer_->setFlat(true);
    imageSupprimer_->setProperty("variant", "text");
    ih->addWidget(imageSupprimer_);
    imageAjouter_ = new QPushButton;
    imageAjouter_->setObjectName("imageButton");
    ih->addWidget(imageAjouter_);
    image->addLayout(ih);
    // The path starts as the stored picture and imageChanged_ is not raised here, so save() keeps
    // the value without copying the picture again.
    imagePath_ = var ? var->image : std::nullopt;
    // Only the path is dropped. save() then finds no picture to copy, even if one had been chosen
    // just before, and stores the variant without one.
    connect(imageSupprimer_, &QPushButton::clicked, this, [this] {
        imagePath_.reset();
        refreshImage();
    });
    connect(imageAjouter_, &QPushButton::clicked, this, [this] {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Choisir un fichier"), this, [this] {
            // Cancelling the file dialog gives an empty string, which leaves the current picture
            // in place.
            const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Image de la variante"), QString(),
                                                           QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)"));
            if (!f.isEmpty()) choisirImage(vf_s(f));
        });
        // The address is trimmed before the test and before use. Text that is not a web address
        // changes nothing.
        menu.addAction(QStringLiteral("Depuis une adresse web"), this, [this] {
            bool ok = false;
            const QString url = QInputDialog::getText(this, QStringLiteral("Adresse de l'image"),
                                                      QStringLiteral("URL"), QLineEdit::Normal, QString(), &ok);
            if (ok && ImageSyncService::isWebUrl(vf_s(url.trimmed()))) choisirImage(vf_s(url.trimmed()));
        });
        // exec() returns only once the menu has closed, so the menu can live on the stack.
        menu.exec(imageAjouter_->mapToGlobal(QPoint(0, imageAjouter_->height())));
    });
    refreshImage();

    actif_ = var ? var->actif : true;
    actifSwitch_ = new QCheckBox(QStringLiteral("Actif — Cette variante peut être utilisée"));
    actifSwitch_->setObjectName("actifSwitch");
    actifSwitch_->setChecked(actif_);
    connect(actifSwitch_, &QCheckBox::toggled, this, [this](bool on) { actif_ = on; });
    v->addWidget(actifSwitch_);
    v->addStretch();

    auto* boutons = new QHBoxLayout;
    boutons->setContentsMargins(16, 8, 16, 16);
    boutons->addStretch();
    annuler_ = new QPushButton(QStringLiteral("Annuler"));
    annuler_->setObjectName("annulerButton");
    annuler_->setProperty("variant", "outlined");
    enregistrer_ = new QPushButton(AppTheme::icon("save", QColor(AppTheme::onPrimary), 18),
                                   isEdit() ? QStringLiteral("Modifier") : QString::fromUtf8("Créer"));
    enregistrer_->setObjectName("saveButton");
    boutons->addWidget(annuler_);
    boutons->addWidget(enregistrer_);
    racine->addLayout(boutons);
    // reject() is virtual, so this reaches the form's own version, which ignores the press while a
    // save is running.
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(enregistrer_, &QPushButton::clicked, this, [this] { save(); });

    // First pass, before anything is loaded; it must come last because these methods touch widgets
    // from every section above. appliquerChargement() runs the same three again once the data is
    // in.
    refreshStockPart();
    refreshGroupes();
    updateMarge();
}

// --- loading ---------------------------------------------------------------------------------------------

namespace {

// What the form shows besides its record, read on the worker (on a client
// machine each read is a round trip to the server).
struct VfDonnees {
    bool gestionEntrepots = false;
    bool afficherMarge = false;
    std::vector<fournisseurs::Fournisseur> fournisseurs;
    std::vector<stocks::Entrepot> entrepots;
    // Holds active locations only, with no id twice inside a warehouse. A warehouse without an
    // active location still has an entry, with an empty list.
    std::map<std::string, std::vector<stocks::Emplacement>> emplacementsParEntrepot;
    // Breadcrumb by location id, worked out during loading so that redrawing the combo boxes needs
    // no further reads.
    std::map<std::string, std::string> chemins;
    std::vector<stocks::StockEmplacement> lignes;
    // The warehouse of each location found in a stock row; no value when the location itself can
    // no longer be found. Kept apart from the lists above, which leave out inactive places.
    std::map<std::string, std::optional<std::string>> entrepotDuLieu;  // by location of a stock row
    std::vector<clients::Groupe> groupes;
};

}  // namespace

// Runs in two halves. The first lambda fills donnees with reads only and touches no widget; the
// function it returns carries the form change, and the last lambda shows a failure. Nothing is
// applied until all the reads have succeeded, so a failed load leaves the form as buildUi() made
// it.
void VarianteFormScreen::charger() {
    // The worker gets copies of the services, the mode and the id, so it does not read the form's
    // members. It holds this only to pass it on to the function it returns.
    auto services = services_;
    const bool edition = isEdit();
    const std::optional<std::string> varianteId =
        params_.articleVariante ? std::optional(params_.articleVariante->id) : std::nullopt;
    // Shared ownership keeps the data alive from the worker to the returned function, and lets
    // that function be copied, which std::function requires.
    auto donnees = std::make_shared<VfDonnees>();
    chargement_->start(
        [services, edition, varianteId, donnees, this]() -> std::function<void()> {
            VfDonnees& d = *donnees;
            services.entrepots->initialize();
            services.emplacements->initialize();
            services.parametres->initialize();
            if (const auto g = services.parametres->parametresGeneraux()) d.gestionEntrepots = g->stocks.gestionEntrepots;
            // The margin is shown only if the catalogue module carries a boolean true for it. A
            // missing module, a missing key or another type leaves it off, and the type is tested
            // before the value is taken. The search stops at the first module with that id.
            if (const auto m = services.parametres->parametresModules())
                for (const auto& module : m->modules)
                    if (module.id == "catalogue") {
                        const Json& p = module.parametresSpecifiques;
                        d.afficherMarge = p.is_object() && p.contains("afficherMarge") &&
                                          p["afficherMarge"].is_boolean() && p["afficherMarge"].get<bool>();
                        break;
                    }
            // Suppliers serve only the supply dialog, whose button shows in edit mode, so creating
            // a variant spares the read.
            if (edition) d.fournisseurs = services.fournisseursActifs();
            for (const auto& e : services.entrepots->entrepotsActifs()) {
                // A warehouse id met twice keeps its first entry. A second one would show twice in
                // the combo boxes and read its locations again.
                if (std::any_of(d.entrepots.begin(), d.entrepots.end(), [&](const auto& x) { return x.id == e.id; }))
                    continue;
                d.entrepots.push_back(e);
                // Subscripting creates the entry even if no location follows, so every warehouse
                // kept has its list.
                auto& liste = d.emplacementsParEntrepot[e.id];
                for (const auto& l : services.emplacements->getEmplacementsByEntrepot(e.id)) {
                    if (!l.actif) continue;
                    if (std::any_of(liste.begin(), liste.end(), [&](const auto& x) { return x.id == l.id; })) continue;
                    liste.push_back(l);
                    d.chemins[l.id] = services.emplacements->getBreadcrumb(l.id);
                }
            }
            if (varianteId) {
                auto& db = *services.database;
                d.lignes = db.getStocksEmplacementByVariante(*varianteId);
                // A second lookup with the same id, through the article query, for when the
                // variant query finds no row.
                if (d.lignes.empty()) d.lignes = db.getStocksEmplacementByArticle(*varianteId);
                for (const auto& l : d.lignes) {
                    const auto lieu = services.emplacements->getEmplacementById(l.emplacementId);
                    // A location that no longer exists is recorded without a warehouse, so its
                    // stock row can still be shown with the warehouse left unselected.
                    d.entrepotDuLieu[l.emplacementId] = lieu ? std::optional(lieu->entrepotId) : std::nullopt;
                }
            }
            d.groupes = services.database->getGroupes();
            return [this, donnees] { appliquerChargement(std::move(*donnees)); };
        },
        [this](const QString& erreur) { showError(this, erreur); });
}

// A template because the argument's type is private to this file and a class declaration elsewhere
// cannot name it. The order inside matters: working location and lists first, then the main
// location chosen from them, then the stock rows sorted around that choice, and the redraws last.
template <class D>
void VarianteFormScreen::appliquerChargement(D d) {
    gestionEntrepots_ = d.gestionEntrepots;
    afficherMarge_ = d.afficherMarge;
    fournisseurs_ = std::move(d.fournisseurs);
    if (const auto& travail = services_.session->emplacementActif()) {
        emplacementTravailId_ = travail->id;
        entrepotTravailId_ = travail->entrepotId;
    }
    entrepots_ = std::move(d.entrepots);
    emplacementsParEntrepot_ = std::move(d.emplacementsParEntrepot);
    chemins_ = std::move(d.chemins);
    // Only the name falls back to the first warehouse when the working one is not among the active
    // ones; the working id stays as the session gave it.
    if (entrepotTravailId_ && !entrepots_.empty()) {
        const auto it = std::find_if(entrepots_.begin(), entrepots_.end(),
                                     [&](const auto& e) { return e.id == *entrepotTravailId_; });
        entrepotTravailNom_ = it != entrepots_.end() ? it->nom : entrepots_.front().nom;
    }
    // Chooses the main location: the working one if it is a leaf of its warehouse, else the first
    // leaf, else the working one as it stands, which may be none. With leaves A and B and a
    // working location that is their parent, A becomes the main one.
    const auto feuilles = emplacementsFeuillesDe(entrepotTravailId_);
    if (emplacementTravailId_ &&
        std::any_of(feuilles.begin(), feuilles.end(), [&](const auto& f) { return f.id == *emplacementTravailId_; }))
        emplacementPrincipalId_ = emplacementTravailId_;
    else if (!feuilles.empty())
        emplacementPrincipalId_ = feuilles.front().id;
    else
        emplacementPrincipalId_ = emplacementTravailId_;
    // The first stock row at the main location fills the main stock field. The flag lets that
    // happen once; the remaining rows, including any other at the same location, become rows of
    // the other-locations section.
    bool principale = false;
    for (const auto& l : d.lignes) {
        if (!principale && emplacementPrincipalId_ && l.emplacementId == *emplacementPrincipalId_) {
            principale = true;
            stock_->setText(vf_q(formatInput(l.quantite)));
            continue;
        }
        const auto it = d.entrepotDuLieu.find(l.emplacementId);
        addAutreEmplacement(it != d.entrepotDuLieu.end() ? it->second : std::nullopt, l.emplacementId,
                            vf_q(formatInput(l.quantite)));
    }
    // Must come after the loop: the rows just added have empty combo boxes until
    // refreshAutresEmplacements() fills them, and the stock title needs the warehouse name set
    // above.
    refreshStockPart();
    refreshAutresEmplacements();
    updateMarge();

    groupes_.clear();
    for (const auto& g : d.groupes) {
        // Inactive groups are not offered. A price already held for one stays in prixParGroupe_
        // and is written back by save() although no line shows it.
        if (!g.actif) continue;
        if (std::any_of(groupes_.begin(), groupes_.end(), [&](const auto& x) { return x.id == g.id; })) continue;
        groupes_.push_back(g);
    }
    refreshGroupes();
}

// Gives the leaf locations of a warehouse, the ones stock can be placed on in this form. No
// warehouse, or one that was not loaded, gives an empty list and not an error.
std::vector<stocks::Emplacement> VarianteFormScreen::emplacementsFeuillesDe(
    const std::optional<std::string>& entrepotId) const {
    if (!entrepotId) return {};
    const auto it = emplacementsParEntrepot_.find(*entrepotId);
    return it == emplacementsParEntrepot_.end() ? std::vector<stocks::Emplacement>{} : emplacementsFeuilles(it->second);
}

std::optional<std::string> VarianteFormScreen::chemin(const std::string& emplacementId) const {
    // Only active locations of the loaded warehouses have a path, so callers supply their own
    // fallback, such as the location's name.
    const auto it = chemins_.find(emplacementId);
    if (it != chemins_.end()) return it->second;
    return std::nullopt;
}

// --- margin ----------------------------------------------------------------------------------------------

double VarianteFormScreen::marge() const {
    // The selling price includes tax, so the tax is taken out before the purchase price is
    // subtracted: 1180 at 18% is 1000 net, and with a purchase price of 800 the margin is 200. A
    // field that does not read as a number counts as 0.
    return vf_lu(prixVente_) / (1 + vf_lu(tva_) / 100) - vf_lu(prixAchat_);
}

// Relative to the purchase price, not the selling price: a margin of 200 on 800 is 25%. A purchase
// price of 0 gives 0 instead of a division by zero.
double VarianteFormScreen::margePercent() const {
    const double achat = vf_lu(prixAchat_);
    return achat == 0 ? 0 : marge() / achat * 100;
}

void VarianteFormScreen::updateMarge() {
    // Visibility is set on each call because the setting arrives with the load, after the first
    // call from buildUi().
    marge_->setVisible(afficherMarge_);
    if (!afficherMarge_) return;
    const double m = marge();
    const QColor couleur(m >= 0 ? AppTheme::success : AppTheme::failure);
    // A margin of exactly 0 counts as a gain for icon and colour. The amount follows the
    // currency's decimals setting, while the percentage has its own format with one decimal.
    marge_->setText(AppTheme::iconText(m >= 0 ? "trending_up" : "trending_down") + QStringLiteral(" Marge: ") +
                    vf_q(formatFixed(m, AppConstants::showDecimals ? 2 : 0)) + QStringLiteral(" ") +
                    vf_q(AppConstants::currencySymbol) + QStringLiteral(" (") +
                    vf_q(MontantFormat{.decimals = 1}.format(margePercent())) + QStringLiteral("%)"));
    marge_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(couleur.name()));
}

// --- stock part ------------------------------------------------------------------------------------------

void VarianteFormScreen::setStockLie(bool on) {
    // Runs when the user flips the switch. The field of the mode being left is emptied, so a
    // figure typed there does not reappear later; going to linked mode and back loses the stock
    // typed before. The rows of other locations are kept, and save() ignores them while the stock
    // is linked.
    stockLieAuProduit_ = on;
    if (on) {
        stock_->clear();
        // Emptied when the switch went off: the form's own starting value again.
        if (pourcentage_->text().isEmpty()) pourcentage_->setText(QStringLiteral("1"));
    } else {
        pourcentage_->clear();
    }
    refreshStockPart();
}

// Shows one of three stock parts: the share field when linked, the starting stock when unlinked
// and creating, the supply button when unlinked and editing. A service gets none of them, only its
// note. save() tests the same conditions before collecting starting stock, so the two must change
// together.
void VarianteFormScreen::refreshStockPart() {
    const bool service = params_.typeArticle == TypeArticle::service;
    serviceNote_->setVisible(service);
    stockLieBox_->setVisible(!service);
    stockLieSousTitre_->setText(stockLieAuProduit_ ? QString::fromUtf8("Le stock sera calculé comme un pourcentage du produit")
                                                   : QString::fromUtf8("Stock indépendant"));
    const QColor cadre(stockLieAuProduit_ ? AppTheme::warning : AppTheme::fieldBorder);
    stockLieBox_->setStyleSheet(QStringLiteral("#stockLieBox { border: 1px solid %1; border-radius: 8px; background: %2; }")
                                    .arg(cadre.name(), stockLieAuProduit_ ? QColor(AppTheme::warning).lighter(190).name()
                                                                          : QStringLiteral("transparent")));
    pourcentageBox_->setVisible(!service && stockLieAuProduit_);
    stockPropreBox_->setVisible(!service && !stockLieAuProduit_ && !isEdit());
    appro_->setVisible(!service && !stockLieAuProduit_ && isEdit());
    // This section sits inside the own-stock box, so it is seen only when that box shows as well;
    // here only the warehouse setting is applied.
    autresBox_->setVisible(gestionEntrepots_);
    stockLabel_->setText(gestionEntrepots_ && entrepotTravailNom_
                             ? QString::fromUtf8("Stock — ") + vf_q(*entrepotTravailNom_)
                             : QStringLiteral("Stock"));
    refreshEmplacementPrincipal();
}

// Refills the list of main locations and puts the selection back from emplacementPrincipalId_. If
// the id is not among the leaves, findData gives -1 and nothing is selected, but the id itself is
// kept and still used by save().
void VarianteFormScreen::refreshEmplacementPrincipal() {
    const auto feuilles = emplacementsFeuillesDe(entrepotTravailId_);
    emplacementActif_->clear();
    for (const auto& f : feuilles) emplacementActif_->addItem(vf_q(chemin(f.id).value_or(f.nom)), vf_q(f.id));
    emplacementActif_->setCurrentIndex(emplacementPrincipalId_ ? emplacementActif_->findData(vf_q(*emplacementPrincipalId_))
                                                               : -1);
    // With one leaf or none there is nothing to choose, so list and label disappear.
    const bool liste = feuilles.size() > 1;
    emplacementActif_->setVisible(liste);
    emplacementActifLabel_->setVisible(liste);
}

// Appends a row and its state, but leaves both combo boxes empty, so callers must finish with
// refreshAutresEmplacements(). That split lets the loader add many rows and redraw them once.
void VarianteFormScreen::addAutreEmplacement(std::optional<std::string> entrepotId,
                                             std::optional<std::string> emplacementId, const QString& quantite) {
    auto e = std::make_unique<AutreEmplacement>();
    e->entrepotId = std::move(entrepotId);
    e->emplacementId = std::move(emplacementId);
    e->row = new QWidget;
    e->row->setObjectName("autreEmplacementRow");
    auto* h = new QHBoxLayout(e->row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(QString::fromUtf8("Entrepôt")));
    e->entrepot = new QComboBox;
    e->entrepot->setObjectName("entrepotCombo");
    h->addWidget(e->entrepot, 2);
    e->emplacementLabel = new QLabel(QStringLiteral("Emplacement"));
    h->addWidget(e->emplacementLabel);
    e->emplacement = new QComboBox;
    e->emplacement->setObjectName("emplacementCombo");
    h->addWidget(e->emplacement, 3);
    h->addWidget(new QLabel(QString::fromUtf8("Qté")));
    e->quantite = new NumberField(NumberField::quantity());
    e->quantite->setText(quantite);
    e->quantite->setObjectName("quantiteField");
    e->quantite->setMaximumWidth(90);
    h->addWidget(e->quantite, 1);
    auto* corbeille = new QPushButton(AppTheme::icon("delete", QColor(AppTheme::failure), 18), QString());
    corbeille->setObjectName("supprimerButton");
    corbeille->setFlat(true);
    corbeille->setProperty("variant", "text");
    h->addWidget(corbeille);
    autresRows_->addWidget(e->row);
    // A plain pointer for the lambdas, taken before the owner moves into the vector. It stays
    // valid when the vector grows, because only the owning pointers move and not the object; it
    // ends when the row is deleted.
    AutreEmplacement* brut = e.get();
    connect(e->entrepot, qOverload<int>(&QComboBox::activated), this, [this, brut](int i) {
        brut->entrepotId = vf_s(brut->entrepot->itemData(i).toString());
        // Keeps the chosen location only if it belongs to the new warehouse.
        const auto feuilles = emplacementsFeuillesDe(brut->entrepotId);
        const bool garde = brut->emplacementId && std::any_of(feuilles.begin(), feuilles.end(), [&](const auto& f) {
                               return f.id == *brut->emplacementId;
                           });
        if (!garde) brut->emplacementId.reset();
        // A single leaf is taken at once, since its combo box will be hidden and the user would
        // have no way to pick it.
        if (feuilles.size() == 1) brut->emplacementId = feuilles.front().id;
        refreshAutresEmplacements();
    });
    // All rows are redrawn, not just this one: the location just taken must leave the other lists
    // and the one given up must come back.
    connect(e->emplacement, qOverload<int>(&QComboBox::activated), this, [this, brut](int i) {
        brut->emplacementId = vf_s(brut->emplacement->itemData(i).toString());
        refreshAutresEmplacements();
    });
    connect(corbeille, &QPushButton::clicked, this, [this, brut] {
        // Looked up by address, because positions shift as rows are deleted. The widget is hidden
        // and detached now but deleted later, since the button sending this signal is inside it;
        // the state goes at once with erase().
        const auto it = std::find_if(autresEmplacements_.begin(), autresEmplacements_.end(),
                                     [&](const auto& p) { return p.get() == brut; });
        if (it == autresEmplacements_.end()) return;
        (*it)->row->hide();
        (*it)->row->setParent(nullptr);
        (*it)->row->deleteLater();
        autresEmplacements_.erase(it);
        refreshAutresEmplacements();
    });
    autresEmplacements_.push_back(std::move(e));
}

// Rebuilds every row, because what one row may offer depends on the choices in the others. Filling
// and selecting in code does not emit activated, so the row handlers are not called back from
// here.
void VarianteFormScreen::refreshAutresEmplacements() {
    autresHint_->setVisible(autresEmplacements_.empty());
    for (const auto& e : autresEmplacements_) {
        e->entrepot->clear();
        for (const auto& w : entrepots_) e->entrepot->addItem(vf_q(w.nom), vf_q(w.id));
        e->entrepot->setCurrentIndex(e->entrepotId ? e->entrepot->findData(vf_q(*e->entrepotId)) : -1);
        // Neither the working location nor one chosen in another row.
        e->emplacement->clear();
        const auto feuilles = emplacementsFeuillesDe(e->entrepotId);
        for (const auto& f : feuilles) {
            // A row's own location stays in its list even if excluded by the rule below; without
            // it findData would fail and the row would seem to have no choice. If row 1 holds A,
            // row 1 still lists A while row 2 offers only the rest.
            const bool propre = e->emplacementId && f.id == *e->emplacementId;
            const bool ailleurs = std::any_of(autresEmplacements_.begin(), autresEmplacements_.end(), [&](const auto& o) {
                return o.get() != e.get() && o->emplacementId && *o->emplacementId == f.id;
            });
            if (!propre && (ailleurs || (emplacementTravailId_ && f.id == *emplacementTravailId_))) continue;
            e->emplacement->addItem(vf_q(chemin(f.id).value_or(f.nom)), vf_q(f.id));
        }
        e->emplacement->setCurrentIndex(e->emplacementId ? e->emplacement->findData(vf_q(*e->emplacementId)) : -1);
        // Counts all the leaves of the warehouse, not those left after filtering, so the box stays
        // visible even when the other rows have taken most of them.
        const bool liste = feuilles.size() > 1;
        e->emplacement->setVisible(liste);
        e->emplacementLabel->setVisible(liste);
    }
}

// --- picture ---------------------------------------------------------------------------------------------

void VarianteFormScreen::choisirImage(const std::string& cheminOuAdresse) {
    // Only records the choice and flags it as new. The copy into the picture store happens in
    // save(), so cancelling the form copies nothing.
    imagePath_ = cheminOuAdresse;
    imageChanged_ = true;
    refreshImage();
}

void VarianteFormScreen::refreshImage() {
    const bool avec = imagePath_.has_value() && !imagePath_->empty();
    if (avec) {
        // Shows the part after the last slash, "rouge.png" for "/photos/rouge.png", and the whole
        // text if there is no slash. Qt's file dialog gives forward slashes on all platforms, so
        // this holds for local files as well as web addresses.
        const auto pos = imagePath_->find_last_of('/');
        imageNom_->setText(vf_q(pos == std::string::npos ? *imagePath_ : imagePath_->substr(pos + 1)));
        imageNom_->setStyleSheet(QString());
    } else {
        imageNom_->setText(QStringLiteral("Aucune image"));
        imageNom_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppTheme::mutedText).name()));
    }
    imageSupprimer_->setVisible(avec);
    imageAjouter_->setText(avec ? QStringLiteral("Modifier") : QStringLiteral("Ajouter"));
    imageAjouter_->setIcon(AppTheme::icon(avec ? "edit" : "add_a_photo", QColor(AppTheme::primary), 18));
}

// --- group prices ----------------------------------------------------------------------------------------

void VarianteFormScreen::refreshGroupes() {
    // takeAt() hands over the layout item but not the widget it points to, so each needs its own
    // deletion. The loop ends when the layout is empty and returns null.
    while (QLayoutItem* item = groupesRows_->takeAt(0)) {
        // The button pressed may be one of them: gone from the form now, deleted later.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    if (groupes_.empty()) {
        auto* vide = new QFrame;
        vide->setObjectName("groupesVide");
        auto* h = new QHBoxLayout(vide);
        auto* icone = new QLabel(AppTheme::iconText("info"));
        icone->setFont(AppTheme::iconFont(18));
        h->addWidget(icone);
        h->addWidget(new QLabel(QString::fromUtf8("Aucun groupe de prix configuré")), 1);
        auto* creer = new QPushButton(QString::fromUtf8("Créer un groupe"));
        creer->setObjectName("creerGroupeButton");
        connect(creer, &QPushButton::clicked, this, [this] { createNewGroupe(); });
        h->addWidget(creer);
        groupesRows_->addWidget(vide);
        return;
    }
    // Three groups show until the list is expanded. With 5 groups the button below offers the 2
    // others; with 3 or fewer there is no button.
    const std::size_t montres = showAllGroupes_ ? groupes_.size() : std::min<std::size_t>(3, groupes_.size());
    for (std::size_t i = 0; i < montres; ++i) {
        // A copy, because the edit button's lambda keeps the group after this loop and groupes_
        // can be refilled or grow in the meantime.
        const clients::Groupe g = groupes_[i];
        const auto prix = std::find_if(prixParGroupe_.begin(), prixParGroupe_.end(),
                                       [&](const auto& p) { return p.first == g.id; });
        const bool fixe = prix != prixParGroupe_.end();
        auto* row = new QFrame;
        row->setObjectName("groupeRow");
        auto* h = new QHBoxLayout(row);
        auto* badge = new QLabel(AppTheme::iconText(fixe ? "check_circle" : "sell"));
        badge->setFont(AppTheme::iconFont(20));
        badge->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(fixe ? AppTheme::success : AppTheme::mutedText).name()));
        h->addWidget(badge);
        auto* texte = new QVBoxLayout;
        texte->addWidget(new QLabel(vf_q(g.nom)));
        QString sous;
        // The line under the name comes from the first that applies: a price set for this variant,
        // else the group's default discount, else a note that there is none. The discount is only
        // information here and becomes a price when the user confirms one in editGroupePrix().
        if (fixe)
            sous = vf_q(AppConstants::montantFormat().format(prix->second) + " " + AppConstants::currencySymbol);
        else if (g.remiseDefaut > 0)
            sous = QStringLiteral("Remise par défaut: ") + vf_q(formatFixed(g.remiseDefaut, 0)) + QStringLiteral("%");
        else
            sous = QStringLiteral("Prix non défini");
        auto* detail = new QLabel(sous);
        detail->setObjectName("groupeDetail");
        if (fixe)
            detail->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(QColor(AppTheme::primary).name()));
        texte->addWidget(detail);
        h->addLayout(texte, 1);
        auto* editer = new QPushButton(AppTheme::icon(fixe ? "edit" : "add", QColor(AppTheme::primary), 18), QString());
        editer->setObjectName("editerPrixButton");
        editer->setToolTip(fixe ? QStringLiteral("Modifier") : QString::fromUtf8("Définir un prix"));
        editer->setFlat(true);
        editer->setProperty("variant", "text");
        connect(editer, &QPushButton::clicked, this, [this, g] { editGroupePrix(g); });
        h->addWidget(editer);
        if (fixe) {
            auto* suppr = new QPushButton(AppTheme::icon("delete", QColor(AppTheme::failure), 18), QString());
            suppr->setObjectName("supprimerPrixButton");
            suppr->setToolTip(QStringLiteral("Supprimer"));
            suppr->setFlat(true);
            suppr->setProperty("variant", "text");
            // The id lives inside this lambda and is passed by reference. It outlives the redraw
            // that removeGroupePrix() triggers because the button is deleted later and not on the
            // spot.
            connect(suppr, &QPushButton::clicked, this, [this, id = g.id] { removeGroupePrix(id); });
            h->addWidget(suppr);
        }
        groupesRows_->addWidget(row);
    }
    if (groupes_.size() > 3) {
        auto* plus = new QPushButton(showAllGroupes_ ? QStringLiteral("Voir moins")
                                                     : QStringLiteral("Voir plus (%1 autres)").arg(groupes_.size() - 3));
        plus->setObjectName("voirPlusButton");
        plus->setProperty("variant", "text");
        connect(plus, &QPushButton::clicked, this, [this] {
            showAllGroupes_ = !showAllGroupes_;
            refreshGroupes();
        });
        groupesRows_->addWidget(plus);
    }
}

// Opens a small dialog with a proposed price and returns at once. Nothing changes until it is
// confirmed, and even then only prixParGroupe_ does; the store is written by save().
void VarianteFormScreen::editGroupePrix(const clients::Groupe& groupe) {
    double propose = 0;
    const auto it = std::find_if(prixParGroupe_.begin(), prixParGroupe_.end(),
                                 [&](const auto& p) { return p.first == groupe.id; });
    if (it != prixParGroupe_.end()) {
        propose = it->second;
    } else {
        // With no price set yet, the proposal is the selling price typed in the form less the
        // group's discount: 2000 at 15% gives 1700. If the selling price is 0 the field opens
        // empty.
        propose = vf_lu(prixVente_);
        if (groupe.remiseDefaut > 0 && propose > 0) propose *= 1 - groupe.remiseDefaut / 100;
    }
    auto* d = new QDialog(this);
    d->setObjectName("prixGroupeDialog");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Prix pour ") + vf_q(groupe.nom));
    auto* v = new QVBoxLayout(d);
    auto* titre = new QLabel(AppTheme::iconText("sell") + QStringLiteral(" Prix pour ") + vf_q(groupe.nom));
    titre->setFont(AppTheme::textFont(16, QFont::DemiBold));
    v->addWidget(titre);
    v->addWidget(new QLabel(QStringLiteral("Prix de vente (") + vf_q(AppConstants::currencySymbol) + QStringLiteral(")")));
    auto* champ = new NumberField(NumberField::money());
    champ->setText(vf_positif(propose));
    champ->setObjectName("prixField");
    v->addWidget(champ);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("annulerButton");
    auto* valider = new QPushButton(QStringLiteral("Valider"));
    valider->setObjectName("validerButton");
    valider->setDefault(true);
    h->addWidget(annuler);
    h->addWidget(valider);
    v->addLayout(h);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<VarianteFormScreen> self(this);
    // The text is read before accept(), as the dialog deletes itself on closing. Text that does
    // not read as a number closes the dialog and leaves the list as it was.
    connect(valider, &QPushButton::clicked, d, [d, champ, self, id = groupe.id] {
        const auto prix = ApprovisionnementService::lireNombre(vf_s(champ->text()));
        d->accept();
        if (!self || !prix) return;
        auto& liste = self->prixParGroupe_;
        const auto it = std::find_if(liste.begin(), liste.end(), [&](const auto& p) { return p.first == id; });
        // An existing price is replaced in place, so a group has at most one entry from here; a
        // new one goes to the end.
        if (it != liste.end())
            it->second = *prix;
        else
            liste.emplace_back(id, *prix);
        self->refreshGroupes();
    });
    d->open();
}

void VarianteFormScreen::removeGroupePrix(const std::string& groupeId) {
    std::erase_if(prixParGroupe_, [&](const auto& p) { return p.first == groupeId; });
    refreshGroupes();
}

// Collects name, description and default discount for a new price group, then passes them to
// creerGroupe(). An empty name gives a warning and keeps the dialog open with what was typed.
void VarianteFormScreen::createNewGroupe() {
    auto* d = new QDialog(this);
    d->setObjectName("groupeDialog");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Créer un nouveau groupe client"));
    d->setMinimumWidth(380);
    auto* v = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Créer un nouveau groupe client"));
    titre->setFont(AppTheme::textFont(16, QFont::DemiBold));
    v->addWidget(titre);
    v->addWidget(new QLabel(QStringLiteral("Nom du groupe *")));
    auto* nom = new QLineEdit;
    nom->setObjectName("nomField");
    nom->setPlaceholderText(QString::fromUtf8("Ex: VIP, Revendeur, Offre spéciale..."));
    v->addWidget(nom);
    v->addWidget(new QLabel(QStringLiteral("Description")));
    auto* description = new QPlainTextEdit;
    description->setObjectName("descriptionField");
    description->setPlaceholderText(QStringLiteral("Description optionnelle"));
    description->setFixedHeight(56);
    v->addWidget(description);
    v->addWidget(new QLabel(QString::fromUtf8("Remise par défaut (%)")));
    auto* remise = new NumberField(0.0, NumberField::percent());
    remise->setObjectName("remiseField");
    v->addWidget(remise);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("annulerButton");
    auto* creer = new QPushButton(QString::fromUtf8("Créer"));
    creer->setObjectName("creerButton");
    creer->setDefault(true);
    h->addWidget(annuler);
    h->addWidget(creer);
    v->addLayout(h);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<VarianteFormScreen> self(this);
    connect(creer, &QPushButton::clicked, d, [d, nom, description, remise, self] {
        if (nom->text().isEmpty()) {
            showMessage(d, QStringLiteral("Le nom du groupe est obligatoire"), MessageKind::warning);
            return;
        }
        // Values are copied out before the dialog is accepted and deletes itself. A discount that
        // does not read as a number becomes 0, and an empty description is passed on as none.
        const std::string n = vf_s(nom->text());
        const QString desc = description->toPlainText();
        const double r = ApprovisionnementService::lireNombre(vf_s(remise->text())).value_or(0);
        d->accept();
        if (self) self->creerGroupe(n, desc.isEmpty() ? std::nullopt : std::optional(vf_s(desc)), r);
    });
    d->open();
}

// Stores the group straight away, apart from the variant: cancelling the form afterwards does not
// take the group back. Without a signed-in user nothing is written, since the record carries its
// creator's id and name.
void VarianteFormScreen::creerGroupe(const std::string& nom, std::optional<std::string> description, double remise) {
    const auto user = services_.users->currentUser();
    if (!user) {
        showError(this, QStringLiteral("Utilisateur non connecté"));
        return;
    }
    clients::Groupe g;
    g.id = IsarDatabaseService::generateId("grp");
    g.nom = nom;
    g.description = std::move(description);
    g.actif = true;
    g.createdAt = DateTime::now();
    g.updatedAt = MongoSyncService::now();
    g.createdBy = user->id;
    g.createdByName = user->fullName();
    g.remiseDefaut = remise;
    // The worker gets the database pointer and a finished copy of the group, so it needs nothing
    // from the widgets.
    IsarDatabaseService* db = services_.database;
    groupeLoad_->start(
        [this, db, g]() -> std::function<void()> {
            // A new record through the keyed road: a retry after a lost answer makes no second group.
            appliquerModifications(*db, {RecordPatch::creation(patch_collections::kGroupes, g.id, g.toJson())});
            // The list grows only after the write has gone through, so a failed creation leaves no
            // line for a group that does not exist.
            return [this, g] {
                groupes_.push_back(g);
                refreshGroupes();
                showMessage(this, QString::fromUtf8("Groupe créé avec succès"), MessageKind::success);
            };
        },
        [this](const QString& erreur) { showError(this, erreur); });
}

// --- supply ----------------------------------------------------------------------------------------------

void VarianteFormScreen::ouvrirApprovisionnement() {
    // The dialog needs both the article and the variant's row; the checks guard the two
    // dereferences below.
    if (!params_.articleVariante || !params_.article) {
        showMessage(this, QString::fromUtf8("Impossible d'approvisionner : article ou variante manquant"),
                    MessageKind::failure);
        return;
    }
    ApprovisionnementDialogOptions o{.saveur = SaveurApprovisionnement::formulaireVariante,
                                     .article = *params_.article,
                                     .variante = params_.articleVariante};
    // Hands over what charger() already read, as copies, so the dialog opens without reading it
    // again. Before loading has finished, these lists are still empty.
    o.fournisseurs = fournisseurs_;
    o.entrepots = entrepots_;
    o.emplacementsParEntrepot = emplacementsParEntrepot_;
    o.entrepotTravailId = entrepotTravailId_;
    o.emplacementTravailId = emplacementTravailId_;
    o.user = services_.users->currentUser();
    // Captures its own copy of the paths, so the dialog does not depend on the form's map. A
    // location without a path is shown by its id.
    o.chemin = [chemins = chemins_](const std::string& id) {
        const auto it = chemins.find(id);
        return it == chemins.end() ? id : it->second;
    };
    o.database = services_.database;
    o.facturation = services_.facturation;
    auto* d = new ApprovisionnementDialog(std::move(o), this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
}

// --- save ------------------------------------------------------------------------------------------------

bool VarianteFormScreen::valider() {
    // Checks all the fields even after one has failed, so every error shows at once, and a field
    // that has been corrected loses its message.
    bool ok = true;
    vf_montrerErreur(nomErreur_, nom_->text().isEmpty() ? QStringLiteral("Le nom est obligatoire") : QString());
    ok = ok && !nom_->text().isEmpty();
    QString erreurPourcentage;
    // The share counts only in linked mode; setStockLie() empties the field otherwise, and
    // checking it then would block the save over a hidden field.
    if (stockLieAuProduit_) {
        const QString t = pourcentage_->text();
        const auto v = ApprovisionnementService::lireNombre(vf_s(t));
        // 0 is accepted, a negative number or unreadable text is not. An empty field has its own
        // message and is tested first, because it would not read as a number either.
        if (t.isEmpty())
            erreurPourcentage = QStringLiteral("La quantité relative est obligatoire");
        else if (!v || *v < 0)
            erreurPourcentage = QString::fromUtf8("Valeur invalide (doit être ≥ 0)");
    }
    vf_montrerErreur(pourcentageErreur_, erreurPourcentage);
    ok = ok && erreurPourcentage.isEmpty();
    // A price that does not read as a number would be stored, and sold, at 0.
    for (auto [champ, erreur] : {std::pair{prixAchat_, prixAchatErreur_}, std::pair{prixVente_, prixVenteErreur_}}) {
        // Only text that is present but unreadable is refused. A blank price passes and is read as
        // 0 by save().
        const bool invalide = !champ->text().trimmed().isEmpty() &&
                              !ApprovisionnementService::lireNombre(vf_s(champ->text()));
        vf_montrerErreur(erreur, invalide ? QStringLiteral("Prix invalide") : QString());
        ok = ok && !invalide;
    }
    return ok;
}

// Escape and the window's close button end up here as well as the cancel button. Ignoring them
// during a save keeps the form alive for the callbacks that report the outcome.
void VarianteFormScreen::reject() {
    if (!isSaving_) QDialog::reject();
}

// The flag and both buttons change together: save() and reject() test the flag, the buttons only
// show it. Each path out of save() after the flag is raised must lower it again, or the form could
// no longer be closed.
void VarianteFormScreen::setSaving(bool saving) {
    isSaving_ = saving;
    enregistrer_->setEnabled(!saving);
    annuler_->setEnabled(!saving);
}

void VarianteFormScreen::save() {
    // The flag is tested first, so a second press during a save does not even run the validation.
    if (isSaving_ || !valider()) return;
    setSaving(true);
    // One moment for both records, so the variant and its article row carry identical stamps.
    const DateTime now = MongoSyncService::now();
    const auto user = services_.users->currentUser();
    if (!user) {
        showError(this, QStringLiteral("Utilisateur non connecté"));
        setSaving(false);
        return;
    }

    // Everything the writes need, taken from the widgets now.
    if (!params_.articleVariante && nouvelleLigneId_.empty()) nouvelleLigneId_ = IsarDatabaseService::generateId("artvar");
    // New ids are drawn once and kept by the form. After a failed save, the next press writes to
    // the same ids instead of creating a second variant.
    if (!isEdit() && nouvelleVarianteId_.empty()) nouvelleVarianteId_ = IsarDatabaseService::generateId("var");
    const std::string articleVarianteId = params_.articleVariante ? params_.articleVariante->id : nouvelleLigneId_;
    Variante var;
    var.id = isEdit() ? params_.variante->id : nouvelleVarianteId_;
    var.nom = vf_s(nom_->text().trimmed());
    var.description = vf_s(description_->toPlainText().trimmed());
    var.codeBarre = vf_s(codeBarre_->text().trimmed());
    var.actif = actif_;
    // On edit, the creation date and author are carried over from the opened record; only the
    // update fields take the current user and moment.
    var.createdAt = params_.variante ? params_.variante->createdAt : now;
    var.updatedAt = now;
    var.createdBy = params_.variante ? params_.variante->createdBy : user->id;
    var.createdByName = params_.variante ? params_.variante->createdByName : user->fullName();
    if (isEdit()) {
        var.updatedBy = user->id;
        var.updatedByName = user->fullName();
    }
    ArticleVariante av;
    av.id = articleVarianteId;
    // Without an article the row gets an empty article id, and it is not stored below.
    av.articleId = params_.article ? params_.article->id : std::string();
    av.varianteId = var.id;
    av.varianteNom = var.nom;
    av.codeBarre = var.codeBarre;
    av.prixAchat = vf_lu(prixAchat_);
    av.prixVente = vf_lu(prixVente_);
    av.tva = vf_lu(tva_);
    av.stockLieAuProduit = stockLieAuProduit_;
    // An unlinked variant gets a neutral share of 1. A linked one takes the typed share, which
    // valider() has already found readable and not negative.
    av.pourcentageStock =
        stockLieAuProduit_ ? ApprovisionnementService::lireNombre(vf_s(pourcentage_->text())).value_or(1) : 1;
    av.actif = actif_;
    for (const auto& [id, p] : prixParGroupe_) av.prixParGroupe.set(id, p);
    av.createdAt = params_.articleVariante ? params_.articleVariante->createdAt : now;
    av.updatedAt = now;
    // The form does not edit these three, so they are copied from the opened row. Left at their
    // defaults, they would differ from ligneOuverte and look like changes made by the user.
    if (params_.articleVariante) {
        av.stockActuel = params_.articleVariante->stockActuel;
        av.stockMinimum = params_.articleVariante->stockMinimum;
        av.code = params_.articleVariante->code;
    }

    // Starting stock as location and quantity pairs. It stays empty when editing, for a service
    // and for linked stock, the same cases in which the own-stock box is hidden.
    std::vector<StockInitialVariante> lignes;
    if (!isEdit() && params_.typeArticle != TypeArticle::service && !stockLieAuProduit_) {
        const auto ligne = [&](const std::string& emplacementId, double quantite) {
            lignes.push_back({emplacementId, quantite});
        };
        // The main quantity goes to the chosen main location, else to the working one. With
        // neither, no line is made for it.
        if (const auto principal = emplacementPrincipalId_ ? emplacementPrincipalId_ : emplacementTravailId_)
            ligne(*principal, vf_lu(stock_));
        for (const auto& e : autresEmplacements_) {
            // A row where the user picked only a warehouse falls back to the first leaf of that
            // warehouse. A row with no warehouse, or one without leaves, produces no line.
            std::optional<std::string> lieu = e->emplacementId;
            if (!lieu) {
                const auto feuilles = emplacementsFeuillesDe(e->entrepotId);
                if (!feuilles.empty()) lieu = feuilles.front().id;
            }
            if (lieu) ligne(*lieu, vf_lu(e->quantite));
        }
    }

    const bool edit = isEdit();
    // The article row is written here only if the form was given both the article and the row.
    // Otherwise the row is just built and returned through resultat_.
    const bool stockerArticleVariante = params_.article && params_.articleVariante;
    // Copying is limited to a picture chosen in this session of the form; an unchanged one keeps
    // its stored value.
    const bool copierImage = imageChanged_ && imagePath_ && !imagePath_->empty();
    const std::optional<std::string> image = imagePath_ && !imagePath_->empty() ? imagePath_ : std::nullopt;
    // What the form opened with: each save writes only what changed from it.
    const Json varianteOuverte = params_.variante ? params_.variante->toJson() : Json();
    const Json ligneOuverte = params_.articleVariante ? params_.articleVariante->toJson() : Json();
    // The two sessions belong to the form and not to one save, so pressing again after a failure
    // goes on with the same ones. The local copies give the worker its own handles.
    auto session = patchSession_;
    auto stocksInitiaux = stocksInitiaux_;
    const std::string articleNom = params_.article ? params_.article->nom : std::string();
    IsarDatabaseService* db = services_.database;
    ImageSyncService* images = services_.images;
    // Captures the prepared values by copy, and is mutable because the worker still fills in the
    // pictures and may replace av with the stored row. this is used only in the function it
    // returns.
    saveLoad_->start(
        [=, this]() mutable -> std::function<void()> {
            std::optional<std::string> valeur = image;
            if (copierImage) {
                // A failed copy keeps the value entered.
                try {
                    auto& is = images ? *images : ImageSyncService::instance();
                    // A web address is fetched and a local file is read whole; both are filed
                    // under the article row's id, and the value they return replaces the one
                    // entered.
                    if (ImageSyncService::isWebUrl(*valeur)) {
                        valeur = is.saveImageFromUrl("articles", articleVarianteId, *valeur);
                    } else {
                        std::ifstream in(*valeur, std::ios::binary);
                        // Thrown only to reach the catch just below, so an unreadable file ends
                        // like a failed copy and does not stop the save.
                        if (!in) throw std::runtime_error("fichier illisible");
                        std::ostringstream bytes;
                        bytes << in.rdbuf();
                        valeur = is.saveImage(bytes.str(), "articles", articleVarianteId);
                    }
                } catch (const std::exception&) {
                    valeur = image;
                }
            }
            // Set on both records before any patch is built, since the patches are taken from
            // their JSON.
            var.image = valeur;
            av.image = valeur;
            namespace pc = patch_collections;
            std::vector<RecordPatch> patches;
            // An edit compares the variant as opened with the variant as it is now; a creation
            // sends the whole record. This patch must be pushed first, because the result is read
            // by position further down.
            patches.push_back(edit ? session->vers(pc::kVariantes, var.id, varianteOuverte, var.toJson())
                                   : RecordPatch::creation(pc::kVariantes, var.id, var.toJson()));
            if (stockerArticleVariante) {
                // A row the article form holds but has not stored yet is made;
                // a stored one gets only what this form changed, its stock as stored.
                if (db->getArticleVarianteById(av.id))
                    patches.push_back(session->vers(pc::kArticleVariantes, av.id, ligneOuverte, av.toJson()));
                else
                    patches.push_back(RecordPatch::creation(pc::kArticleVariantes, av.id, av.toJson()));
            }
            // Both patches go in one call. The second result, when there is one, is the article
            // row as stored; av takes it over so the form returns stored values and not just those
            // typed.
            const auto enregistres = session->appliquer(*db, patches);
            if (stockerArticleVariante && enregistres.size() == 2 && enregistres[1].is_object())
                av = ArticleVariante::fromJson(enregistres[1]);
            // Comes after the records are written, so an exception there leaves no starting stock
            // behind. The call is keyed by the row's id and, when editing, carries an empty list
            // of lines.
            stocksInitiaux->executer(av.id, {}, [&] {
                creerStocksInitiauxVariante(*db, av.articleId, av.id, lignes,
                                            {.articleNom = articleNom, .varianteNom = av.varianteNom.value_or(""),
                                             .prixAchat = av.prixAchat});
            });
            // Carries av by value, since the worker's copy ends with the worker. The form becomes
            // usable again before it closes.
            return [this, av, edit] {
                setSaving(false);
                showMessage(this, edit ? QString::fromUtf8("✓ Variante modifiée") : QString::fromUtf8("✓ Variante créée"),
                            MessageKind::success);
                resultat_ = av;
                // resultat_ is set before the delayed accept(), so it is ready for whoever reacts
                // to the acceptance. The 300 ms leave the success message in view, and the timer
                // is dropped if the form is destroyed first.
                QTimer::singleShot(300, this, [this] { accept(); });
            };
        },
        [this](const QString& erreur) {
            // The form stays open with its input, ids and sessions, so the user can simply press
            // save again.
            setSaving(false);
            showError(this, erreur);
        });
}

}  // namespace tavrin::catalogue
