/*
 * Lays out a reception voucher as a full page and prints it on request. The constructor builds the
 * page from top to bottom: a green bar, a success band, the print button and the PDF pages. The
 * bytes kept in the options feed both the preview and the printer, so the two can't differ. The
 * screen doesn't close itself; the back arrow calls the callback its owner gave.
 */
#include "features/stocks/screens/bon_reception_preview_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/services/print_preferences_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/print_format_dialog.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/bon_stock_pdf_service.h"

namespace tavrin::stocks {

namespace {

// The transparent background lets the bar, badge or band behind the icon show through. The label
// has no parent here and gets one when its layout is placed in a widget.
QLabel* receptionIcone(const char* nom, int px, const QString& couleur) {
    auto* l = new QLabel(AppTheme::iconText(nom));
    l->setFont(AppTheme::iconFont(px));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(couleur));
    return l;
}

}  // namespace

// The options are moved into the member first, so the body must read options_; the parameter has
// been emptied by then.
BonReceptionPreviewScreen::BonReceptionPreviewScreen(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("bonReceptionPreview"));
    // A child widget doesn't paint its own background by default, so the grey set in the palette
    // would not show without this.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF5));
    setPalette(pal);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* barre = new QFrame;
    barre->setObjectName(QStringLiteral("receptionBar"));
    // The selector by object name confines the green to the bar itself; a bare rule would cascade
    // to the labels and buttons inside it.
    barre->setStyleSheet(QStringLiteral("#receptionBar { background: #388E3C; }"));
    barre->setFixedHeight(64);
    auto* b = new QHBoxLayout(barre);
    b->setContentsMargins(8, 8, 16, 8);
    b->setSpacing(10);
    auto* retour = new QPushButton(AppTheme::iconText("arrow_back"));
    retour->setObjectName(QStringLiteral("receptionBack"));
    retour->setFont(AppTheme::iconFont(24));
    retour->setFlat(true);
    retour->setCursor(Qt::PointingHandCursor);
    retour->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; padding: 6px; }"));
    connect(retour, &QPushButton::clicked, this, [this] {
        // The callback is optional, and calling an empty std::function would throw.
        if (options_.onClose) options_.onClose();
    });
    b->addWidget(retour);
    b->addWidget(receptionIcone("picture_as_pdf", 26, QStringLiteral("white")));
    auto* titres = new QVBoxLayout;
    titres->setSpacing(0);
    auto* titre = new QLabel(QStringLiteral("Bon de Réception"));
    titre->setFont(AppTheme::textFont(17, QFont::Bold));
    titre->setStyleSheet(QStringLiteral("color: white;"));
    auto* numero = new QLabel(QString::fromStdString(options_.numeroBon));
    numero->setObjectName(QStringLiteral("receptionNumber"));
    numero->setFont(AppTheme::textFont(12));
    numero->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.85);"));
    // Equal stretches above and below keep the two lines centred in the bar's height.
    titres->addStretch(1);
    titres->addWidget(titre);
    titres->addWidget(numero);
    titres->addStretch(1);
    b->addLayout(titres);
    b->addStretch(1);
    auto* badge = new QFrame;
    badge->setObjectName(QStringLiteral("receptionBadge"));
    // The one flag picks colour, icon and text together: orange, a timer and "Réception
    // partielle", or dark green, a check and "Réception totale".
    badge->setStyleSheet(QStringLiteral("#receptionBadge { background: %1; border-radius: 14px; }")
                             .arg(options_.partielle ? QStringLiteral("#FF9800") : QStringLiteral("#1B5E20")));
    auto* bl = new QHBoxLayout(badge);
    bl->setContentsMargins(10, 4, 12, 4);
    bl->setSpacing(6);
    bl->addWidget(receptionIcone(options_.partielle ? "timer" : "check", 16, QStringLiteral("white")));
    auto* badgeTexte = new QLabel(options_.partielle ? QStringLiteral("Réception partielle")
                                                     : QStringLiteral("Réception totale"));
    badgeTexte->setObjectName(QStringLiteral("receptionBadgeText"));
    badgeTexte->setFont(AppTheme::textFont(12, QFont::DemiBold));
    badgeTexte->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    bl->addWidget(badgeTexte);
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->addWidget(badge, 0, Qt::AlignVCenter);
    page->addWidget(barre);

    auto* bande = new QFrame;
    bande->setObjectName(QStringLiteral("receptionBand"));
    bande->setStyleSheet(QStringLiteral("#receptionBand { background: #E8F5E9; border-bottom: 1px solid #C8E6C9; }"));
    auto* bd = new QHBoxLayout(bande);
    bd->setContentsMargins(16, 10, 16, 10);
    bd->addWidget(receptionIcone("check_circle", 20, QStringLiteral("#2E7D32")));
    auto* succes = new QLabel(QString::fromUtf8(kSucces));
    succes->setObjectName(QStringLiteral("receptionBandText"));
    succes->setWordWrap(true);
    succes->setFont(AppTheme::textFont(13));
    succes->setStyleSheet(QStringLiteral("color: #1B5E20; background: transparent;"));
    bd->addWidget(succes, 1);
    // The band keeps its own height, which leaves the spare height of the page to the preview.
    bande->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    page->addWidget(bande);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(16, 12, 16, 8);
    actions->addStretch(1);
    auto* imprimer = new QPushButton(AppTheme::icon("print", Qt::white, 18), QStringLiteral("Imprimer"));
    imprimer->setObjectName(QStringLiteral("receptionPrint"));
    imprimer->setCursor(Qt::PointingHandCursor);
    imprimer->setMinimumHeight(38);
    imprimer->setFont(AppTheme::textFont(14, QFont::DemiBold));
    imprimer->setStyleSheet(QStringLiteral(
        "QPushButton { background: #2E7D32; color: white; border: none; border-radius: 8px; padding: 0 18px; }"));
    // The explicit this-> is needed because the local button has the same name and hides the
    // method.
    connect(imprimer, &QPushButton::clicked, this, [this] { this->imprimer(); });
    actions->addWidget(imprimer);
    page->addLayout(actions);

    preview_ = new PdfPreview;
    preview_->setObjectName(QStringLiteral("receptionPages"));
    preview_->setDocument(options_.pdf);
    // As wide as the preview's pages are drawn, so that no page scrolls sideways.
    preview_->setMinimumWidth(preview_->maximumWidth());
    // Lifts the height limit so that the preview can fill the space its stretch factor gives it.
    preview_->setMaximumHeight(QWIDGETSIZE_MAX);
    auto* centre = new QHBoxLayout;
    centre->setContentsMargins(16, 0, 16, 16);
    // Only the horizontal alignment is set, so the preview still takes the full height of the row.
    centre->addWidget(preview_, 0, Qt::AlignHCenter);
    page->addLayout(centre, 1);
}

// Prints through the given printer, or through the print preferences service when there is none;
// both get the same values and allow A4 but not the ticket format. The number BR/2024/7 gives the
// document name "BR_BR/2024/7", as the prefix is added whatever the number starts with.
void BonReceptionPreviewScreen::imprimer() {
    const std::string titre = "Bon de reception " + options_.numeroBon;
    const std::string document = "BR_" + options_.numeroBon;
    const auto settings = parametres::ParametresService::instance().parametresGeneraux();
    // This points into the local settings, which must therefore stay in scope until the print call
    // returns. It is null when no settings are loaded.
    const parametres::ParametresImpression* impression = settings ? &settings->impression : nullptr;
    try {
        if (options_.printer) {
            options_.printer(this, titre, impression, document, options_.pdf, kBonPageFormat, true, false);
        } else {
            PrintPreferencesService().printPdf(this, titre, impression, document, options_.pdf, kBonPageFormat,
                                               PrintJobOptions{.supportsA4 = true, .supportsTicket = false});
        }
    } catch (const std::exception& e) {
        // A print failure ends here as a message, because an exception must not escape from a Qt
        // click handler into the event loop.
        showMessage(this, QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()), MessageKind::failure);
    }
}

}  // namespace tavrin::stocks
