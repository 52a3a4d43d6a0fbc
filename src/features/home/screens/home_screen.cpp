/*
 * Loads accounts, settings, labels and figures in the background and draws the home page from them
 * in one of three layouts. reload starts a numbered load on the worker and stores its result
 * through a queued call; startFigures then fetches the figures in a second round and applyFigures
 * merges them. Both rounds drop a result whose number is no longer generation_. rebuild replaces
 * the whole body from the current members, so handlers change a member first and rebuild
 * afterwards. Until the first load sets ready_, the waiting page stays up.
 */
#include "features/home/screens/home_screen.h"

#include "core/widgets/message_bar.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QVariantAnimation>

#include <cmath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <optional>

#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_operation_key.h"
#include "core/responsive/device_type.h"
#include "core/screens/module_screen_registry.h"
#include "core/services/app_terminology_service.h"
#include "core/services/lan_operations.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_load.h"
#include "features/home/services/module_labels_service.h"
#include "features/home/widgets/home_cards.h"
#include "features/parametres/services/parametres_service.h"
#include "features/users/services/user_service.h"
#include "platform/json.h"
#include "platform/preferences.h"

namespace tavrin::home {

namespace {

// Preference keys of the two orders, kept as JSON text; with a changed key the order a user has
// stored would no longer be found.
constexpr const char* kModuleOrders = "home_module_orders";
constexpr const char* kCatOrder = "home_cat_order";
constexpr const char* kOldTitles = "home_module_titles";
constexpr const char* kOldDescs = "home_module_descriptions";

// An absent preference reads as "{}", and JSON other than an object gives an empty list. Values
// that are not text, or are empty, are dropped. Called inside the try block of loadPrefs, so a
// throw here leaves the old preferences as they are.
std::vector<std::pair<std::string, std::string>> readOldMap(Preferences& prefs, const char* key) {
    std::vector<std::pair<std::string, std::string>> out;
    const Json j = Json::parse(prefs.getString(key).value_or("{}"));
    if (!j.is_object()) return out;
    for (const auto& [k, v] : j.items())
        if (v.is_string() && !v.get<std::string>().empty()) out.emplace_back(k, v.get<std::string>());
    return out;
}

// fromStdString reads the bytes as UTF-8, which the accented titles need.
QString hqs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

HomeScreen::HomeScreen(const HomeScreenInputs& inputs, HomeContext context, QWidget* parent)
    : HomeView(parent), inputs_(inputs), ctx_(std::move(context)), renames_(std::make_shared<LanActionsParDocument>()) {
    setObjectName("homeScreen");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Page 0 is the waiting page and page 1 the scroll area. rebuild switches by these numbers, so
    // the two must be added in this order.
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);
    auto* waiting = new QWidget(stack_);
    auto* wl = new QVBoxLayout(waiting);
    auto* progress = new QProgressBar(waiting);
    progress->setObjectName("progress");
    // A range of 0 to 0 turns the bar into a busy indicator, as the length of the load is not
    // known.
    progress->setRange(0, 0);
    progress->setMaximumWidth(160);
    wl->addWidget(progress, 0, Qt::AlignCenter);
    stack_->addWidget(waiting);
    scroll_ = new QScrollArea(stack_);
    scroll_->setObjectName("homeScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    stack_->addWidget(scroll_);
    // The counter is optional, and its value is not used: a notification just reruns the load. The
    // QPointer keeps a late one from reaching a deleted screen.
    if (ctx_.refreshCounter) {
        QPointer<HomeScreen> self(this);
        refreshSub_ = ctx_.refreshCounter->listen([self](const int&) {
            if (self) self->reload();
        });
    }
    reload();
}

HomeScreen::~HomeScreen() = default;

// The search texts are compared before inputs_ is overwritten. Ahead of the first load the inputs
// are just kept, and the rebuild at its end uses them.
void HomeScreen::setInputs(const HomeScreenInputs& inputs) {
    const bool searchChanged = inputs.searchQuery != inputs_.searchQuery;
    inputs_ = inputs;
    if (!ready_) return;
    rebuild();
    // Has to follow rebuild, which restores the old scroll position: a new search starts at the
    // top of its results.
    if (searchChanged) scroll_->verticalScrollBar()->setValue(0);
}

// The settings are copied into members because the result points into them. Those pointers hold
// until the next call replaces the snapshots, so use the result at once and do not keep it.
GroupingInputs HomeScreen::groupingInputs() const {
    modulesSnap_ = ctx_.parametres->parametresModules();
    generauxSnap_ = ctx_.parametres->parametresGeneraux();
    const auto& user = ctx_.users->currentUser();
    return {user ? &*user : nullptr, modulesSnap_ ? &*modulesSnap_ : nullptr,
            generauxSnap_ ? &*generauxSnap_ : nullptr, ctx_.screens};
}

// The work is split in two: the worker reads into local values, and the queued function, on the
// screen's own thread, writes the members. A second call during a load is allowed.
void HomeScreen::reload() {
    // Every refresh reruns the whole load; only the newest one may store.
    const std::uint64_t gen = ++generation_;
    QPointer<HomeScreen> self(this);
    parametres::ParametresService* params = ctx_.parametres;
    IsarDatabaseService* db = ctx_.database;
    const users::UserService* accountsService = ctx_.users;
    ctx_.worker([self, params, db, accountsService, gen] {
        // The settings come before the queued function is posted, since the rebuild it leads to
        // reads them.
        params->initialize();
        // The accounts and labels are the server machine's on a client machine.
        users::UserService::Data accounts;
        try {
            accounts = accountsService->fetchData();
        } catch (const std::exception&) {
        }
        // Stays without a value when the labels could not be read, which loadPrefs treats
        // differently from labels that were read and are empty.
        std::optional<ModuleLabelMap> stored;
        try {
            stored = lireLibellesModules(*db);
        } catch (const std::exception&) {
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, gen, accounts = std::move(accounts), stored = std::move(stored)]() mutable {
                // By now the screen may be gone or a newer reload may have raised generation_. If
                // load 1 ends after load 2 has started, 1 differs from 2 and nothing is stored.
                if (!self || gen != self->generation_) return;
                // The accounts are applied first, because currentUser, and with it isAdmin_ and
                // the rights below, is read from the same service.
                self->ctx_.users->applyData(std::move(accounts));
                self->loadPrefs(stored);
                const auto& user = self->ctx_.users->currentUser();
                self->isAdmin_ = users::UserService::isEffectiveAdmin(user);
                // False for an administrator whatever the rights, so hasPos_ and the flags stay
                // false there and the admin figures are used instead. isAdmin_ must be set before
                // the first call.
                auto has = [&](const char* code) {
                    return user && !self->isAdmin_ && self->ctx_.users->userHasAccessToModule(*user, code);
                };
                self->hasPos_ = has("pos");
                self->flags_ = {.catalogue = has("catalogue"),
                                .stocks = has("stocks"),
                                .tresorerie = has("tresorerie"),
                                .fournisseurs = has("fournisseurs"),
                                .personnel = has("personnel"),
                                .pointage = has("pointage"),
                                .clients = has("crm_clients")};
                self->ready_ = true;
                // Shows the tiles with the figures known so far, none after the first load,
                // instead of making them wait for the second round.
                self->rebuild();
                self->startFigures(gen);
            },
            Qt::QueuedConnection);
    });
}

// The role and rights are copied into req here, so the worker does not read isAdmin_, hasPos_ or
// flags_ while a reload may change them. gen is the number of the reload that asked, not a new
// one.
void HomeScreen::startFigures(std::uint64_t gen) {
    QPointer<HomeScreen> self(this);
    IsarDatabaseService* db = ctx_.database;
    const FigureSources* sources = ctx_.sources;
    const FigureRequest req{.admin = isAdmin_, .pos = hasPos_, .flags = flags_, .dashboard = false,
                            .now = DateTime::now()};
    ctx_.worker([self, db, sources, req, gen] {
        Figures f = loadFigures(*db, *sources, req);
        QMetaObject::invokeMethod(
            self.data(),
            [self, gen, f = std::move(f)]() mutable {
                if (self) self->applyFigures(gen, std::move(f));
            },
            Qt::QueuedConnection);
    });
}

// Parts missing from f leave the earlier figures in place, so a partial result does not blank a
// card that was already filled. kpisLoaded_ needs one complete result and is not cleared by a
// later partial one.
void HomeScreen::applyFigures(std::uint64_t gen, Figures f) {
    // The result of an older load that a newer one overtook is dropped.
    if (gen != generation_) return;
    if (f.admin) figures_.admin = std::move(f.admin);
    if (f.pos) figures_.pos = std::move(f.pos);
    figures_.modules.mergeFrom(f.modules);
    if (f.complete) kpisLoaded_ = true;
    rebuild();
}

// The orders come from the preferences, the labels from the worker's read. When that read failed,
// stored has no value and labels_ is emptied, so the page shows the standard titles until a later
// load succeeds.
void HomeScreen::loadPrefs(const std::optional<ModuleLabelMap>& stored) {
    Preferences& prefs = *ctx_.preferences;
    moduleOrders_ = parseModuleOrders(prefs.getString(kModuleOrders));
    catOrder_ = parseCategoryOrder(prefs.getString(kCatOrder));
    labels_ = stored ? CustomLabels::fromLabels(*stored) : CustomLabels{};
    // Unread labels are no reason to take the earlier preferences over.
    if (!stored || !stored->empty()) return;
    // The two earlier preferences are taken over once, then removed, by the
    // machine that keeps the labels: a client machine's stay for a later start.
    if (!ctx_.database->hasDatabase()) return;
    try {
        CustomLabels old;
        old.titles = readOldMap(prefs, kOldTitles);
        old.descs = readOldMap(prefs, kOldDescs);
        if (old.titles.empty() && old.descs.empty()) return;
        labels_.titles = old.titles;
        labels_.descs = old.descs;
        // toLabels groups the texts by module code, so each module is written in one call: an old
        // title "Comptoir" and an old description "Caisse" for "pos" go out together.
        for (const auto& module : labels_.toLabels()) {
            const std::string& code = module.first;
            const auto& entries = module.second;
            // toLabels leaves empty texts out, so a missing key is passed on as an empty text.
            const auto entry = [&entries](const char* key) {
                const auto it = entries.find(key);
                return it == entries.end() ? std::string() : it->second;
            };
            renommerModule(*ctx_.database, code, entry("title"), entry("desc"), entry("singular"));
        }
        // Comes after the last module is written: an exception on the way skips the removal and
        // leaves both earlier preferences in place.
        prefs.remove(kOldTitles);
        prefs.remove(kOldDescs);
    } catch (const std::exception&) {
    }
}

bool HomeScreen::moduleActive(const std::string& code) const {
    // The floor plan has no entry in the module settings: it is on when the
    // restaurant tables are managed.
    if (code == "plan_salle") {
        // Settings that are not loaded yet count as tables not managed, so the floor plan is off
        // until then.
        const auto g = ctx_.parametres->parametresGeneraux();
        return g && g->clients.gestionTables;
    }
    return ctx_.parametres->isModuleActive(code);
}

// Does nothing without a navigation function or a screen registry, or when create returns null.
// title is separate from item because a section supplies its own, while chips and compact tiles
// pass the registry title.
void HomeScreen::openModule(const ModuleItem& item, const QString& title) {
    if (!inputs_.navigate || !ctx_.screens) return;
    QWidget* screen = ctx_.screens->create(item.screenId, inputs_.navigate);
    if (screen) inputs_.navigate(screen, title);
}

// Calls groupingInputs again and so renews the snapshots. The groups that rebuild made earlier
// hold their own items and are not affected.
std::vector<ModuleItem> HomeScreen::quickAccess() const {
    return quickAccessItems(homeRegistry(), inputs_.quickAccessCodes, groupingInputs());
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
    HomeView::resizeEvent(event);
    // Grids and card rows follow the window's device type.
    if (ready_ && static_cast<int>(deviceTypeOf(this)) != builtForType_) rebuild();
}

// Builds a new body and swaps it in, so the widgets of the old one are lost. State that must
// survive, such as expanded_, the orders and the labels, lives in the screen.
void HomeScreen::rebuild() {
    if (!ready_) {
        stack_->setCurrentIndex(0);
        return;
    }
    // Read before the swap, because setWidget puts the scroll bars back to 0.
    const int scrollPos = scroll_->verticalScrollBar()->value();
    builtForType_ = static_cast<int>(deviceTypeOf(this));
    auto* body = new QWidget;
    body->setObjectName("homeBody");
    auto* col = new QVBoxLayout(body);
    const int margin = isMobile(this) ? 12 : 28;
    col->setContentsMargins(margin, 20, margin, 28);
    col->setSpacing(14);
    const Grouped grouped = groupHomeModules(groupingInputs());
    const QString text = inputs_.searchQuery.toLower();
    // The layout builders fill it again, in the order in which they draw the categories.
    visible_.clear();
    // A layout name other than the two tested, an empty one included, gives the classic page.
    if (inputs_.layout == "dashboard")
        buildDashboard(col, grouped, text);
    else if (inputs_.layout == "compact")
        buildCompact(col, grouped, text);
    else
        buildClassique(col, grouped, text);
    col->addStretch();
    // Taken out first, since setWidget would delete the old body on the spot. rebuild can run
    // inside a handler of a widget in that body, as when a dropped section calls onCatReorder, so
    // the old body is left to deleteLater. On the first build there is none.
    QWidget* old = scroll_->takeWidget();
    scroll_->setWidget(body);
    body_ = body;
    if (old) old->deleteLater();
    stack_->setCurrentIndex(1);
    scroll_->verticalScrollBar()->setValue(scrollPos);
    if (!animated_) {
        // The page comes in once over 600 ms: a fade, and a rise from 2 % of
        // its height below.
        animated_ = true;
        auto* effect = new QGraphicsOpacityEffect(scroll_);
        effect->setOpacity(0);
        scroll_->setGraphicsEffect(effect);
        // A child of the effect, so it is deleted along with it.
        auto* anim = new QVariantAnimation(effect);
        anim->setDuration(600);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        QPointer<QScrollArea> area(scroll_);
        QPointer<HomeScreen> self(this);
        // The page in place now: a rebuild meanwhile puts a new one there.
        const auto step = [effect, area, self](double v) {
            effect->setOpacity(v);
            if (!area || !self || !self->body_) return;
            const int below = static_cast<int>(std::lround((1.0 - v) * 0.02 * area->height()));
            self->body_->move(self->body_->x(), -area->verticalScrollBar()->value() + below);
        };
        // Sets the first frame before the animation starts, so the page does not flash up in its
        // final state.
        step(0.0);
        // not typed: an animation's value
        connect(anim, &QVariantAnimation::valueChanged, effect, [step](const QVariant& v) { step(v.toDouble()); });
        // The last step comes before setGraphicsEffect(nullptr), which deletes the effect that
        // step writes to.
        connect(anim, &QVariantAnimation::finished, scroll_, [area, step] {
            step(1.0);
            if (area) area->setGraphicsEffect(nullptr);
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// Works in two passes: the first picks the categories and their modules, the second makes the
// widgets. The drop handler of each section needs the complete list of visible categories, which
// is known after the first pass.
void HomeScreen::addReorderableSections(QVBoxLayout* col, const Grouped& grouped, const QString& text) {
    const bool filtering = !text.isEmpty();
    const auto titles = labels_.titleMap();
    struct Pending {
        std::string cat;
        std::vector<ModuleItem> modules;
    };
    std::vector<Pending> pending;
    for (const std::string& cat : catOrder_.empty() ? defaultCategoryOrder() : catOrder_) {
        const std::vector<ModuleItem>* found = findGroup(grouped, cat);
        // Grouped categories without a look, such as "Analytiques", get no section.
        if (!found || !homeCategoryLook(cat)) continue;
        std::vector<ModuleItem> modules;
        for (const auto& m : *found)
            if (!filtering || sectionMatches(m, titles, text)) modules.push_back(m);
        // A category with no match stays out of visible_ as well, so drop positions count just the
        // sections on the page.
        if (modules.empty()) continue;
        auto it = moduleOrders_.find(cat);
        // The stored order is applied after the search filter; applyOrder skips the codes that the
        // filter took out. Without a stored order the null pointer keeps the order of the
        // registry.
        pending.push_back({cat, applyOrder(it == moduleOrders_.end() ? nullptr : &it->second, modules)});
        visible_.push_back(cat);
    }
    const auto& user = ctx_.users->currentUser();
    // Looks at the account's own isAdmin flag, not at isAdmin_, which comes from isEffectiveAdmin.
    const bool canRename = user && user->isAdmin;
    // Number of tiles in the sections before the current one: sections of 8, 3 and 5 tiles start
    // at 0, 8 and 11.
    int start = 0;
    QPointer<HomeScreen> self(this);
    const DeviceType type = deviceTypeOf(this);
    const int columns = type == DeviceType::mobile ? 3 : type == DeviceType::tablet ? 4 : 6;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const HomeCategoryLook* look = homeCategoryLook(pending[i].cat);
        const std::string cat = pending[i].cat;
        // Copied into the drop handler, whose from and to are positions in the list as it was when
        // this section was built.
        const std::vector<std::string> visible = visible_;
        // The handlers go through self and do nothing once the screen is gone; isModuleActive then
        // answers true. labels points at the member itself, not at a copy. While a search is on,
        // reorderIndex has no value, so the section is given no position to be moved from.
        CatSectionParams p{
            .title = cat,
            .icon = look->icon,
            .color = argb(look->color),
            .modules = pending[i].modules,
            .startIndex = start,
            .filtering = filtering,
            .columns = columns,
            .isModuleActive = [self](const std::string& code) { return !self || self->moduleActive(code); },
            .onOpen = [self](const ModuleItem& m, const QString& title) {
                if (self) self->openModule(m, title);
            },
            .quickAccessCodes = inputs_.quickAccessCodes,
            .toggleQuickAccess = inputs_.toggleQuickAccess,
            .orderChanged = [self, cat](const std::vector<std::string>& codes) {
                if (self) self->onOrderChanged(cat, codes);
            },
            .reorderIndex = filtering ? std::nullopt : std::optional<int>(static_cast<int>(i)),
            .labels = &labels_,
            .rename = [self](const std::string& code, const QString& t, const QString& d, const QString& s) {
                if (self) self->onRenameModule(code, t, d, s);
            },
            .canRename = canRename,
            .onSectionDrop = [self, visible](int from, int to) {
                if (self) self->onCatReorder(visible, from, to);
            },
        };
        start += static_cast<int>(pending[i].modules.size());
        col->addWidget(new CatSection(std::move(p)));
    }
}

// reorderCategories turns positions in visible into a move in the full order. With CRM, Ventes,
// Inventaire stored and "Ventes" not visible, moving 1 to 0 gives Inventaire, CRM, Ventes.
void HomeScreen::onCatReorder(const std::vector<std::string>& visible, int from, int to) {
    catOrder_ = reorderCategories(catOrder_.empty() ? defaultCategoryOrder() : catOrder_, visible, from, to);
    // Ahead of the write, so the new order shows even when storing it fails.
    rebuild();
    try {
        ctx_.preferences->setString(kCatOrder, categoryOrderJson(catOrder_));
    } catch (const std::exception&) {
        // Not reported: the order stays in effect until the application closes.
    }
}

void HomeScreen::onOrderChanged(const std::string& category, const std::vector<std::string>& codes) {
    moduleOrders_[category] = codes;
    try {
        // The whole map is written each time, so the orders of the other categories stay in the
        // stored text.
        ctx_.preferences->setString(kModuleOrders, moduleOrdersJson(moduleOrders_));
    } catch (const std::exception&) {
    }
    // After storing the order, the sections get their new lists.
    QPointer<HomeScreen> self(this);
    // Queued so that the section which reported the change can finish its handler before its body
    // is replaced.
    QMetaObject::invokeMethod(
        this, [self] {
            if (self) self->rebuild();
        },
        Qt::QueuedConnection);
}

// The new texts go into labels_ and show first, then they are written to the database, and at the
// end labels_ is replaced by the labels as stored.
void HomeScreen::onRenameModule(const std::string& code, const QString& title, const QString& desc,
                                const QString& singular) {
    labels_.rename(code, title.toStdString(), desc.toStdString(), singular.toStdString());
    QPointer<HomeScreen> self(this);
    // Queued because the call comes from a section of the body that rebuild throws away.
    QMetaObject::invokeMethod(
        this, [self] {
            if (self) self->rebuild();
        },
        Qt::QueuedConnection);
    // Only this module's entries are sent: the server sets them on the labels
    // as stored, so a rename made meanwhile on another machine stays.
    IsarDatabaseService* db = ctx_.database;
    AppTerminologyService* terminology = ctx_.terminology;
    // A shared copy keeps the object alive for the running work even if the screen is deleted
    // meanwhile.
    std::shared_ptr<LanActionsParDocument> renames = renames_;
    const std::string t = title.toStdString(), d = desc.toStdString(), s = singular.toStdString();
    // run receives two functions. The first writes the rename and returns a further one that
    // updates the page; the second receives the error text. Both page updates check self first.
    BusyPress::of(this)->run(
        [self, db, terminology, renames, code, t, d, s]() -> std::function<void()> {
            // Renamed by an earlier press whose answer was lost, with the name
            // first typed: the page shows that name and says the new one was
            // not applied.
            std::optional<QString> nonAppliquee;
            // The module code and the three texts, joined by line breaks, tell executer what was
            // asked for. LanOperationAppliedOtherwise is caught here because a name was stored and
            // the labels are worth reading again; other exceptions leave this function.
            try {
                renames->executer(code, t + '\n' + d + '\n' + s, [&] { renommerModule(*db, code, t, d, s); });
            } catch (const LanOperationAppliedOtherwise& e) {
                nonAppliquee = QStringLiteral("Nom du module non enregistré : ") + QString::fromUtf8(e.what());
            }
            // Read again instead of keeping the typed texts, so labels_ also takes in renames made
            // on other machines.
            auto stored = std::make_shared<ModuleLabelMap>(lireLibellesModules(*db));
            return [self, terminology, stored, nonAppliquee] {
                if (!self) return;
                self->labels_ = CustomLabels::fromLabels(*stored);
                // The labels the server answered: a client machine has no
                // database of its own to read them from again.
                if (terminology) terminology->apply(*stored);
                self->rebuild();
                if (nonAppliquee) showMessage(self, *nonAppliquee, MessageKind::warning);
            };
        },
        [self](const QString& error) {
            // The new name shows until the application closes; the user hears
            // that it was not stored.
            if (self)
                showMessage(self, QStringLiteral("Nom du module non enregistré : ") + error, MessageKind::warning);
        });
}

// Adds the figures of each module, as rows or as strips. Of five sections it shows one and the
// button "Afficher plus (4)", or all five once expanded. A single section has no button, and with
// none nothing is added.
void HomeScreen::addModuleSections(QVBoxLayout* col, bool rows) {
    const std::vector<KpiSection> sections = homeModuleSections(flags_, figures_.modules);
    const std::size_t shown = expanded_ || sections.size() < 2 ? sections.size() : 1;
    for (std::size_t i = 0; i < shown; ++i)
        col->addWidget(rows ? moduleKpiRow(sections[i], nullptr) : moduleKpiStrip(sections[i], nullptr));
    if (sections.size() <= 1) return;
    auto* toggle = new QPushButton(expanded_ ? QString::fromUtf8("Afficher moins")
                                             : QString("Afficher plus (%1)").arg(sections.size() - 1));
    toggle->setObjectName("moduleKpiToggle");
    toggle->setFlat(true);
    toggle->setIcon(AppTheme::icon(expanded_ ? "expand_less" : "expand_more", QColor(AppTheme::primary), 18));
    toggle->setCursor(Qt::PointingHandCursor);
    QPointer<HomeScreen> self(this);
    // expanded_ changes at once but the rebuild is queued, because it discards the body that holds
    // this very button.
    connect(toggle, &QPushButton::clicked, this, [self] {
        if (!self) return;
        self->expanded_ = !self->expanded_;
        QMetaObject::invokeMethod(
            self.data(), [self] {
                if (self) self->rebuild();
            },
            Qt::QueuedConnection);
    });
    col->addWidget(toggle, 0, Qt::AlignLeft);
}

// Without admin figures it reads figures_.pos unchecked, so one of the two must be there.
// chartsRow and buildDashboard test this before they call.
QWidget* HomeScreen::chart() {
    if (isAdmin_ && figures_.admin)
        return homeCaChartCard(figures_.admin->caByMonth, figures_.admin->monthLabels, "Chiffre d'affaires", {},
                               nullptr);
    // The card takes doubles, so the sale counts are converted here and the formatter below turns
    // them back into a count label.
    std::vector<double> values;
    for (auto v : figures_.pos->ventesByMonth) values.push_back(static_cast<double>(v));
    return homeCaChartCard(values, figures_.pos->monthLabels, "Ventes",
                           [](double v) { return hqs(ventesCountLabel(v)); }, nullptr);
}

// Has the same precondition as chart and makes the same choice, so the two cards show figures from
// the same source.
QWidget* HomeScreen::donut() {
    if (isAdmin_ && figures_.admin) return paymentDonutCard(figures_.admin->paymentTotals, nullptr, figures_.admin->tresorerieJour);
    return paymentDonutCard(figures_.pos->paymentTotals, nullptr, figures_.pos->tresorerieJour);
}

// Returns null, before a widget is made, when there is nothing to chart. An administrator without
// admin figures gets no row even if sales figures exist.
QWidget* HomeScreen::chartsRow() {
    const bool admin = isAdmin_ && figures_.admin;
    const bool pos = !isAdmin_ && hasPos_ && figures_.pos;
    if (!kpisLoaded_ || (!admin && !pos)) return nullptr;
    auto* w = new QWidget;
    w->setObjectName("chartsRow");
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    w->setFixedHeight(isMobile(this) ? 220 : 250);
    row->addWidget(chart(), 5);
    // A phone gets the chart alone, across the full width; the donut and the summary would leave
    // it too little room.
    if (isMobile(this)) return w;
    row->addWidget(donut(), 2);
    std::vector<SummaryRow> rows;
    if (admin) {
        const AdminFigures& a = *figures_.admin;
        // An optional figure that is absent loses its line; it is not shown as zero.
        if (a.caToday)
            rows.push_back({"trending_up_rounded", QColor(0x05, 0x96, 0x69), "CA aujourd'hui", hqs(formatAmount(*a.caToday))});
        if (a.stockValue)
            rows.push_back({"inventory_2_rounded", QColor(0x7C, 0x3A, 0xED), "Valeur en stock",
                            hqs(formatAmount(*a.stockValue))});
    } else {
        rows.push_back({"receipt_long_rounded", QColor(0x05, 0x96, 0x69), "Ventes du jour",
                        QString::number(figures_.pos->payees)});
        rows.push_back({"cancel_outlined", QColor(0xDC, 0x26, 0x26), QString::fromUtf8("Ventes annulées"),
                        QString::number(figures_.pos->annulees)});
    }
    // Both admin values can be absent, and then no empty card takes up the 240 pixels.
    if (!rows.empty()) {
        QWidget* summary = summaryCard(rows, nullptr);
        summary->setFixedWidth(240);
        row->addWidget(summary);
    }
    return w;
}

// chartsRow tests kpisLoaded_ itself. The sections are added in every case, so the tiles can be
// used before the figures arrive.
void HomeScreen::buildClassique(QVBoxLayout* col, const Grouped& grouped, const QString& text) {
    if (QWidget* charts = chartsRow()) col->addWidget(charts);
    if (kpisLoaded_) addModuleSections(col, false);
    addReorderableSections(col, grouped, text);
}

// Draws its own category rows instead of calling addReorderableSections: they follow the stored
// orders but offer no dragging or renaming, and the search goes through compactMatches.
void HomeScreen::buildCompact(QVBoxLayout* col, const Grouped& grouped, const QString& text) {
    if (kpisLoaded_) {
        if (isAdmin_ && figures_.admin) {
            const AdminFigures& a = *figures_.admin;
            double total = 0;
            // An amount, not a count: the payment totals added up over all their keys.
            for (const auto& [t, v] : a.paymentTotals) total += v;
            std::vector<SummaryRow> e;
            if (a.caToday)
                e.push_back({"trending_up_rounded", QColor(0x05, 0x96, 0x69), "CA aujourd'hui", hqs(formatAmount(*a.caToday))});
            if (a.stockValue)
                e.push_back({"inventory_2_rounded", QColor(0x7C, 0x3A, 0xED), "Valeur stock", hqs(formatAmount(*a.stockValue))});
            e.push_back({"payments_outlined", QColor(AppTheme::primary), "Transactions", hqs(formatAmount(total))});
            col->addWidget(kpiStrip(e, nullptr));
        }
        if (!isAdmin_ && hasPos_ && figures_.pos) {
            const PosFigures& p = *figures_.pos;
            // The singular is for exactly one sale: "1 vente", but "0 ventes" and "2 ventes".
            col->addWidget(kpiStrip(
                {{"receipt_long_rounded", QColor(0x05, 0x96, 0x69), "Ventes du jour",
                  QString::number(p.payees) + (p.payees == 1 ? " vente" : " ventes")},
                 {"cancel_outlined", QColor(0xDC, 0x26, 0x26), QString::fromUtf8("Ventes annulées"),
                  QString::number(p.annulees)},
                 {"assignment_turned_in_rounded", QColor(AppTheme::primary), "Commandes enreg.",
                  QString::number(p.jour)}},
                nullptr));
        }
        addModuleSections(col, false);
    }
    QPointer<HomeScreen> self(this);
    const std::vector<ModuleItem> qa = quickAccess();
    // With nothing pinned, or nothing the user may open, the heading is left out too.
    if (!qa.empty()) {
        col->addWidget(sectionTitle(QString::fromUtf8("Accès rapide"), "star_rounded", QColor(0xF5, 0x9E, 0x0B), nullptr));
        auto* strip = new QWidget;
        strip->setObjectName("quickAccess");
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        for (const auto& m : qa)
            row->addWidget(new ModuleChip(m, false, [self, m] {
                if (self) self->openModule(m, hqs(m.title));
            }));
        row->addStretch();
        col->addWidget(strip);
    }
    for (const std::string& cat : catOrder_.empty() ? defaultCategoryOrder() : catOrder_) {
        const std::vector<ModuleItem>* found = findGroup(grouped, cat);
        const HomeCategoryLook* look = homeCategoryLook(cat);
        if (!found || !look) continue;
        std::vector<ModuleItem> modules;
        for (const auto& m : *found)
            if (text.isEmpty() || compactMatches(m, text)) modules.push_back(m);
        auto it = moduleOrders_.find(cat);
        modules = applyOrder(it == moduleOrders_.end() ? nullptr : &it->second, modules);
        // Tested after the filter, so a category without a match has no row and no place in
        // visible_.
        if (modules.empty()) continue;
        visible_.push_back(cat);
        // Copied so that the function making the tiles does not depend on inputs_, which setInputs
        // can replace.
        const auto codes = inputs_.quickAccessCodes;
        const auto toggle = inputs_.toggleQuickAccess;
        col->addWidget(compactCatRow(
            cat, look->icon, argb(look->color), modules,
            [self, codes, toggle](const ModuleItem& m, QWidget* parent) -> QWidget* {
                // The tiles with the prefix crm_ are switched on and off together: "crm_tickets"
                // is tested as "crm", while "pos" is tested as it is. rfind with position 0
                // matches at the start of the code and nowhere else.
                const std::string tested = m.moduleCode.rfind("crm_", 0) == 0 ? "crm" : m.moduleCode;
                const bool disabled = self && !self->moduleActive(tested);
                const bool inQa = std::find(codes.begin(), codes.end(), m.moduleCode) != codes.end();
                return new CompactModuleTile(
                    m, disabled, inQa,
                    [self, m] {
                        if (self) self->openModule(m, hqs(m.title));
                    },
                    [toggle, m] {
                        if (toggle) toggle(m.moduleCode);
                    },
                    parent);
            },
            nullptr));
    }
}

// Puts the figures first, then quick access, the charts and last the same reorderable sections as
// the classic layout.
void HomeScreen::buildDashboard(QVBoxLayout* col, const Grouped& grouped, const QString& text) {
    if (kpisLoaded_) {
        // value is text that is already formatted, so amounts and counts go through the same row
        // code below.
        struct Card {
            std::string icon;
            QColor color;
            QString label, value;
        };
        std::vector<Card> cards;
        if (isAdmin_ && figures_.admin) {
            const AdminFigures& a = *figures_.admin;
            double total = 0;
            for (const auto& [t, v] : a.paymentTotals) total += v;
            if (a.caToday)
                cards.push_back({"trending_up_rounded", QColor(0x05, 0x96, 0x69), "CA aujourd'hui", hqs(formatAmount(*a.caToday))});
            if (a.stockValue)
                cards.push_back({"inventory_2_rounded", QColor(0x7C, 0x3A, 0xED), "Valeur en stock",
                                 hqs(formatAmount(*a.stockValue))});
            // "Aucune" stands in for an amount of zero, which is also the sum when there are no
            // payment totals.
            cards.push_back({"payments_outlined", QColor(AppTheme::primary), "Transactions / jour",
                             total == 0 ? QString("Aucune") : hqs(formatAmount(total))});
            // Without months max_element returns end, which must not be dereferenced; the card
            // then shows a dash.
            const auto best = std::max_element(a.caByMonth.begin(), a.caByMonth.end());
            cards.push_back({"show_chart_rounded", QColor(0xEA, 0x58, 0x0C), "Meilleur mois CA",
                             best == a.caByMonth.end() ? QString::fromUtf8("—") : hqs(formatAmount(*best))});
        }
        if (!isAdmin_ && hasPos_ && figures_.pos) {
            const PosFigures& p = *figures_.pos;
            // The list of months can be empty here too, hence the same test below; the value is a
            // number of sales, not an amount.
            const auto best = std::max_element(p.ventesByMonth.begin(), p.ventesByMonth.end());
            cards.push_back({"receipt_long_rounded", QColor(0x05, 0x96, 0x69), "Ventes du jour", QString::number(p.payees)});
            cards.push_back({"cancel_outlined", QColor(0xDC, 0x26, 0x26), QString::fromUtf8("Ventes annulées"),
                             QString::number(p.annulees)});
            cards.push_back({"assignment_turned_in_rounded", QColor(AppTheme::primary), QString::fromUtf8("Commandes enregistrées"),
                             QString::number(p.jour)});
            cards.push_back({"show_chart_rounded", QColor(0xEA, 0x58, 0x0C), "Meilleur mois",
                             best == p.ventesByMonth.end() ? QString::fromUtf8("—")
                                                           : QString::number(*best) + " ventes"});
        }
        if (!cards.empty()) {
            const int perRow = isMobile(this) ? 2 : 4;
            QHBoxLayout* row = nullptr;
            for (std::size_t i = 0; i < cards.size(); ++i) {
                // A new row starts at each multiple of perRow: four cards give two rows of two on
                // a phone and a single row elsewhere. i = 0 enters here, so row is set before its
                // first use.
                if (i % perRow == 0) {
                    row = new QHBoxLayout;
                    row->setSpacing(14);
                    col->addLayout(row);
                }
                row->addWidget(dashKpiCard(cards[i].icon, cards[i].color, cards[i].label, cards[i].value, nullptr), 1);
            }
        }
        // Outside the tests on admin and sales figures, so a user with neither still gets the
        // figures of the modules the flags allow.
        addModuleSections(col, true);
    }
    QPointer<HomeScreen> self(this);
    const std::vector<ModuleItem> qa = quickAccess();
    if (!qa.empty()) {
        col->addWidget(sectionTitle(QString::fromUtf8("Accès rapide"), "star_rounded", QColor(0xF5, 0x9E, 0x0B), nullptr));
        // Many pinned modules scroll sideways inside a strip of fixed height instead of widening
        // the page.
        auto* scroll = new QScrollArea;
        scroll->setObjectName("quickAccess");
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFixedHeight(88);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* strip = new QWidget;
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        for (const auto& m : qa)
            row->addWidget(new ModuleChip(m, true, [self, m] {
                if (self) self->openModule(m, hqs(m.title));
            }));
        row->addStretch();
        scroll->setWidget(strip);
        col->addWidget(scroll);
    }
    // The same conditions as in chartsRow; they make sure that the figures chart and donut read
    // are there.
    const bool admin = isAdmin_ && figures_.admin;
    const bool pos = !isAdmin_ && hasPos_ && figures_.pos;
    if (kpisLoaded_ && (admin || pos)) {
        col->addWidget(sectionTitle(admin ? "Chiffre d'affaires" : QString::fromUtf8("Activité des ventes"),
                                    "bar_chart_rounded", QColor(AppTheme::primary), nullptr));
        auto* w = new QWidget;
        w->setObjectName("chartSection");
        w->setFixedHeight(250);
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        row->addWidget(chart(), 5);
        row->addWidget(donut(), 2);
        col->addWidget(w);
    }
    // Not tied to the figures: the sections are added even when none have been loaded.
    addReorderableSections(col, grouped, text);
}

}  // namespace tavrin::home
