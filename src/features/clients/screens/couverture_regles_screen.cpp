/*
 * Shows the coverage rules of one payer as a list of cards, with buttons to add, edit and delete.
 * The constructor builds the fixed frame, then load() reads the rules and the three catalogue
 * lists together and rebuild() redraws the cards from them. Adding, editing and deleting don't
 * touch the held lists: each ends in a new load(), so the cards reflect what was read back.
 * Callbacks that can run later hold a QPointer to the screen and do nothing once it is destroyed.
 */
#include "features/clients/screens/couverture_regles_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/clients/screens/couverture_regle_form_dialog.h"
#include "features/clients/screens/tiers_payant_widgets.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/users/services/user_service.h"

namespace tavrin::clients {

namespace {

// The level is compared as plain text, so an unknown or empty one falls through to the dark grey
// at the end. The strings must match those tested in crsNiveauIcon and nomReferenceRegle; a new
// level needs a branch in all three.
QColor crsNiveauColor(const std::string& n) {
    if (n == "famille") return QColor(0xF5, 0x9E, 0x0B);
    if (n == "categorie") return QColor(0x8B, 0x5C, 0xF6);
    if (n == "article") return QColor(0x00, 0x66, 0x99);
    return QColor(0x37, 0x41, 0x51);
}

const char* crsNiveauIcon(const std::string& n) {
    if (n == "famille") return "folder";
    if (n == "categorie") return "category";
    if (n == "article") return "inventory_2";
    return "rule";
}

}  // namespace

// Resolves the name shown for a rule in three steps: the name held on the rule, then the entry
// with the same id in the list of its level, then the bare id. With refNom empty, level "famille"
// and refId "f2", a family f2 named "Antalgiques" gives "Antalgiques"; if the list has no f2, the
// text is "f2".
std::string nomReferenceRegle(const RegleCouverture& r, const std::vector<catalogue::Famille>& familles,
                              const std::vector<catalogue::Categorie>& categories,
                              const std::vector<catalogue::Article>& articles) {
    if (!r.refNom.empty()) return r.refNom;
    // One generic lambda serves the three lists because their entries all have id and nom. The
    // return type is spelled out since a string and nullopt would not deduce to the same type.
    auto find = [&](const auto& list) -> std::optional<std::string> {
        for (const auto& e : list)
            if (e.id == r.refId) return e.nom;
        return std::nullopt;
    };
    std::optional<std::string> nom;
    if (r.niveau == "famille") nom = find(familles);
    if (r.niveau == "categorie") nom = find(categories);
    if (r.niveau == "article") nom = find(articles);
    // An unknown level searches no list and ends here too, as does an article absent from the list
    // given.
    return nom.value_or(r.refId);
}

// Builds a short label from the start of the client's id, not the client's name. An id
// "client-0042" becomes "client-0…: " followed by the percentage; the ellipsis is added whatever
// the id's length.
QString texteTauxClient(const std::string& clientId, double taux) {
    // Cut by characters, not bytes.
    const QString id = tpQ(clientId);
    return id.left(8) + QString::fromUtf8("…: ") + QString::number(pourcentageCouverture(taux)) + "%";
}

// The frame must exist before load(), which calls rebuild() at once and writes to the counter and
// the page stack.
CouvertureReglesScreen::CouvertureReglesScreen(TiersPayant tiersPayant, ClientScreensServices services, QWidget* parent)
    : QWidget(parent), tp_(std::move(tiersPayant)), services_(services) {
    setObjectName("couvertureReglesScreen");
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // id selector below keeps the colour from spreading to child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#couvertureReglesScreen { background: #F3F3F3; }");
    buildFrame();
    QPointer<CouvertureReglesScreen> self(this);
    // The notified value is ignored: any notification rereads everything, silently, so the list
    // stays on view instead of giving way to the progress bar.
    refreshWatch_ = services_.refresh().listen([self](const int&) {
        if (self) self->load(true);
    });
    load();
}

CouvertureReglesScreen::~CouvertureReglesScreen() = default;

// Builds what stays for the life of the screen. The title and the chips are filled here from tp_,
// and rebuild() later changes just the counter, the visible page and the cards.
void CouvertureReglesScreen::buildFrame() {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 12, 16, 12);
    auto* head = new QHBoxLayout;
    auto* back = new QToolButton;
    back->setObjectName("backBtn");
    back->setIcon(AppTheme::icon("arrow_back", QColor(0x1F, 0x29, 0x37), 22));
    connect(back, &QToolButton::clicked, this, [this] { facturation::closePage(this); });
    head->addWidget(back);
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("tune", QColor(0x00, 0x66, 0x99), 26).pixmap(26, 26));
    head->addWidget(icon);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QString::fromUtf8("Règles de couverture"));
    title->setStyleSheet("font-size: 20px; font-weight: 700; color: #1F2937;");
    auto* sub = new QLabel(tpQ(tp_.nom));
    sub->setStyleSheet("color: #6B7280;");
    titles->addWidget(title);
    titles->addWidget(sub);
    head->addLayout(titles, 1);
    auto* add = new QPushButton("Ajouter");
    add->setObjectName("addBtn");
    add->setIcon(AppTheme::icon("add", Qt::white, 18));
    add->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 8px; padding: 7px 14px; }");
    connect(add, &QPushButton::clicked, this, [this] { openForm(); });
    head->addWidget(add);
    v->addLayout(head);

    auto* info = new QHBoxLayout;
    auto* c1 = new TiersPayantChip(niveauCouvertureLabel(tp_.niveauCouverture), QColor(0x00, 0x66, 0x99));
    c1->setObjectName("chipNiveau");
    auto* c2 = tp_.couvertureParClient ? new TiersPayantChip("Taux par client", QColor(0x10, 0xB9, 0x81))
                                       : new TiersPayantChip("Taux unique", QColor(0x9C, 0xA3, 0xAF));
    c2->setObjectName("chipMode");
    auto* c3 = new TiersPayantChip("Repli: " + QString::number(pourcentageCouverture(tp_.couvertureDefaut)) + "%",
                                   QColor(0xF5, 0x9E, 0x0B));
    c3->setObjectName("chipRepli");
    counter_ = new QLabel;
    counter_->setObjectName("counter");
    counter_->setStyleSheet("color: #374151; font-weight: 600;");
    info->addWidget(c1);
    info->addWidget(c2);
    info->addWidget(c3);
    info->addStretch();
    info->addWidget(counter_);
    v->addLayout(info);

    // The order of insertion fixes the page numbers rebuild() relies on: 0 for loading, 1 for the
    // empty state, 2 for the list.
    body_ = new QStackedWidget;
    auto* loading = new QProgressBar;
    loading->setObjectName("loadingIndicator");
    // An equal minimum and maximum of 0 makes Qt show a busy animation rather than a progress
    // value.
    loading->setRange(0, 0);
    body_->addWidget(loading);
    empty_ = new QWidget;
    empty_->setObjectName("emptyState");
    auto* ev = new QVBoxLayout(empty_);
    ev->addStretch();
    auto* e1 = new QLabel(QString::fromUtf8("Aucune règle définie"));
    e1->setStyleSheet("font-size: 16px; font-weight: 600;");
    ev->addWidget(e1, 0, Qt::AlignCenter);
    ev->addWidget(new QLabel(QString::fromUtf8("Les articles sans règle ne seront pas couverts.")), 0, Qt::AlignCenter);
    auto* eb = new QPushButton(QString::fromUtf8("Ajouter une règle"));
    eb->setObjectName("emptyAdd");
    connect(eb, &QPushButton::clicked, this, [this] { openForm(); });
    ev->addWidget(eb, 0, Qt::AlignCenter);
    ev->addStretch();
    body_->addWidget(empty_);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    list_ = new QWidget;
    list_->setObjectName("rulesList");
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(8);
    scroll->setWidget(list_);
    body_->addWidget(scroll);
    v->addWidget(body_, 1);
    rebuild();
}

// A plain load switches to the progress bar first; a silent one leaves the current page until the
// new data arrives.
void CouvertureReglesScreen::load(bool silent) {
    if (!silent) {
        loading_ = true;
        rebuild();
    }
    // The pointer and the id are taken before the start, so the reading step needs nothing from
    // the widget. The database service has to outlive the read.
    IsarDatabaseService* db = &services_.db();
    const std::string id = tp_.id;
    QPointer<CouvertureReglesScreen> self(this);
    load_.start(
        [db, id, self]() -> std::function<void()> {
            auto regles = db->getReglesCouverture(id);
            auto familles = db->getFamilles();
            auto categories = db->getCategories();
            auto articles = db->getArticlesActifs();
            // Without mutable the captured vectors would be const, and the moves below would turn
            // into copies.
            return [self, regles = std::move(regles), familles = std::move(familles), categories = std::move(categories),
                    articles = std::move(articles)]() mutable {
                if (!self) return;
                self->regles_ = std::move(regles);
                self->familles_ = std::move(familles);
                self->categories_ = std::move(categories);
                self->articles_ = std::move(articles);
                self->loading_ = false;
                self->rebuild();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            // The lists keep what they held.
            showMessage(self, "Erreur: " + error, MessageKind::failure);
        });
}

// Redraws from the held lists without reading the database. The counter is updated first,
// whichever page ends up shown.
void CouvertureReglesScreen::rebuild() {
    const std::size_t n = regles_.size();
    // French plural: 0 and 1 give "règle", 2 and above "règles".
    counter_->setText(QString::number(n) + QString::fromUtf8(" règle") + (n >= 2 ? "s" : ""));
    // Loading is tested before emptiness, so a first read still under way does not show "Aucune
    // règle définie". Both early returns leave the old cards in the hidden list page.
    if (loading_) return body_->setCurrentIndex(0);
    if (regles_.empty()) return body_->setCurrentIndex(1);
    // takeAt hands over the layout item but not its widget, so each is disposed of separately; the
    // final stretch has no widget. deleteLater postpones the card's destruction to the event loop,
    // which matters if a rebuild is reached from a signal of one of its own buttons.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    QPointer<CouvertureReglesScreen> self(this);
    for (const RegleCouverture& r : regles_) {
        // Inactive rules get a grey icon, border and name, while the level chip below keeps the
        // colour of its level.
        const QColor colour = r.actif ? crsNiveauColor(r.niveau) : QColor(0x9C, 0xA3, 0xAF);
        auto* card = new QFrame;
        card->setObjectName("ruleCard");
        card->setProperty("regleId", tpQ(r.id));
        card->setStyleSheet(QString("#ruleCard { background: white; border: 1px solid %1; border-radius: 12px; }")
                                .arg(r.actif ? "#E5E5E5" : "#9CA3AF"));
        auto* v = new QVBoxLayout(card);
        auto* h = new QHBoxLayout;
        auto* icon = new QLabel;
        icon->setFixedSize(36, 36);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(AppTheme::icon(crsNiveauIcon(r.niveau), colour, 20).pixmap(20, 20));
        // The icon's tile is the same colour at alpha 30 of 255: an active "famille" rule gives
        // rgba(245,158,11,30).
        icon->setStyleSheet(QString("background: rgba(%1,%2,%3,30); border-radius: 8px; border: none;")
                                .arg(colour.red())
                                .arg(colour.green())
                                .arg(colour.blue()));
        h->addWidget(icon);
        auto* col = new QVBoxLayout;
        auto* name = new QLabel(tpQ(nomReferenceRegle(r, familles_, categories_, articles_)));
        name->setObjectName("ruleName");
        name->setStyleSheet(QString("font-weight: 700; border: none; color: %1;").arg(r.actif ? "#1F2937" : "#9CA3AF"));
        col->addWidget(name);
        auto* chips = new QHBoxLayout;
        auto* cn = new TiersPayantChip(tpQ(r.niveau), crsNiveauColor(r.niveau));
        cn->setObjectName("chip");
        chips->addWidget(cn);
        auto* cd = new TiersPayantChip(QString::fromUtf8("Défaut: ") + QString::number(pourcentageCouverture(r.tauxDefaut)) + "%",
                                       QColor(0x10, 0xB9, 0x81));
        cd->setObjectName("chip");
        chips->addWidget(cd);
        if (!r.actif) {
            auto* ci = new TiersPayantChip("Inactif", QColor(0x9C, 0xA3, 0xAF));
            ci->setObjectName("chip");
            chips->addWidget(ci);
        }
        chips->addStretch();
        col->addLayout(chips);
        h->addLayout(col, 1);
        auto* edit = new TiersPayantActionButton("edit", "Modifier", QColor(0x37, 0x41, 0x51));
        edit->setObjectName("editBtn");
        auto* del = new TiersPayantActionButton("delete", "Supprimer", QColor(0xEF, 0x44, 0x44));
        del->setObjectName("deleteBtn");
        // The rule is captured by value, because a load replaces regles_ and would leave a
        // reference dangling.
        connect(edit, &QToolButton::clicked, this, [self, r] {
            if (self) self->openForm(r);
        });
        connect(del, &QToolButton::clicked, this, [self, r] {
            if (self) self->deleteRegle(r);
        });
        h->addWidget(edit);
        h->addWidget(del);
        v->addLayout(h);
        // Rates held on a rule stay hidden when the payer does not work per client.
        if (tp_.couvertureParClient && !r.clientOverrides.empty()) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            v->addWidget(line);
            auto* l = new QLabel("Taux par client");
            l->setStyleSheet("color: #6B7280; font-size: 11px; border: none;");
            v->addWidget(l);
            auto* oc = new QHBoxLayout;
            for (const auto& [clientId, taux] : r.clientOverrides) {
                auto* chip = new TiersPayantChip(texteTauxClient(clientId, taux), QColor(0x10, 0xB9, 0x81));
                chip->setObjectName("clientChip");
                oc->addWidget(chip);
            }
            oc->addStretch();
            v->addLayout(oc);
        }
        listLayout_->addWidget(card);
    }
    // Pushes the cards to the top when they don't fill the height.
    listLayout_->addStretch();
    body_->setCurrentIndex(2);
}

// Without a rule the dialog creates one, otherwise it edits the one given. It takes its own copies
// of the payer and lists, so a refresh behind it does not alter its choices. Closing it without a
// store causes no reload.
void CouvertureReglesScreen::openForm(const std::optional<RegleCouverture>& regle) {
    auto* d = new CouvertureRegleFormDialog(tp_, regle, familles_, categories_, articles_, services_);
    QPointer<CouvertureReglesScreen> self(this);
    tpOuvrirDialogue(this, d, [self](int r) {
        if (self && r == QDialog::Accepted) self->load();
    });
}

void CouvertureReglesScreen::deleteRegle(const RegleCouverture& r) {
    QPointer<CouvertureReglesScreen> self(this);
    // The id is copied because r belongs to the button's connection, which goes with its card at a
    // rebuild, possibly before the confirmation is answered.
    const std::string id = r.id;
    tpConfirmerSuppression(this, "confirmDeleteRegle", QString::fromUtf8("Supprimer la règle ?"),
                           QString::fromUtf8("Supprimer la règle pour \"") + tpQ(nomReferenceRegle(r, familles_, categories_, articles_)) +
                               "\" ?",
                           [self, id] {
                               if (!self) return;
                               // The right is checked when the user confirms, not when the
                               // question opens, so the current user at that moment counts.
                               // Deleting a rule requires the "modifier" right on payers.
                               if (!droitTiersPayant(self->services_.userService().currentUser(), "modifier")) {
                                   showMessage(self, refusTiersPayant(), MessageKind::failure);
                                   return;
                               }
                               IsarDatabaseService* db = &self->services_.db();
                               self->deletion_.start(
                                   [db, id, self]() -> std::function<void()> {
                                       supprimerRegleCouverture(*db, id);
                                       return [self] {
                                           if (self) self->load();
                                       };
                                   },
                                   [self](const QString& error) {
                                       if (!self) return;
                                       showMessage(self, "Erreur: " + error, MessageKind::failure);
                                       // The list is reread after a failure as well, so it shows
                                       // what the database holds rather than what was expected.
                                       self->load();
                                   });
                           });
}

}  // namespace tavrin::clients
