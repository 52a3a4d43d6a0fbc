/*
 * Lets the user pick a client from a searchable list, go on without one, or leave to create or
 * edit one. The constructor builds the widgets and starts one read through options_.charger;
 * appliquer() takes its result on the application loop and fills the model. The search field
 * filters the model, and actualiserEtat() then shows the waiting, list or empty page. A choice is
 * stored in resultat and announced by chosen, while a create or edit request is stored in
 * actionDemandee and the dialog rejected. show() runs that action once the modal loop has ended.
 */
#include "features/ventes/widgets/client_selector.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>

#include <QAbstractListModel>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolTip>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/theme/lumo.h"
#include "platform/log.h"

namespace tavrin::ventes {

namespace {

QString csQ(const std::string& s) { return QString::fromStdString(s); }

// The three lines of a client's entry; the third may be empty.
struct CsLignes {
    QString nom;
    bool fidele = false;
    QString detail;
    QString couverture;
};

}  // namespace

// The shown clients, in the order of the loaded (active, sorted) ones.
class ClientSelectorModel : public QAbstractListModel {
public:
    static constexpr int kCourantRole = Qt::UserRole + 1;

    explicit ClientSelectorModel(QObject* parent) : QAbstractListModel(parent) {}

    // Replaces the whole content and drops any filter, so all active clients are shown again. The
    // order of the steps matters: payer names are read before the clients are moved out, and the
    // search keys are built after the sort so that cles_[i] describes tous_[i].
    void charger(std::vector<clients::Client> clients, const std::vector<clients::TiersPayant>& payeurs,
                 std::optional<std::string> courantId) {
        beginResetModel();
        payeurs_.clear();
        for (const auto& tp : payeurs) payeurs_[tp.id] = tp.nom;
        // A client marked as payer wins over an entry of payeurs with the same id. Inactive
        // clients count here, so a payer absent from the list can still be named.
        for (const auto& c : clients)
            if (c.estTiersPayant) payeurs_[c.id] = c.nom;
        tous_.clear();
        for (auto& c : clients)
            if (c.actif) tous_.push_back(std::move(c));
        // By name, code unit by code unit: "Zoé" before "awa".
        std::stable_sort(tous_.begin(), tous_.end(), [](const clients::Client& a, const clients::Client& b) {
            return QString::compare(csQ(a.nom), csQ(b.nom), Qt::CaseSensitive) < 0;
        });
        cles_.clear();
        for (const auto& c : tous_) {
            auto cle = [](const std::optional<std::string>& s) { return s ? csQ(*s).toLower() : QString(); };
            // Lower-cased once here, so that filtrer() has only the typed text to convert. A
            // missing phone or e-mail gives an empty key, which no typed text can match.
            cles_.push_back({csQ(c.nom).toLower(), csQ(c.code).toLower(), cle(c.telephoneEffectif()),
                             cle(c.emailEffectif())});
        }
        courantId_ = std::move(courantId);
        vus_.resize(tous_.size());
        for (std::size_t i = 0; i < vus_.size(); ++i) vus_[i] = i;
        endResetModel();
    }

    // Matches the text anywhere in the name, code, phone or e-mail: "DUP" becomes "dup" and finds
    // "Dupont". Only the row list is rebuilt; clients and keys stay in place. The reset makes the
    // view lose its current index, so the caller sets it again.
    void filtrer(const QString& texte) {
        beginResetModel();
        vus_.clear();
        // Lower-cased, not trimmed; accents compared as they are.
        const QString n = texte.toLower();
        for (std::size_t i = 0; i < tous_.size(); ++i) {
            const auto& k = cles_[i];
            if (n.isEmpty() || k.nom.contains(n) || k.code.contains(n) || k.telephone.contains(n) ||
                k.email.contains(n))
                vus_.push_back(i);
        }
        endResetModel();
    }

    // Maps a shown row to its client: with vus_ = {2, 5}, row 1 gives tous_[5]. A row outside the
    // list, -1 included, gives null. The pointer aims into tous_ and holds until the next
    // charger(), so code that keeps the client must copy it.
    const clients::Client* client(int row) const {
        return row >= 0 && row < static_cast<int>(vus_.size()) ? &tous_[vus_[static_cast<std::size_t>(row)]] : nullptr;
    }

    CsLignes lignes(const clients::Client& c) const {
        CsLignes l;
        l.nom = csQ(c.nom);
        l.fidele = c.pointsFidelite > 0;
        QStringList d;
        if (auto t = c.telephoneEffectif(); t && !t->empty()) d << "☎ " + csQ(*t);
        if (auto e = c.emailEffectif(); e && !e->empty()) d << "✉ " + csQ(*e);
        if (c.pointsFidelite > 0) d << QString("◆ %1 pts").arg(c.pointsFidelite);
        if (c.nombreCommandes > 0)
            d << QString("↻ %1 commande%2").arg(c.nombreCommandes).arg(c.nombreCommandes >= 2 ? "s" : "");
        l.detail = d.join("   ");
        if (c.tiersPayantId) {
            // A payer id with no known name, or with a blank one, gives no third line, and
            // sizeHint() then keeps the entry low.
            auto it = payeurs_.find(*c.tiersPayantId);
            if (it != payeurs_.end() && !QString::fromStdString(it->second).trimmed().isEmpty())
                l.couverture = "Couvert par " + csQ(it->second);
        }
        return l;
    }

    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(vus_.size()); }

    // The display text is built from the same lignes() as the painting, so accessibility tools and
    // rowText() follow what is drawn.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* c = client(index.row());
        if (!c) return {};
        if (role == kCourantRole) return courantId_ && *courantId_ == c->id;
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            const auto l = lignes(*c);
            QString t = l.nom + (l.fidele ? "  ★ Fidèle" : "");
            if (!l.detail.isEmpty()) t += "\n" + l.detail;
            if (!l.couverture.isEmpty()) t += "\n" + l.couverture;
            return t;
        }
        return {};
    }

private:
    struct Cles {
        QString nom, code, telephone, email;
    };
    // cles_ runs parallel to tous_ and vus_ holds indexes into it, so both must be rebuilt
    // whenever tous_ changes.
    std::vector<clients::Client> tous_;
    std::vector<Cles> cles_;
    std::vector<std::size_t> vus_;
    std::map<std::string, std::string> payeurs_;
    std::optional<std::string> courantId_;
};

namespace {

// Paints one client entry: avatar, name with the loyalty badge, contact and
// counts, the payer line, and the check of the current client.
class CsDelegate : public QStyledItemDelegate {
public:
    // modifier: the edit action of an entry's button; none, no button.
    CsDelegate(QObject* parent, std::function<void(int)> modifier)
        : QStyledItemDelegate(parent), modifier_(std::move(modifier)) {}

    // Press, release and double-click over the pencil are all consumed, but the action runs on a
    // left release alone. Without modifier_, or elsewhere on the entry, the base class handles the
    // event.
    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& o,
                     const QModelIndex& index) override {
        if (modifier_ && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
                          e->type() == QEvent::MouseButtonDblClick)) {
            const auto* me = static_cast<QMouseEvent*>(e);
            if (ClientSelector::zoneModifier(o.rect).contains(me->position().toPoint())) {
                if (e->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) modifier_(index.row());
                return true;  // the entry itself is not chosen
            }
        }
        return QStyledItemDelegate::editorEvent(e, model, o, index);
    }

    bool helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& o,
                   const QModelIndex& index) override {
        if (modifier_ && e->type() == QEvent::ToolTip && ClientSelector::zoneModifier(o.rect).contains(e->pos())) {
            QToolTip::showText(e->globalPos(), "Modifier ce client", view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(e, view, o, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& index) const override {
        // The cast needs the view to use ClientSelectorModel directly; a proxy model in between
        // would break it, here and in paint().
        const auto* m = static_cast<const ClientSelectorModel*>(index.model());
        const auto* c = m->client(index.row());
        const bool trois = c && !m->lignes(*c).couverture.isEmpty();
        const auto* vue = qobject_cast<const QAbstractItemView*>(o.widget);
        // The heights must agree with the offsets in paint(): text starts 8 below the box top and
        // its lines take 22, 18 and 18, so two lines end at 48 and three at 66, inside boxes of 58
        // and 74.
        return QSize(vue ? vue->viewport()->width() - 4 : 440, trois ? 78 : 62);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const override {
        const auto* m = static_cast<const ClientSelectorModel*>(index.model());
        const auto* c = m->client(index.row());
        if (!c) return;
        const auto l = m->lignes(*c);
        const bool courant = index.data(ClientSelectorModel::kCourantRole).toBool();
        const QColor accent(Lumo::accent);
        // The view reuses the painter for other entries, so pen, brush and font are restored at
        // the end; the early return comes before this point.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QRectF box = QRectF(o.rect).adjusted(2, 2, -2, -2);
        QColor fond = Qt::white;
        if (courant) fond = QColor(0xE6, 0xF0, 0xF5);
        // Selection and hover are shown by hand, since the base paint() is not called.
        if (o.state & (QStyle::State_Selected | QStyle::State_MouseOver)) fond = fond.darker(104);
        p->setPen(QPen(courant ? accent : QColor(0xE2, 0xE8, 0xF0), courant ? 1.5 : 1));
        p->setBrush(fond);
        p->drawRoundedRect(box, 10, 10);
        if (o.state & QStyle::State_HasFocus) Lumo::paintFocusRing(*p, box, 10);
        // Avatar.
        const QRectF avatar(box.left() + 10, box.top() + (box.height() - 40) / 2, 40, 40);
        p->setPen(Qt::NoPen);
        p->setBrush(ClientSelector::couleurAvatar(c->nom));
        p->drawEllipse(avatar);
        QFont f = o.font;
        f.setPixelSize(14);
        f.setBold(true);
        p->setFont(f);
        p->setPen(Qt::white);
        p->drawText(avatar, Qt::AlignCenter, ClientSelector::initiales(c->nom));
        // Lines.
        const qreal x = avatar.right() + 12;
        const QRectF crayon = ClientSelector::zoneModifier(o.rect);
        // Right limit of the text. With a pencil it stops 6 before it, which also clears the check
        // further right; without one it keeps 36 for the check, or a margin of 10.
        const qreal droite = modifier_ ? crayon.left() - 6 : box.right() - (courant ? 36 : 10);
        qreal y = box.top() + 8;
        f.setPixelSize(14);
        p->setFont(f);
        p->setPen(QColor(0x1F, 0x29, 0x37));
        const QFontMetricsF fm(f);
        // The 70 kept for the badge covers its gap of 8 and its width of 58, so a long name is cut
        // before the badge would pass the right limit.
        QString nom = fm.elidedText(l.nom, Qt::ElideRight, droite - x - (l.fidele ? 70 : 0));
        p->drawText(QRectF(x, y, droite - x, 20), Qt::AlignLeft | Qt::AlignVCenter, nom);
        if (l.fidele) {
            QFont fb = o.font;
            fb.setPixelSize(10);
            fb.setBold(true);
            const QRectF badge(x + fm.horizontalAdvance(nom) + 8, y + 2, 58, 16);
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0xFE, 0xF3, 0xC7));
            p->drawRoundedRect(badge, 8, 8);
            p->setFont(fb);
            p->setPen(QColor(0xB4, 0x53, 0x09));
            p->drawText(badge, Qt::AlignCenter, "★ Fidèle");
        }
        y += 22;
        QFont fp = o.font;
        fp.setPixelSize(12);
        p->setFont(fp);
        p->setPen(QColor(0x64, 0x74, 0x8B));
        if (!l.detail.isEmpty()) {
            p->drawText(QRectF(x, y, droite - x, 18), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetricsF(fp).elidedText(l.detail, Qt::ElideRight, droite - x));
        }
        // Advances even when detail is empty, so the payer line keeps its place.
        y += 18;
        if (!l.couverture.isEmpty()) {
            p->setPen(QColor(0x0F, 0x7B, 0x0F));
            p->drawText(QRectF(x, y, droite - x, 18), Qt::AlignLeft | Qt::AlignVCenter, "⛨ " + l.couverture);
        }
        if (modifier_) {
            // The edit button: a pencil in a light round button.
            p->setPen(QPen(QColor(0xCB, 0xD5, 0xE1), 1));
            p->setBrush(QColor(0xF8, 0xFA, 0xFC));
            p->drawEllipse(crayon.adjusted(1, 1, -1, -1));
            QFont fi = o.font;
            fi.setPixelSize(14);
            p->setFont(fi);
            p->setPen(accent);
            p->drawText(crayon, Qt::AlignCenter, QString::fromUtf8("✎"));
        }
        if (courant) {
            const QRectF coche(box.right() - 30, box.center().y() - 10, 20, 20);
            p->setPen(Qt::NoPen);
            p->setBrush(accent);
            p->drawEllipse(coche);
            p->setPen(QPen(Qt::white, 2));
            p->drawLine(QPointF(coche.left() + 5, coche.center().y()), QPointF(coche.left() + 9, coche.bottom() - 6));
            p->drawLine(QPointF(coche.left() + 9, coche.bottom() - 6), QPointF(coche.right() - 4, coche.top() + 6));
        }
        p->restore();
    }

private:
    std::function<void(int)> modifier_;
};

// Up and Down in the search field move through the list; Enter chooses.
class CsNavigation : public QObject {
public:
    CsNavigation(QListView* list, QObject* parent) : QObject(parent), list_(list) {}
    // The two keys are consumed even on an empty list. With no current row, row starts at -1: Down
    // gives 0 and Up gives -2, clamped to 0. At either end the row stays put instead of wrapping.
    // Focus remains in the search field, so typing can go on.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(o, e);
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Down && k->key() != Qt::Key_Up) return QObject::eventFilter(o, e);
        auto* m = list_->model();
        if (!m || m->rowCount() == 0) return true;
        int row = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
        row = std::clamp(row + (k->key() == Qt::Key_Down ? 1 : -1), 0, m->rowCount() - 1);
        list_->setCurrentIndex(m->index(row, 0));
        return true;
    }

private:
    QListView* list_;
};

// Enter presses a button that is not the dialog's default one, as Space does.
class CsEntree : public QObject {
public:
    using QObject::QObject;
    // Consuming the key keeps it from the dialog, which would otherwise handle Enter as well.
    // Enter is swallowed for whatever object is watched, so install this on push buttons only.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                if (auto* b = qobject_cast<QPushButton*>(o)) b->click();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }
};

QLabel* csTexte(const QString& t, int px, bool gras, QWidget* parent) {
    auto* l = new QLabel(t, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(gras);
    l->setFont(f);
    return l;
}

QFrame* csTrait(QWidget* parent) {
    auto* t = new QFrame(parent);
    t->setFrameShape(QFrame::HLine);
    t->setStyleSheet("color: #E2E8F0;");
    return t;
}

}  // namespace

// Takes the first letters of the first and last words: "Jean Pierre Dupont" gives "JD", "awa"
// gives "A", a blank name "?". After trimming, double spaces can add empty parts only in the
// middle, where they are not read.
QString ClientSelector::initiales(const std::string& nom) {
    const QString t = csQ(nom).trimmed();
    if (t.isEmpty()) return "?";
    const QStringList parts = t.split(' ');
    if (parts.size() == 1) return parts[0].left(1).toUpper();
    const QString premier = parts.front().left(1), dernier = parts.back().left(1);
    return (premier + dernier).toUpper();
}

QColor ClientSelector::couleurAvatar(const std::string& nom) {
    static const QRgb palette[] = {0xFF006699, 0xFF0F7B0F, 0xFFD83B01, 0xFF0078D4, 0xFF9C27B0, 0xFFFF5722};
    // FNV-1a over the bytes: the same name gives the same colour on every run.
    std::uint32_t h = 2166136261u;
    // Unsigned 32-bit arithmetic wraps, as the hash expects. The name "a" hashes to 3826002220,
    // whose remainder by 6 is 4, so it takes the fifth colour.
    for (unsigned char ch : nom) h = (h ^ ch) * 16777619u;
    return QColor::fromRgba(palette[h % 6]);
}

// Everything is built and connected before the read starts, since appliquer() works on the model,
// the list and the pages.
ClientSelector::ClientSelector(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName("clientSelector");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(10);

    auto* tete = new QHBoxLayout;
    tete->addWidget(csTexte("Sélectionner un client", 17, true, this), 1);
    auto* fermer = new QPushButton("✕", this);
    fermer->setObjectName("fermerClientSelector");
    fermer->setToolTip("Fermer");
    fermer->setFlat(true);
    // No button here is auto-default: otherwise the dialog could make one its default, and Enter
    // in the search field would press it besides choosing a client.
    fermer->setAutoDefault(false);
    fermer->setFixedSize(32, 32);
    fermer->setStyleSheet("QPushButton { background: transparent; color: #475569; padding: 0; font-size: 16px; }"
                          " QPushButton:hover { background: #F1F5F9; border-radius: 16px; }"
                          " QPushButton:focus { border: 2px solid #006699; border-radius: 16px; }");
    connect(fermer, &QPushButton::clicked, this, [this] {
        if (auto* d = qobject_cast<QDialog*>(window())) d->reject();
    });
    tete->addWidget(fermer);
    v->addLayout(tete);

    search_ = new QLineEdit(this);
    search_->setObjectName("clientSearch");
    search_->setPlaceholderText("Rechercher par nom, téléphone, email...");
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(40);
    v->addWidget(search_);

    passage_ = new QPushButton("Contact de passage  ›\nContinuer sans client", this);
    passage_->setObjectName("contactPassage");
    passage_->setAutoDefault(false);
    passage_->setMinimumHeight(52);
    passage_->setStyleSheet("QPushButton { text-align: left; padding: 6px 12px; border: 1px solid #E2E8F0;"
                            " border-radius: 10px; background: #F8FAFC; color: #1E293B; font-weight: 600; }"
                            " QPushButton:focus { border: 2px solid #006699; }");
    passage_->setVisible(!options_.requis);
    connect(passage_, &QPushButton::clicked, this, [this] { choisirPassage(); });
    // With auto-default off, the button would ignore Enter without this filter.
    passage_->installEventFilter(new CsEntree(this));
    v->addWidget(passage_);
    v->addWidget(csTrait(this));

    pile_ = new QStackedWidget(this);
    auto* attente = new QWidget(pile_);
    auto* av = new QVBoxLayout(attente);
    av->addStretch();
    progression_ = new QProgressBar(attente);
    progression_->setObjectName("clientsChargement");
    // An empty range shows a busy bar, as the length of the read is unknown.
    progression_->setRange(0, 0);
    progression_->setTextVisible(false);
    progression_->setMaximumHeight(6);
    av->addWidget(progression_);
    av->addStretch();
    list_ = new QListView(pile_);
    list_->setObjectName("clientList");
    list_->setSpacing(2);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    model_ = new ClientSelectorModel(this);
    list_->setModel(model_);
    // The view does not own its delegate, so list_ is given as its parent. Without
    // options_.modifier the function is empty, and the pencil is neither drawn nor clickable.
    list_->setItemDelegate(new CsDelegate(
        list_, options_.modifier ? std::function<void(int)>([this](int row) { demanderModification(row); }) : nullptr));
    vide_ = new QWidget(pile_);
    auto* vv = new QVBoxLayout(vide_);
    vv->addStretch();
    videTexte_ = csTexte("", 13, false, vide_);
    videTexte_->setObjectName("aucunClient");
    videTexte_->setAlignment(Qt::AlignCenter);
    videTexte_->setWordWrap(true);
    vv->addWidget(videTexte_);
    creer_ = new QPushButton("Créer ce client", vide_);
    creer_->setObjectName("creerClient");
    creer_->setAutoDefault(false);
    creer_->setVisible(false);
    connect(creer_, &QPushButton::clicked, this, [this] { demanderCreation(); });
    vv->addWidget(creer_, 0, Qt::AlignHCenter);
    vv->addStretch();
    // The waiting page must stay first: actualiserEtat() reaches it by index 0, the others by
    // pointer.
    pile_->addWidget(attente);
    pile_->addWidget(list_);
    pile_->addWidget(vide_);
    v->addWidget(pile_, 1);
    v->addWidget(csTrait(this));
    if (options_.creer) {
        ajouter_ = new QPushButton(QString::fromUtf8("+  Ajouter un nouveau client"), this);
        ajouter_->setObjectName("ajouterClient");
        ajouter_->setAutoDefault(false);
        ajouter_->setMinimumHeight(40);
        ajouter_->setStyleSheet(QStringLiteral("QPushButton#ajouterClient { background: #0F7B0F; color: white; "
                                               "border: none; border-radius: 8px; font-weight: bold; }"));
        connect(ajouter_, &QPushButton::clicked, this, [this] { demanderCreation(); });
        auto* bas = new QHBoxLayout;
        bas->setContentsMargins(16, 8, 16, 12);
        bas->addWidget(ajouter_);
        v->addLayout(bas);
    } else {
        ajouter_ = nullptr;
    }

    // The filter takes Up and Down before the line edit sees them; Enter is left to returnPressed
    // below.
    search_->installEventFilter(new CsNavigation(list_, this));
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_->filtrer(t);
        // The first match becomes current, so typing a name and pressing Enter chooses it.
        if (model_->rowCount() > 0) list_->setCurrentIndex(model_->index(0));
        actualiserEtat();
    });
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        if (list_->currentIndex().isValid()) choose(list_->currentIndex().row());
    });
    // A press on an entry's edit button asks for the edit; the view still
    // reports the click, which then chooses nobody.
    connect(list_, &QListView::activated, this, [this](const QModelIndex& i) {
        if (!actionDemandee) choose(i.row());
    });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (!actionDemandee) choose(i.row());
    });
    setTabOrder(search_, passage_);
    setTabOrder(passage_, list_);
    search_->setFocus();
    actualiserEtat();

    // The one read of the list, away from the main thread. Its result comes
    // back through the application loop and is dropped once the picker is
    // gone or a newer read was started.
    const std::uint64_t generation = ++generation_;
    // Carries the outcome from the task to the main thread. It stays nullopt when charger throws,
    // and appliquer() then leaves the model untouched.
    auto lus = std::make_shared<std::optional<Donnees>>();
    QPointer<ClientSelector> moi(this);
    auto charger = options_.charger;
    // The task captures copies and not this, as the picker may be destroyed while it runs; moi is
    // tested only later, on the application's thread.
    auto tache = [charger, lus, moi, generation] {
        try {
            if (charger) *lus = charger();
            else *lus = Donnees{};
        } catch (const std::exception& e) {
            log::warning(std::string("Erreur chargement clients: ") + e.what());
        }
        // Posted to the application object, whose life does not depend on the picker. The call is
        // queued even when the task runs inline, so appliquer() is not entered from inside this
        // constructor.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [moi, lus, generation] {
                if (moi) moi->appliquer(generation, lus);
            },
            Qt::QueuedConnection);
    };
    // With no worker the read runs here and the constructor waits for it.
    if (options_.worker)
        options_.worker(std::move(tache));
    else
        tache();
}

ClientSelector::~ClientSelector() = default;

// A stale generation is dropped before any state changes. The clients are moved out of lus, so one
// outcome can be applied only once. Loading ends after a failed read too, or the waiting page
// would stay.
void ClientSelector::appliquer(std::uint64_t generation, std::shared_ptr<std::optional<Donnees>> lus) {
    if (generation != generation_) return;
    chargement_ = false;
    if (*lus) {
        model_->charger(std::move((*lus)->clients), (*lus)->tiersPayants,
                        options_.courant ? std::optional<std::string>(options_.courant->id) : std::nullopt);
        // Text typed during the read applies at its next change.
        if (model_->rowCount() > 0) list_->setCurrentIndex(model_->index(0));
    }
    actualiserEtat();
}

// Tests loading first, because the model has no rows then either and the empty page would be shown
// too early.
void ClientSelector::actualiserEtat() {
    if (chargement_) {
        pile_->setCurrentIndex(0);
        return;
    }
    if (model_->rowCount() > 0) {
        pile_->setCurrentWidget(list_);
        return;
    }
    const QString t = search_->text();
    videTexte_->setText(t.isEmpty() ? QString("Aucun client enregistré") : "Aucun client trouvé pour \"" + t + "\"");
    // Creating "this" client only means something for a name searched for.
    creer_->setVisible(options_.creer && !t.isEmpty());
    pile_->setCurrentWidget(vide_);
}

void ClientSelector::setSearch(const QString& text) { search_->setText(text); }

int ClientSelector::visibleCount() const { return model_->rowCount(); }

// A row out of range gives an invalid index and so an empty text.
QString ClientSelector::rowText(int row) const { return model_->data(model_->index(row), Qt::DisplayRole).toString(); }

QString ClientSelector::emptyText() const { return pile_->currentWidget() == vide_ ? videTexte_->text() : QString(); }

// resultat holds a copy and is set before chosen is emitted, because show() closes the dialog on
// that signal. An invalid row chooses nobody.
void ClientSelector::choose(int row) {
    const auto* c = model_->client(row);
    if (!c) return;
    resultat = Resultat{.client = *c};
    emit chosen();
}

// Tests requis itself, so a call that does not come from the hidden button is refused too.
void ClientSelector::choisirPassage() {
    if (options_.requis) return;
    resultat = Resultat{.passage = true};
    emit chosen();
}

// Only records the request and closes; show() runs it once the modal loop is over, so the action
// does not start on top of the open picker.
void ClientSelector::demanderCreation() {
    if (!options_.creer) return;
    actionDemandee = options_.creer;
    if (auto* d = qobject_cast<QDialog*>(window())) d->reject();
}

// Shared by painting, clicks and the tooltip, so the pencil seen is the pencil hit. For an entry
// of 440 by 62 at the origin, the zone runs from x 367 to 396, and the check starts at 408.
QRect ClientSelector::zoneModifier(const QRect& entree) {
    // At the right of the entry, left of the current client's check.
    const QRect box = entree.adjusted(2, 2, -2, -2);
    return QRect(box.right() - 70, box.center().y() - 15, 30, 30);
}

void ClientSelector::demanderModification(int row) {
    if (!options_.modifier) return;
    const auto* c = model_->client(row);
    if (!c) return;
    // Client and action are copied, since c points into the model and the action runs after this
    // method returns.
    actionDemandee = [action = options_.modifier, client = *c] { action(client); };
    if (auto* d = qobject_cast<QDialog*>(window())) d->reject();
}

std::optional<ClientSelector::Resultat> ClientSelector::show(QWidget* parent, Options options) {
    QDialog d(parent);
    d.setObjectName("clientSelectorDialog");
    d.setWindowTitle("Client");
    auto* v = new QVBoxLayout(&d);
    v->setContentsMargins(0, 0, 0, 0);
    auto* sel = new ClientSelector(std::move(options), &d);
    v->addWidget(sel);
    QObject::connect(sel, &ClientSelector::chosen, &d, &QDialog::accept);
    d.resize(500, 600);
    const bool accepted = d.exec() == QDialog::Accepted;
    // Tested before accepted, since a create or edit request closes the dialog by reject(). The
    // action runs while d still exists but is no longer modal, and the caller gets nullopt, as for
    // a cancellation.
    if (auto action = std::move(sel->actionDemandee)) {
        action();
        return std::nullopt;
    }
    if (!accepted) return std::nullopt;
    // Copied out before d, and sel with it, is destroyed.
    return sel->resultat;
}

}  // namespace tavrin::ventes
