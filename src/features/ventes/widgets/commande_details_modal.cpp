/*
 * Shows one order in a modal dialog and moves it along its workflow. The header, step strip, cards
 * and action bar are built once, from a copy of the order taken at opening. The workflow functions
 * turn the configured steps and the order's state into a current and a next step, on which the
 * header, the strip and the buttons rely. Advancing and cancelling mark the dialog busy, hand the
 * service call to work_, then notify the caller, show a message and close. refreshActions alone
 * decides which buttons are seen, and runs again at each change of busy_.
 */
#include "features/ventes/widgets/commande_details_modal.h"

#include "features/parametres/models/parametres_ventes.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

#include "core/repository/lan_operation_key.h"
#include "core/services/print_preferences_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/commandes_consultation_screen.h"
#include "features/ventes/services/bon_preparation_pdf_service.h"
#include "features/ventes/services/commandes_service.h"
#include "features/ventes/services/document_settings.h"
#include "features/ventes/widgets/counter_dialog_support.h"
#include "platform/enum_table.h"
#include "platform/number_format.h"

namespace tavrin::ventes {

namespace c = counter_colors;
using parametres::ParametresGeneraux;
using parametres::StepCommande;

namespace workflow {

// The built-in steps serve only when there are no settings or their list is empty. A list whose
// steps are all switched off gives an empty result, hence no pills and no next step.
std::vector<StepCommande> activeSteps(const std::optional<ParametresGeneraux>& settings) {
    if (!settings || settings->commandesRdv.stepsCommande.empty()) return StepCommande::builtins();
    std::vector<StepCommande> out;
    for (const auto& s : settings->commandesRdv.stepsCommande)
        if (s.actif) out.push_back(s);
    // Stable, so steps with the same ordre keep their place in the settings: A, B, C with ordre 2,
    // 1, 1 come out as B, C, A.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.ordre < b.ordre; });
    return out;
}

// An order without a step of its own is placed by its status, whose enum name then serves as the
// step id.
std::string currentStepId(const Commande& cmd) {
    return cmd.stepId.empty() ? std::string(enumName(cmd.statut)) : cmd.stepId;
}

// Searches all the configured steps, switched-off ones included, so an order standing on a
// disabled step keeps its label, colour and rights to print or cash in. Without configured steps
// the answer is none, not a built-in step, and each caller has its own fallback.
std::optional<StepCommande> currentStep(const Commande& cmd, const std::optional<ParametresGeneraux>& settings) {
    if (!settings || settings->commandesRdv.stepsCommande.empty()) return std::nullopt;
    const auto& steps = settings->commandesRdv.stepsCommande;
    const std::string id = currentStepId(cmd);
    for (const auto& s : steps)
        if (s.id == id) return s;
    // A second pass, not a second condition in the first loop: the exact step must win even when
    // the step named after the status comes earlier in the list.
    const std::string statut(enumName(cmd.statut));
    for (const auto& s : steps)
        if (s.id == statut) return s;
    return std::nullopt;
}

// Works on the active, sorted steps, so a switched-off step is jumped over. With A, B, C active
// and the order on B, i is 1 and 2 < 3 gives C; on C, 3 < 3 fails and there is no next step. An id
// that is not among the active steps gives none too, as there is no fallback on the status here.
std::optional<StepCommande> nextStep(const Commande& cmd, const std::optional<ParametresGeneraux>& settings) {
    const auto steps = activeSteps(settings);
    const std::string id = currentStepId(cmd);
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].id == id) return i + 1 < steps.size() ? std::optional(steps[i + 1]) : std::nullopt;
    return std::nullopt;
}

// Matches by enum name, so a step created in the settings under an id of its own gives none. The
// statuses are listed by hand: a new one must be added here to be recognised.
std::optional<StatutCommande> builtinStatutForStep(const std::string& stepId) {
    for (StatutCommande s : {StatutCommande::brouillon, StatutCommande::confirmee, StatutCommande::enPreparation,
                             StatutCommande::prete, StatutCommande::livree, StatutCommande::facturee,
                             StatutCommande::annulee, StatutCommande::enAttenteDestockage})
        if (enumName(s) == stepId) return s;
    return std::nullopt;
}

// Reads "#RRGGBB" only. A text of another length, without the # or with digits that do not parse
// in base 16 gives the muted colour, so callers get a usable colour even from an empty setting.
QColor stepColor(const std::string& couleur) {
    if (couleur.size() == 7 && couleur[0] == '#') {
        bool ok = false;
        // not typed: a stored colour
        const uint v = QString::fromStdString(couleur.substr(1)).toUInt(&ok, 16);
        if (ok) return QColor::fromRgb(0xFF000000u | v);
    }
    return QColor::fromRgba(c::muted);
}

}  // namespace workflow

namespace {

struct StatutLook {
    const char* label;
    const char* icon;
    const char* color;
};
// The fixed look of a status, used by the header when no configured step matches. The switch has
// no default, so a compiler with the usual warnings points out a status left out; the last return
// covers values outside the enum.
StatutLook statutLook(StatutCommande s) {
    switch (s) {
        case StatutCommande::brouillon: return {"Brouillon", "edit_note", "#95A5A6"};
        case StatutCommande::confirmee: return {"Confirmée", "check_circle_outline", "#3498DB"};
        case StatutCommande::enPreparation: return {"En préparation", "inventory_2", "#FFA500"};
        case StatutCommande::prete: return {"Prête", "done_all", "#9C27B0"};
        case StatutCommande::livree: return {"Livrée", "local_shipping", "#27AE60"};
        case StatutCommande::facturee: return {"Facturée", "receipt_long", "#2ECC71"};
        case StatutCommande::annulee: return {"Annulée", "cancel", "#E74C3C"};
        case StatutCommande::enAttenteDestockage: return {"En attente déstockage", "hourglass_empty", "#FF8C00"};
    }
    return {"", "circle", "#95A5A6"};
}

// The alpha is a fraction from 0 to 1. arg writes it with a dot whatever the user's locale, as
// style sheets need: #3498DB at 0.08 gives rgba(52,152,219,0.08).
QString rgba(const QColor& col, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(col.red()).arg(col.green()).arg(col.blue()).arg(alpha);
}

QLabel* iconLabel(std::string_view name, int px, const QColor& color) {
    auto* l = new QLabel(iconHtml(name, px));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return l;
}

// Day/month/year hour:minute from the date's own fields.
QString commandeDateText(const DateTime& d) { return cashDayTimeText(d); }

// The card comes back without a parent, and the caller must put it in a layout for it to get an
// owner. content is set to the card's own layout, so rows added through it fall below the title.
QFrame* detailsCard(const QString& title, std::string_view icon, const char* name, QVBoxLayout*& content) {
    auto* card = new QFrame;
    card->setObjectName(name);
    // The rule names the object because QLabel derives from QFrame: a plain QFrame rule would draw
    // the border around each label in the card as well.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 12px; }")
                            .arg(name, cssColor(c::border)));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->addWidget(iconLabel(icon, 18, QColor::fromRgba(c::blue)));
    auto* t = counterLabel(title, 14, c::ink, true);
    t->setObjectName("cardTitle");
    head->addWidget(t, 1);
    v->addLayout(head);
    content = v;
    return card;
}

void infoLine(QVBoxLayout* into, const QString& label, const QString& value, bool highlight = false) {
    auto* row = new QHBoxLayout;
    auto* l = counterLabel(label, 12, c::muted);
    // The fixed width lines the values up from one row to the next, while the value takes the
    // remaining room and wraps.
    l->setFixedWidth(100);
    row->addWidget(l);
    auto* v = counterLabel(value, 13, highlight ? c::blue : c::ink, highlight);
    v->setWordWrap(true);
    row->addWidget(v, 1);
    into->addLayout(row);
}

// The amount loses its sign, so a deduction is told apart by its label and colour, not by a minus.
void totalLine(QVBoxLayout* into, const QString& label, double amount, QRgb color = c::ink, bool bold = false) {
    auto* row = new QHBoxLayout;
    row->addWidget(counterLabel(label, 13, bold ? c::ink : c::muted, bold), 1);
    row->addWidget(counterLabel(cashMoney(std::abs(amount)), 13, color, bold));
    into->addLayout(row);
}

// The shortest form with at least one decimal, written the French way: 2,0x.
QString quantiteText(double q) {
    QString s = QString::fromStdString(formatDouble(q));
    return s.replace(QLatin1Char('.'), QLatin1Char(',')) + "x";
}

}  // namespace

// The order of the steps matters. Rights and width are settled before the widgets, since buildBody
// reads wide_ and refreshActions reads perms_, and refreshActions comes last because it touches
// all the buttons.
CommandeDetailsModal::CommandeDetailsModal(Commande commande, CashScreenServices services, Callbacks callbacks,
                                           QWidget* parent)
    : QDialog(parent), commande_(std::move(commande)), services_(services), callbacks_(std::move(callbacks)) {
    setObjectName("commandeDetailsModal");
    setWindowTitle(QString::fromStdString(commande_.reference));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog#commandeDetailsModal { background: white; }"));

    user_ = services_.userService().currentUser();
    // The position of each key must match the constant that indexes perms_ (confirmer,
    // marquerPrete and so on). Moving a key here alone would tie an action to another action's
    // right.
    static constexpr const char* keys[permCount] = {"commande_confirmer",     "commande_marquer_prete",
                                                    "commande_marquer_livree", "commande_encaisser",
                                                    "commande_annuler",       "commande_imprimer_bon",
                                                    "commande_charger_panier"};
    // Without a signed-in user all the rights are false, and an administrator has them all without
    // a lookup. They are read once, so a right changed while the dialog is open counts only at the
    // next opening.
    for (int i = 0; i < permCount; ++i)
        perms_[i] = user_ && (user_->isAdmin || user_->hasFeaturePermission("pos", keys[i]));

    // Sizes follow the screen the parent is on, and 1280 by 800 is assumed when there is no
    // screen. With 1920 by 1000 available the dialog is wide: min(1100, 1760) = 1100 across and
    // min(900, 920) = 900 high. With 800 by 600 it is narrow: min(600, 752) = 600 and min(540,
    // 520) = 520.
    QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    wide_ = avail.width() > 900;
    const int w = wide_ ? std::min(1100, avail.width() - 160) : std::min(600, avail.width() - 48);
    resize(w, std::min(static_cast<int>(avail.height() * 0.9), avail.height() - 80));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* header = new QFrame;
    buildHeader(header);
    col->addWidget(header);
    auto* indicator = new QFrame;
    buildStepIndicator(indicator);
    col->addWidget(indicator);
    // Only the body scrolls. The header, the strip and the action bar stay outside, so the buttons
    // remain in reach on a low screen.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(buildBody());
    col->addWidget(scroll, 1);

    // Actions bar
    auto* bar = new QFrame;
    bar->setObjectName("actionsBar");
    bar->setStyleSheet(QStringLiteral("QFrame#actionsBar { border-top: 1px solid %1; }").arg(cssColor(c::border)));
    auto* actions = new QHBoxLayout(bar);
    actions->setContentsMargins(16, 12, 16, 12);
    // Adds each button to the bar at once, so the order of the calls is the order on screen, and
    // the stretch between them pushes the last ones to the right.
    auto mk = [actions](const QString& text, const char* name, const QString& style) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        // Buttons in a QDialog are auto-default, so Return could trigger whichever has the focus.
        // Turning it off leaves primary_, made the default further down, as the one Return answers
        // to.
        b->setAutoDefault(false);
        b->setMinimumHeight(40);
        b->setStyleSheet(style);
        actions->addWidget(b);
        b->setIconSize(QSize(18, 18));
        return b;
    };
    const QString outlined = QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; border-radius: 8px; padding: 0 14px; }"
                                            "QPushButton:disabled { color: %2; border-color: %2; }");
    const QString filled = QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 0 14px; font-weight: bold; }"
                                          "QPushButton:disabled { background: %2; }");
    imprimer_ = mk("Imprimer bon", "imprimerButton", outlined.arg(cssColor(c::blue), cssColor(c::muted)));
    imprimer_->setIcon(AppTheme::icon("print", QColor::fromRgba(c::blue), 18));
    connect(imprimer_, &QPushButton::clicked, this, [this] { imprimerBonPreparation(); });
    encaisser_ = mk("Encaisser", "encaisserButton", filled.arg(cssColor(c::green), cssColor(c::muted)));
    encaisser_->setIcon(AppTheme::icon("point_of_sale", Qt::white, 18));
    connect(encaisser_, &QPushButton::clicked, this, [this] {
        // Copied first, so that the call no longer depends on the dialog, which show() has marked
        // for deletion on closing. The dialog closes before the callback runs, so what the
        // callback opens does not come up under a modal window.
        auto cb = callbacks_.onEncaisser;
        done(QDialog::Accepted);
        if (cb) cb();
    });
    charger_ = mk("Charger dans le panier", "chargerButton", filled.arg(cssColor(c::blue), cssColor(c::muted)));
    charger_->setIcon(AppTheme::icon("shopping_cart", Qt::white, 18));
    charger_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(charger_, &QPushButton::clicked, this, [this] {
        auto cb = callbacks_.onChargerDansPanier;
        done(QDialog::Accepted);
        if (cb) cb();
    });
    actions->addStretch(1);
    annuler_ = mk("Annuler", "annulerCommandeButton", outlined.arg(cssColor(c::red), cssColor(c::muted)));
    annuler_->setIcon(AppTheme::icon("cancel", QColor::fromRgba(c::red), 18));
    connect(annuler_, &QPushButton::clicked, this, &CommandeDetailsModal::annulerCommande);
    // Takes the place of the primary button during a call: refreshActions shows this one only when
    // busy and the other only when not, so the two are never seen together.
    busyRing_ = counterLabel(iconHtml("hourglass_empty", 22), 18, c::muted);
    busyRing_->setObjectName("busyRing");
    busyRing_->setFixedSize(140, 40);
    busyRing_->setAlignment(Qt::AlignCenter);
    actions->addWidget(busyRing_);
    // Created without text or style, because both depend on the next step and are set by
    // refreshActions.
    primary_ = mk({}, "primaryButton", {});
    primary_->setDefault(true);
    connect(primary_, &QPushButton::clicked, this, &CommandeDetailsModal::advanceToNextStep);
    col->addWidget(bar);
    refreshActions();
}

// Returns at once, without waiting for an answer. The dialog deletes itself after closing, so a
// caller that keeps the pointer needs a guarded one such as QPointer.
CommandeDetailsModal* CommandeDetailsModal::show(QWidget* parent, const Commande& commande,
                                                 CashScreenServices services, Callbacks callbacks) {
    auto* d = new CommandeDetailsModal(commande, services, std::move(callbacks), parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
    return d;
}

// Success messages go to the parent because the dialog closes right after them and would take them
// along. Without a parent the dialog itself is the host, and the cast is there because this method
// is const.
QWidget* CommandeDetailsModal::messageHost() const {
    return parentWidget() ? parentWidget() : const_cast<CommandeDetailsModal*>(this);
}

void CommandeDetailsModal::buildHeader(QWidget* host) {
    const auto settings = documentSettings();
    const auto step = workflow::currentStep(commande_, settings);
    const auto look = statutLook(commande_.statut);
    // Colour, label and icon follow the same rule: the configured step when one is found,
    // otherwise the fixed look of the status. A step renamed in the settings therefore changes the
    // header as well.
    const QColor color = step ? workflow::stepColor(step->couleur) : QColor(look.color);
    const QString label = step ? QString::fromStdString(step->libelle) : QString(look.label);
    const std::string icon = step ? std::string(StepCommande::iconDataFromName(step->icone)) : look.icon;

    host->setObjectName("header");
    host->setStyleSheet(QStringLiteral("QFrame#header { background: %1; border-bottom: 1px solid %2; }")
                            .arg(rgba(color, 0.08), rgba(color, 0.2)));
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(20, 14, 14, 14);
    auto* square = iconLabel(icon, 24, color);
    square->setFixedSize(44, 44);
    square->setAlignment(Qt::AlignCenter);
    // Added after the style iconLabel has set: the later background replaces the transparent one,
    // and the icon keeps its colour.
    square->setStyleSheet(square->styleSheet() + QStringLiteral("background: %1; border-radius: 10px;").arg(rgba(color, 0.15)));
    row->addWidget(square);
    auto* mid = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    auto* ref = counterLabel(QString::fromStdString(commande_.reference), 20, c::ink, true);
    ref->setObjectName("reference");
    top->addWidget(ref);
    auto* pill = new QLabel(label);
    pill->setObjectName("statutPill");
    pill->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 10px; padding: 2px 10px;").arg(color.name()));
    top->addWidget(pill);
    top->addStretch(1);
    mid->addLayout(top);
    const auto n = commande_.nombreArticles();
    // The order type by its name ("Sur place"), never its identifier.
    std::string typeNom = commande_.typeCommandeId;
    for (const auto& t : parametres::TypeCommandeConfig::builtins())
        if (t.id == commande_.typeCommandeId) typeNom = t.libelle;
    // French uses the singular below two, hence "0 article" and "1 article" but "2 articles".
    auto* sub = counterLabel("☰ " + QString::fromStdString(typeNom) + "   " + QString::number(n) +
                                 (n >= 2 ? " articles" : " article"),
                             12, c::muted);
    sub->setObjectName("headerSubtitle");
    mid->addWidget(sub);
    row->addLayout(mid, 1);
    auto* right = new QVBoxLayout;
    // Subtotal less discount, the same sum as "Total TTC" in the totals card: 12 000 with a
    // discount of 1 000 shows 11 000 in both. A change to one must be made to the other.
    auto* total = new QLabel(cashMoney(commande_.sousTotal() - commande_.remiseMontant()));
    total->setObjectName("headerTotal");
    total->setFont(AppTheme::textFont(24, QFont::Bold));
    total->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    total->setAlignment(Qt::AlignRight);
    right->addWidget(total);
    if (commande_.acompteVerse > 0) {
        auto* reste = counterLabel("Reste: " + cashMoney(commande_.resteAPayer()), 12, c::red, true);
        reste->setObjectName("headerReste");
        reste->setAlignment(Qt::AlignRight);
        right->addWidget(reste);
    }
    row->addLayout(right);
    auto* close = new QPushButton("✕");
    close->setObjectName("closeButton");
    close->setToolTip("Fermer");
    close->setFlat(true);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close, 0, Qt::AlignTop);
}

// Draws the active steps as pills, then the zone workflows of the current step below them. Pills
// are matched by id, so none is marked when the order has no current step or stands on a
// switched-off one.
void CommandeDetailsModal::buildStepIndicator(QWidget* host) {
    const auto settings = documentSettings();
    const auto current = workflow::currentStep(commande_, settings);
    host->setObjectName("stepIndicator");
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(20, 10, 20, 10);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With a fixed height and no vertical bar, a strip too long for the dialog can only scroll
    // sideways.
    scroll->setFixedHeight(48);
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    const auto steps = workflow::activeSteps(settings);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& s = steps[i];
        if (i > 0) {
            auto* chevron = iconLabel("chevron_right", 16, QColor(0x94, 0xA3, 0xB8, 128));
            row->addWidget(chevron);
        }
        const QColor color = workflow::stepColor(s.couleur);
        const bool isCurrent = current && current->id == s.id;
        auto* pill = new QLabel;
        pill->setObjectName(QStringLiteral("pill_%1").arg(QString::fromStdString(s.id)));
        // Lets the state be read from the widget, found by its pill_ name. The look does not
        // depend on it, as the style is set directly below.
        pill->setProperty("current", isCurrent);
        // Pills other than the current one show just an icon, so the tooltip is where their name
        // can be read.
        pill->setToolTip(QString::fromStdString(s.libelle));
        const QString glyph = AppTheme::iconText(StepCommande::iconDataFromName(s.icone));
        const QString iconFamily = AppTheme::iconFontFamily();
        if (isCurrent) {
            // The pill holds rich text, so the label is escaped: a name containing < or & would
            // otherwise be read as markup.
            pill->setText(QStringLiteral("<span style=\"font-family:'%1'; font-size:16px;\">%2</span>&nbsp;%3")
                              .arg(iconFamily, glyph, QString::fromStdString(s.libelle).toHtmlEscaped()));
            pill->setStyleSheet(QStringLiteral("color: white; background: %1; border: 1.5px solid %1; border-radius: 14px; padding: 4px 12px;")
                                    .arg(color.name()));
        } else {
            pill->setText(QStringLiteral("<span style=\"font-family:'%1'; font-size:14px;\">%2</span>").arg(iconFamily, glyph));
            pill->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 12px; padding: 3px 8px;")
                                    .arg(color.name(), rgba(color, 0.08), rgba(color, 0.25)));
        }
        row->addWidget(pill);
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);

    // Zone workflows of the current step, for the zones the order's lines use.
    if (!current) return;
    // A set, as several lines may share a zone, and lines without a zone add nothing. Lines in
    // zones A, B, A keep the workflows of A and B, in the order of the settings, and leave out
    // that of a zone C.
    std::set<std::string> zones;
    for (const auto& l : commande_.lignes)
        if (l.zoneImpressionId) zones.insert(*l.zoneImpressionId);
    std::vector<parametres::ZoneWorkflowConfig> shown;
    for (const auto& zw : current->zoneWorkflows)
        if (zones.count(zw.zoneId)) shown.push_back(zw);
    if (shown.empty()) return;
    auto* section = new QWidget;
    section->setObjectName("zoneWorkflows");
    auto* sv = new QVBoxLayout(section);
    sv->setContentsMargins(0, 4, 0, 0);
    sv->addWidget(counterLabel(iconHtml("account_tree", 14) + " Workflow par zone", 12, c::muted, true));
    for (const auto& zw : shown) {
        auto* zr = new QHBoxLayout;
        // The name shown when the settings hold no zone with this id, so that its steps still
        // appear.
        QString nom = "Zone";
        if (settings)
            for (const auto& z : settings->ventes.zonesImpression)
                if (z.id == zw.zoneId) {
                    nom = QString::fromStdString(z.nom);
                    break;
                }
        auto* chip = counterLabel(iconHtml("print", 14) + " " + nom.toHtmlEscaped(), 12, c::ink, true);
        chip->setStyleSheet(chip->styleSheet() + QStringLiteral("background: %1; border-radius: 8px; padding: 2px 8px;").arg(cssColor(c::panel)));
        zr->addWidget(chip);
        for (const auto& zs : zw.steps) {
            zr->addWidget(counterLabel("→", 12, c::muted));
            const QColor zc = workflow::stepColor(zs.couleur);
            auto* z = new QLabel(QString::fromStdString(zs.libelle) + (zs.impressionAuChangement ? " ⎙" : ""));
            z->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 2px 8px;")
                                 .arg(zc.name(), rgba(zc, 0.1), rgba(zc, 0.3)));
            zr->addWidget(z);
        }
        zr->addStretch(1);
        sv->addLayout(zr);
    }
    outer->addWidget(section);
}

// Creates all the cards first and places them at the end, because the wide and narrow layouts take
// the same cards in different orders. Each detailsCard call points v at the new card, so the lines
// that follow go into the card created last.
QWidget* CommandeDetailsModal::buildBody() {
    auto* body = new QWidget;
    body->setObjectName("body");
    QVBoxLayout* v = nullptr;

    // Contact or table
    const bool contact = commande_.clientNom.has_value();
    const bool table = commande_.tableNom.has_value();
    QString tableText = table ? QString::fromStdString(*commande_.tableNom) : QString();
    if (table && commande_.salleNom) tableText += " · " + QString::fromStdString(*commande_.salleNom);
    QFrame* contactCard;
    // A table without a client gets a "Table" card. In the other cases the card is "Contact", with
    // the table as an extra line if there is one, and an order with neither reads "Contact de
    // passage".
    if (table && !contact) {
        contactCard = detailsCard("Table", "table_restaurant", "contactCard", v);
        infoLine(v, "Table", tableText);
    } else {
        contactCard = detailsCard("Contact", "person", "contactCard", v);
        infoLine(v, "Nom", contact ? QString::fromStdString(*commande_.clientNom) : QStringLiteral("Contact de passage"));
        if (table) infoLine(v, "Table", tableText);
    }
    if (commande_.clientTelephone) infoLine(v, "Téléphone", QString::fromStdString(*commande_.clientTelephone));
    if (commande_.clientAdresse) infoLine(v, "Adresse", QString::fromStdString(*commande_.clientAdresse));

    auto* dates = detailsCard("Dates", "event", "datesCard", v);
    infoLine(v, "Création", commandeDateText(commande_.dateCreation));
    if (commande_.dateConfirmation) infoLine(v, "Confirmation", commandeDateText(*commande_.dateConfirmation));
    if (commande_.dateLivraisonPrevue)
        infoLine(v, "Livraison prévue", commandeDateText(*commande_.dateLivraisonPrevue), true);

    auto* articles = detailsCard(QStringLiteral("Articles (%1)").arg(commande_.nombreArticles()), "shopping_bag",
                                 "articlesCard", v);
    for (const auto& l : commande_.lignes) {
        auto* row = new QHBoxLayout;
        auto* q = counterLabel(quantiteText(l.quantite), 12, c::blue, true);
        q->setFixedSize(40, 40);
        q->setAlignment(Qt::AlignCenter);
        q->setStyleSheet(q->styleSheet() + QStringLiteral("background: %1; border-radius: 8px;").arg(rgba(QColor::fromRgba(c::blue), 0.1)));
        row->addWidget(q);
        auto* names = new QVBoxLayout;
        names->addWidget(counterLabel(QString::fromStdString(l.articleNom), 13, c::ink, true));
        names->addWidget(counterLabel(cashMoney(l.prixUnitaireHT), 11, c::muted));
        row->addLayout(names, 1);
        row->addWidget(counterLabel(cashMoney(l.montantHT()), 13, c::ink, true));
        v->addLayout(row);
    }

    auto* totaux = detailsCard("Totaux", "calculate", "totauxCard", v);
    // The pre-tax amount is worked backwards from the subtotal, so that this line plus the tax
    // gives the total. With a subtotal of 12 000, a discount of 1 000 and a tax of 1 800 it shows
    // 9 200, and 9 200 + 1 800 = 11 000. The discount line below is already taken off here and is
    // not to be subtracted again.
    totalLine(v, "Sous-total HT", commande_.sousTotal() - commande_.remiseMontant() - commande_.montantTVA());
    totalLine(v, "TVA", commande_.montantTVA());
    // The percentage is rounded for the label only, 12.5 reading as 13, while the amount beside it
    // comes from remiseMontant.
    if (commande_.remiseGlobale > 0)
        totalLine(v, QStringLiteral("Remise (%1%)").arg(std::llround(commande_.remiseGlobale)), commande_.remiseMontant(),
                  c::green);
    totalLine(v, "Total TTC", commande_.sousTotal() - commande_.remiseMontant(), c::ink, true);
    if (commande_.acompteVerse > 0) {
        totalLine(v, "Acompte versé", commande_.acompteVerse, c::green);
        totalLine(v, "Reste à payer", commande_.resteAPayer(), c::red, true);
    }

    // This card and the notes card stay null when the order has nothing for them, so both layouts
    // below test them before placing them.
    QFrame* paiements = nullptr;
    if (commande_.acompteVerse > 0) {
        paiements = detailsCard("Paiements", "payments", "paiementsCard", v);
        for (const auto& p : commande_.paiements) {
            auto* row = new QHBoxLayout;
            auto* names = new QVBoxLayout;
            // The label is passed with its length, since data() on its own need not end with a
            // null character.
            names->addWidget(counterLabel(iconHtml(typePaiementIcon(p.type), 16) + " " +
                                              QString::fromUtf8(typePaiementLabel(p.type).data(),
                                                                static_cast<int>(typePaiementLabel(p.type).size())),
                                          13, c::ink));
            if (p.reference) names->addWidget(counterLabel("Réf: " + QString::fromStdString(*p.reference), 11, c::muted));
            row->addLayout(names, 1);
            row->addWidget(counterLabel(cashMoney(p.montant), 13, c::green, true));
            v->addLayout(row);
        }
    }
    QFrame* notes = nullptr;
    if (commande_.notes || commande_.notesLivraison) {
        notes = detailsCard("Notes", "sticky_note_2", "notesCard", v);
        if (commande_.notes) {
            v->addWidget(counterLabel("Notes générales", 11, c::muted, true));
            auto* t = counterLabel(QString::fromStdString(*commande_.notes), 13, c::ink);
            t->setWordWrap(true);
            v->addWidget(t);
        }
        if (commande_.notesLivraison) {
            v->addWidget(counterLabel("Notes de livraison", 11, c::muted, true));
            auto* t = counterLabel(QString::fromStdString(*commande_.notesLivraison), 13, c::ink);
            t->setWordWrap(true);
            v->addWidget(t);
        }
    }

    if (wide_) {
        auto* h = new QHBoxLayout(body);
        h->setContentsMargins(20, 20, 20, 20);
        h->setSpacing(20);
        auto* left = new QVBoxLayout;
        left->setSpacing(16);
        left->addWidget(articles);
        if (notes) left->addWidget(notes);
        // The stretch takes the spare height, so the cards of the shorter column stay together at
        // the top and are not pulled apart.
        left->addStretch(1);
        auto* right = new QVBoxLayout;
        right->setSpacing(16);
        right->addWidget(contactCard);
        right->addWidget(dates);
        right->addWidget(totaux);
        if (paiements) right->addWidget(paiements);
        right->addStretch(1);
        // The two columns share the width 3 to 2. In a dialog 1100 wide, the margins and the gap
        // leave 1040, or about 624 for the articles and 416 for the rest.
        h->addLayout(left, 3);
        h->addLayout(right, 2);
    } else {
        auto* one = new QVBoxLayout(body);
        one->setContentsMargins(20, 20, 20, 20);
        one->setSpacing(16);
        for (QWidget* w : {static_cast<QWidget*>(contactCard), static_cast<QWidget*>(dates),
                           static_cast<QWidget*>(articles), static_cast<QWidget*>(totaux)})
            one->addWidget(w);
        if (paiements) one->addWidget(paiements);
        if (notes) one->addWidget(notes);
        one->addStretch(1);
    }
    return body;
}

// The right needed depends on the status the order has now, not on the step it would enter.
// Confirmed and in-preparation orders both need the right to mark as ready. Statuses not listed
// never advance from this dialog, even when the settings hold a further step.
bool CommandeDetailsModal::canAdvance() const {
    switch (commande_.statut) {
        case StatutCommande::brouillon: return perms_[confirmer];
        case StatutCommande::confirmee:
        case StatutCommande::enPreparation: return perms_[marquerPrete];
        case StatutCommande::prete: return perms_[marquerLivree];
        default: return false;
    }
}

// Works everything out again from the order, the settings, the rights and busy_, and keeps nothing
// from the previous run, so it can be called at any time once the buttons exist.
void CommandeDetailsModal::refreshActions() {
    const auto settings = documentSettings();
    const auto step = workflow::currentStep(commande_, settings);
    const auto next = workflow::nextStep(commande_, settings);
    const auto st = commande_.statut;
    const bool closedState = st == StatutCommande::facturee || st == StatutCommande::annulee;
    // The margin keeps the rounding remains of sums in double from counting as a debt: 0.004 left
    // does not offer the payment, 0.5 does.
    const bool cashIn = step && step->peutEncaisser && commande_.resteAPayer() > 0.01;
    // Without a configured step, the ticket is offered only once the order is ready.
    const bool canPrint = step ? step->peutImprimer : st == StatutCommande::prete;

    imprimer_->setVisible(canPrint && perms_[imprimerBon]);
    imprimer_->setEnabled(!busy_);
    // Cashing in and loading into the cart exclude each other, as one needs cashIn and the other
    // its opposite. A missing callback hides its button too, so no button is left that would do
    // nothing.
    encaisser_->setVisible(cashIn && !closedState && callbacks_.onEncaisser && perms_[encaisser]);
    encaisser_->setEnabled(!busy_);
    charger_->setVisible(!cashIn && !closedState && callbacks_.onChargerDansPanier && perms_[chargerPanier]);
    // A delivered order can no longer be cancelled here, although it may still be cashed in.
    annuler_->setVisible(!closedState && st != StatutCommande::livree && perms_[annuler]);
    annuler_->setEnabled(!busy_);

    busyRing_->setVisible(busy_);
    // offer includes the test on next, which is what allows next to be read in the block below.
    const bool offer = !busy_ && next && canAdvance();
    primary_->setVisible(offer);
    if (offer) {
        const QColor color = workflow::stepColor(next->couleur);
        // A step with an id of its own gives an empty optional, which equals no status, so it gets
        // the "Passer a" wording with its label. Only the built-in confirmation step reads
        // "Confirmer".
        primary_->setText(workflow::builtinStatutForStep(next->id) == StatutCommande::confirmee
                              ? QStringLiteral("Confirmer")
                              : "Passer a " + QString::fromStdString(next->libelle));
        primary_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 0 16px; font-weight: bold; }")
                                    .arg(color.name()));
    }
}

// Change busy_ through here, not directly: the buttons and the waiting sign follow it only because
// refreshActions runs right after.
void CommandeDetailsModal::setBusy(bool busy) {
    busy_ = busy;
    refreshActions();
}

// Tests again what the button's visibility already implies, so a second press during a call does
// nothing. The next step is also worked out afresh, from the settings as they are at the time of
// the press.
void CommandeDetailsModal::advanceToNextStep() {
    if (busy_ || !canAdvance()) return;
    if (const auto next = workflow::nextStep(commande_, documentSettings())) advanceTo(*next);
}

// The order, the step and the user's names are copied before the task starts, so that it reads no
// member of the dialog while it runs. The first function makes the service call and returns what
// is to be done afterwards; the second receives the error text if the call fails.
void CommandeDetailsModal::advanceTo(const StepCommande& step) {
    setBusy(true);
    // Only the address is captured, so the service has to outlive the task.
    CommandesService* service = &services_.commandesService();
    // The user is asked for again, not taken from user_, which dates from the opening, so the move
    // is recorded under whoever is signed in now. Without anyone, placeholder names are used.
    const auto& now = services_.userService().currentUser();
    const std::string userId = now ? now->id : "unknown";
    const std::string userName = now ? now->fullName() : "Utilisateur";
    const Commande cmd = commande_;
    // The order's move keeps its key until it goes through: pressed again
    // after a lost answer, the server answers the move it made.
    static LanActionsParDocument avancements;
    work_.start(
        [this, service, cmd, step, userId, userName]() -> std::function<void()> {
            // The list of attempts is static, so it is shared by all these dialogs and survives
            // closing this one and opening the order again.
            avancements.executer(cmd.id, step.id,
                                 [&] { service->avancerVersEtape(cmd, step.id, userId, userName); });
            // The caller is told first, and the ticket printed, even if the dialog is no longer
            // visible, because the order has already moved. Only the message and the closing
            // depend on the dialog still being shown.
            return [this, step] {
                if (callbacks_.onChanged) callbacks_.onChanged();
                if (step.impressionAuChangement) imprimerBonPreparation(true, step.zonesImpressionIds);
                if (!isVisible()) return;
                showMessage(messageHost(), "Commande passee a " + QString::fromStdString(step.libelle).toLower(),
                            MessageKind::success);
                setBusy(false);
                done(QDialog::Accepted);
            };
        },
        [this](const QString& error) {
            if (!isVisible()) return;
            // The 11 characters of "Exception: " are removed so that the user reads the message
            // alone. A missing client is recognised by the wording of the error, so rewording it
            // where it is thrown would turn this warning into a failure. The dialog stays open for
            // another try.
            QString text = error;
            if (text.startsWith("Exception: ")) text.remove(0, 11);
            const bool clientRequis = text.toLower().contains("client est requis");
            showMessage(this, text, clientRequis ? MessageKind::warning : MessageKind::failure);
            setBusy(false);
        });
}

// Prints one ticket for the whole order or, when the settings ask for it, one per printing zone.
// zoneIds limits the zones to print, and an empty list means all of them; it has no effect on the
// single ticket.
void CommandeDetailsModal::imprimerBonPreparation(bool silencieux, const std::vector<std::string>& zoneIds) {
    const auto settings = documentSettings();
    // Points into the local settings, so it is valid only until this method returns. The print
    // lambda captures it and must not be kept for later.
    const parametres::ParametresImpression* imp = settings ? &settings->impression : nullptr;
    // silencieux skips just this check and its warning; an error while printing is still logged,
    // and shown if the dialog is visible.
    if (!silencieux && (!imp || !imp->bonsPreparation)) {
        showMessage(this, "Les bons de préparation sont désactivés dans les paramètres", MessageKind::warning,
                    std::chrono::seconds(4));
        return;
    }
    static constexpr PdfPageFormat ticket{200, 1200, 5, 5, 5, 5};
    auto& pdf = BonPreparationPdfService::instance();
    auto print = [this, imp](const std::string& bytes, const std::string& name) {
        PrintPreferencesService().printPdf(this, name, imp, name, bytes, ticket);
    };
    try {
        if (!imp || !imp->impressionParZones) {
            print(pdf.genererBonPreparation(commande_), "Bon_Preparation_" + commande_.reference);
            return;
        }
        // One ticket per zone, in the order each zone first occurs; the
        // zone-less lines make a group of their own.
        std::vector<std::optional<std::string>> order;
        // A list searched by hand, as a set would lose the order of the lines. Zones B, none, A, B
        // give B, none, A, hence three tickets.
        for (const auto& l : commande_.lignes)
            if (std::find(order.begin(), order.end(), l.zoneImpressionId) == order.end())
                order.push_back(l.zoneImpressionId);
        for (const auto& zone : order) {
            // With a filter, the group without a zone is left out, since it can match no id. Its
            // test comes first because an empty optional must not be dereferenced.
            if (!zoneIds.empty() && (!zone || std::find(zoneIds.begin(), zoneIds.end(), *zone) == zoneIds.end()))
                continue;
            std::vector<LigneVente> lignes;
            for (const auto& l : commande_.lignes)
                if (l.zoneImpressionId == zone) lignes.push_back(l);
            std::string nom;
            // settings needs no test here: this point is reached only when imp is set, and imp
            // comes from settings. The group without a zone keeps an empty name, and an id that is
            // not in the settings prints under "Zone inconnue".
            if (zone) {
                nom = "Zone inconnue";
                for (const auto& z : settings->ventes.zonesImpression)
                    if (z.id == *zone) {
                        nom = z.nom;
                        break;
                    }
            }
            print(pdf.genererBonPreparation(commande_, lignes, nom), "Bon_" + commande_.reference + "_" + nom);
        }
    } catch (const std::exception& e) {
        // The error stops here and goes no further. When the print follows a move, the order has
        // already changed step, and the closure in advanceTo must still be able to show its
        // message and close the dialog.
        std::cerr << "⚠️ Erreur impression bon: " << e.what() << '\n';
        if (isVisible())
            showMessage(this, "Impossible d'imprimer le bon: " + QString::fromUtf8(e.what()), MessageKind::failure);
    }
}

// Asks for a confirmation and an optional reason, then follows the same path as advanceTo: busy,
// service call, closure. The question lives on the stack and exec() waits for it, so its text
// field can still be read after the answer. Refusing or closing it leaves the order as it was.
void CommandeDetailsModal::annulerCommande() {
    if (busy_) return;
    QDialog confirm(this);
    confirm.setObjectName("annulationDialog");
    confirm.setWindowTitle("Annuler la commande");
    confirm.setFixedWidth(450);
    auto* v = new QVBoxLayout(&confirm);
    auto* head = new QHBoxLayout;
    head->addWidget(counterLabel(iconHtml("warning", 24), 22, c::red));
    head->addWidget(counterLabel("Annuler la commande", 17, c::ink, true), 1);
    v->addLayout(head);
    auto* question = counterLabel("Êtes-vous sûr de vouloir annuler la commande " +
                                      QString::fromStdString(commande_.reference) + " ?",
                                  13, c::ink);
    question->setObjectName("question");
    question->setWordWrap(true);
    v->addWidget(question);
    // Shown only when a deposit was paid. It is a reminder to the user, and the answer to the
    // question does not depend on it.
    if (commande_.acompteVerse > 0) {
        auto* warn = counterLabel("ℹ  Acompte de " + cashMoney(commande_.acompteVerse) +
                                      " versé. Pensez à rembourser le client.",
                                  12, c::orange, true);
        warn->setObjectName("acompteWarning");
        warn->setWordWrap(true);
        warn->setStyleSheet(warn->styleSheet() + QStringLiteral("background: #FFF7ED; border-radius: 8px; padding: 8px;"));
        v->addWidget(warn);
    }
    v->addWidget(counterLabel("Motif d'annulation (optionnel)", 12, c::muted));
    auto* motif = new QPlainTextEdit;
    motif->setObjectName("motifField");
    motif->setPlaceholderText("Ex: Contact annule, rupture de stock...");
    motif->setFixedHeight(56);
    v->addWidget(motif);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // In this question "Annuler" gives up the cancellation and keeps the order, while the other
    // button cancels it. The object names, non and oui, tell them apart.
    auto* non = new QPushButton("Annuler");
    non->setObjectName("nonButton");
    non->setAutoDefault(false);
    auto* oui = new QPushButton("Confirmer l'annulation");
    oui->setObjectName("ouiButton");
    oui->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 6px 14px; }").arg(cssColor(c::red)));
    connect(non, &QPushButton::clicked, &confirm, &QDialog::reject);
    connect(oui, &QPushButton::clicked, &confirm, &QDialog::accept);
    buttons->addWidget(non);
    buttons->addWidget(oui);
    v->addLayout(buttons);
    if (confirm.exec() != QDialog::Accepted) return;

    const QString typed = motif->toPlainText();
    // An empty field is replaced by a stock text, so the service does not receive an empty reason.
    const std::string reason = typed.isEmpty() ? std::string("Annulation sans motif") : typed.toStdString();
    // Busy starts only after the answer, so giving up on the question needs nothing undone.
    setBusy(true);
    CommandesService* service = &services_.commandesService();
    const Commande cmd = commande_;
    // Kept across presses on this order, even with another reason typed.
    static LanActionsParDocument annulations;
    work_.start(
        [this, service, cmd, reason]() -> std::function<void()> {
            annulations.executer(cmd.id, reason, [&] { service->annulerCommande(cmd, reason); });
            // As after a move, the caller is told first, whether or not the dialog is still
            // visible, because the order is already cancelled. The message goes to the parent,
            // since the dialog closes next.
            return [this] {
                if (callbacks_.onChanged) callbacks_.onChanged();
                setBusy(false);
                if (!isVisible()) return;
                showMessage(messageHost(), "Commande annulée", MessageKind::success, std::chrono::seconds(4));
                done(QDialog::Accepted);
            };
        },
        [this](const QString& error) {
            // The buttons come back before the error is shown, so the user can try again from the
            // same dialog.
            setBusy(false);
            if (isVisible()) showError(this, "Exception: " + error);
        });
}

// Registers the function through which other code opens this dialog without depending on its
// class. It passes no callbacks, so a dialog opened this way shows neither "Encaisser" nor the
// cart button and reports no change. The services are captured here and must stay usable for as
// long as the opener is installed.
void installCommandeDetailsOpener(CashScreenServices services) {
    setCommandeDetailsOpener([services](QWidget* parent, const Commande& commande) {
        CommandeDetailsModal::show(parent, commande, services, {});
    });
}

}  // namespace tavrin::ventes
