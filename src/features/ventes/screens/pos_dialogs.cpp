#include "features/ventes/screens/pos_dialogs.h"

#include "features/ventes/widgets/acompte_dialog.h"
#include "features/ventes/widgets/paiement_dialog.h"
#include "features/ventes/widgets/type_livraison_dialog.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "core/widgets/message_bar.h"
#include "features/ventes/widgets/client_selector.h"

namespace tavrin::ventes::pos {

namespace {

QString posQ(const std::string& s) { return QString::fromStdString(s); }
QString posArrondi(double v) { return QString::number(static_cast<long long>(std::llround(v))); }

QLabel* posTitre(const QString& t, QWidget* parent) {
    auto* l = new QLabel(t, parent);
    QFont f = l->font();
    f.setPixelSize(16);
    f.setBold(true);
    l->setFont(f);
    return l;
}

QPushButton* posAnnuler(QDialog* d) {
    auto* b = new QPushButton("Annuler", d);
    b->setObjectName("annuler");
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, d, &QDialog::reject);
    return b;
}

}  // namespace

std::optional<double> lireMontant(const QString& text) {
    QString t = text.trimmed();
    t.replace(',', '.');
    t.remove(QChar(0x202F));
    t.remove(QChar(0x00A0));
    t.remove(' ');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || t.isEmpty() || !std::isfinite(v)) return std::nullopt;
    return v;
}

QDialog* PosDialogsQt::dialogueOuvert() { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }

void PosDialogsQt::message(const std::string& text, PosMessage kind) {
    if (!parent_) return;
    const MessageKind k = kind == PosMessage::warning ? MessageKind::warning
                          : kind == PosMessage::error ? MessageKind::failure
                                                      : MessageKind::success;
    showMessage(parent_, posQ(text), k, std::chrono::milliseconds(2000));
}

std::optional<int> PosDialogsQt::choisir(const QString& titre, const QString& sousTitre, const std::vector<Ligne>& lignes,
                                         const char* objectName) {
    QDialog d(parent_);
    d.setObjectName(objectName);
    d.setWindowTitle(titre);
    auto* v = new QVBoxLayout(&d);
    v->addWidget(posTitre(titre, &d));
    if (!sousTitre.isEmpty()) v->addWidget(new QLabel(sousTitre, &d));
    auto* zone = new QScrollArea(&d);
    zone->setWidgetResizable(true);
    auto* liste = new QWidget(zone);
    auto* lv = new QVBoxLayout(liste);
    lv->setSpacing(10);
    int choix = -1;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const auto& l = lignes[i];
        auto* b = new QPushButton(l.detail.isEmpty() ? l.titre : l.titre + "\n" + l.detail, liste);
        b->setObjectName(QString("choix_%1").arg(i));
        b->setEnabled(l.actif);
        b->setAutoDefault(true);
        b->setMinimumHeight(44);
        QObject::connect(b, &QPushButton::clicked, &d, [&d, &choix, i] {
            choix = static_cast<int>(i);
            d.accept();
        });
        lv->addWidget(b);
    }
    lv->addStretch();
    zone->setWidget(liste);
    v->addWidget(zone);
    auto* bas = new QHBoxLayout;
    bas->addStretch();
    bas->addWidget(posAnnuler(&d));
    v->addLayout(bas);
    d.resize(420, std::min(560, 160 + 54 * static_cast<int>(lignes.size())));
    if (d.exec() != QDialog::Accepted || choix < 0) return std::nullopt;
    return choix;
}

std::optional<EmplacementChoix> PosDialogsQt::selectEmplacement(const std::string& sousTitre,
                                                                const std::vector<stocks::Emplacement>& emplacements,
                                                                const std::map<std::string, double>& stock) {
    std::vector<Ligne> lignes;
    for (const auto& e : emplacements) {
        const auto it = stock.find(e.id);
        lignes.push_back({posQ(e.nom), "Stock: " + posArrondi(it == stock.end() ? 0 : it->second)});
    }
    auto i = choisir("Choisir un emplacement", posQ(sousTitre), lignes, "selectEmplacementDialog");
    if (!i) return std::nullopt;
    return EmplacementChoix{emplacements[*i].id, emplacements[*i].nom};
}

std::optional<std::string> PosDialogsQt::selectEntrepot(
    const std::string& sousTitre, const std::vector<std::pair<std::string, std::vector<stocks::Emplacement>>>& parEntrepot,
    const std::map<std::string, double>& stock, const std::function<std::string(const std::string&)>& nom) {
    std::vector<Ligne> lignes;
    for (const auto& [w, emps] : parEntrepot) {
        double total = 0;
        for (const auto& e : emps)
            if (auto it = stock.find(e.id); it != stock.end()) total += it->second;
        lignes.push_back({posQ(nom(w)), total > 0 ? "Stock: " + posArrondi(total) : QString()});
    }
    auto i = choisir("Choisir un entrepôt", posQ(sousTitre), lignes, "selectEntrepotDialog");
    if (!i) return std::nullopt;
    return parEntrepot[*i].first;
}

std::optional<catalogue::ArticleVariante> PosDialogsQt::selectVariante(const catalogue::Article& article,
                                                                       const std::vector<VarianteOffre>& offres) {
    std::vector<Ligne> lignes;
    const bool service = article.typeArticle == catalogue::TypeArticle::service;
    for (const auto& o : offres) {
        QString detail;
        if (o.variante.code) detail += posQ(*o.variante.code) + "  ";
        if (!service)
            detail += (o.variante.stockLieAuProduit ? "Stock partagé: " : "Stock: ") + posArrondi(o.stock) + "  ";
        detail += posQ(AppConstants::formatCurrency(o.variante.prixVente)) + "  ";
        detail += o.disponible ? QString("Disponible") : o.choisissable ? "Stock: " + posArrondi(o.stock) : "Rupture";
        lignes.push_back({posQ(o.variante.varianteNom.value_or("Variante")), detail, o.choisissable});
    }
    auto i = choisir("Sélectionner une variante", posQ(article.nom), lignes, "selectVarianteDialog");
    if (!i) return std::nullopt;
    return offres[*i].variante;
}

std::optional<personnel::Personnel> PosDialogsQt::selectPrestataire(const std::string& sousTitre,
                                                                    const std::vector<personnel::Personnel>& liste) {
    std::vector<Ligne> lignes;
    for (const auto& p : liste) lignes.push_back({posQ(p.prenom + " " + p.nom), posQ(p.poste)});
    auto i = choisir("Assigner un prestataire", posQ(sousTitre), lignes, "selectPrestataireDialog");
    if (!i) return std::nullopt;
    return liste[*i];
}

std::optional<double> PosDialogsQt::demanderPrix(const std::string& nom) {
    QDialog d(parent_);
    d.setObjectName("demanderPrixDialog");
    d.setWindowTitle("Prix");
    auto* v = new QVBoxLayout(&d);
    v->addWidget(posTitre("Prix de \"" + posQ(nom) + "\"", &d));
    auto* ligne = new QHBoxLayout;
    auto* champ = new QLineEdit(&d);
    champ->setObjectName("prixDeVente");
    champ->setPlaceholderText("Prix de vente");
    ligne->addWidget(new QLabel("Prix de vente", &d));
    ligne->addWidget(champ, 1);
    ligne->addWidget(new QLabel("FCFA", &d));
    v->addLayout(ligne);
    auto* bas = new QHBoxLayout;
    bas->addStretch();
    bas->addWidget(posAnnuler(&d));
    auto* ok = new QPushButton("Confirmer", &d);
    ok->setObjectName("confirmer");
    ok->setDefault(true);
    bas->addWidget(ok);
    v->addLayout(bas);
    std::optional<double> prix;
    auto valider = [&] {
        auto p = lireMontant(champ->text());
        if (p && *p > 0) {
            prix = p;
            d.accept();
        }
    };
    QObject::connect(ok, &QPushButton::clicked, &d, valider);
    champ->setFocus();
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return prix;
}

bool PosDialogsQt::stockAlloueEpuise(const catalogue::Formule& formule) {
    QDialog d(parent_);
    d.setObjectName("stockAlloueEpuiseDialog");
    auto* v = new QVBoxLayout(&d);
    v->addWidget(posTitre("Stock alloué épuisé", &d));
    auto* t = new QLabel("Le stock alloué pour la formule <b>\"" + posQ(formule.nom).toHtmlEscaped() + "\"</b> est épuisé.", &d);
    v->addWidget(t);
    v->addWidget(new QLabel("Voulez-vous continuer en puisant dans le stock général des articles ?", &d));
    auto* bas = new QHBoxLayout;
    bas->addStretch();
    bas->addWidget(posAnnuler(&d));
    auto* ok = new QPushButton("Puiser le stock général", &d);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    bas->addWidget(ok);
    v->addLayout(bas);
    return d.exec() == QDialog::Accepted;
}

bool PosDialogsQt::confirmer(const std::string& titre, const std::string& message, const std::string& bouton) {
    QDialog d(parent_);
    d.setObjectName("confirmDialog");
    auto* v = new QVBoxLayout(&d);
    v->addWidget(posTitre(posQ(titre), &d));
    v->addWidget(new QLabel(posQ(message), &d));
    auto* bas = new QHBoxLayout;
    bas->addStretch();
    bas->addWidget(posAnnuler(&d));
    auto* ok = new QPushButton(posQ(bouton), &d);
    ok->setObjectName("confirmer");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    bas->addWidget(ok);
    v->addLayout(bas);
    return d.exec() == QDialog::Accepted;
}

std::optional<ClientChoix> PosDialogsQt::selectClient(bool requis, bool creer, bool modifier,
                                                      const std::optional<clients::Client>& courant) {
    ClientSelector::Options o;
    o.requis = requis;
    o.courant = courant;
    o.clients = source_.clients ? source_.clients() : std::vector<clients::Client>{};
    o.tiersPayants = source_.tiersPayants ? source_.tiersPayants() : std::vector<clients::TiersPayant>{};
    // The client form is not part of this build: its create and edit entries
    // stay hidden until it exists.
    (void)creer;
    (void)modifier;
    auto r = ClientSelector::show(parent_, std::move(o));
    if (!r) return std::nullopt;
    return ClientChoix{.passage = r->passage, .client = r->client};
}

std::optional<std::optional<clients::TableSalle>> PosDialogsQt::selectTable(
    const std::vector<clients::TableSalle>& tables, const std::optional<std::string>& courante) {
    std::vector<Ligne> lignes;
    std::vector<clients::TableSalle> tri = tables;
    std::set<std::string> salles;
    for (const auto& t : tri)
        if (t.salleNom) salles.insert(*t.salleNom);
    QString sousTitre = "Toutes";
    for (const auto& s : salles) sousTitre += " · " + posQ(s);
    for (const auto& t : tri) lignes.push_back({posQ(t.nom), posQ(t.salleNom.value_or(""))});
    if (courante) lignes.push_back({"Retirer la table", {}});
    auto i = choisir("Choisir une table", sousTitre, lignes, "tableSelectorDialog");
    if (!i) return std::nullopt;
    if (*i >= static_cast<int>(tri.size())) return std::optional<std::optional<clients::TableSalle>>(std::optional<clients::TableSalle>{});
    return std::optional<std::optional<clients::TableSalle>>(tri[*i]);
}

std::optional<std::vector<Paiement>> PosDialogsQt::encaisser(bool acompte,
                                                           const std::vector<parametres::ModePaiementConfig>& modes,
                                                           const std::vector<Paiement>& automatiques,
                                                           const Vente& vente) {
    if (acompte) {
        AcompteDialog d(modes, automatiques, vente, parent_);
        d.exec();
        if (!d.result() || !d.result()->confirme) return std::nullopt;
        return d.result()->paiements;
    }
    PaiementDialog d(modes, automatiques, vente, parent_);
    d.exec();
    if (!d.result() || !d.result()->confirme) return std::nullopt;
    return d.result()->paiements;
}

std::optional<std::size_t> PosDialogsQt::typeLivraison(std::size_t lignesPanier,
                                                       const std::vector<parametres::TypeCommandeConfig>& types) {
    return TypeLivraisonDialog::choisir(parent_, lignesPanier, types);
}

}  // namespace tavrin::ventes::pos
