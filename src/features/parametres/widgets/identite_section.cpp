#include "features/parametres/widgets/identite_section.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"
#include "platform/plugins/file_dialogs.h"

namespace tavrin::parametres {

IdentiteSection::IdentiteSection(ParametresService& service, QWidget* parent)
    : ParametresSection(parent), service_(service) {
    const auto g = service_.parametresGeneraux();
    const IdentiteEntreprise id = g ? g->identite : IdentiteEntreprise::defaut();
    logo_ = QString::fromStdString(id.logoPath);

    column()->addWidget(new SectionHeader("Entreprise", "Informations générales et légales de votre entreprise"));

    auto* logoCard = addCard("Logo de l'entreprise", "image", "logoCard");
    auto* row = new QHBoxLayout;
    preview_ = new QLabel;
    preview_->setObjectName("logoPreview");
    preview_->setFixedSize(120, 120);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 12px; color: %2; }")
                                .arg(QColor::fromRgb(AppTheme::fieldBorder).name(),
                                     QColor::fromRgb(AppTheme::mutedText).name()));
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

    auto field = [&](const QString& label, std::string IdentiteEntreprise::*member, int lines = 1) {
        auto* input = new ParamTextInput(
            {.label = label, .value = QString::fromStdString(id.*member), .onCommit = [this] { sauvegarder(); },
             .lines = lines});
        fields_.emplace_back(member, input);
        return input;
    };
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
    redrawLogo();
}

void IdentiteSection::redrawLogo() {
    remove_->setVisible(!logo_.isEmpty());
    QPixmap pix;
    if (!logo_.isEmpty() && QFileInfo(logo_).isAbsolute()) pix.load(logo_);
    if (!pix.isNull()) {
        preview_->setPixmap(pix.scaled(110, 110, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        preview_->setPixmap({});
        preview_->setText(AppTheme::iconText("business") + "\nAucun logo");
    }
}

void IdentiteSection::pickLogo() {
    std::optional<QString> path;
    if (pickLogo_) {
        path = pickLogo_();
    } else {
        QtFileSelector selector;
        if (auto p = selector.openFile({.title = "Logo de l'entreprise",
                                        .acceptedTypes = {{.label = "Images", .extensions = {"png", "jpg", "jpeg", "svg"}}}}))
            path = QString::fromStdString(p->string());
    }
    if (!path) return;
    logo_ = *path;
    redrawLogo();
    sauvegarder();
}

void IdentiteSection::supprimerLogo() {
    logo_.clear();
    redrawLogo();
    sauvegarder();
}

void IdentiteSection::sauvegarder() {
    IdentiteEntreprise id;
    for (const auto& [member, input] : fields_) id.*member = input->text().toStdString();
    id.logoPath = logo_.toStdString();
    saveGeneraux(service_, [&](ParametresGeneraux& g) {
        id.devisePrincipale = g.identite.devisePrincipale.empty() ? "XAF" : g.identite.devisePrincipale;
        g.identite = id;
    });
}

}  // namespace tavrin::parametres
