#include "features/ventes/widgets/client_selector.h"

#include <algorithm>

#include <QAbstractListModel>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/text.h"

namespace tavrin::ventes {

namespace {
constexpr const char* kPassage = "Contact de passage";
}

// Row 0 is the walk-in contact when offered; then the clients that match.
class ClientSelectorModel : public QAbstractListModel {
public:
    ClientSelectorModel(const ClientSelector::Options& o, QObject* parent) : QAbstractListModel(parent), o_(o) {
        for (const auto& c : o_.clients)
            if (c.actif) tous_.push_back(&c);
        std::stable_sort(tous_.begin(), tous_.end(), [](const clients::Client* a, const clients::Client* b) {
            return text::compareFolded(a->nom, b->nom) < 0;
        });
        filtrer("");
    }
    void filtrer(const std::string& q) {
        beginResetModel();
        const std::string n = text::foldCase(text::trim(q));
        vus_.clear();
        for (const auto* c : tous_) {
            auto has = [&](const std::optional<std::string>& s) { return s && text::foldCase(*s).find(n) != std::string::npos; };
            if (n.empty() || has(c->nom) || has(c->code) || has(c->telephoneEffectif()) || has(c->emailEffectif()))
                vus_.push_back(c);
        }
        endResetModel();
    }
    bool passage() const { return !o_.requis; }
    const clients::Client* client(int row) const {
        const int i = row - (passage() ? 1 : 0);
        return i >= 0 && i < static_cast<int>(vus_.size()) ? vus_[static_cast<std::size_t>(i)] : nullptr;
    }
    int rowCount(const QModelIndex& p = {}) const override {
        return p.isValid() ? 0 : static_cast<int>(vus_.size()) + (passage() ? 1 : 0);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (passage() && index.row() == 0) return QString(kPassage);
        const auto* c = client(index.row());
        if (!c) return {};
        QString t = QString::fromStdString(c->nom);
        if (o_.courant && o_.courant->id == c->id) t = "✓ " + t;
        QString d = QString("%1 pts · %2 commandes").arg(c->pointsFidelite).arg(c->nombreCommandes);
        if (auto tel = c->telephoneEffectif()) d += " · " + QString::fromStdString(*tel);
        if (c->tiersPayantId) {
            std::string nom;
            for (const auto& tp : o_.tiersPayants)
                if (tp.id == *c->tiersPayantId) nom = tp.nom;
            if (nom.empty())
                for (const auto& x : o_.clients)
                    if (x.id == *c->tiersPayantId) nom = x.nom;
            if (!nom.empty()) d += " · Couvert par " + QString::fromStdString(nom);
        }
        return t + "\n" + d;
    }

private:
    const ClientSelector::Options& o_;
    std::vector<const clients::Client*> tous_, vus_;
};

ClientSelector::ClientSelector(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName("clientSelector");
    auto* v = new QVBoxLayout(this);
    auto* titre = new QLabel("Sélectionner un client", this);
    QFont f = titre->font();
    f.setPixelSize(16);
    f.setBold(true);
    titre->setFont(f);
    v->addWidget(titre);
    search_ = new QLineEdit(this);
    search_->setObjectName("clientSearch");
    search_->setPlaceholderText("Rechercher par nom, téléphone, email...");
    v->addWidget(search_);
    list_ = new QListView(this);
    list_->setObjectName("clientList");
    list_->setUniformItemSizes(true);
    list_->setSpacing(2);
    model_ = new ClientSelectorModel(options_, this);
    list_->setModel(model_);
    v->addWidget(list_, 1);
    auto* vide = new QLabel("Aucun client trouvé", this);
    vide->setObjectName("aucunClient");
    vide->hide();
    v->addWidget(vide);
    connect(search_, &QLineEdit::textChanged, this, [this, vide](const QString& t) {
        model_->filtrer(t.toStdString());
        vide->setVisible(visibleCount() == 0);
        if (model_->rowCount() > 0) list_->setCurrentIndex(model_->index(0));
    });
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        if (list_->currentIndex().isValid()) choose(list_->currentIndex().row());
    });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& i) { choose(i.row()); });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { choose(i.row()); });
    if (model_->rowCount() > 0) list_->setCurrentIndex(model_->index(0));
    search_->setFocus();
}

ClientSelector::~ClientSelector() = default;

void ClientSelector::setSearch(const QString& text) { search_->setText(text); }

int ClientSelector::visibleCount() const { return model_->rowCount(); }

QString ClientSelector::rowText(int row) const { return model_->data(model_->index(row), Qt::DisplayRole).toString(); }

void ClientSelector::choose(int row) {
    if (model_->passage() && row == 0) {
        resultat = Resultat{.passage = true};
    } else if (const auto* c = model_->client(row)) {
        resultat = Resultat{.client = *c};
    } else {
        return;
    }
    emit chosen();
}

std::optional<ClientSelector::Resultat> ClientSelector::show(QWidget* parent, Options options) {
    QDialog d(parent);
    d.setObjectName("clientSelectorDialog");
    d.setWindowTitle("Client");
    auto* v = new QVBoxLayout(&d);
    auto* sel = new ClientSelector(std::move(options), &d);
    v->addWidget(sel);
    auto* annuler = new QPushButton("Annuler", &d);
    annuler->setAutoDefault(false);
    QObject::connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
    v->addWidget(annuler, 0, Qt::AlignRight);
    QObject::connect(sel, &ClientSelector::chosen, &d, &QDialog::accept);
    d.resize(480, 560);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return sel->resultat;
}

}  // namespace tavrin::ventes
