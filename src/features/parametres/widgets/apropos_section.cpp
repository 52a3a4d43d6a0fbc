/*
 * Builds the settings page that presents the product: a heading, a card with icon, name and
 * version, a card of technical facts, and the legal line. Everything is laid out once in the
 * constructor and nothing is refreshed later. The version comes from the build information in both
 * places where it appears, so the two cannot differ.
 */
#include "features/parametres/widgets/apropos_section.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/lumo_card.h"
#include "features/parametres/widgets/param_controls.h"
#include "platform/build_info.h"

namespace tavrin::parametres {

// The year is passed in, so the text does not depend on the clock: 2030 gives "© 2030 Tavrin ERP.
// Tous droits réservés."
QString AproposSection::legalLine(int year) {
    return QStringLiteral("© %1 Tavrin ERP. Tous droits réservés.").arg(year);
}

AproposSection::AproposSection(QWidget* parent) : ParametresSection(parent) {
    column()->addWidget(new SectionHeader("À propos", "Informations sur le logiciel Tavrin ERP"));

    auto* product = new QWidget;
    auto* row = new QHBoxLayout(product);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    auto* tile = new QLabel(AppTheme::iconText("settings"));
    tile->setFont(AppTheme::iconFont(40));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(72, 72);
    const QColor accent = QColor::fromRgb(AppTheme::primary);
    // The gradient runs from the top left corner in a lighter accent to the bottom right in the
    // accent itself, so both ends follow the theme's primary colour.
    tile->setStyleSheet(QStringLiteral("QLabel { color: white; border-radius: 16px; background: qlineargradient("
                                       "x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }")
                            .arg(accent.lighter(130).name(), accent.name()));
    row->addWidget(tile);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel("Tavrin ERP");
    name->setFont(AppTheme::textFont(26, QFont::Bold));
    auto* line = new QLabel("Système de gestion intégré");
    line->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    auto* badge = new QLabel(QStringLiteral("Version ") + QString::fromLatin1(applicationVersion()));
    badge->setObjectName("versionBadge");
    badge->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 10px; padding: 3px 10px; }")
                             .arg(accent.name()));
    texts->addWidget(name);
    texts->addWidget(line);
    // Left alignment keeps the badge at the width of its text; without it the coloured background
    // would stretch across the column.
    texts->addWidget(badge, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    column()->addWidget(new settings::LumoCard(product));

    auto* tech = addCard("Informations techniques", "memory", "techniqueCard");
    const std::pair<const char*, QString> rows[] = {
        {"Version", QString::fromLatin1(applicationVersion())},
        {"Plateforme", "C++20, Qt 6 Widgets"},
        {"Base de données", "SQLite (WAL), serveur de documents HTTP sur le réseau local"},
        {"Développeur", "Tavrin"},
    };
    // Dividers go between rows only: four rows get three, with none above the first.
    bool first = true;
    for (const auto& [label, value] : rows) {
        if (!first) addDivider(tech);
        first = false;
        auto* r = new QHBoxLayout;
        r->addWidget(new QLabel(label), 1);
        auto* v = new QLabel(value);
        // The object name is built from the visible label, for example value_Version, so rewording
        // a label also changes the name by which its value is found.
        v->setObjectName(QStringLiteral("value_") + label);
        v->setFont(AppTheme::textFont(13, QFont::Bold));
        r->addWidget(v);
        tech->addLayout(r);
    }
    // The year is read when the page is built; a page left open over New Year keeps the old one.
    auto* legal = new QLabel(legalLine(QDate::currentDate().year()));
    legal->setObjectName("legalLine");
    legal->setAlignment(Qt::AlignCenter);
    legal->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    column()->addWidget(legal);
}

}  // namespace tavrin::parametres
