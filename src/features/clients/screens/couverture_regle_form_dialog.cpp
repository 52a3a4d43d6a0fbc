/*
 * Creates or edits one coverage rule of a third-party payer: what it covers, its default rate and,
 * if the payer allows it, a rate per client. The fields work in whole percents while the rule
 * stores fractions, so rates are converted on opening and again in save(). regle_ decides the
 * mode: empty means a creation, filled means an edit whose changes are measured against it. save()
 * builds the rule, writes it on a worker and announces the stored version through stored(). A
 * creation whose answer was lost can be retried under the same identifier, and may turn the dialog
 * into an edit.
 */
#include "features/clients/screens/couverture_regle_form_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/number_field.h"
#include "features/clients/screens/tiers_payant_widgets.h"
#include "features/users/services/user_service.h"
#include "platform/json.h"

namespace tavrin::clients {

namespace {

// Fields open on a whole percent: a rate of 33.4 shows as "33". The user can still type a finer
// value.
QString crfPct(double pourcent) { return QString::number(std::llround(pourcent)); }

QLabel* crfLabel(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("color: #4B5563; font-size: 12px; font-weight: 600;");
    return l;
}

// A rate input selects all of its text when it is tapped.
class CrfSelectAll : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        // The selection waits for the next turn of the event loop, because the click that gives
        // the focus goes on to place the cursor and would clear it. The event itself is passed on.
        if (e->type() == QEvent::FocusIn)
            if (auto* f = qobject_cast<QLineEdit*>(o)) QTimer::singleShot(0, f, [f] { f->selectAll(); });
        return false;
    }
};

// A rate in percent, 0 to 100, read by the number kit: a text it refuses
// is said under the field and stops the save.
QLineEdit* crfPercentField(const char* name, const QString& text) {
    auto* e = new NumberField(NumberField::percent());
    e->setText(text);
    e->setObjectName(name);
    // The filter is a child of its field and is deleted with it.
    e->installEventFilter(new CrfSelectAll(e));
    return e;
}

// Whether every rate reads, each refusal shown at its field (a client's
// field hidden by the search marks itself and keeps it in its tooltip); the
// first refusal, whole, for the message bar.
QString crfRefus(const std::vector<QLineEdit*>& inputs) {
    QString first;
    // The condition calls check() before it looks at first, so every field is checked and marked
    // even once a refusal has been found. Only the first message is kept.
    for (QLineEdit* e : inputs)
        if (auto* n = qobject_cast<NumberField*>(e); n && !n->check() && first.isEmpty()) first = n->error();
    return first;
}

}  // namespace

// The client's share is what the payer leaves, rounded for display: 80 gives 20, and a share read
// as 33.5 leaves 66.5, shown as 67. The clamp keeps the result within 0 to 100.
long long partClientPourcent(const QString& partTiers) {
    const double tiers = pourcentageSaisiBorne(partTiers.toStdString());
    return std::llround(std::clamp(100 - tiers, 0.0, 100.0));
}

CouvertureRegleFormDialog::CouvertureRegleFormDialog(TiersPayant tiersPayant, std::optional<RegleCouverture> regle,
                                                     std::vector<catalogue::Famille> familles,
                                                     std::vector<catalogue::Categorie> categories,
                                                     std::vector<catalogue::Article> articles,
                                                     ClientScreensServices services, QWidget* parent)
    : QDialog(parent),
      tp_(std::move(tiersPayant)),
      regle_(std::move(regle)),
      familles_(std::move(familles)),
      categories_(std::move(categories)),
      articles_(std::move(articles)),
      services_(services) {
    setObjectName("couvertureRegleFormDialog");
    setWindowTitle(regle_ ? QString::fromUtf8("Modifier la règle") : QString::fromUtf8("Nouvelle règle de couverture"));
    // The working copies below change with the user's choices; regle_ keeps the rule as it was
    // opened, and save() compares against it.
    if (regle_) {
        niveau_ = regle_->niveau;
        refId_ = regle_->refId;
        refNom_ = regle_->refNom;
        actif_ = regle_->actif;
        // Rates are held as percents in the dialog. A stored value above 1 is taken as a percent
        // already and anything else as a fraction: 0.8 and 80 both give 80, and 1 gives 100.
        for (const auto& [id, taux] : regle_->clientOverrides) clientOverrides_[id] = taux > 1 ? taux : taux * 100;
    } else {
        // The level combo has no entry for a global level, so a new rule for such a payer starts
        // on articles.
        niveau_ = tp_.niveauCouverture == NiveauCouverture::global ? std::string("article") : std::string(enumName(tp_.niveauCouverture));
    }
    buildFrame();
    // Comes after buildFrame() because the loading page and the default-rate field must exist
    // before the clients arrive.
    if (tp_.couvertureParClient) loadClients();
}

CouvertureRegleFormDialog::~CouvertureRegleFormDialog() = default;

void CouvertureRegleFormDialog::buildFrame() {
    resize(560, 640);
    auto* v = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(windowTitle());
    title->setObjectName("title");
    title->setStyleSheet("font-size: 17px; font-weight: 700; color: #1F2937;");
    head->addWidget(title, 1);
    auto* close = new QToolButton;
    close->setObjectName("closeBtn");
    close->setIcon(AppTheme::icon("close", QColor(0x37, 0x41, 0x51), 18));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    v->addLayout(head);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* b = new QVBoxLayout(body);

    b->addWidget(crfLabel("Niveau"));
    niveauCombo_ = new QComboBox;
    niveauCombo_->setObjectName("niveauCombo");
    // Each entry carries the level's enum name as its data, the same text as in niveau_, which is
    // how findData() matches them.
    for (NiveauCouverture n : {NiveauCouverture::famille, NiveauCouverture::categorie, NiveauCouverture::article})
        niveauCombo_->addItem(niveauCouvertureLabel(n), tpQ(std::string(enumName(n))));
    niveauCombo_->setCurrentIndex(niveauCombo_->findData(tpQ(niveau_)));
    niveauCombo_->setEnabled(!regle_);  // a stored rule keeps its level
    // activated is sent for the user's choices only, so the setCurrentIndex() inside setNiveau()
    // does not come back here.
    connect(niveauCombo_, &QComboBox::activated, this, [this](int i) { setNiveau(niveauCombo_->itemData(i).toString().toStdString()); });
    b->addWidget(niveauCombo_);

    refLabel_ = crfLabel("");
    refLabel_->setObjectName("refLabel");
    b->addWidget(refLabel_);
    refCombo_ = new QComboBox;
    refCombo_->setObjectName("refCombo");
    refCombo_->setPlaceholderText(QString::fromUtf8("Sélectionner..."));
    connect(refCombo_, &QComboBox::activated, this, [this](int i) { chooseReference(refCombo_->itemData(i).toString().toStdString()); });
    b->addWidget(refCombo_);

    b->addWidget(crfLabel(QString::fromUtf8("Couverture par défaut")));
    // A new rule starts at 80 %. A stored rate follows the same reading as the clients' rates:
    // 0.75 opens as 75, and 1 as 100.
    const double defaut = regle_ ? (regle_->tauxDefaut > 1 ? regle_->tauxDefaut : regle_->tauxDefaut * 100) : 80.0;
    defaut_ = crfPercentField("defaultRate", crfPct(defaut));
    b->addWidget(tauxRow(defaut_));

    actifSwitch_ = new QCheckBox(QString::fromUtf8("Règle active"));
    actifSwitch_->setObjectName("actifSwitch");
    actifSwitch_->setChecked(actif_);
    connect(actifSwitch_, &QCheckBox::toggled, this, [this](bool on) { actif_ = on; });
    b->addWidget(actifSwitch_);

    // Without rates per client, none of this is built and clientsBody_ stays null, which
    // rebuildClients() tests for.
    if (tp_.couvertureParClient) {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        b->addWidget(line);
        auto* h = new QLabel(QString::fromUtf8("Taux personnalisés par client"));
        h->setStyleSheet("font-weight: 700;");
        b->addWidget(h);
        auto* note = new QLabel(QString::fromUtf8("Si non modifié, le taux par défaut s'applique."));
        note->setStyleSheet("color: #6B7280; font-size: 11px;");
        b->addWidget(note);
        auto* search = new QLineEdit;
        search->setObjectName("clientSearch");
        search->setPlaceholderText("Rechercher un client...");
        connect(search, &QLineEdit::textChanged, this, [this](const QString& t) { setSearch(t); });
        b->addWidget(search);
        // Pages are selected by index elsewhere: 0 while loading, 1 when no client is linked, 2
        // for the list. Keep the order of the three additions.
        clientsBody_ = new QStackedWidget;
        auto* loading = new QProgressBar;
        loading->setObjectName("clientsLoading");
        // An empty range makes the bar a busy indicator with no progress value.
        loading->setRange(0, 0);
        clientsBody_->addWidget(loading);
        auto* none = new QLabel(QString::fromUtf8("Aucun client lié à ce tiers payant."));
        none->setObjectName("noClients");
        clientsBody_->addWidget(none);
        clientsList_ = new QWidget;
        clientsLayout_ = new QVBoxLayout(clientsList_);
        clientsLayout_->setContentsMargins(0, 0, 0, 0);
        clientsBody_->addWidget(clientsList_);
        b->addWidget(clientsBody_);
    }
    b->addStretch();
    scroll->setWidget(body);
    v->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("cancelBtn");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    saveBtn_ = new QPushButton("Enregistrer");
    saveBtn_->setObjectName("saveBtn");
    saveBtn_->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 8px; padding: 7px 16px; }"
                            " QPushButton:disabled { background: #9CA3AF; }");
    connect(saveBtn_, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(cancel);
    buttons->addWidget(saveBtn_);
    v->addLayout(buttons);
    // Fills the reference label and combo for the starting level, so it has to follow their
    // creation.
    rebuildRefs();
}

// Pairs a rate field with a label showing the client's share. The field may be a new one or a
// client's lasting one; adding it to this layout makes the row its parent once the row is in
// place.
QWidget* CouvertureRegleFormDialog::tauxRow(QLineEdit* input) {
    auto* w = new QWidget;
    w->setObjectName("tauxRow");
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    left->addWidget(crfLabel("Part tiers (%)"));
    auto* li = new QHBoxLayout;
    li->addWidget(input, 1);
    li->addWidget(new QLabel("%"));
    left->addLayout(li);
    auto* right = new QVBoxLayout;
    right->addWidget(crfLabel("Part client (%)"));
    auto* client = new QLabel;
    client->setObjectName("partClient");
    client->setStyleSheet("background: #F3F4F6; border-radius: 6px; padding: 6px 8px; color: #374151;");
    right->addWidget(client);
    h->addLayout(left, 1);
    h->addLayout(right, 1);
    auto update = [client, input] { client->setText(QString::number(partClientPourcent(input->text())) + " %"); };
    // The label is the context of the connection, so deleting a row ends its connection even
    // though the field lives on and will be put in another row.
    connect(input, &QLineEdit::textChanged, client, update);
    // textChanged has not fired for the text already in the field, so the label is filled once by
    // hand: "80" gives "20 %".
    update();
    return w;
}

// Pairs of identifier and shown text for the current level. A level other than these three gives
// an empty list.
std::vector<std::pair<std::string, QString>> CouvertureRegleFormDialog::refItems() const {
    std::vector<std::pair<std::string, QString>> out;
    if (niveau_ == "famille")
        for (const auto& f : familles_) out.emplace_back(f.id, tpQ(f.nom));
    else if (niveau_ == "categorie")
        for (const auto& c : categories_) out.emplace_back(c.id, tpQ(c.nom));
    else if (niveau_ == "article")
        for (const auto& a : articles_) out.emplace_back(a.id, tpQ(a.nom + " (" + a.code + ")"));
    return out;
}

QString CouvertureRegleFormDialog::labelRef() const {
    if (niveau_ == "famille") return QString::fromUtf8("Famille d'articles");
    if (niveau_ == "categorie") return QString::fromUtf8("Catégorie d'articles");
    if (niveau_ == "article") return "Article";
    return QString::fromUtf8("Élément");
}

// The name to store beside the reference. No identifier gives an empty name, and one missing from
// the level's list stands in for its own name.
std::string CouvertureRegleFormDialog::nomFromRef(const std::optional<std::string>& id) const {
    if (!id) return "";
    auto find = [&](const auto& list) -> std::optional<std::string> {
        for (const auto& e : list)
            if (e.id == *id) return e.nom;
        return std::nullopt;
    };
    std::optional<std::string> nom;
    if (niveau_ == "famille") nom = find(familles_);
    if (niveau_ == "categorie") nom = find(categories_);
    if (niveau_ == "article") nom = find(articles_);
    return nom.value_or(*id);
}

void CouvertureRegleFormDialog::rebuildRefs() {
    refLabel_->setText(labelRef());
    // Clearing the combo does not touch refId_, and save() reads refId_, so a reference the list
    // lacks is not lost.
    refCombo_->clear();
    for (const auto& [value, text] : refItems()) refCombo_->addItem(text, tpQ(value));
    // A stored reference no longer offered shows no choice, and is kept.
    refCombo_->setCurrentIndex(refId_ ? refCombo_->findData(tpQ(*refId_)) : -1);
}

// Changing the level drops the chosen reference, since an identifier from one list means nothing
// in another. save() then refuses until a new one is chosen.
void CouvertureRegleFormDialog::setNiveau(const std::string& niveau) {
    niveau_ = niveau;
    refId_.reset();
    refNom_.clear();
    niveauCombo_->setCurrentIndex(niveauCombo_->findData(tpQ(niveau_)));
    rebuildRefs();
}

// Keeps identifier and name in step, as both are written into the rule.
void CouvertureRegleFormDialog::chooseReference(const std::string& id) {
    refId_ = id;
    refNom_ = nomFromRef(id);
    refCombo_->setCurrentIndex(refCombo_->findData(tpQ(id)));
}

void CouvertureRegleFormDialog::setSearch(const QString& text) {
    search_ = text;
    rebuildClients();
}

// The pointers lead into clients_ and last only until that vector is replaced. The match ignores
// case and looks anywhere in the name; an empty search lets everyone through.
std::vector<const Client*> CouvertureRegleFormDialog::filteredClients() const {
    std::vector<const Client*> out;
    const QString q = search_.toLower();
    for (const Client& c : clients_)
        if (q.isEmpty() || tpQ(c.nom).toLower().contains(q)) out.push_back(&c);
    return out;
}

// Null for a client without a field, for example while the clients are still loading.
QLineEdit* CouvertureRegleFormDialog::clientRateInput(const std::string& clientId) const {
    const auto it = clientInputs_.find(clientId);
    return it == clientInputs_.end() ? nullptr : it->second;
}

void CouvertureRegleFormDialog::loadClients() {
    clientsLoading_ = true;
    clientsBody_->setCurrentIndex(0);
    IsarDatabaseService* db = &services_.db();
    // Copied so that the worker does not read the dialog's members.
    const std::string tpId = tp_.id;
    QPointer<CouvertureRegleFormDialog> self(this);
    clientsLoad_.start(
        [db, tpId, self]() -> std::function<void()> {
            auto all = db->getClientsModel();
            // All clients are read and those of other payers are dropped here, still on the
            // worker.
            std::erase_if(all, [&](const Client& c) { return c.tiersPayantId != tpId; });
            // Sorted on the raw name, so capitals come before small letters; clients with the same
            // name keep the order of the read.
            std::stable_sort(all.begin(), all.end(), [](const Client& a, const Client& b) { return a.nom < b.nom; });
            return [self, all = std::move(all)]() mutable {
                // The dialog may have been closed during the read.
                if (!self) return;
                self->clients_ = std::move(all);
                // The default as it stands in the field now, which the user may have changed since
                // opening. Clients without a rate of their own start from it.
                const double defaut = pourcentageSaisiBorne(self->defaut_->text().toStdString());
                for (const Client& c : self->clients_) {
                    const auto it = self->clientOverrides_.find(c.id);
                    auto* input = crfPercentField("clientRate", crfPct(it != self->clientOverrides_.end() ? it->second : defaut));
                    // The dialog owns the field, not a row, so what was typed survives when the
                    // search rebuilds the rows.
                    input->setParent(self);
                    input->setProperty("clientId", tpQ(c.id));
                    // Remembers the text as first shown. When editing, save() compares against it
                    // to tell a typed rate from an untouched one.
                    input->setProperty("texteOuvert", input->text());
                    self->clientInputs_[c.id] = input;
                }
                // Must be cleared before the rebuild, which does nothing while clients are
                // loading.
                self->clientsLoading_ = false;
                self->rebuildClients();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            // Without the clients, a save keeps the rates the rule holds.
            self->clientsReadFailed_ = true;
            showMessage(self, "Erreur: " + error, MessageKind::failure);
        });
}

// Rebuilds the visible rows from the search while keeping the same fields. The fields are first
// taken back by the dialog, then the old rows are deleted, then each matching client's field goes
// into a new row. Deleting rows before moving the fields out would destroy them with the typed
// rates.
void CouvertureRegleFormDialog::rebuildClients() {
    if (!clientsBody_ || clientsLoading_) return;
    if (clients_.empty()) {
        clientsBody_->setCurrentIndex(1);
        return;
    }
    // The inputs outlive the rows, which come and go with the search.
    for (auto& [id, input] : clientInputs_) input->setParent(this), input->hide();
    // takeAt() hands over the layout item, which must be deleted here; the row widget is separate
    // and goes later, through the event loop.
    while (QLayoutItem* item = clientsLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (const Client* c : filteredClients()) {
        auto* row = new QFrame;
        row->setObjectName("clientRow");
        row->setProperty("clientId", tpQ(c->id));
        auto* v = new QVBoxLayout(row);
        auto* h = new QHBoxLayout;
        auto* nom = new QLabel(tpQ(c->nom));
        nom->setObjectName("clientNom");
        nom->setStyleSheet("font-weight: 600;");
        h->addWidget(nom, 1);
        auto* reset = new QToolButton;
        reset->setObjectName("resetRate");
        reset->setToolTip(QString::fromUtf8("Réinitialiser au taux par défaut"));
        reset->setIcon(AppTheme::icon("restart_alt", QColor(0x6B, 0x72, 0x80), 16));
        // at() relies on loadClients() having made one field for each entry of clients_.
        QLineEdit* input = clientInputs_.at(c->id);
        QPointer<CouvertureRegleFormDialog> self(this);
        connect(reset, &QToolButton::clicked, this, [self, input] {
            if (!self) return;
            // Writes the default as currently typed, rounded to a whole percent, and not the rate
            // the rule was opened with.
            input->setText(crfPct(pourcentageSaisiBorne(self->defaut_->text().toStdString())));
            input->deselect();
        });
        h->addWidget(reset);
        v->addLayout(h);
        // The field was hidden explicitly above, and would stay hidden in its new row without
        // this.
        input->show();
        v->addWidget(tauxRow(input));
        clientsLayout_->addWidget(row);
    }
    clientsBody_->setCurrentIndex(2);
}

void CouvertureRegleFormDialog::save() {
    // One write at a time; a second call while the first is running is ignored.
    if (saving_) return;
    // Tests the kept reference and not the combo, which may show no choice for a stored reference
    // that is no longer offered.
    if (!refId_) {
        showMessage(this, QString::fromUtf8("Sélectionnez un élément à couvrir."), MessageKind::failure, std::chrono::seconds(4));
        return;
    }
    if (!droitTiersPayant(services_.userService().currentUser(), "modifier")) {
        showMessage(this, refusTiersPayant(), MessageKind::failure);
        return;
    }
    std::vector<QLineEdit*> saisis{defaut_};
    // Includes the fields the search has hidden, so a bad rate out of sight still stops the save.
    for (const auto& [id, input] : clientInputs_) saisis.push_back(input);
    if (const QString refus = crfRefus(saisis); !refus.isEmpty()) {
        // Never a rate of 0 % or 100 % the user did not type.
        showMessage(this, refus, MessageKind::failure, std::chrono::seconds(4));
        return;
    }
    const double tauxDefaut = pourcentageSaisiBorne(defaut_->text().toStdString());
    std::map<std::string, double> overrides;
    if (tp_.couvertureParClient && (clientsReadFailed_ || clientsLoading_)) {
        // The linked clients could not be read: the stored rates stay as they are.
        if (regle_) overrides = regle_->clientOverrides;
    } else {
        // The rates typed for the clients read over the stored ones: a client
        // the read did not bring (a client machine's read answered empty)
        // keeps the rate the rule holds for it.
        if (regle_) overrides = regle_->clientOverrides;
        // A creation takes every field, touched or not. An edit takes only those whose text
        // differs from the opening one and leaves the others at the rule's stored rate.
        for (const auto& [id, input] : clientInputs_) {
            // An edit writes the rates typed, not those shown as they opened:
            // another machine may have set them meanwhile.
            if (regle_ && input->text() == input->property("texteOuvert").toString()) continue;
            // Back from percent to fraction: "45" is stored as 0.45.
            overrides[id] = pourcentageSaisiBorne(input->text().toStdString()) / 100;
        }
    }
    RegleCouverture r;
    if (regle_) {
        // The copy starts from the rule as opened, so whatever is not listed here carries over.
        r = regle_->copyWith(actif_, overrides,
                             {.niveau = niveau_, .refId = *refId_, .refNom = refNom_, .tauxDefaut = tauxDefaut / 100,
                              .updatedAt = MongoSyncService::now()});
    } else {
        r = RegleCouverture::nouvelle({.tiersPayantId = tp_.id,
                                       .niveau = niveauCouvertureFromString(niveau_),
                                       .refId = *refId_,
                                       .refNom = refNom_,
                                       .tauxDefaut = tauxDefaut / 100})
                .copyWith(actif_, overrides);
        // A repeated press after a failure must describe the same record, so it takes the
        // identifier and times of the first attempt. The other values are those in the fields now.
        if (enCreation_) {
            r.id = enCreation_->id;
            r.createdAt = enCreation_->createdAt;
            r.updatedAt = enCreation_->updatedAt;
        }
        // Kept before the write starts, so that it is there if the answer never comes.
        enCreation_ = r;
    }
    saving_ = true;
    saveBtn_->setEnabled(false);
    IsarDatabaseService* db = &services_.db();
    const bool edit = regle_.has_value();
    // Only what the dialog changed from the rule it opened is written, the
    // clients' rates one by one.
    const Json base = edit ? regle_->toJson() : Json();
    // The worker gets its own copies of these handles and does not go through the dialog, which
    // may be closed before the write ends.
    auto session = patchSession_;
    auto creation = creation_;
    QPointer<CouvertureRegleFormDialog> self(this);
    store_.start(
        [db, r, edit, base, session, creation, self]() mutable -> std::function<void()> {
            if (edit) {
                // Sends the difference between the rule as opened and the new one. A field the
                // user left alone is therefore not written over a change made elsewhere.
                const auto ecrits = session->appliquer(
                    *db, {session->vers(patch_collections::kReglesCouverture, r.id, base, r.toJson())});
                // The record sent back replaces the one built here, so stored() announces what is
                // really held. An empty answer leaves the built one.
                if (!ecrits.empty() && ecrits[0].is_object()) r = RegleCouverture::fromJson(ecrits[0]);
            } else {
                // A keyed creation: pressed again after a lost answer, it
                // meets the rule first stored rather than adding a second.
                try {
                    // The rule's identifier is the key of the operation; it is the same on each
                    // retry thanks to enCreation_.
                    creation->executer({r.id}, [&] {
                        const auto ecrits = appliquerModifications(
                            *db, {RecordPatch::creation(patch_collections::kReglesCouverture, r.id, r.toJson())});
                        if (!ecrits.empty() && ecrits[0].is_object()) r = RegleCouverture::fromJson(ecrits[0]);
                    });
                } catch (const LanOperationAppliedOtherwise& e) {
                    // Stored with the first press's values: the dialog stays
                    // with what was typed and says so; the rules list, told
                    // of the stored rule, shows it, and the next press is an
                    // edit of it.
                    const auto premier = e.firstResult();
                    const Json* ecrits = premier.is_object() ? json::find(premier, "enregistres") : nullptr;
                    // Without a usable stored rule in the answer there is nothing to switch to, so
                    // the exception goes on as an ordinary failure.
                    if (!ecrits || !ecrits->is_array() || ecrits->empty() || !ecrits->at(0).is_object()) throw;
                    // The rule and the message are copied into the returned function, because the
                    // exception is gone by the time it runs.
                    return [self, stocke = RegleCouverture::fromJson(ecrits->at(0)), raison = QString::fromUtf8(e.what())] {
                        if (!self) return;
                        self->premiereCreationGardee(stocke, raison);
                    };
                }
            }
            return [self, r] {
                if (!self) return;
                self->saving_ = false;
                // Listeners get the rule before the dialog closes.
                emit self->stored(r);
                self->accept();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            // The dialog stays open with its fields, and enCreation_ is kept, so pressing again
            // retries the same creation.
            self->saving_ = false;
            self->saveBtn_->setEnabled(true);
            showMessage(self, "Erreur: " + error, MessageKind::failure);
        });
}

// Turns a creation into an edit after the server answered that it already holds this rule with
// other values. The fields are not refreshed from the stored rule, so they may differ from it
// until the next save.
void CouvertureRegleFormDialog::premiereCreationGardee(const RegleCouverture& stocke, const QString& raison) {
    // What the user typed since stays in the dialog, saved onto the stored
    // rule by the next press.
    regle_ = stocke;
    // From now on regle_ carries the identifier, and save() takes its edit branch.
    enCreation_.reset();
    // The edits that follow start a session of their own, with the stored rule as their base.
    patchSession_ = std::make_shared<RecordPatchSession>();
    saving_ = false;
    saveBtn_->setEnabled(true);
    niveauCombo_->setEnabled(false);  // a stored rule keeps its level
    // Tells the listeners of the rule that exists, though the dialog is not accepted: the values
    // on screen are still unsaved.
    emit stored(stocke);
    showMessage(this, "Erreur: " + raison, MessageKind::failure);
}

}  // namespace tavrin::clients
