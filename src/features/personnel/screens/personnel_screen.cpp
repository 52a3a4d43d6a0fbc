/*
 * Draws the staff hub: a collapsible sidebar with two figures and four entries, beside an area
 * that holds one page at a time. A load fills the staff, leave and department services away from
 * the widgets, then a callback refreshes the sidebar and, if the screen was in its loading state,
 * opens the selected page. The loading flag ties the steps together: while it is set, choosing an
 * entry only moves the highlight, and the page is built when the load ends, even if it fails.
 * Changes to the selection, the width or the figures all reach the sidebar through redraw().
 */
#include "features/personnel/screens/personnel_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/refresh_follower.h"
#include "features/personnel/screens/conges_screen.h"
#include "features/personnel/screens/departements_screen.h"
#include "features/personnel/screens/paie_screen.h"
#include "features/personnel/screens/department_detail_screen.h"
#include "features/personnel/services/conge_service.h"
#include "features/personnel/services/department_service.h"
#include "features/personnel/widgets/personnel_palette.h"
#include "features/personnel/widgets/personnel_page_parts.h"
#include "features/personnel/widgets/notification_dialog.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::personnel {

namespace {

// The texts are UTF-8 literals, so they go through QString::fromUtf8 before display; `icon` is a
// name passed to AppTheme::icon.
struct HubNavItem {
    const char* icon;
    const char* label;
    const char* subtitle;
};

// The position here is the index that the buttons pass to select() and that showPage() switches
// on, so reordering entries means changing both. The constructor makes four buttons and redraw()
// reads one entry for each, so a shorter array would be read past its end.
const HubNavItem kHubItems[] = {{"people", "Répertoire", "Liste des employés"},
                                {"beach_access", "Congés", "Gestion des absences"},
                                {"payments", "Paie", "Fiches de paie"},
                                {"business", "Organisation", "Départements & compétences"}};

// Returns the number's label, not the frame, so that redraw() can update the figure later; it
// shows "0" until then. The row gives each figure the same stretch, so they share the width
// equally.
QLabel* hubFigure(QHBoxLayout* row, QRgb colour, const QString& caption, const char* name) {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("hubFigure"));
    // The object name in the selector keeps the border on the frame itself. QLabel derives from
    // QFrame, so a plain QFrame rule would also outline the two labels inside.
    f->setStyleSheet(QStringLiteral("QFrame#hubFigure { background: white; border-radius: 8px; border: 1px solid #E5E5E5; }"));
    auto* v = new QVBoxLayout(f);
    auto* n = new QLabel(QStringLiteral("0"));
    n->setObjectName(name);
    n->setStyleSheet(QStringLiteral("color: %1; font-size: 22px; font-weight: 700; border: none;").arg(personnelCss(colour)));
    v->addWidget(n, 0, Qt::AlignHCenter);
    auto* l = new QLabel(caption);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; border: none;").arg(personnelCss(palette::gris)));
    v->addWidget(l, 0, Qt::AlignHCenter);
    row->addWidget(f, 1);
    return n;
}

}  // namespace

// The initialisers after services_ call services_.db() and services_.accounts(), so services_ must
// stay declared before those members. The services start empty; loadData() fills them.
PersonnelHubScreen::PersonnelHubScreen(PersonnelScreenServices services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      personnel_(std::make_unique<PersonnelService>(std::vector<Personnel>{}, services_.db(), services_.accounts())),
      conges_(std::make_unique<CongeService>(std::vector<Conge>{}, services_.db())),
      departments_(std::make_unique<DepartmentService>(services_.db())),
      load_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName(QStringLiteral("personnelHubScreen"));
    auto* racine = new QHBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    sidebar_ = new QFrame;
    sidebar_->setObjectName(QStringLiteral("hubSidebar"));
    sidebar_->setStyleSheet(QStringLiteral("QFrame#hubSidebar { background: white; }"));
    auto* sv = new QVBoxLayout(sidebar_);
    sv->setContentsMargins(0, 0, 0, 8);
    sv->setSpacing(8);
    auto* tete = new QFrame;
    tete->setObjectName(QStringLiteral("hubHeader"));
    // The QLabel rule reaches the labels inside the header, so the icon, the title and the
    // subtitle are white without setting a colour themselves.
    tete->setStyleSheet(QStringLiteral("QFrame#hubHeader { background: %1; } QLabel { color: white; background: transparent; }")
                            .arg(personnelCss(palette::accent)));
    auto* th = new QHBoxLayout(tete);
    th->setContentsMargins(16, 16, 16, 16);
    auto* groupe = new QLabel(AppTheme::iconText("groups"));
    groupe->setFont(AppTheme::iconFont(24));
    groupe->setFixedSize(40, 40);
    groupe->setAlignment(Qt::AlignCenter);
    groupe->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.2); border-radius: 8px;"));
    th->addWidget(groupe);
    auto* tv = new QVBoxLayout;
    title_ = new QLabel(QStringLiteral("Personnel"));
    title_->setObjectName(QStringLiteral("hubTitle"));
    title_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    subtitle_ = new QLabel(QStringLiteral("Gestion RH"));
    subtitle_->setObjectName(QStringLiteral("hubSubtitle"));
    tv->addWidget(title_);
    tv->addWidget(subtitle_);
    th->addLayout(tv, 1);
    sv->addWidget(tete);

    figures_ = new QWidget;
    figures_->setObjectName(QStringLiteral("hubFigures"));
    auto* fh = new QHBoxLayout(figures_);
    fh->setContentsMargins(12, 0, 12, 0);
    employes_ = hubFigure(fh, palette::accent, QStringLiteral("Employés"), "hubEmployes");
    enConge_ = hubFigure(fh, palette::orange, QStringLiteral("En congé"), "hubEnConge");
    sv->addWidget(figures_);

    // Each button captures its own index by value and sits at that index in items_, which is how
    // redraw() pairs it with its entry.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton;
        b->setObjectName(QStringLiteral("hubItem_%1").arg(i));
        b->setCheckable(true);
        b->setIconSize(QSize(22, 22));
        connect(b, &QPushButton::clicked, this, [this, i] { select(i); });
        items_.push_back(b);
        sv->addWidget(b);
    }
    sv->addStretch();
    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: #EEEEEE;"));
    sv->addWidget(trait);
    toggle_ = new QToolButton;
    toggle_->setObjectName(QStringLiteral("hubToggle"));
    toggle_->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    connect(toggle_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
    sv->addWidget(toggle_, 0, Qt::AlignHCenter);
    racine->addWidget(sidebar_);
    auto* separateur = new QFrame;
    separateur->setFrameShape(QFrame::VLine);
    separateur->setStyleSheet(QStringLiteral("color: #E5E5E5;"));
    racine->addWidget(separateur);

    // The loading page goes in first and so holds index 0, which redraw() relies on. The current
    // page is added after it and removed again by showPage() or loadData().
    area_ = new QStackedWidget;
    area_->addWidget(personnelLoadingPage(QStringLiteral("hubLoading")));
    racine->addWidget(area_, 1);

    // A refresh tick reloads silently: the open page stays and only the figures change.
    follower_ = new RefreshFollower(this, services_.refreshCounter, [this] { loadData(true); });
    // Needs the labels, buttons and stack built above, since redraw() uses them without checking
    // for null.
    redraw();
    loadData(false);
}

// Defaulted here, where the types of the owned services and loader are complete.
PersonnelHubScreen::~PersonnelHubScreen() = default;

// A load that isn't silent removes the open page and shows the progress page until it ends. A
// silent one leaves the page alone, and its callback opens a page only if the screen was still
// loading.
void PersonnelHubScreen::loadData(bool silent) {
    if (!silent) {
        loading_ = true;
        // The pointer is cleared along with the removal, so that showPage() doesn't remove the
        // same page a second time.
        if (page_) {
            area_->removeWidget(page_);
            page_->deleteLater();
            page_ = nullptr;
        }
        redraw();
    }
    // Shared with the load: it may end after the screen closed.
    auto staff = personnel_;
    // The task holds copies of the shared pointers instead of `this`, so the services live as long
    // as the load does. The QPointer next to them turns null when the screen goes.
    auto conges = conges_;
    auto depts = departments_;
    QPointer<PersonnelHubScreen> moi(this);
    load_->start(
        [staff, conges, depts, moi]() -> std::function<void()> {
            // This part works on the services alone. Widgets are touched only in the function it
            // returns, after checking that the screen still exists.
            staff->loadPersonnel();
            conges->loadConges();
            depts->loadAll();
            return [moi] {
                if (!moi) return;
                // Any load that ends brings what the first was waiting for: a
                // silent reload started meanwhile replaces the first one's
                // result, so it ends the loading state too.
                const bool wasLoading = moi->loading_;
                // The flag is cleared before redraw(), which would otherwise put the progress page
                // back in front.
                moi->loading_ = false;
                moi->redraw();
                if (wasLoading && !moi->loading_) moi->showPage();
            };
        },
        [moi](const QString& message) {
            // A refused seeding: the page shows, the reason says why; the
            // next refresh tick loads again.
            if (!moi) return;
            // A failed silent reload leaves the open page as it is and only adds the message. A
            // failed first load still opens the selected page.
            const bool wasLoading = moi->loading_;
            moi->loading_ = false;
            moi->redraw();
            if (wasLoading) moi->showPage();
            showMessage(moi, QStringLiteral("Erreur de chargement: ") + message, MessageKind::failure);
        });
}

// Choosing the entry already selected rebuilds its page too. The redraw also matters there: the
// click has unchecked the button, and redraw() checks it again.
void PersonnelHubScreen::select(int index) {
    selected_ = index;
    redraw();
    if (!loading_) showPage();
}

void PersonnelHubScreen::setExpanded(bool on) {
    expanded_ = on;
    redraw();
}

// Pages aren't kept: each call builds a new one, and whatever state the old page held goes with
// it. Callers wait until loading has ended.
void PersonnelHubScreen::showPage() {
    // removeWidget() takes the page out of the stack without deleting it, so deleteLater() has to
    // follow; it frees the page once control is back in the event loop.
    if (page_) {
        area_->removeWidget(page_);
        page_->deleteLater();
    }
    // An index without a case of its own falls to the staff directory, which is how the first
    // entry gets its page.
    switch (selected_) {
        case kConges: page_ = new CongesScreen(services_); break;
        case kOrganisation: page_ = new DepartementsScreen(services_); break;
        case kPaie: page_ = new PaieScreen(services_); break;
        default: page_ = new PersonnelScreen(services_); break;
    }
    // A leave page keeps its own notice log; a department opens its page.
    if (auto* conges = qobject_cast<CongesScreen*>(page_))
        conges->setNoticeRunner(congeNoticeRunner(std::make_shared<NotificationService>()));
    // qobject_cast gives null for the other page types, so each hook is set on its own kind of
    // page, before that page is shown.
    if (auto* organisation = qobject_cast<DepartementsScreen*>(page_))
        organisation->setDetailOpener(departmentDetailOpener(services_));
    area_->addWidget(page_);
    area_->setCurrentWidget(page_);
}

// Rebuilds the sidebar's look from expanded_, selected_, loading_ and the services' counts. It can
// be called again at will, and a change to any of these shows only after a call.
void PersonnelHubScreen::redraw() {
    sidebar_->setFixedWidth(expanded_ ? 280 : 72);
    title_->setVisible(expanded_);
    subtitle_->setVisible(expanded_);
    figures_->setVisible(expanded_);
    employes_->setText(QString::number(personnel_->activeCount()));
    enConge_->setText(QString::number(conges_->congesEnCours()));
    // A tenth of the accent's opacity makes the tint behind the selected entry. HexArgb below
    // writes the alpha into the style sheet; the default colour name would drop it.
    QColor clair = QColor::fromRgba(palette::accent);
    clair.setAlphaF(0.1f);
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const bool on = i == selected_;
        const HubNavItem& it = kHubItems[i];
        auto* b = items_[i];
        b->setChecked(on);
        b->setIcon(AppTheme::icon(it.icon, QColor::fromRgba(on ? palette::accent : palette::gris), 22));
        // A single "&" in a button's text marks a shortcut letter and isn't drawn, so it is
        // doubled: "Départements && compétences" shows one "&". Collapsed, the text is empty and
        // the label moves to the tooltip.
        b->setText(expanded_ ? QString::fromUtf8(it.label) + QStringLiteral("\n") + QString::fromUtf8(it.subtitle).replace(QStringLiteral("&"), QStringLiteral("&&")) +
                                   (on ? QStringLiteral("  ›") : QString())
                             : QString());
        b->setToolTip(expanded_ ? QString() : QString::fromUtf8(it.label));
        // The left border is 3 px wide even when transparent, so the text doesn't shift when an
        // entry becomes selected.
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 14px; border: none; border-left: 3px solid %1;"
                                        " background: %2; color: %3; font-weight: %4; }")
                             .arg(on ? personnelCss(palette::accent) : QStringLiteral("transparent"),
                                  on ? clair.name(QColor::HexArgb) : QStringLiteral("transparent"),
                                  on ? personnelCss(palette::accent) : personnelCss(palette::texte),
                                  on ? QStringLiteral("700") : QStringLiteral("400")));
    }
    toggle_->setIcon(AppTheme::icon(expanded_ ? "chevron_left" : "chevron_right", QColor::fromRgba(palette::gris), 22));
    // Only the loading state forces a page here. Once it has ended, the stack stays on the page
    // that showPage() chose.
    if (loading_) area_->setCurrentIndex(0);
}

}  // namespace tavrin::personnel
