/*
 * Shows the live state of the MongoDB synchronisation as a column of cards: pushes in progress,
 * debug counters, conflicts, activity, watchers and a fixed explanation. The constructor builds
 * the widgets, then subscribes to the notifiers of MongoSyncService, then draws each live card
 * once. From there data flows one way: a notifier fires, and the matching redraw method reads the
 * current values from the service and rewrites its own card. The buttons only call the service or
 * the owner's callback, so a visible change comes back through a notifier. The service is held by
 * reference and must outlive the widget.
 */
#include "features/parametres/widgets/mongodb_monitor_cards.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_card.h"
#include "features/parametres/widgets/param_controls.h"
#include "features/parametres/widgets/parametres_palette.h"

namespace tavrin::parametres {

namespace {

// Prints the clock fields as the value carries them, with no change of time zone.
QString monitorTime(const DateTime& t) { return QString::asprintf("%02d:%02d:%02d", t.hour(), t.minute(), t.second()); }

// Escapes the text, since the result is placed in rich-text labels where a "<" in a name would
// otherwise start a tag.
QString monitorMono(const QString& text) {
    return QStringLiteral("<span style='font-family: monospace'>%1</span>").arg(text.toHtmlEscaped());
}

QLabel* monitorMuted(const QString& text) {
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    return l;
}

// A card of the column: a plain settings card around a body.
QVBoxLayout* monitorCard(QVBoxLayout* column, const char* name, QWidget** cardOut = nullptr) {
    // Callers fill the returned layout of the body. The card around it is handed out through
    // cardOut only where it is needed later, as for the conflicts card, whose style changes with
    // the count.
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* card = new settings::LumoCard(body);
    card->setObjectName(name);
    column->addWidget(card);
    if (cardOut) *cardOut = card;
    return layout;
}

// The title takes all the stretch, so a button added to the returned row sits at the right edge.
QHBoxLayout* monitorTitleRow(QVBoxLayout* card, const QString& title, std::string_view icon) {
    auto* row = new QHBoxLayout;
    row->addWidget(new ParamCardTitle(title, icon), 1);
    card->addLayout(row);
    return row;
}

struct MonitorLogLook {
    const char* symbol;
    QRgb color;
};

// Error and warning share the "!" and differ by colour alone. There is no default case, which lets
// the compiler warn when a new log type is not handled; info leaves the switch and gets the grey
// dot.
MonitorLogLook monitorLogLook(SyncLogType type) {
    switch (type) {
        case SyncLogType::push: return {"↑", palette::blue};
        case SyncLogType::pull: return {"↓", palette::green};
        case SyncLogType::deleteOp: return {"×", palette::amber};
        case SyncLogType::error: return {"!", palette::red};
        case SyncLogType::warning: return {"!", palette::orange};
        case SyncLogType::info: break;
    }
    return {"·", palette::slateGrey};
}

}  // namespace

// One shared list, built on the first call. Its order is the order of the rows in the watchers
// card, and redrawWatchers relies on it to match a name with its labels by index.
const std::vector<const char*>& MongodbMonitorCards::watchedCollections() {
    static const std::vector<const char*> names = {
        "sync_events", "mongo_sync_events", "familles", "categories", "articles", "ventes", "contacts", "clients",
        "groupes_clients", "tiers_payants", "regles_couverture", "mouvements_compte_client", "champs_personnalises",
        "fournisseurs", "comptes", "ecritures", "entrepots", "emplacements", "factures", "devis", "users", "variantes",
        "journaux", "commandes", "sessionsCaisse", "parametres", "groupes_prix", "article_groupes_prix", "promotions",
        "avoirs", "reglements", "echeances", "conditions_paiement", "taxes", "devis_facturation", "comptes_tresorerie",
        "operations_tresorerie", "exercices_comptables", "permission_groups", "stock_emplacements", "article_entrepots",
        "leads", "tickets", "activites", "prospects", "campagnes", "messages", "notifications", "conversations",
        "chat_messages", "mouvements_stock", "bons_stock", "parametres_modules", "article_variantes",
        "expressions_besoin", "categories_fournisseur", "tables_salle", "personnels", "postes", "departments", "conges",
        "fiches_paie", "competences", "personnel_competences"};
    return names;
}

// Each unit is rounded down: 59 seconds stays "59s", 90 seconds gives 90 / 60 = "1min" and 5400
// seconds gives 5400 / 3600 = "1h". From 86400 seconds, a full day, the date and time are shown
// instead. A missing time means no change was seen and gives "Jamais".
QString MongodbMonitorCards::relativeTime(const std::optional<DateTime>& time, const DateTime& now) {
    if (!time) return "Jamais";
    const auto elapsed = now.microsecondsSinceEpoch() - time->microsecondsSinceEpoch();
    // Whole seconds, with the fraction cut off, so 59.9 seconds still counts as 59.
    const std::int64_t seconds = elapsed / 1000000;
    if (seconds < 60) return QStringLiteral("Il y a %1s").arg(seconds);
    if (seconds < 3600) return QStringLiteral("Il y a %1min").arg(seconds / 60);
    if (seconds < 86400) return QStringLiteral("Il y a %1h").arg(seconds / 3600);
    // As stored: the watcher times are UTC.
    return QString::asprintf("%02d/%02d %02d:%02d", time->day(), time->month(), time->hour(), time->minute());
}

// The plural mark appears twice and one arg call fills both places: 1 gives "1 conflit détecté"
// and 3 gives "3 conflits détectés". Zero and negative counts both read as no conflict.
QString MongodbMonitorCards::conflictTitle(std::int64_t count) {
    if (count <= 0) return "Aucun conflit de synchronisation";
    const QString s = count > 1 ? "s" : "";
    return QStringLiteral("%1 conflit%2 détecté%2").arg(count).arg(s);
}

// Caps the text so it fits the small fixed badge: 99 is shown as "99" and 100 as "99+". Without a
// conflict the text is empty, and redrawConflicts hides the badge.
QString MongodbMonitorCards::conflictBadge(std::int64_t count) {
    if (count <= 0) return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

MongodbMonitorCards::MongodbMonitorCards(MongoSyncService& sync, const QString& localDatabaseName,
                                         std::function<void()> openConflicts, std::function<DateTime()> now,
                                         QWidget* parent)
    : QWidget(parent), sync_(sync), openConflicts_(std::move(openConflicts)), now_(std::move(now)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // 1. Pushes in progress.
    {
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(14, 10, 14, 10);
        auto* row = new QHBoxLayout;
        auto* spin = new QProgressBar;
        // An empty range turns the bar into Qt's busy indicator, as the length of a push is not
        // known.
        spin->setRange(0, 0);
        spin->setTextVisible(false);
        spin->setFixedSize(40, 6);
        pushesTitle_ = new QLabel;
        pushesTitle_->setObjectName("pushesTitle");
        pushesTitle_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(QColor::fromRgb(palette::blue).name()));
        row->addWidget(spin);
        row->addWidget(pushesTitle_, 1);
        v->addLayout(row);
        // Left empty here; redrawPushes replaces its chips on each change.
        pushesChips_ = new QVBoxLayout;
        v->addLayout(pushesChips_);
        pushesCard_ = body;
        // The style sheet below selects by this name, which keeps the background and rounded
        // corners off the labels inside.
        pushesCard_->setObjectName("pushesCard");
        // Asks Qt to paint the style sheet's background on this plain container widget.
        pushesCard_->setAttribute(Qt::WA_StyledBackground);
        pushesCard_->setStyleSheet(QStringLiteral("#pushesCard { background: %1; border-radius: 12px; }")
                                       .arg(QColor::fromRgb(palette::lightBlue).name()));
        column->addWidget(pushesCard_);
    }

    // 2. Debug counters.
    {
        auto* card = monitorCard(column, "debugCard");
        auto* title = monitorTitleRow(card, "Debug Sync", "bug_report");
        auto* refresh = new QPushButton("Rafraichir");
        refresh->setObjectName("debugRefresh");
        refresh->setProperty("variant", "text");
        // Only triggers the refresh. New numbers reach the labels through the four counter
        // notifiers.
        connect(refresh, &QPushButton::clicked, this, [this] { sync_.refreshDebugCounters(); });
        title->addWidget(refresh);
        auto* grid = new QGridLayout;
        int r = 0;
        // The order is fixed by redrawDebug, which fills debugValues_ by index: 0 pending, 1
        // compaction, 2 last pull, 3 last sequence id. A label inserted here shifts the values
        // after it unless the indices there move too.
        for (const char* label : {"Pending locaux", "Compaction push", "Dernier pull", "Dernier seqId"}) {
            auto* l = new QLabel(QString::fromUtf8(label));
            l->setFixedWidth(140);
            auto* value = new QLabel;
            value->setObjectName(QStringLiteral("debug_%1").arg(r));
            value->setFont(QFont("monospace", 10, QFont::Bold));
            value->setStyleSheet("font-family: monospace; font-weight: bold;");
            grid->addWidget(l, r, 0);
            grid->addWidget(value, r, 1);
            debugValues_.push_back(value);
            ++r;
        }
        grid->setColumnStretch(1, 1);
        card->addLayout(grid);
    }

    // 3. Conflicts.
    {
        auto* card = monitorCard(column, "conflictsCard", &conflictsBox_);
        auto* row = new QHBoxLayout;
        // Has no layout, because the badge has to overlap the icon and a layout would put them
        // side by side. The 44 by 40 size just holds both rectangles.
        auto* iconHolder = new QWidget;
        iconHolder->setFixedSize(44, 40);
        conflictIcon_ = new QLabel(AppTheme::iconText("merge_type"), iconHolder);
        parametresIconFont(conflictIcon_, 26);
        conflictIcon_->setGeometry(0, 4, 36, 36);
        conflictIcon_->setAlignment(Qt::AlignCenter);
        conflictBadge_ = new QLabel(iconHolder);
        conflictBadge_->setObjectName("conflictBadge");
        conflictBadge_->setAlignment(Qt::AlignCenter);
        // Covers the icon's upper right corner: the icon spans x 0 to 36 and y 4 to 40, the badge
        // x 20 to 44 and y 0 to 16. Being created after the icon, the badge is stacked above it.
        conflictBadge_->setGeometry(20, 0, 24, 16);
        conflictBadge_->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 8px; font-size: 10px; font-weight: 700; }")
                                          .arg(QColor::fromRgb(palette::red).name()));
        row->addWidget(iconHolder);
        auto* texts = new QVBoxLayout;
        conflictTitle_ = new QLabel;
        conflictTitle_->setObjectName("conflictTitle");
        conflictTitle_->setFont(AppTheme::textFont(14, QFont::DemiBold));
        conflictLine_ = monitorMuted({});
        conflictLine_->setObjectName("conflictLine");
        texts->addWidget(conflictTitle_);
        texts->addWidget(conflictLine_);
        row->addLayout(texts, 1);
        auto* voir = new QPushButton("Voir");
        voir->setObjectName("conflictsVoir");
        voir->setProperty("variant", "text");
        connect(voir, &QPushButton::clicked, this, [this] {
            // The callback is optional, and calling an empty std::function would throw.
            if (openConflicts_) openConflicts_();
        });
        row->addWidget(voir);
        card->addLayout(row);
    }

    // 4. Activity.
    {
        auto* card = monitorCard(column, "activityCard");
        auto* title = monitorTitleRow(card, "Activité sync", "history");
        auto* clear = new QPushButton("Effacer");
        clear->setObjectName("logsClear");
        clear->setProperty("variant", "text");
        // The log panel is not touched here; it empties when logsNotifier reports the change.
        connect(clear, &QPushButton::clicked, this, [this] { sync_.clearLogs(); });
        title->addWidget(clear);
        progressBox_ = new QWidget;
        auto* pv = new QVBoxLayout(progressBox_);
        pv->setContentsMargins(0, 0, 0, 0);
        auto* pl = new QHBoxLayout;
        pl->addWidget(new QLabel("Récupération des données…"), 1);
        progressPercent_ = new QLabel;
        progressPercent_->setObjectName("pullPercent");
        pl->addWidget(progressPercent_);
        pv->addLayout(pl);
        progressBar_ = new QProgressBar;
        // Tenths of a percent, finer than the label beside it, so the bar moves between two whole
        // percentages. redrawProgress multiplies by the same 1000.
        progressBar_->setRange(0, 1000);
        progressBar_->setTextVisible(false);
        progressBar_->setFixedHeight(4);
        pv->addWidget(progressBar_);
        card->addWidget(progressBox_);
        noActivity_ = new QLabel("Aucune activité");
        noActivity_->setObjectName("noActivity");
        noActivity_->setAlignment(Qt::AlignCenter);
        noActivity_->setFixedHeight(60);
        noActivity_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; }")
                                       .arg(QColor::fromRgb(AppTheme::mutedText).name(),
                                            QColor::fromRgb(AppTheme::pageBackground).name()));
        card->addWidget(noActivity_);
        auto* scroll = new QScrollArea;
        scroll->setObjectName("logPanel");
        scroll->setWidgetResizable(true);
        scroll->setMaximumHeight(280);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; border-radius: 8px; }")
                                  .arg(QColor::fromRgb(palette::darkPanel).name()));
        logText_ = new QLabel;
        logText_->setObjectName("logText");
        // Fixed as rich text instead of left to detection, since redrawLogs always writes HTML.
        // Anything put into this label has to be escaped first.
        logText_->setTextFormat(Qt::RichText);
        logText_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        logText_->setContentsMargins(10, 8, 10, 8);
        logText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        scroll->setWidget(logText_);
        // Kept under its own member because redrawLogs shows either this panel or the noActivity_
        // label.
        logPanel_ = scroll;
        card->addWidget(logPanel_);
    }

    // 5. Watchers.
    {
        auto* card = monitorCard(column, "watchersCard");
        monitorTitleRow(card, "Watchers " + localDatabaseName + " (détection modifications)", "visibility");
        card->addWidget(monitorMuted("Chaque watcher suit une collection de la base locale (" + localDatabaseName +
                                     ") et déclenche un push vers MongoDB dès qu'une modification est détectée."));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(2);
        auto* h1 = new QLabel("<b>Collection</b>");
        auto* h2 = new QLabel("<b>Dernière modification détectée</b>");
        grid->addWidget(h1, 0, 0);
        grid->addWidget(h2, 0, 1);
        // Row 0 holds the headings, so the entry at index i of watcherRows_ stands in grid row i +
        // 1.
        int r = 1;
        for (const char* name : watchedCollections()) {
            auto* n = new QLabel(QString::fromLatin1(name));
            n->setObjectName(QStringLiteral("watcher_%1").arg(QString::fromLatin1(name)));
            n->setFont(QFont("monospace", 9));
            auto* t = new QLabel;
            t->setObjectName(QStringLiteral("watcherTime_%1").arg(QString::fromLatin1(name)));
            grid->addWidget(n, r, 0);
            grid->addWidget(t, r, 1);
            // Filled in the order of watchedCollections(), one pair per name; redrawWatchers
            // indexes both together.
            watcherRows_.emplace_back(n, t);
            ++r;
        }
        grid->setColumnStretch(0, 2);
        grid->setColumnStretch(1, 3);
        card->addLayout(grid);
    }

    // 6. What is synchronised.
    {
        auto* card = monitorCard(column, "infoCard");
        monitorTitleRow(card, "Collections synchronisées", "cloud_sync");
        auto* chips = new QHBoxLayout;
        for (const char* name : {"familles", "categories", "articles", "ventes", "contacts"}) {
            auto* chip = new QLabel(QString::fromLatin1(name));
            chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; padding: 3px 10px; }")
                                    .arg(QColor::fromRgb(palette::lightGrey).name()));
            chips->addWidget(chip);
        }
        chips->addStretch();
        card->addLayout(chips);
        const std::pair<const char*, QString> items[] = {
            {"Conflit", "Résolution Last-Write-Wins — la modification la plus récente gagne."},
            {"Push temps réel", "les modifications locales partent vers MongoDB dès que la surveillance de " +
                                    localDatabaseName + " les détecte (regroupées sur 500 ms, upserts en parallèle par lots de 50)."},
            {"Change Streams", "les modifications MongoDB arrivent dans " + localDatabaseName +
                                   " en continu par les change streams, ce qui demande un MongoDB en replica set."},
            {"Mode", "disponible uniquement en mode serveur, avec la base locale " + localDatabaseName + " active."},
        };
        // The text is escaped because it can contain the database name, while the titles are
        // literals without markup. Passing the three values in one arg call fills them in a single
        // pass, so a "%1" inside a value would not be replaced again.
        for (const auto& [title, text] : items) {
            auto* line = new QLabel(QStringLiteral("<span style='color:%1'>✓</span> <b>%2</b> : %3")
                                        .arg(QColor::fromRgb(palette::green).name(), QString::fromUtf8(title), text.toHtmlEscaped()));
            line->setWordWrap(true);
            card->addWidget(line);
        }
    }

    // The listeners capture this, and the handles that addListener returns are kept in watches_
    // for as long as the widget lives. Each listener ignores the value it is given, because the
    // redraw methods read the notifier themselves.
    watches_.push_back(sync_.currentOpsNotifier.addListener([this](const auto&) { redrawPushes(); }));
    // The four counters share one redraw, so a change in one rewrites all four labels. The list
    // compiles only while the four notifiers have the same type.
    for (auto* n : {&sync_.pendingLocalNotifier, &sync_.compactionNotifier, &sync_.lastPullCountNotifier,
                    &sync_.lastSeqIdNotifier})
        watches_.push_back(n->addListener([this](const auto&) { redrawDebug(); }));
    watches_.push_back(sync_.conflictCountNotifier.addListener([this](const auto&) { redrawConflicts(); }));
    watches_.push_back(sync_.pullProgressNotifier.addListener([this](const auto&) { redrawProgress(); }));
    watches_.push_back(sync_.logsNotifier.addListener([this](const auto&) { redrawLogs(); }));
    watches_.push_back(sync_.watcherActivityNotifier.addListener([this](const auto&) { redrawWatchers(); }));
    // Draws what the notifiers already hold, so the cards do not wait for a next change. These
    // calls need the widgets above to exist, so they stay at the end.
    redrawPushes();
    redrawDebug();
    redrawConflicts();
    redrawProgress();
    redrawLogs();
    redrawWatchers();
}

MongodbMonitorCards::~MongodbMonitorCards() = default;

// The clock can be supplied by the owner, which gives repeatable ages; without one the current UTC
// time is used.
DateTime MongodbMonitorCards::now() const { return now_ ? now_() : DateTime::nowUtc(); }

// Rebuilds one chip per running push, or hides the whole card when there is none. The ages are
// those of this redraw and stay as written until currentOpsNotifier fires again.
void MongodbMonitorCards::redrawPushes() {
    const auto& ops = sync_.currentOpsNotifier.value();
    pushesCard_->setVisible(!ops.empty());
    if (ops.empty()) return;
    pushesTitle_->setText(QStringLiteral("Push en cours (%1 collection%2)").arg(ops.size()).arg(ops.size() > 1 ? "s" : ""));
    // takeAt hands over the layout item but does not delete the label it holds, so both are
    // deleted here. It returns null once the layout is empty, which ends the loop.
    while (auto* item = pushesChips_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Read once, so all chips are measured against the same instant.
    const DateTime at = now();
    for (const auto& [name, start] : ops) {
        // Microseconds to milliseconds: a push started 1.25 seconds ago gives 1250000 / 1000 =
        // 1250.
        const auto ms = (at.microsecondsSinceEpoch() - start.microsecondsSinceEpoch()) / 1000;
        auto* chip = new QLabel(monitorMono(QString::fromStdString(name)) + " " +
                                QStringLiteral("depuis %1 (%2ms)").arg(monitorTime(start)).arg(ms));
        chip->setObjectName("pushChip");
        chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 3px 8px; }")
                                .arg(QColor::fromRgb(AppTheme::surface).name()));
        pushesChips_->addWidget(chip);
    }
}

// The indices follow the label list in the constructor.
void MongodbMonitorCards::redrawDebug() {
    debugValues_[0]->setText(QString::number(sync_.pendingLocalNotifier.value()));
    debugValues_[1]->setText(QString::number(sync_.compactionNotifier.value()));
    debugValues_[2]->setText(QString::number(sync_.lastPullCountNotifier.value()) + " event(s)");
    debugValues_[3]->setText(QString::number(sync_.lastSeqIdNotifier.value()));
}

void MongodbMonitorCards::redrawConflicts() {
    const auto count = sync_.conflictCountNotifier.value();
    // Uses the same limit as conflictTitle and conflictBadge, so the colour, the badge and the
    // texts agree on when there is a conflict.
    const bool any = count > 0;
    const QColor tone = QColor::fromRgb(any ? palette::orange : palette::grey);
    // The icon's colour is passed along with its font on each redraw, orange with conflicts and
    // grey without.
    parametresIconFont(conflictIcon_, 26, QStringLiteral("color: %1;").arg(tone.name()));
    conflictBadge_->setText(conflictBadge(count));
    conflictBadge_->setVisible(any);
    conflictTitle_->setText(conflictTitle(count));
    conflictLine_->setText(any ? "Résolution automatique appliquée — consultez les détails"
                               : "Tous les documents sont synchronisés sans conflit");
    // The rule is set on the card and aimed at the title by its object name. Clearing the sheet
    // gives the title its normal colour back once the count returns to zero.
    conflictsBox_->setStyleSheet(any ? QStringLiteral("QLabel#conflictTitle { color: %1; }").arg(tone.darker(120).name())
                                     : QString());
}

// The value is an optional fraction: without one the progress box is hidden, and its last numbers
// do not matter. With 0.4567 the label shows 46% and the bar stands at 457 of 1000.
void MongodbMonitorCards::redrawProgress() {
    const auto& p = sync_.pullProgressNotifier.value();
    progressBox_->setVisible(p.has_value());
    if (!p) return;
    progressPercent_->setText(QString::number(std::lround(*p * 100)) + "%");
    progressBar_->setValue(static_cast<int>(std::lround(*p * 1000)));
}

// Rebuilds the whole text from the current entries, in the order the service holds them. With no
// entry the panel gives way to the "Aucune activité" label.
void MongodbMonitorCards::redrawLogs() {
    const auto& logs = sync_.logsNotifier.value();
    noActivity_->setVisible(logs.empty());
    logPanel_->setVisible(!logs.empty());
    QString html;
    for (const auto& entry : logs) {
        const auto look = monitorLogLook(entry.type);
        const QString color = QColor::fromRgb(look.color).name();
        // The five values go in with one arg call, so a "%1" inside a message is kept as text.
        // Only the message is escaped; the symbols are literals from monitorLogLook. The pre
        // setting keeps runs of spaces in a message.
        html += QStringLiteral("<div style='font-family: monospace; white-space: pre'>"
                               "<span style='color:%1'>%2</span> <b style='color:%3'>%4</b> "
                               "<span style='color:%3'>%5</span></div>")
                    .arg(QColor::fromRgb(palette::grey).name(), monitorTime(entry.time), color,
                         QString::fromUtf8(look.symbol), QString::fromStdString(entry.message).toHtmlEscaped());
    }
    logText_->setText(html);
}

// Updates the existing rows in place, as the list of collections is fixed. Activity under a name
// outside watchedCollections() is not shown.
void MongodbMonitorCards::redrawWatchers() {
    const auto& activity = sync_.watcherActivityNotifier.value();
    const DateTime at = now();
    const auto& names = watchedCollections();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A collection without an entry has had no change reported: its name is dimmed, its dot is
        // grey and its time reads "Jamais".
        const auto it = activity.find(names[i]);
        const bool seen = it != activity.end();
        // Copies the two label pointers, so the calls below act on the widgets of this row.
        auto [name, time] = watcherRows_[i];
        name->setStyleSheet(QStringLiteral("color: %1; font-family: monospace;").arg(
            seen ? QColor::fromRgb(palette::darkText).name() : QColor::fromRgb(AppTheme::hint).name()));
        time->setText(QStringLiteral("<span style='color:%1'>●</span> %2")
                          .arg(QColor::fromRgb(seen ? palette::green : palette::grey).name(),
                               relativeTime(seen ? std::optional<DateTime>(it->second) : std::nullopt, at)));
        // The same wording without the markup of the label, for code that needs the plain text.
        time->setProperty("relative", relativeTime(seen ? std::optional<DateTime>(it->second) : std::nullopt, at));
    }
}

}  // namespace tavrin::parametres
