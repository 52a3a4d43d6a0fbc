// The directory's category side: the category menus of the sidebar and the
// kanban, and the add, edit and delete dialogs. None needs a right. Each
// write runs on the screen's worker under the key of its action, kept until
// it goes through: pressed again after a lost answer, it applies once.
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_load.h"
#include "core/widgets/message_bar.h"
#include "features/fournisseurs/screens/categorie_fournisseur_dialog.h"
#include "features/fournisseurs/screens/fournisseurs_screen.h"
#include "features/fournisseurs/services/categorie_fournisseur_service.h"
#include "platform/text.h"

namespace tavrin::fournisseurs {

std::vector<std::pair<QString, QString>> FournisseursScreen::categorieMenuEntries(const CategorieFournisseurModel& c) const {
    if (c.estSysteme) return {};
    return {{QStringLiteral("Modifier"), QStringLiteral("edit")}, {QStringLiteral("Supprimer"), QStringLiteral("delete")}};
}

void FournisseursScreen::openCategorieMenu(const CategorieFournisseurModel& c, const QPoint& globalPos) {
    auto* menu = new QMenu(this);
    menu->setObjectName("categorieMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& [label, key] : categorieMenuEntries(c)) {
        auto* a = menu->addAction(label);
        const QString k = key;
        connect(a, &QAction::triggered, this, [this, k, c] { handleCategorieAction(k, c); });
    }
    menu->popup(globalPos);
}

void FournisseursScreen::handleCategorieAction(const QString& key, const CategorieFournisseurModel& c) {
    if (key == "edit") showEditCategorieDialog(c);
    if (key == "delete") showDeleteCategorieDialog(c);
}

void FournisseursScreen::showAddCategorieDialog() {
    auto* d = new CategorieFournisseurDialog(std::nullopt, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<FournisseursScreen> moi(this);
    connect(d, &QDialog::accepted, this, [moi, d] {
        if (!moi || text::trim(d->nom().toStdString()).empty()) return;
        // Pressed again after a failure, the same category: the first press's
        // id (and so its key), place and stamp are kept until one goes
        // through, so that a lost answer leaves one category and its name is
        // not refused as taken.
        const auto c = d->nouvelleCategorie(static_cast<int>(moi->categories_.size()), moi->categorieEnCours_);
        moi->categorieEnCours_ = c;
        moi->ecrireCategorie(
            "creer", c.id, [c](CategorieFournisseurService& service) { service.addCategorie(c); },
            QStringLiteral("Catégorie créée avec succès"), QStringLiteral("Erreur: "),
            [moi] {
                if (moi) moi->categorieEnCours_.reset();
            });
    });
    d->open();
}

void FournisseursScreen::showEditCategorieDialog(const CategorieFournisseurModel& c) {
    auto* d = new CategorieFournisseurDialog(c, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<FournisseursScreen> moi(this);
    connect(d, &QDialog::accepted, this, [moi, d, c] {
        if (!moi || text::trim(d->nom().toStdString()).empty()) return;
        // What the dialog changed from the copy it opened: a colour chosen on
        // another machine meanwhile stays when only the name was edited here.
        const auto edite = d->categorieModifiee(c);
        moi->ecrireCategorie("modifier", c.id,
                             [c, edite](CategorieFournisseurService& service) { service.modifierCategorie(c, edite); },
                             QStringLiteral("Catégorie modifiée"), QStringLiteral("Erreur: "));
    });
    d->open();
}

void FournisseursScreen::showDeleteCategorieDialog(const CategorieFournisseurModel& c) {
    auto* d = new QDialog(this);
    d->setObjectName("deleteCategorieDialog");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Supprimer la catégorie ?"));
    auto* v = new QVBoxLayout(d);
    auto* t = new QLabel(d->windowTitle());
    t->setStyleSheet("font-size: 18px; font-weight: 600;");
    v->addWidget(t);
    auto* texte = new QLabel(QStringLiteral("Voulez-vous vraiment supprimer la catégorie \"") + QString::fromStdString(c.nom) +
                             QStringLiteral("\" ?\n\nNote: Les fournisseurs associés devront être réassignés."));
    texte->setObjectName("deleteText");
    texte->setWordWrap(true);
    v->addWidget(texte);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("deleteCancel");
    auto* supprimer = new QPushButton(QStringLiteral("Supprimer"));
    supprimer->setObjectName("deleteConfirm");
    supprimer->setStyleSheet("QPushButton { color: white; background: #E53935; border-radius: 6px; padding: 6px 14px; }");
    h->addWidget(annuler);
    h->addWidget(supprimer);
    v->addLayout(h);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(supprimer, &QPushButton::clicked, d, &QDialog::accept);
    QPointer<FournisseursScreen> moi(this);
    const std::string id = c.id;
    connect(d, &QDialog::accepted, this, [moi, id] {
        if (!moi) return;
        // A refusal reads as the service's sentence alone.
        moi->ecrireCategorie("supprimer", id, [id](CategorieFournisseurService& service) { service.deleteCategorie(id); },
                             QStringLiteral("Catégorie supprimée"), QString());
    });
    d->open();
}

void FournisseursScreen::ecrireCategorie(const std::string& action, const std::string& id,
                                         std::function<void(CategorieFournisseurService&)> ecriture,
                                         const QString& reussite, const QString& prefixeErreur,
                                         std::function<void()> reussi) {
    CategorieFournisseurService* service = &services_.categorieService();
    auto actions = categorieActions_;
    QPointer<FournisseursScreen> moi(this);
    // The action and its record make the key: another record, or another
    // action on it, is a new action.
    const std::string document = action + ":" + id;
    press_->run(
        [service, actions, document, ecriture = std::move(ecriture), moi, reussite, prefixeErreur,
         reussi = std::move(reussi)]() -> std::function<void()> {
            try {
                actions->executer(document, "", [&] { ecriture(*service); });
            } catch (const LanOperationAppliedOtherwise& e) {
                // Written with the first press's values: the press is over,
                // the list shows what is stored and the user hears the
                // correction was not applied.
                return [moi, reussi, prefixeErreur, raison = QString::fromUtf8(e.what())] {
                    if (reussi) reussi();
                    if (!moi) return;
                    moi->loadData(true);
                    moi->showSnackBar(prefixeErreur + raison, true);
                };
            }
            return [moi, reussite, reussi] {
                if (reussi) reussi();
                if (moi) moi->showSnackBar(reussite);
            };
        },
        [moi, prefixeErreur](const QString& e) {
            if (moi) moi->showSnackBar(prefixeErreur + e, true);
        },
        QStringLiteral("Enregistrement en cours..."));
}

}  // namespace tavrin::fournisseurs
