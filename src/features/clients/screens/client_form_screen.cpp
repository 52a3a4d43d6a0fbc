/*
 * Shows, checks and saves the form for a new or an existing client. The entered values live in
 * state_, which the widgets write as the user edits; the refresh and rebuild methods redraw
 * widgets from it, so the dynamic fields can be thrown away and built again without losing text.
 * Loads and saves run through LatestLoad: a first step works on captured copies and pointers and
 * returns a second step that touches the widgets. save() creates or patches the client and ends in
 * closeForm(), which emits saved before closed. After a failed creation the drawn id and the
 * stored photo are kept for the next press.
 */
#include "features/clients/screens/client_form_screen.h"

#include "features/clients/models/client_rights.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/services/app_terminology_service.h"
#include "core/services/image_sync_service.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/synced_image_widget.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/enum_table.h"
#include "platform/log.h"
#include "platform/text.h"
#include "core/widgets/number_field.h"

namespace tavrin::clients {

namespace {

using CfsT = TypeChampFormulaire;

constexpr qint64 kCfsPhotoMaxBytes = 20LL * 1024 * 1024;  // the image store's limit
// Shown both when saving the client and when creating a group is refused.
constexpr const char* kCfsRefus = "Vous n'avez pas la permission d'effectuer cette action";

QString cfsQ(const std::string& s) { return QString::fromStdString(s); }
std::string cfsS(const QString& s) { return s.toStdString(); }

// One pool for the whole process, apart from the form, so that closing the form right after a
// creation does not cut off its welcome messages.
QThreadPool& cfsGreetingPool() {
    // Waits for the sends still running when the process ends: each is
    // bounded by the gateway client's time-out.
    static QThreadPool pool;
    return pool;
}

// Goes through the group model's own colour conversion, so the form paints a group as the model
// defines it. name() gives "#rrggbb", which drops the alpha and can be put straight into a style
// sheet.
QString cfsColourName(const std::string& couleur) {
    Groupe g;
    g.couleur = couleur;
    return QColor::fromRgba(g.couleurColor()).name();
}

// Starts hidden. The label takes part in error display only once the caller has put it in
// errorLabels_ under the same key.
QLabel* cfsErrorLabel(QWidget* parent, const std::string& key) {
    auto* l = new QLabel(parent);
    l->setObjectName(cfsQ("erreur_" + key));
    l->setStyleSheet(QString("color: %1; font-size: 12px;").arg(QColor::fromRgba(AppTheme::failure).name()));
    l->hide();
    return l;
}

QString cfsInputStyle() {
    return QString("QLineEdit, QComboBox, QPlainTextEdit { background: #F7F7F7; border: 1px solid %1; border-radius: 8px;"
                   " padding: 6px 8px; } QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %2; }")
        .arg(QColor::fromRgba(AppTheme::fieldBorder).name(), QColor::fromRgba(AppTheme::primary).name());
}

QLabel* cfsFieldLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet("color: #555555; font-size: 12px;");
    return l;
}

// The new client's welcome: the template of the settings, else the default text.
std::string cfsMessageBienvenue(const std::optional<std::string>& modele, const std::string& nom,
                                const std::string& code) {
    // The message carries the last four characters of the code: "CLI-00123" gives "0123". A
    // shorter code is used whole, since the unsigned subtraction would wrap round and make
    // substr() throw.
    const std::string court = code.size() < 4 ? code : code.substr(code.size() - 4);
    if (modele && !modele->empty()) {
        std::string m = *modele;
        const auto remplacer = [&](const std::string& from, const std::string& to) {
            // The search resumes after the inserted text, so a value that itself contains the
            // placeholder is not replaced again and the loop ends.
            for (std::size_t at = m.find(from); at != std::string::npos; at = m.find(from, at + to.size()))
                m.replace(at, from.size(), to);
        };
        remplacer("{nom}", nom);
        remplacer("{code}", court);
        return m;
    }
    return "Bonjour !\nVotre compte a bien ete cree au nom de *" + nom +
           "*.\nPour vos prochaines visites, communiquez votre code client *" + court +
           "* pour faciliter votre prise en charge.\nMerci de votre confiance !";
}

}  // namespace

// --- services -----------------------------------------------------------------------------------

DataRepositoryClients& ClientScreensServices::repo() const {
    // This accessor and those below choose at each call between the pointer given to the form and
    // the process-wide instance. An injected object is not owned here and must outlive the form
    // and the work it has started.
    return repository ? *repository : static_cast<DataRepositoryClients&>(DataRepository::instance());
}
IsarDatabaseService& ClientScreensServices::db() const { return database ? *database : IsarDatabaseService::instance(); }
users::UserService& ClientScreensServices::userService() const { return users ? *users : users::UserService::instance(); }
parametres::ParametresService& ClientScreensServices::parametresService() const {
    return parametres ? *parametres : parametres::ParametresService::instance();
}
MessagingService& ClientScreensServices::messagingService() const {
    return messaging ? *messaging : MessagingService::instance();
}
ImageSyncService& ClientScreensServices::imageService() const { return images ? *images : ImageSyncService::instance(); }
PostedValueNotifier<int>& ClientScreensServices::refresh() const {
    return refreshCounter ? *refreshCounter : DataRepositoryFeed::instance().refreshCounter();
}

// --- rules ----------------------------------------------------------------------------------------

bool ClientFormScreen::peutEnregistrer(const users::User& u, bool edit) {
    // Either right is enough: the one on clients or the matching one of the "pos" feature. Editing
    // and creating are judged separately, so a user may hold one without the other.
    if (edit)
        return mayOnClients(u, "modifier") || u.hasFeaturePermission("pos", "pos_client_modifier");
    return mayOnClients(u, "creer") || u.hasFeaturePermission("pos", "pos_client_creer");
}

bool ClientFormScreen::peutCreerGroupe(const users::User& u) { return u.hasFeaturePermission("clients", "gerer_groupes"); }

// Gives label and value pairs and touches no widget; refreshTiersCard() turns them into lines.
std::vector<std::pair<QString, QString>> ClientFormScreen::couvertureInfo(const TiersPayant& t) {
    static const std::map<NiveauCouverture, QString> niveaux = {
        {NiveauCouverture::global, "Global (taux unique)"},
        {NiveauCouverture::famille, "Par famille d'articles"},
        {NiveauCouverture::categorie, "Par catégorie d'articles"},
        {NiveauCouverture::article, "Par article"}};
    std::vector<std::pair<QString, QString>> lines;
    // at() throws for a level that is absent from the table, so a new coverage level needs its
    // entry above.
    lines.emplace_back("Niveau", niveaux.at(t.niveauCouverture));
    if (t.niveauCouverture == NiveauCouverture::global) {
        // The rate is accepted as a fraction or as a percentage: 0.8 becomes 80, 80 stays 80, and
        // exactly 1 counts as a fraction and shows 100%.
        const double pct = t.couvertureDefaut > 1 ? t.couvertureDefaut : t.couvertureDefaut * 100;
        lines.emplace_back("Taux", QString::number(static_cast<long long>(std::llround(pct))) + "%");
    } else {
        lines.emplace_back("Taux", "Défini par règles (" + cfsQ(std::string(enumName(t.niveauCouverture))) + ")");
    }
    if (t.couvertureParClient) lines.emplace_back("Par client", QString::fromUtf8("Oui — taux personnalisable par client"));
    return lines;
}

// Blocks until the running and queued welcome messages are done. Call it before destroying a
// messaging service that was injected, because the sends hold a plain pointer to it.
void ClientFormScreen::waitForGreetings() { cfsGreetingPool().waitForDone(); }

// --- life cycle ---------------------------------------------------------------------------------

ClientFormScreen::ClientFormScreen(std::optional<Client> client, ClientScreensServices services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      edite_(std::move(client)),
      groupesLoad_(std::make_unique<ventes::LatestLoad>(this)),
      tiersLoad_(std::make_unique<ventes::LatestLoad>(this)),
      saveLoad_(std::make_unique<ventes::LatestLoad>(this)),
      settingsLoad_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("clientFormScreen");
    auto& reglages = services_.parametresService();
    // The state has to be filled before buildUi(), which reads its first texts, boxes and field
    // rows from it.
    state_.ouvrir(edite_, ClientFormState::definitionsDe(reglages.parametresModules()));
    // Kept for the check made at the first show. save() and the group dialog ask the user service
    // again, as the user may have changed by then.
    currentUser_ = services_.userService().currentUser();
    buildUi();

    // The callbacks below can run after the form is gone, so they hold this guarded pointer and
    // not the bare one.
    QPointer<ClientFormScreen> self(this);
    // The notice is passed on to the application object's thread before the form is looked at, so
    // the reload and its widget changes happen on the interface thread. A closing form ignores it.
    refreshSub_ = services_.refresh().listen([self](const int&) {
        QMetaObject::invokeMethod(qApp, [self] {
            if (self && !self->closing_) self->loadGroupes();
        });
    });
    terminologySub_ = AppTerminologyService::instance().changeCounter().addListener([self](const int&) {
        if (self) self->refreshHeader();
    });
    loadGroupes();
    loadTiersPayants();
    // When the module settings are not loaded yet, the form opens with the definitions it can get
    // and completes itself later: the load initialises the settings, merges the definitions into
    // state_, then rebuilds the field rows.
    if (!reglages.parametresModules()) {
        // A plain pointer is captured because the load may run after this constructor has
        // returned; it refers to the service itself, not to a local.
        parametres::ParametresService* p = &reglages;
        settingsLoad_->start([p, self]() -> std::function<void()> {
            p->initialize();
            auto modules = p->parametresModules();
            return [self, modules] {
                if (!self || self->closing_) return;
                self->state_.parametresArrives(self->edite_, ClientFormState::definitionsDe(modules));
                self->rebuildFields();
            };
        });
    }
}

ClientFormScreen::~ClientFormScreen() = default;

void ClientFormScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    applyLayout();
    // The layout is adapted at each show, but the missing user is reported and the form closed
    // only once.
    if (shownOnce_) return;
    shownOnce_ = true;
    if (!currentUser_) {
        QPointer<ClientFormScreen> self(this);
        // Put off to the next turn of the event loop, so the form is not taken off its stack or
        // closed from inside its own show event.
        QTimer::singleShot(0, this, [self] {
            if (!self) return;
            MessageBar::of(self)->showMessage(QString::fromUtf8("Utilisateur non connecté"), MessageKind::failure);
            self->closeForm(std::nullopt);
        });
    }
}

void ClientFormScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    applyLayout();
}

// The common way out for cancel, missing user and successful save; a result means that a client
// was stored. The flag is set before anything is emitted, so a second call made by a listener
// returns at once.
void ClientFormScreen::closeForm(std::optional<Client> result) {
    if (closing_) return;
    closing_ = true;
    // Both subscriptions are dropped first, so a change announced while the form closes no longer
    // reloads or redraws it.
    refreshSub_ = Subscription();
    terminologySub_ = Subscription();
    // saved must come before closed: execClientForm() stores the client on the first signal and
    // stops waiting on the second.
    if (result) emit saved(*result);
    emit closed();
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* stack = qobject_cast<PageStack*>(p)) {
            // Popped only when this form is the top page, as pop() would otherwise remove another
            // page. In every other case the loop ends and the widget is closed as a window.
            if (stack->top() == this) {
                stack->pop();
                return;
            }
        }
    }
    close();
}

void ClientFormScreen::showError(const QString& text) { MessageBar::of(this)->showMessage(text, MessageKind::failure); }

void ClientFormScreen::premiereCreationGardee(const Client& stocke, const QString& raison) {
    // The client exists as the first press made it: the form now edits it,
    // keeping what the user typed since, which the next press saves onto it.
    isSaving_ = false;
    // With edite_ set, the next save() takes the patch branch, compares against this stored client
    // and needs the right to modify instead of the right to create. A fresh patch session goes
    // with the new starting point.
    edite_ = stocke;
    patchSession_ = std::make_shared<RecordPatchSession>();
    // The id drawn for the creation and the photo kept for a retry have served their purpose, so
    // they must not enter a later save.
    nouvelId_.reset();
    photoStockee_.reset();
    saveButton_->setEnabled(true);
    saveButton_->setText("Enregistrer");
    refreshHeader();
    showError("Erreur: " + raison);
}

// --- building -------------------------------------------------------------------------------------

QFrame* ClientFormScreen::card(const QString& icon, const QString& title, QWidget* trailing, QVBoxLayout** content) {
    // Builds the frame, title row and separator, and returns the layout for the card's content
    // through the last argument, which must not be null. The card has no parent until the caller
    // adds it to a layout.
    auto* f = new QFrame;
    f->setObjectName("card");
    // The id in the selector matters: labels are frames too, and a rule for QFrame alone would
    // draw the border round each of them.
    f->setStyleSheet("QFrame#card { background: white; border-radius: 12px; border: 1px solid #ECECEC; }");
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(16, 14, 16, 16);
    v->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* ic = new QLabel(AppTheme::iconText(cfsS(icon)), f);
    ic->setFont(AppTheme::iconFont(20));
    ic->setStyleSheet(QString("color: %1;").arg(QColor::fromRgba(AppTheme::primary).name()));
    auto* t = new QLabel(title, f);
    t->setFont(AppTheme::textFont(15, QFont::DemiBold));
    head->addWidget(ic);
    head->addWidget(t, 1);
    if (trailing) head->addWidget(trailing);
    v->addLayout(head);
    auto* line = new QFrame(f);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet("color: #EBEBEB;");
    v->addWidget(line);
    *content = v;
    return f;
}

// Creates the fixed widgets once and fills them at the end through the refresh methods. The rows
// that depend on settings go into fieldsBox_, which rebuildFields() fills.
void ClientFormScreen::buildUi() {
    setStyleSheet(cfsInputStyle());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(AppTheme::pageBackground));
    setPalette(pal);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    header->setObjectName("header");
    header->setStyleSheet("QWidget#header { background: white; border-bottom: 1px solid #EBEBEB; }");
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(12, 10, 16, 10);
    auto* back = new QPushButton(AppTheme::icon("arrow_back", QColor(0x1A, 0x1A, 0x1A)), "", header);
    back->setObjectName("retour");
    back->setFlat(true);
    back->setProperty("variant", "text");
    back->setToolTip("Retour");
    // Leaves without a result: closed is emitted, saved is not, and the typed values are dropped
    // without a question.
    connect(back, &QPushButton::clicked, this, [this] { closeForm(std::nullopt); });
    h->addWidget(back);
    auto* titles = new QVBoxLayout;
    title_ = new QLabel(header);
    title_->setObjectName("titre");
    title_->setFont(AppTheme::textFont(18, QFont::DemiBold));
    subtitle_ = new QLabel(header);
    subtitle_->setObjectName("sousTitre");
    subtitle_->setStyleSheet("color: #8A8A8A;");
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    h->addLayout(titles, 1);
    cancel_ = new QPushButton("Annuler", header);
    cancel_->setObjectName("annuler");
    cancel_->setProperty("variant", "outlined");
    connect(cancel_, &QPushButton::clicked, this, [this] { closeForm(std::nullopt); });
    h->addWidget(cancel_);
    saveButton_ = new QPushButton(isEdit() ? "Enregistrer" : QString::fromUtf8("Créer"), header);
    saveButton_->setObjectName("enregistrer");
    saveButton_->setIcon(AppTheme::icon("check", Qt::white, 18));
    saveButton_->setDefault(true);
    connect(saveButton_, &QPushButton::clicked, this, &ClientFormScreen::save);
    h->addWidget(saveButton_);
    root->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName("contenu");
    body_ = new QBoxLayout(QBoxLayout::LeftToRight, content);
    body_->setContentsMargins(16, 16, 16, 16);
    body_->setSpacing(16);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    // Main form.
    mainForm_ = new QWidget(content);
    auto* mv = new QVBoxLayout(mainForm_);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->setSpacing(16);
    QVBoxLayout* info = nullptr;
    mv->addWidget(card("person", "Informations personnelles", nullptr, &info));
    nomInput_ = new QLineEdit(cfsQ(state_.nom));
    nomInput_->setObjectName("nomController");
    // textEdited fires for the user's typing but not for setText(), so the correction made inside
    // the handler does not call it again.
    connect(nomInput_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Typed text turns into capitals where it stands.
        const QString up = t.toUpper();
        if (up != t) {
            // setText() moves the cursor to the end, so its position is read before and put back
            // after; otherwise a letter typed in the middle of the name would throw the user to
            // the end.
            const int pos = nomInput_->cursorPosition();
            nomInput_->setText(up);
            nomInput_->setCursorPosition(pos);
        }
        state_.nom = cfsS(up);
        refreshPreview();
    });
    info->addWidget(cfsFieldLabel("Nom", nomInput_));
    info->addWidget(nomInput_);
    nomError_ = cfsErrorLabel(nomInput_, "nom");
    // The pointer is also kept in nomError_, because rebuildFields() clears the map while this
    // label, outside the rebuilt part, stays.
    errorLabels_["nom"] = nomError_;
    info->addWidget(nomError_);
    fieldsBox_ = new QVBoxLayout;
    fieldsBox_->setSpacing(10);
    info->addLayout(fieldsBox_);

    // Payer organisation.
    QVBoxLayout* tiers = nullptr;
    mv->addWidget(card("shield", "Tiers payant", nullptr, &tiers));
    tiersLoading_ = new QLabel("Chargement...");
    tiersLoading_->setObjectName("tiersChargement");
    tiers->addWidget(tiersLoading_);
    tiersCombo_ = new QComboBox;
    tiersCombo_->setObjectName("tiersPayant");
    tiersCombo_->setToolTip(QString::fromUtf8("Sélectionner un tiers payant"));
    // activated reports the user's choices only, so refilling the list in refreshTiersCard() does
    // not come back here. An empty item value stands for the entry without a payer.
    connect(tiersCombo_, &QComboBox::activated, this, [this](int i) {
        const QString id = tiersCombo_->itemData(i).toString();
        selectTiersPayant(id.isEmpty() ? std::nullopt : std::optional<std::string>(cfsS(id)));
    });
    tiers->addWidget(cfsFieldLabel(QString::fromUtf8("Sélectionner un tiers payant"), tiersCombo_));
    tiers->addWidget(tiersCombo_);
    couverture_ = new QFrame;
    couverture_->setObjectName("couverture");
    couverture_->setStyleSheet("QFrame#couverture { background: #EEF6FA; border-radius: 8px; }");
    auto* cv = new QVBoxLayout(couverture_);
    auto* ch = new QLabel("Couverture", couverture_);
    ch->setFont(AppTheme::textFont(13, QFont::DemiBold));
    cv->addWidget(ch);
    couvertureLines_ = new QVBoxLayout;
    cv->addLayout(couvertureLines_);
    tiers->addWidget(couverture_);

    // Photo and group, side by side.
    auto* pg = new QWidget;
    photoGroupeRow_ = new QBoxLayout(QBoxLayout::LeftToRight, pg);
    photoGroupeRow_->setContentsMargins(0, 0, 0, 0);
    photoGroupeRow_->setSpacing(16);
    QVBoxLayout* photo = nullptr;
    photoGroupeRow_->addWidget(card("photo_camera", "Photo", nullptr, &photo), 1);
    auto* photoStack = new QStackedWidget;
    // The fixed height keeps the card the same size when the stack switches between the add button
    // and the picture.
    photoStack->setFixedHeight(180);
    photoEmpty_ = new QPushButton(AppTheme::icon("add_a_photo", QColor::fromRgba(AppTheme::primary), 32),
                                  "Cliquez pour ajouter une photo\nPNG, JPG jusqu'a 5MB");
    photoEmpty_->setObjectName("ajouterPhoto");
    photoEmpty_->setStyleSheet(
        "QPushButton { background: #FAFAFA; border: 1px dashed #C8C8C8; border-radius: 10px; color: #6B6B6B; }");
    connect(static_cast<QPushButton*>(photoEmpty_), &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, "Choisir une photo", {}, "Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)");
        // The file dialog returns an empty string when cancelled, and the present photo then
        // stays.
        if (!f.isEmpty()) pickImageFile(f);
    });
    photoFull_ = new QWidget;
    auto* pf = new QGridLayout(photoFull_);
    pf->setContentsMargins(0, 0, 0, 0);
    photoImage_ = new SyncedImageWidget({.service = services_.images});
    photoImage_->setCategory("clients");
    photoImage_->setFit(SyncedImageWidget::Fit::cover);
    photoImage_->setBorderRadius(10);
    photoImage_->setPlaceholder([](QWidget* parent) {
        auto* l = new QLabel(AppTheme::iconText("broken_image") + "\nImage introuvable", parent);
        l->setAlignment(Qt::AlignCenter);
        return l;
    });
    pf->addWidget(photoImage_, 0, 0);
    auto* photoButtons = new QHBoxLayout;
    photoButtons->addStretch(1);
    auto* edit = new QPushButton(AppTheme::icon("edit", Qt::white, 16), "");
    edit->setObjectName("changerPhoto");
    edit->setStyleSheet("QPushButton { background: #006699; border-radius: 14px; min-width: 28px; min-height: 28px; }");
    connect(edit, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, "Choisir une photo", {}, "Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)");
        if (!f.isEmpty()) pickImageFile(f);
    });
    auto* del = new QPushButton(AppTheme::icon("delete", Qt::white, 16), "");
    del->setObjectName("supprimerPhoto");
    del->setStyleSheet("QPushButton { background: #C62828; border-radius: 14px; min-width: 28px; min-height: 28px; }");
    connect(del, &QPushButton::clicked, this, &ClientFormScreen::removeImage);
    photoButtons->addWidget(edit);
    photoButtons->addWidget(del);
    // Placed in the same grid cell as the picture, so the two buttons lie over its top edge.
    pf->addLayout(photoButtons, 0, 0, Qt::AlignTop);
    photoStack->addWidget(photoEmpty_);
    photoStack->addWidget(photoFull_);
    photo->addWidget(photoStack);

    QVBoxLayout* groupe = nullptr;
    // Created before its card, because the card takes it as the widget at the end of the title
    // row.
    nouveauGroupe_ = new QPushButton(AppTheme::icon("add", QColor::fromRgba(AppTheme::primary), 18), "Nouvelle grille tarifaire");
    nouveauGroupe_->setObjectName("nouvelleGrille");
    nouveauGroupe_->setProperty("variant", "text");
    nouveauGroupe_->setToolTip("Nouvelle grille tarifaire");
    connect(nouveauGroupe_, &QPushButton::clicked, this, [this] { showCreateGroupeDialog(); });
    photoGroupeRow_->addWidget(card("sell", "Grille Tarifaire", nouveauGroupe_, &groupe), 1);
    groupeLoading_ = new QLabel("Chargement...");
    groupeLoading_->setObjectName("groupesChargement");
    groupe->addWidget(groupeLoading_);
    groupeContent_ = new QWidget;
    auto* gv = new QVBoxLayout(groupeContent_);
    gv->setContentsMargins(0, 0, 0, 0);
    gv->addWidget(new QLabel(QString::fromUtf8("Assignez ce client à une catégorie :")));
    gv->addWidget(cfsFieldLabel(QString::fromUtf8("Catégorie"), groupeContent_));
    groupeCombo_ = new QComboBox;
    groupeCombo_->setObjectName("groupe");
    connect(groupeCombo_, &QComboBox::activated, this, [this](int i) {
        const QString id = groupeCombo_->itemData(i).toString();
        // As with the payer, the empty value of the first entry means no group.
        selectGroupe(id.isEmpty() ? std::nullopt : std::optional<std::string>(cfsS(id)));
    });
    gv->addWidget(groupeCombo_);
    groupeInfo_ = new QFrame;
    groupeInfo_->setObjectName("groupeInfo");
    auto* gi = new QVBoxLayout(groupeInfo_);
    groupeInfoNom_ = new QLabel(groupeInfo_);
    groupeInfoNom_->setFont(AppTheme::textFont(14, QFont::DemiBold));
    groupeInfoDescription_ = new QLabel(groupeInfo_);
    groupeInfoDescription_->setWordWrap(true);
    gi->addWidget(groupeInfoNom_);
    gi->addWidget(groupeInfoDescription_);
    gv->addWidget(groupeInfo_);
    groupe->addWidget(groupeContent_);
    groupe->addStretch(1);
    mv->addWidget(pg);

    // Individual discount.
    QVBoxLayout* remise = nullptr;
    mv->addWidget(card("discount", "Remise individuelle", nullptr, &remise));
    remise->addWidget(new QLabel(QString::fromUtf8("Appliquer une remise spécifique à ce client")));
    auto* choix = new QHBoxLayout;
    remisePourcentage_ = new QPushButton("Pourcentage");
    remisePourcentage_->setObjectName("remisePourcentage");
    remiseMontant_ = new QPushButton("Montant");
    remiseMontant_->setObjectName("remiseMontant");
    for (auto* b : {remisePourcentage_, remiseMontant_}) {
        b->setStyleSheet(QString("QPushButton { background: white; color: %1; border: 1px solid %1; border-radius: 8px;"
                                 " padding: 6px 14px; } QPushButton:checked { background: %1; color: white; }")
                             .arg(QColor::fromRgba(AppTheme::primary).name()));
        b->setCheckable(true);
        // Auto-exclusion works among siblings, and both buttons get the same parent through this
        // layout, so checking one releases the other.
        b->setAutoExclusive(true);
        choix->addWidget(b);
    }
    choix->addStretch(1);
    // Bound to clicked, which setChecked() does not emit, so refreshRemise() can set the buttons
    // without calling back here.
    connect(remisePourcentage_, &QPushButton::clicked, this, [this] { setTypeRemise("pourcentage"); });
    connect(remiseMontant_, &QPushButton::clicked, this, [this] { setTypeRemise("montant"); });
    remise->addLayout(choix);
    remiseLabel_ = cfsFieldLabel("", this);
    remise->addWidget(remiseLabel_);
    remiseInput_ = new NumberField(NumberField::money());
    // The opening value is set before the connection below is made, so showing it does not write
    // the text, possibly reformatted by the field, back into the state.
    remiseInput_->setText(cfsQ(state_.remise));
    remiseInput_->setObjectName("remiseController");
    connect(remiseInput_, &QLineEdit::textChanged, this, [this](const QString& t) { state_.remise = cfsS(t); });
    remise->addWidget(remiseInput_);
    mv->addStretch(1);

    // Side panel.
    sidePanel_ = new QWidget(content);
    auto* sv = new QVBoxLayout(sidePanel_);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(16);
    QVBoxLayout* prefs = nullptr;
    sv->addWidget(card("notifications", "Preferences de communication", nullptr, &prefs));
    // Each row names the state's flag by a member pointer, so one loop builds the three boxes and
    // no handler has to be written per preference.
    struct Pref {
        const char* name;
        const char* title;
        const char* line;
        bool ClientFormState::*field;
    };
    for (const Pref& p : {Pref{"accepteSMS", "Accepte les SMS", "Recevoir des SMS", &ClientFormState::accepteSMS},
                          Pref{"accepteWhatsApp", "Accepte WhatsApp", "Recevoir des messages WhatsApp",
                               &ClientFormState::accepteWhatsApp},
                          Pref{"accepteMail", "Accepte les emails", "Recevoir des emails", &ClientFormState::accepteMail}}) {
        auto* box = new QCheckBox(QString::fromUtf8(p.title));
        box->setObjectName(p.name);
        box->setChecked(state_.*(p.field));
        // The member pointer is copied into the handler, since the row it comes from is a
        // temporary of this loop.
        connect(box, &QCheckBox::toggled, this, [this, f = p.field](bool on) { state_.*f = on; });
        prefs->addWidget(box);
        auto* l = new QLabel(QString::fromUtf8(p.line));
        l->setStyleSheet("color: #8A8A8A; font-size: 12px; margin-left: 24px;");
        prefs->addWidget(l);
    }
    QVBoxLayout* apercu = nullptr;
    sv->addWidget(card("visibility", "Apercu", nullptr, &apercu));
    previewImage_ = new SyncedImageWidget({.service = services_.images});
    previewImage_->setObjectName("apercuPhoto");
    previewImage_->setCategory("clients");
    previewImage_->setFixedSize(88, 88);
    previewImage_->setBorderRadius(44);
    previewImage_->setFit(SyncedImageWidget::Fit::cover);
    apercu->addWidget(previewImage_, 0, Qt::AlignHCenter);
    previewNom_ = new QLabel;
    previewNom_->setObjectName("apercuNom");
    previewNom_->setFont(AppTheme::textFont(16, QFont::DemiBold));
    previewNom_->setAlignment(Qt::AlignCenter);
    apercu->addWidget(previewNom_);
    previewGroupe_ = new QLabel;
    previewGroupe_->setObjectName("apercuGroupe");
    previewGroupe_->setAlignment(Qt::AlignCenter);
    apercu->addWidget(previewGroupe_, 0, Qt::AlignHCenter);
    sv->addStretch(1);

    // The order counts: applyLayout() addresses the form as item 0 and the side panel as item 1.
    body_->addWidget(mainForm_, 2);
    body_->addWidget(sidePanel_, 1);

    // Comes last, when the widgets exist. The header is refreshed before the final preview because
    // it stores the term that the preview uses for an empty name.
    rebuildFields();
    refreshHeader();
    refreshTiersCard();
    refreshGroupeCard();
    refreshPhoto();
    refreshRemise();
    refreshPreview();
}

// Adapts the built widgets to the present width: on a mobile layout the panels are stacked at
// their own heights, otherwise they share the width two to one. Widgets are kept and only
// rearranged, so nothing typed is touched.
void ClientFormScreen::applyLayout() {
    if (!body_) return;
    const bool mobile = deviceTypeOf(this) == DeviceType::mobile;
    body_->setDirection(mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    body_->setStretch(0, mobile ? 0 : 2);
    body_->setStretch(1, mobile ? 0 : 1);
    photoGroupeRow_->setDirection(mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The back arrow stays in the header, so the form can still be left when this button is
    // hidden.
    cancel_->setVisible(!mobile);
    // On a narrow screen only the icon is left, and the tooltip carries the name.
    nouveauGroupe_->setText(mobile ? "" : "Nouvelle grille tarifaire");
}

void ClientFormScreen::refreshHeader() {
    const QString terme = cfsQ(AppTerminologyService::instance().singularLower("crm_clients", "client"));
    title_->setText(isEdit() ? "Modifier le " + terme : "Nouveau " + terme);
    subtitle_->setText(isEdit() ? cfsQ(edite_->code) : QString::fromUtf8("Créer un nouveau ") + terme);
    // The term is stored on the label so that refreshPreview(), which runs at each typed letter,
    // need not ask the terminology service again.
    previewNom_->setProperty("terme", terme);
    refreshPreview();
}

void ClientFormScreen::refreshPreview() {
    if (!previewNom_) return;
    const QString nom = nomInput_ ? nomInput_->text() : cfsQ(state_.nom);
    const QString terme = previewNom_->property("terme").toString();
    previewNom_->setText(nom.isEmpty() ? "Nom du " + terme : nom);
    // The initial comes from the name as shown: "DUPONT" gives "D", and an empty name gives "?".
    const QString initiale = nom.isEmpty() ? "?" : nom.left(1).toUpper();
    previewImage_->setPlaceholder([initiale](QWidget* parent) {
        auto* l = new QLabel(initiale, parent);
        l->setObjectName("apercuInitiales");
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet("background: #006699; color: white; border-radius: 44px; font-size: 32px; font-weight: 600;");
        return l;
    });
    previewImage_->setImage(state_.photoPath);
    // Points into groupes_ and is used within this call only, as the next load replaces the list.
    // A selected id that is not in the list hides the badge.
    const Groupe* g = nullptr;
    if (state_.selectedGroupeId)
        for (const auto& x : groupes_)
            if (x.id == *state_.selectedGroupeId) g = &x;
    previewGroupe_->setVisible(g != nullptr);
    if (g) {
        const QString c = cfsColourName(g->couleur);
        previewGroupe_->setText(cfsQ(g->nom));
        previewGroupe_->setStyleSheet(QString("color: %1; border: 1px solid %1; border-radius: 8px; padding: 2px 8px;").arg(c));
    }
}

// --- field rows -----------------------------------------------------------------------------------

QLineEdit* ClientFormScreen::lineEdit(const std::string& key, const QString& label) {
    // The text is set before the handler is connected, so building a row does not write into the
    // state. From then on each change is stored under the key, which is what lets rebuildFields()
    // discard the widget.
    auto* e = new QLineEdit(cfsQ(state_.texte(key)));
    e->setObjectName(cfsQ("champ_" + key));
    e->setPlaceholderText(label);
    connect(e, &QLineEdit::textChanged, this, [this, key](const QString& t) { state_.controllers[key] = cfsS(t); });
    return e;
}

QWidget* ClientFormScreen::buildTextInput(const std::string& key, const std::string& label, TypeChampFormulaire type,
                                          bool base) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(cfsFieldLabel(cfsQ(label), w));
    auto* e = lineEdit(key, cfsQ(label));
    // A number is typed freely ("1 250 000" pasted, "2,5") and read by the
    // number kit: no validator cuts what the user typed.
    (void)base;
    (void)type;
    v->addWidget(e);
    auto* err = cfsErrorLabel(w, key);
    // Registered under the key that the state's check reports, so applyErrors() can find the
    // label; a rebuild replaces the entry.
    errorLabels_[key] = err;
    v->addWidget(err);
    return w;
}

// One address is edited as three texts stored under derived keys: the key "adresses" gives
// "adresses_complete", "adresses_ville" and "adresses_pays". Each part has its own input and error
// label.
QWidget* ClientFormScreen::buildAdresseField(const std::string& key, const std::string& label) {
    log::info("Building adresse field for champId: " + key);
    // Only missing parts are created, so a rebuild keeps what was already typed.
    for (const char* part : {"_complete", "_ville", "_pays"})
        if (!state_.controllers.count(key + part)) state_.controllers[key + part] = "";
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    const auto bloc = [&](const std::string& part, const QString& suffix) {
        auto* b = new QWidget;
        auto* bv = new QVBoxLayout(b);
        bv->setContentsMargins(0, 0, 0, 0);
        bv->setSpacing(4);
        bv->addWidget(cfsFieldLabel(cfsQ(label) + suffix, b));
        bv->addWidget(lineEdit(key + part, cfsQ(label) + suffix));
        auto* err = cfsErrorLabel(b, key + part);
        errorLabels_[key + part] = err;
        bv->addWidget(err);
        return b;
    };
    v->addWidget(bloc("_complete", " (complete)"));
    auto* row = new QHBoxLayout;
    row->addWidget(bloc("_ville", " (ville)"));
    row->addWidget(bloc("_pays", " (pays)"));
    v->addLayout(row);
    return w;
}

QWidget* ClientFormScreen::buildDateBox(const std::string& key, const std::string& label, bool base, bool obligatoire) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(cfsFieldLabel(cfsQ(label), w));
    auto* b = new QPushButton;
    b->setObjectName(cfsQ("champ_" + key));
    b->setIcon(AppTheme::icon("calendar_today", QColor(0x8A, 0x8A, 0x8A), 18));
    // Reversing the direction puts the calendar icon after the text; the style sheet keeps the
    // text itself on the left.
    b->setLayoutDirection(Qt::RightToLeft);
    b->setStyleSheet("QPushButton { text-align: left; background: #F7F7F7; border: 1px solid #E5E5E5; border-radius: 8px; padding: 8px; }");
    const auto it = state_.dates.find(key);
    if (it != state_.dates.end() && it->second) {
        const DateTime l = it->second->toLocal();
        // Day and month are padded to two digits: 5 March 2024 shows as 05/03/2024. Without a date
        // the button stays blank.
        b->setText(QString("%1/%2/%3").arg(l.day(), 2, 10, QChar('0')).arg(l.month(), 2, 10, QChar('0')).arg(l.year()));
    }
    // Passes on whether this is a base field, because the date limits and the check after the
    // dialog depend on it.
    connect(b, &QPushButton::clicked, this, [this, key, base] { selectDateForField(key, base); });
    v->addWidget(b);
    auto* err = cfsErrorLabel(w, key);
    errorLabels_[key] = err;
    if (base && obligatoire && (it == state_.dates.end() || !it->second)) {
        // Shown whenever no date is set, not only after a check.
        err->setText(cfsQ(label + " est obligatoire"));
        err->show();
    }
    v->addWidget(err);
    return w;
}

// Waits in a modal dialog, then stores the chosen day and rebuilds the rows so that the button
// shows it. Base fields and custom fields have different limits and starting days.
void ClientFormScreen::selectDateForField(const std::string& key, bool base) {
    QDialog d(this);
    d.setObjectName("datePicker");
    auto* v = new QVBoxLayout(&d);
    auto* cal = new QCalendarWidget(&d);
    const DateTime now = MongoSyncService::now().toLocal();
    cal->setMinimumDate(QDate(1900, 1, 1));
    // A base date cannot lie after today, by the synchronised clock in local time; a custom date
    // may go up to the year 2100.
    cal->setMaximumDate(base ? QDate(now.year(), now.month(), now.day()) : QDate(2100, 1, 1));
    const auto it = state_.dates.find(key);
    if (it != state_.dates.end() && it->second) {
        const DateTime l = it->second->toLocal();
        cal->setSelectedDate(QDate(l.year(), l.month(), l.day()));
    } else {
        // With no date yet, the calendar opens on 1 January 2005 for a base field and on today for
        // a custom one. Cancelling does not store this starting day.
        cal->setSelectedDate(base ? QDate(2005, 1, 1) : QDate(now.year(), now.month(), now.day()));
    }
    v->addWidget(cal);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    v->addWidget(buttons);
    if (d.exec() == QDialog::Accepted) {
        const QDate q = cal->selectedDate();
        // Built as a local date because the button converts to local time before showing it; a UTC
        // midnight could show the day before or after.
        state_.dates[key] = DateTime::local(q.year(), q.month(), q.day());
        rebuildFields();
    }
    // Base fields are checked again even after a cancel. This runs after the rebuild, so the
    // messages go to the labels now on screen.
    if (base) applyErrors(state_.verifier());
}

QWidget* ClientFormScreen::buildSwitch(const std::string& key, const std::string& label) {
    auto* box = new QCheckBox(cfsQ(label));
    box->setObjectName(cfsQ("champ_" + key));
    // "1" and "true" in any letter case read as on and everything else, empty included, as off. A
    // toggle writes "1" or "0", while an untouched box leaves the stored text as it was.
    const std::string t = text::toLower(state_.texte(key));
    box->setChecked(t == "1" || t == "true");
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) { state_.controllers[key] = on ? "1" : "0"; });
    return box;
}

QWidget* ClientFormScreen::buildChoice(const std::string& key, const std::string& label,
                                       const std::vector<std::string>& options) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(cfsFieldLabel(cfsQ(label), w));
    auto* c = new QComboBox;
    c->setObjectName(cfsQ("champ_" + key));
    for (const auto& o : options) c->addItem(cfsQ(o));
    const auto found = std::find(options.begin(), options.end(), state_.texte(key));
    // A stored value that is not among the options shows as no selection and not as the first
    // option. The value itself stays in the state until the user picks another.
    c->setCurrentIndex(found == options.end() ? -1 : static_cast<int>(found - options.begin()));
    connect(c, &QComboBox::activated, this, [this, key, c](int i) { state_.controllers[key] = cfsS(c->itemText(i)); });
    v->addWidget(c);
    return w;
}

// Chooses the editor from the field's type; types without a case of their own get a text input.
// Only the date editor needs to know here whether the field is required, because it shows its
// message without waiting for a check.
QWidget* ClientFormScreen::buildBaseFieldInput(const ChampDeBase& champ) {
    if (!state_.controllers.count(champ.id)) state_.controllers[champ.id] = "";
    const bool obligatoire = state_.estObligatoire(champ.id);
    switch (champ.type) {
    case CfsT::date: return buildDateBox(champ.id, champ.label, true, obligatoire);
    case CfsT::adresse: return buildAdresseField(champ.id, champ.label);
    case CfsT::booleen: return buildSwitch(champ.id, champ.label);
    case CfsT::liste: {
        const auto it = state_.options.find(champ.id);
        return buildChoice(champ.id, champ.label, it == state_.options.end() ? std::vector<std::string>{} : it->second);
    }
    default: return buildTextInput(champ.id, champ.label, champ.type, true);
    }
}

// The counterpart for custom fields. The two false flags make a date neither required nor limited
// to today.
QWidget* ClientFormScreen::buildCustomFieldInput(const ChampPersoFormulaire& champ) {
    switch (champ.type) {
    case CfsT::date: return buildDateBox(champ.id, champ.label, false, false);
    case CfsT::adresse: return buildAdresseField(champ.id, champ.label);
    case CfsT::booleen: return buildSwitch(champ.id, champ.label);
    case CfsT::liste: return buildChoice(champ.id, champ.label, {});
    default: return buildTextInput(champ.id, champ.label, champ.type, false);
    }
}

// Replaces the whole block of dynamic rows from the state. It runs when settings arrive, a date is
// picked or a custom field is removed; the texts survive because each input has already written
// them to state_.
void ClientFormScreen::rebuildFields() {
    // The map points at labels that are about to go, so it is emptied before they are deleted. The
    // name's label is not part of the block and goes back in.
    errorLabels_.clear();
    errorLabels_["nom"] = nomError_;
    if (fieldsHost_) {
        fieldsBox_->removeWidget(fieldsHost_);
        // Deletion is deferred because the call may come from a click on a button inside this very
        // block.
        fieldsHost_->deleteLater();
    }
    fieldsHost_ = new QWidget;
    fieldsHost_->setObjectName("champs");
    auto* v = new QVBoxLayout(fieldsHost_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    int rowIndex = 0;
    for (const auto& row : state_.paramFieldRows()) {
        auto* r = new QWidget(fieldsHost_);
        r->setObjectName("rangee_" + QString::number(rowIndex++));
        r->setProperty("champs", static_cast<int>(row.size()));
        auto* h = new QHBoxLayout(r);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        // Equal stretch lets the fields of a row share its width evenly.
        for (const auto& c : row) h->addWidget(buildBaseFieldInput(c), 1);
        v->addWidget(r);
    }
    for (const auto& c : state_.customFieldsSorted()) {
        auto* r = new QWidget(fieldsHost_);
        r->setObjectName(cfsQ("perso_" + c.id));
        auto* h = new QHBoxLayout(r);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(buildCustomFieldInput(c), 1);
        auto* remove = new QPushButton(AppTheme::icon("remove_circle", QColor::fromRgba(AppTheme::failure), 20), "", r);
        remove->setObjectName(cfsQ("retirer_" + c.id));
        remove->setFlat(true);
        remove->setProperty("variant", "text");
        remove->setToolTip("Retirer");
        // The id is copied for the handler, which removes the field from the state and then
        // rebuilds this block.
        connect(remove, &QPushButton::clicked, this, [this, id = c.id] {
            state_.removeChampPerso(id);
            rebuildFields();
        });
        h->addWidget(remove, 0, Qt::AlignBottom);
        v->addWidget(r);
    }
    fieldsBox_->addWidget(fieldsHost_);
    // The new labels start hidden, so the last known errors are put back on them.
    applyErrors(errors_);
}

void ClientFormScreen::applyErrors(const std::map<std::string, std::string>& errors) {
    // rebuildFields() passes errors_ itself; assigning a std::map to itself leaves it intact, so
    // the lookups below still see the entries.
    errors_ = errors;
    for (auto& [key, label] : errorLabels_) {
        if (!label) continue;
        const auto it = errors.find(key);
        const ChampDeBase* c = state_.champDeBase(key);
        // A required base date without a value shows its message even when the given map has no
        // entry for it, so an empty map hides the other messages but not this one.
        const bool dateVide = c && c->type == CfsT::date && state_.estObligatoire(key) &&
                              (!state_.dates.count(key) || !state_.dates.at(key));
        // A reported error comes first, then the empty required date, and otherwise the label is
        // hidden. An error whose key has no label is not displayed here, though save() still stops
        // on it.
        if (it != errors.end()) {
            label->setText(cfsQ(it->second));
            label->show();
        } else if (dateVide) {
            label->setText(cfsQ(c->label + " est obligatoire"));
            label->show();
        } else {
            label->hide();
        }
    }
}

// --- payer organisation, photo, group, discount ---------------------------------------------------

void ClientFormScreen::loadTiersPayants() {
    loadingTiersPayants_ = true;
    refreshTiersCard();
    IsarDatabaseService* db = &services_.db();
    QPointer<ClientFormScreen> self(this);
    tiersLoad_->start(
        [db, self]() -> std::function<void()> {
            auto all = db->getTiersPayants();
            // Inactive payers are not offered. The rest are sorted by a plain comparison of bytes,
            // which puts capitals before small letters; equal names keep the database's order.
            std::erase_if(all, [](const TiersPayant& t) { return !t.actif; });
            std::stable_sort(all.begin(), all.end(), [](const TiersPayant& a, const TiersPayant& b) { return a.nom < b.nom; });
            return [self, all = std::move(all)] {
                self->tiersPayants_ = all;
                self->loadingTiersPayants_ = false;
                self->refreshTiersCard();
            };
        },
        [self](const QString&) {
            // A failed read leaves only the entry without a payer, but the selected id in the
            // state is not touched.
            self->tiersPayants_.clear();
            self->loadingTiersPayants_ = false;
            self->refreshTiersCard();
        });
}

void ClientFormScreen::selectTiersPayant(const std::optional<std::string>& id) {
    state_.selectedTiersPayantId = id;
    refreshTiersCard();
}

// Refills the list and the coverage lines from the state. Both are rebuilt in full, so it can be
// called at any time after buildUi(), during a load too.
void ClientFormScreen::refreshTiersCard() {
    tiersLoading_->setVisible(loadingTiersPayants_);
    tiersCombo_->setVisible(!loadingTiersPayants_);
    tiersCombo_->clear();
    tiersCombo_->addItem("Aucun tiers payant", QString());
    int current = 0;
    const TiersPayant* choisi = nullptr;
    for (std::size_t i = 0; i < tiersPayants_.size(); ++i) {
        tiersCombo_->addItem(cfsQ(tiersPayants_[i].nom), cfsQ(tiersPayants_[i].id));
        if (state_.selectedTiersPayantId && tiersPayants_[i].id == *state_.selectedTiersPayantId && !choisi) {
            // Entry 0 is the one without a payer, so the payer at index 2 is entry 3. If an id
            // occurs twice, the first one is selected.
            current = static_cast<int>(i) + 1;
            choisi = &tiersPayants_[i];
        }
    }
    tiersCombo_->setCurrentIndex(current);
    while (auto* item = couvertureLines_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // A selected id that is not in the list shows as no payer and hides the coverage, while the
    // state keeps the id.
    couverture_->setVisible(!loadingTiersPayants_ && choisi);
    if (!choisi) return;
    for (const auto& [label, valeur] : couvertureInfo(*choisi)) {
        // The line is rich text, so label and value are escaped; a "<" or "&" in them would
        // otherwise be read as markup.
        auto* l = new QLabel(QString("<span style='color:#6B6B6B'>%1</span>&nbsp;&nbsp;<b>%2</b>")
                                 .arg(label.toHtmlEscaped(), valeur.toHtmlEscaped()));
        l->setObjectName("couverture_" + label);
        l->setProperty("valeur", valeur);
        couvertureLines_->addWidget(l);
    }
}

void ClientFormScreen::pickImageFile(const QString& path) {
    // Only a regular image file of at most the store's limit is kept.
    const QFileInfo info(path);
    // An empty reason means accepted. The size is tested before the picture is decoded, so an
    // oversized file is refused without being read; a file of exactly 20971520 bytes passes.
    QString raison;
    if (!info.exists() || !info.isFile())
        raison = "le fichier n'est pas un fichier ordinaire";
    else if (info.size() > kCfsPhotoMaxBytes)
        raison = QString::fromUtf8("le fichier dépasse 20 Mo");
    else if (QImageReader(path).read().isNull())
        raison = "le fichier n'est pas une image lisible";
    if (!raison.isEmpty()) {
        showError("Erreur lors de la selection: " + raison);
        return;
    }
    // The file is copied only when the client is saved, so the absolute path is kept and a change
    // of working directory in between does no harm.
    state_.photoPath = cfsS(info.absoluteFilePath());
    state_.photoChanged = true;
    // The copy kept from a failed save belongs to the previous choice; left in place, save() would
    // reuse it instead of storing this file.
    photoStockee_.reset();
    refreshPhoto();
    refreshPreview();
}

void ClientFormScreen::removeImage() {
    state_.photoPath.reset();
    // Marks the removal as a change. With no path, save() stores no image and passes an empty
    // photo on to the client.
    state_.photoChanged = true;
    photoStockee_.reset();
    refreshPhoto();
    refreshPreview();
}

void ClientFormScreen::refreshPhoto() {
    // Relies on the add button being a direct page of the photo stack, whose pages have the stack
    // as their parent; wrapping the button in another widget would break this cast.
    auto* stack = static_cast<QStackedWidget*>(photoEmpty_->parentWidget());
    stack->setCurrentWidget(state_.photoPath ? photoFull_ : photoEmpty_);
    photoImage_->setImage(state_.photoPath);
}

void ClientFormScreen::setTypeRemise(const std::string& type) {
    state_.typeRemise = type;
    refreshRemise();
}

// Any type other than "pourcentage" is treated as an amount. Only the buttons and texts change: a
// typed 10 stays 10 when the user switches from one kind to the other.
void ClientFormScreen::refreshRemise() {
    const bool pct = state_.typeRemise == "pourcentage";
    remisePourcentage_->setChecked(pct);
    remiseMontant_->setChecked(!pct);
    remiseLabel_->setText(pct ? "Remise (%)" : "Remise (FCFA)");
    remiseInput_->setPlaceholderText(remiseLabel_->text());
}

// Reads the groups again and redraws the card and the preview. The optional callback runs only
// after a successful read, when groupes_ already holds the new list.
void ClientFormScreen::loadGroupes(std::function<void()> then) {
    loadingGroupes_ = true;
    refreshGroupeCard();
    // Read where the group dialog stores them: the database here, else the server.
    IsarDatabaseService* db = &services_.db();
    QPointer<ClientFormScreen> self(this);
    groupesLoad_->start(
        [db, self, then]() -> std::function<void()> {
            auto list = db->getGroupes();
            return [self, list = std::move(list), then] {
                self->groupes_ = list;
                auto& sel = self->state_.selectedGroupeId;
                // A selected group that no longer exists is dropped from the state, so it is not
                // saved with the client.
                if (sel && std::none_of(list.begin(), list.end(), [&](const Groupe& g) { return g.id == *sel; }))
                    sel.reset();
                self->loadingGroupes_ = false;
                // Called after the selection was checked and before the redraw, so a group chosen
                // by the callback appears at once in the card and the preview.
                if (then) then();
                self->refreshGroupeCard();
                self->refreshPreview();
            };
        },
        [self](const QString&) {
            // On failure the previous list and the selection stay, and the callback is not run.
            self->loadingGroupes_ = false;
            self->refreshGroupeCard();
        });
}

void ClientFormScreen::selectGroupe(const std::optional<std::string>& id) {
    state_.selectedGroupeId = id;
    refreshGroupeCard();
    // The preview shows the group's badge, so it has to follow the choice.
    refreshPreview();
}

// Rebuilds the list and the frame with the chosen group's name and description. Group entries
// start at 1, after the one without a group, and carry the group id as their value.
void ClientFormScreen::refreshGroupeCard() {
    groupeLoading_->setVisible(loadingGroupes_);
    groupeContent_->setVisible(!loadingGroupes_);
    groupeCombo_->clear();
    groupeCombo_->addItem("Aucun groupe", QString());
    int current = 0;
    const Groupe* choisi = nullptr;
    for (std::size_t i = 0; i < groupes_.size(); ++i) {
        QPixmap dot(12, 12);
        dot.fill(Qt::transparent);
        {
            // The painter has its own scope so that it has finished with the pixmap before the
            // icon is made from it.
            QPainter p(&dot);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(cfsColourName(groupes_[i].couleur)));
            p.setPen(Qt::NoPen);
            p.drawEllipse(0, 0, 12, 12);
        }
        groupeCombo_->addItem(QIcon(dot), cfsQ(groupes_[i].nom), cfsQ(groupes_[i].id));
        if (state_.selectedGroupeId && groupes_[i].id == *state_.selectedGroupeId && !choisi) {
            current = static_cast<int>(i) + 1;
            choisi = &groupes_[i];
        }
    }
    groupeCombo_->setCurrentIndex(current);
    groupeInfo_->setVisible(choisi != nullptr);
    if (choisi) {
        const QString c = cfsColourName(choisi->couleur);
        groupeInfo_->setStyleSheet(QString("QFrame#groupeInfo { border: 1px solid %1; border-radius: 8px; }").arg(c));
        groupeInfoNom_->setText(cfsQ(choisi->nom));
        groupeInfoNom_->setStyleSheet(QString("color: %1;").arg(c));
        groupeInfoDescription_->setText(cfsQ(choisi->description.value_or("")));
        // A group without a description hides the line instead of leaving a gap.
        groupeInfoDescription_->setVisible(choisi->description.has_value());
    }
}

// Opens the dialog without waiting and returns it, or null when no user is connected. The dialog
// deletes itself on closing, so a caller must not keep the bare pointer beyond that.
QDialog* ClientFormScreen::showCreateGroupeDialog() {
    const auto& user = services_.userService().currentUser();
    if (!user) return nullptr;
    auto* d = new QDialog(this);
    d->setObjectName("nouvelleGrilleDialog");
    d->setWindowTitle("Nouvelle grille tarifaire");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setStyleSheet(cfsInputStyle());
    auto* v = new QVBoxLayout(d);
    auto* titre = new QLabel("Nouvelle grille tarifaire", d);
    titre->setFont(AppTheme::textFont(17, QFont::DemiBold));
    v->addWidget(titre);
    v->addWidget(cfsFieldLabel("Nom du groupe *", d));
    auto* nom = new QLineEdit(d);
    nom->setObjectName("nomGroupe");
    nom->setPlaceholderText("Ex: VIP, Grossiste...");
    v->addWidget(nom);
    v->addWidget(cfsFieldLabel("Description", d));
    auto* description = new QLineEdit(d);
    description->setObjectName("descriptionGroupe");
    description->setPlaceholderText("Optionnel");
    v->addWidget(description);
    v->addWidget(cfsFieldLabel("Couleur", d));
    auto* swatches = new QHBoxLayout;
    // Shared, because the swatch handlers and the create handler use the colour long after this
    // method has returned. It starts with the first colour, the swatch checked below.
    auto couleur = std::make_shared<std::string>(std::string(Groupe::availableColors[0]));
    std::vector<QPushButton*> boutons;
    for (const auto c : Groupe::availableColors) {
        auto* b = new QPushButton(d);
        b->setObjectName(cfsQ("couleur_" + std::string(c)));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setFixedSize(28, 28);
        b->setChecked(c == Groupe::availableColors[0]);
        b->setStyleSheet(QString("QPushButton { background: %1; border-radius: 14px; border: none; }"
                                 " QPushButton:checked { border: 3px solid #1A1A1A; }")
                             .arg(cfsColourName(std::string(c))));
        connect(b, &QPushButton::clicked, d, [couleur, c] { *couleur = std::string(c); });
        swatches->addWidget(b);
    }
    swatches->addStretch(1);
    v->addLayout(swatches);
    auto* erreur = new QLabel(d);
    erreur->setObjectName("erreurGroupe");
    erreur->setWordWrap(true);
    erreur->setStyleSheet(QString("color: %1;").arg(QColor::fromRgba(AppTheme::failure).name()));
    erreur->hide();
    v->addWidget(erreur);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* annuler = new QPushButton("Annuler", d);
    annuler->setObjectName("annulerGroupe");
    annuler->setProperty("variant", "outlined");
    auto* creer = new QPushButton(QString::fromUtf8("Créer"), d);
    creer->setObjectName("creerGroupe");
    creer->setDefault(true);
    actions->addWidget(annuler);
    actions->addWidget(creer);
    v->addLayout(actions);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);

    auto* load = new ventes::LatestLoad(d);
    connect(d, &QObject::destroyed, d, [load] { delete load; });
    QPointer<ClientFormScreen> self(this);
    QPointer<QDialog> dialog(d);
    // One group per dialog: its id and key kept across presses, so that a
    // press after a lost answer meets the group the first one stored.
    const std::string groupeId = DataRepository::generateId("grp");
    auto creation = std::make_shared<LanActionEnAttente>();
    connect(creer, &QPushButton::clicked, d, [=, this] {
        const std::string n = text::trim(cfsS(nom->text()));
        // A name that is empty or made of spaces is ignored without a message, and the dialog
        // stays open.
        if (n.empty()) return;
        // The user and the right are read at the press, since they may have changed while the
        // dialog was open.
        const auto& u = services_.userService().currentUser();
        if (!u || !peutCreerGroupe(*u)) {
            erreur->setText(kCfsRefus);
            erreur->show();
            return;
        }
        const DateTime now = MongoSyncService::now();
        const std::string desc = text::trim(cfsS(description->text()));
        Groupe g{.id = groupeId,
                 .nom = n,
                 .description = desc.empty() ? std::nullopt : std::optional<std::string>(desc),
                 .couleur = *couleur,
                 .iconeNom = "label",
                 .actif = true,
                 .createdAt = now,
                 .updatedAt = now,
                 .createdBy = u->id,
                 .createdByName = u->fullName()};
        // Blocks a second press while the group is being stored. Only the failure step enables the
        // button again; success closes the dialog.
        creer->setEnabled(false);
        erreur->hide();
        IsarDatabaseService* db = &services_.db();
        load->start(
            [db, g, creation, self, dialog]() -> std::function<void()> {
                QString raison;
                try {
                    // The keyed action gets the same group id at each press of this dialog, and
                    // the group itself is written without any members.
                    creation->executer({g.id}, [&] { enregistrerGroupeEtMembres(*db, g, std::nullopt, {}, {}); });
                } catch (const LanOperationAppliedOtherwise& e) {
                    // Made with the first press's values: that group is the
                    // one chosen, and the user hears the correction was not applied.
                    raison = QString::fromUtf8(e.what());
                }
                return [self, dialog, id = g.id, raison] {
                    // The dialog is accepted even if the form has gone meanwhile; the message and
                    // the reload need the form.
                    if (dialog) dialog->accept();
                    if (!self || self->closing_) return;
                    if (!raison.isEmpty()) self->showError("Erreur: " + raison);
                    QPointer<ClientFormScreen> s = self;
                    // The group list is read again and not extended by hand, so the selection is
                    // made on the groups as they are stored.
                    self->loadGroupes([s, id] {
                        // The created group, found by its id: the list's last
                        // entry may be another machine's group.
                        for (const auto& x : s->groupes_)
                            if (x.id == id) s->state_.selectedGroupeId = id;
                    });
                };
            },
            [erreur, creer](const QString& message) {
                // The dialog stays open with its entries, so the user can correct them or press
                // again under the same group id.
                erreur->setText("Erreur: " + message);
                erreur->show();
                creer->setEnabled(true);
            });
    });
    d->open();
    nom->setFocus();
    return d;
}

// --- save ---------------------------------------------------------------------------------------

void ClientFormScreen::save() {
    if (isSaving_) return;
    const auto& user = services_.userService().currentUser();
    if (!user) {
        MessageBar::of(this)->showMessage(QString::fromUtf8("Utilisateur non connecté"), MessageKind::failure);
        return;
    }
    if (!peutEnregistrer(*user, isEdit())) {
        showError(kCfsRefus);
        return;
    }
    // The name is read from the input once more, because the state follows typed edits only and a
    // text set by code would be missed.
    state_.nom = cfsS(nomInput_->text());
    const auto errors = state_.verifier();
    // Applied even when there are no errors, so messages from an earlier attempt disappear.
    applyErrors(errors);
    if (!errors.empty()) return;
    isSaving_ = true;
    saveButton_->setEnabled(false);
    saveButton_->setText("...");

    // Holds what this attempt draws or stores. It is shared by the work step, which fills it, and
    // the failure step, which copies it back to the form for the next press.
    struct Tirage {
        std::optional<std::string> id, photo;
    };
    auto tirage = std::make_shared<Tirage>(Tirage{nouvelId_, photoStockee_});
    // What the work step needs is gathered here as copies and service pointers, so that step does
    // not reach into the form.
    IsarDatabaseService* database = &services_.db();
    const auto patchSession = patchSession_;
    const auto creation = creation_;
    ImageSyncService* images = &services_.imageService();
    MessagingService* messaging = &services_.messagingService();
    // A copy of the state as it was at the press: anything typed while the save runs is not part
    // of it.
    const ClientFormState state = state_;
    const users::User u = *user;
    const std::optional<Client> edite = edite_;
    // Without general settings the template stays empty, which selects the default welcome text,
    // and the sender's name is empty.
    std::optional<std::string> modele;
    std::string expediteur;
    if (const auto g = services_.parametresService().parametresGeneraux()) {
        modele = g->clients.messageCreationClient;
        expediteur = g->identite.raisonSociale;
    }
    QPointer<ClientFormScreen> self(this);
    saveLoad_->start(
        [=]() -> std::function<void()> {
            std::optional<Client> premierEnregistre;
            QString raison;
            const DateTime now = MongoSyncService::now();
            // An id is drawn only for a new client and only if no earlier press left one. If the
            // first press draws an id and its answer is lost, the second press sends the same id,
            // and both count as one creation.
            if (!edite && !tirage->id) tirage->id = DataRepository::generateId("cli");
            const std::string id = edite ? edite->id : *tirage->id;
            std::optional<std::string> photo = state.photoPath;
            // An unchanged photo keeps its stored path and is not copied again; a removed one has
            // no path and skips this block too.
            if (state.photoChanged && state.photoPath) {
                // A photo already stored by a failed attempt is reused, so repeated presses do not
                // store it again.
                if (tirage->photo) {
                    photo = tirage->photo;
                } else {
                    try {
                        // A web address is fetched by the image service, while a local file is
                        // read here and handed over as bytes.
                        if (ImageSyncService::isWebUrl(state.photoPath)) {
                            photo = images->saveImageFromUrl("clients", id, *state.photoPath);
                        } else {
                            QFile f(QString::fromStdString(*state.photoPath));
                            if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("photo illisible");
                            const QByteArray bytes = f.readAll();
                            photo = images->saveImage(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                                      "clients", id);
                        }
                        tirage->photo = photo;
                    } catch (const std::exception& e) {
                        // A photo that cannot be stored does not stop the save: the client is
                        // written with the path as it was chosen. Nothing is noted for a retry, so
                        // another press would try the copy again.
                        log::warning(std::string("Photo du client non copiée: ") + e.what());
                        photo = state.photoPath;
                    }
                }
            }
            // A new client goes in with an empty code, which creerClient() supplies; an existing
            // one keeps its own.
            Client c = state.buildClient(
                edite, u, {.id = id, .code = edite ? edite->code : std::string(), .now = now, .photo = photo});
            if (edite) {
                // Only what the user changed since the form opened: a deposit or a
                // sale meanwhile keeps its balance and totals.
                const auto ecrit = patchSession->appliquer(
                    *database, {patchSession->vers(patch_collections::kClients, c.id, edite->toJson(), c.toJson())});
                // The record returned by the patch replaces the one built here, so the saved
                // signal carries what was stored. If no object comes back, the built client is
                // used.
                if (!ecrit.empty() && ecrit.front().is_object()) c = Client::fromJson(ecrit.front());
            } else {
                // One keyed creation: the server draws the code, and a press
                // after a lost answer gets the client the first one stored.
                try {
                    creation->executer({id}, [&] { c = creerClient(*database, c); });
                } catch (const LanOperationAppliedOtherwise& e) {
                    // Corrected since that press: the client stored is the
                    // first press's, and the correction is not in it.
                    try {
                        premierEnregistre = Client::fromJson(e.firstResult());
                    } catch (const std::exception&) {
                        // The first result cannot be read as a client, so the save ends as a
                        // failure with this message.
                        throw e;
                    }
                    // From here on the stored client is used, so the welcome carries the name and
                    // code that were really created.
                    c = *premierEnregistre;
                    raison = QString::fromUtf8(e.what());
                }
            }
            // Done only after the creation has succeeded, as the message needs the drawn code. An
            // edit sends nothing.
            if (!edite) {
                const std::string message = cfsMessageBienvenue(modele, c.nom, c.code);
                // The sends run apart from the save, so the form does not wait for them. Their
                // data is copied, but the messaging service is a plain pointer and has to outlive
                // the pool's work.
                cfsGreetingPool().start([messaging, c, message, expediteur] {
                    messaging->sendWhatsApp(c, message, expediteur);
                    messaging->sendNotification(c, message, expediteur);
                });
            }
            // The client exists but lacks the latest corrections, so the form stays open to edit
            // it and does not close as saved.
            if (premierEnregistre) return [self, c, raison] { self->premiereCreationGardee(c, raison); };
            return [self, c] {
                self->isSaving_ = false;
                self->closeForm(c);
            };
        },
        [self, tirage](const QString& message) {
            // Keeps the drawn id and the stored photo, so that the next press repeats the same
            // creation instead of starting a second client.
            self->nouvelId_ = tirage->id;
            self->photoStockee_ = tirage->photo;
            self->isSaving_ = false;
            // Gives the button back with the label for the present mode, since the text was
            // replaced by dots at the press.
            self->saveButton_->setEnabled(true);
            self->saveButton_->setText(self->isEdit() ? "Enregistrer" : QString::fromUtf8("Créer"));
            self->showError("Erreur: " + message);
        });
}

}  // namespace tavrin::clients
