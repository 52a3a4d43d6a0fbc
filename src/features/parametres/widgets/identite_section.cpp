/*
 * Shows and saves the company's identity: a logo with its preview, and text fields tied to members
 * of IdentiteEntreprise. A committed field, a picked logo and a removed logo all end in
 * sauvegarder(), which rebuilds the identity from the inputs and logo_. logo_ holds either the
 * name returned by the image service or the path of a file just picked; logoPending_ marks the
 * second case. The import of a pending logo runs at the start of each save, so a failed one is
 * tried again with the next change.
 */
#include "features/parametres/widgets/identite_section.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/services/image_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/synced_image_widget.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"
#include "platform/date_time.h"
#include "platform/log.h"
#include "platform/plugins/file_dialogs.h"
#include "platform/timed_id.h"

namespace tavrin::parametres {

IdentiteSection::IdentiteSection(ParametresService& service, QWidget* parent, ImageSyncService* images)
    : ParametresSection(parent), service_(service), images_(images) {
    // Without a stored record the form is filled from the default identity. id is a local copy
    // used only to fill the inputs; later saves read the inputs themselves.
    const auto g = service_.parametresGeneraux();
    const IdentiteEntreprise id = g ? g->identite : IdentiteEntreprise::defaut();
    logo_ = QString::fromStdString(id.logoPath);

    column()->addWidget(new SectionHeader("Entreprise", "Informations générales et légales de votre entreprise"));

    auto* logoCard = addCard("Logo de l'entreprise", "image", "logoCard");
    auto* row = new QHBoxLayout;
    // A managed name is fetched from the server or the cloud when this
    // machine lacks it; a path kept by earlier versions shows as it is.
    preview_ = new SyncedImageWidget(SyncedImageWidget::Options{.service = images_});
    preview_->setObjectName("logoPreview");
    preview_->setFixedSize(120, 120);
    preview_->setCategory("logos");
    preview_->setFit(SyncedImageWidget::Fit::contain);
    preview_->setBorderRadius(12);
    preview_->setPlaceholder([](QWidget* parent) -> QWidget* {
        // The icon is drawn from the icon font: set in the text font, its
        // code point showed as a stray letter.
        auto* box = new QFrame(parent);
        box->setObjectName("logoAbsent");
        // The rule names the frame because QLabel is itself a QFrame: a plain QFrame selector
        // would also draw the border around the icon and the text inside.
        box->setStyleSheet(QStringLiteral("QFrame#logoAbsent { border: 1px solid %1; border-radius: 12px; }")
                               .arg(QColor::fromRgb(AppTheme::fieldBorder).name()));
        auto* v = new QVBoxLayout(box);
        v->addStretch();
        auto* icone = new QLabel(box);
        icone->setObjectName("logoAbsentIcone");
        icone->setAlignment(Qt::AlignCenter);
        icone->setPixmap(AppTheme::icon("business", QColor::fromRgb(AppTheme::mutedText), 36).pixmap(36, 36));
        v->addWidget(icone);
        auto* texte = new QLabel("Aucun logo", box);
        texte->setObjectName("logoAbsentTexte");
        texte->setAlignment(Qt::AlignCenter);
        texte->setStyleSheet(QStringLiteral("QLabel { border: none; color: %1; }").arg(QColor::fromRgb(AppTheme::mutedText).name()));
        v->addWidget(texte);
        v->addStretch();
        return box;
    });
    row->addWidget(preview_);
    auto* buttons = new QVBoxLayout;
    auto* choose = new QPushButton("Choisir une image");
    choose->setObjectName("choisirLogo");
    connect(choose, &QPushButton::clicked, this, [this] { pickLogo(); });
    remove_ = new QPushButton("Supprimer");
    remove_->setObjectName("supprimerLogo");
    remove_->setProperty("variant", "outlined");
    remove_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::failure).name()));
    connect(remove_, &QPushButton::clicked, this, [this] { supprimerLogo(); });
    auto* hint = new QLabel("PNG, JPG ou SVG — affiché sur l'écran d'accueil");
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    buttons->addWidget(choose, 0, Qt::AlignLeft);
    buttons->addWidget(remove_, 0, Qt::AlignLeft);
    buttons->addWidget(hint);
    buttons->addStretch();
    row->addLayout(buttons, 1);
    logoCard->addLayout(row);

    // Creates an input and records it with its member in fields_, the list sauvegarder() reads
    // back. An input made without this helper would show its value but never be saved. The commit
    // callback captures only this, since id ends with the constructor.
    auto field = [&](const QString& label, std::string IdentiteEntreprise::*member, int lines = 1) {
        auto* input = new ParamTextInput(
            {.label = label, .value = QString::fromStdString(id.*member), .onCommit = [this] { sauvegarder(); },
             .lines = lines});
        fields_.emplace_back(member, input);
        return input;
    };
    // Puts two inputs side by side with equal stretch, so they share the width of the card.
    auto pair = [](QWidget* a, QWidget* b) {
        auto* h = new QHBoxLayout;
        h->setSpacing(12);
        h->addWidget(a, 1);
        h->addWidget(b, 1);
        return h;
    };
    using I = IdentiteEntreprise;
    auto* general = addCard("Informations générales", "business", "generalCard");
    auto* raison = field(QStringLiteral("Raison sociale <span style='color:%1'> *</span>")
                             .arg(QColor::fromRgb(AppTheme::failure).name()),
                         &I::raisonSociale);
    raison->setObjectName("raisonSociale");
    general->addWidget(raison);
    general->addWidget(field("Adresse postale", &I::adresse, 3));
    general->addLayout(pair(field("Téléphone", &I::telephone), field("Email", &I::email)));
    general->addWidget(field("Site web", &I::siteWeb));
    auto* legal = addCard("Informations légales", "gavel", "legalCard");
    legal->addWidget(field("SIRET / RCCM", &I::siretRccm));
    legal->addLayout(pair(field("Numéro TVA", &I::numeroTVA), field("Code NAF/APE", &I::codeNafApe)));
    // Sets the first state of the preview and of the remove button, both of which must exist by
    // now.
    redrawLogo();
}

// The service given to the constructor wins; otherwise the process-wide one is looked up at the
// time of the call, not when the section is built.
ImageSyncService& IdentiteSection::images() const { return images_ ? *images_ : ImageSyncService::instance(); }

// Brings the widgets in line with logo_ and has to follow each change to it. An empty logo_ hides
// the remove button and passes no image at all rather than an empty name.
void IdentiteSection::redrawLogo() {
    remove_->setVisible(!logo_.isEmpty());
    preview_->setImage(logo_.isEmpty() ? std::nullopt : std::optional(logo_.toStdString()));
}

void IdentiteSection::pickLogo() {
    std::optional<QString> path;
    // A set pickLogo_ takes the place of the file dialog, so a logo can be chosen without opening
    // one.
    if (pickLogo_) {
        path = pickLogo_();
    } else {
        QtFileSelector selector;
        if (auto p = selector.openFile({.title = "Logo de l'entreprise",
                                        .acceptedTypes = {{.label = "Images", .extensions = {"png", "jpg", "jpeg", "svg"}}}}))
            path = QString::fromStdString(p->string());
    }
    // A cancelled choice leaves the current logo and its pending state untouched, and saves
    // nothing.
    if (!path) return;
    // The preview shows the picked file at once; the save imports it.
    logo_ = *path;
    // Set before the save, because importPendingLogo() does nothing without this mark.
    logoPending_ = true;
    redrawLogo();
    sauvegarder();
}

// Turns a picked file into an image held by the image service. It returns early when nothing is
// pending, so ordinary text changes don't import the same logo again. On success logo_ changes
// from the picked path to the returned name and the mark is cleared.
void IdentiteSection::importPendingLogo() {
    if (!logoPending_ || logo_.isEmpty()) return;
    QFile file(logo_);
    if (!file.open(QIODevice::ReadOnly)) return;  // kept pending: the next save tries again
    const QByteArray bytes = file.readAll();
    try {
        // A new name for each logo: machines holding the previous one in
        // their cache never fetch a name they hold again, so a reused name
        // would leave them showing the old logo.
        const std::string nom = images().saveImage(
            std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), "logos",
            timedId("logo_entreprise", DateTime::now()));
        // Reached only once saveImage has returned; if it throws, logo_ and logoPending_ keep
        // their values and the next save starts over from the same path.
        logo_ = QString::fromStdString(nom);
        logoPending_ = false;
        log::info("Logo sauvegardé localement: " + nom);
        redrawLogo();
    } catch (const std::exception& e) {
        // The record keeps the picked path meanwhile, so nothing typed is lost.
        log::warning(std::string("Logo non importé, nouvel essai au prochain enregistrement : ") + e.what());
    }
}

// Empties the reference and drops a pending import, then saves the empty path. No call is made
// here to delete an image already imported.
void IdentiteSection::supprimerLogo() {
    logo_.clear();
    logoPending_ = false;
    redrawLogo();
    sauvegarder();
}

void IdentiteSection::sauvegarder() {
    // Must come before logoPath is filled: the import may replace the picked path in logo_ with
    // the managed name, and the record should get that name in the same save.
    importPendingLogo();
    IdentiteEntreprise id;
    // Every registered input is read, not just the one committed, so text typed in another field
    // is saved along with it.
    for (const auto& [member, input] : fields_) id.*member = input->text().toStdString();
    id.logoPath = logo_.toStdString();
    saveGeneraux(service_, [&](ParametresGeneraux& g) {
        // The form has no input for the main currency, and replacing the whole identity would lose
        // it. It is therefore carried over from the stored record: "EUR" stays "EUR", and an empty
        // value becomes "XAF".
        id.devisePrincipale = g.identite.devisePrincipale.empty() ? "XAF" : g.identite.devisePrincipale;
        g.identite = id;
    });
}

}  // namespace tavrin::parametres
