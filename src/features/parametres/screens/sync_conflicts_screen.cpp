#include "features/parametres/screens/sync_conflicts_screen.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "features/parametres/widgets/parametres_palette.h"
#include "features/parametres/widgets/parametres_section.h"

namespace tavrin::parametres {

namespace {

const char* const kConflictDateFmt = "dd/MM/yyyy HH:mm:ss";

QLabel* conflictChip(const QString& text, QColor fg, QColor bg, int fontSize, const char* name) {
    auto* chip = new QLabel(text);
    chip->setObjectName(name);
    chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 2px 7px; "
                                       "font-size: %3px; border: none; }")
                            .arg(fg.name(QColor::HexRgb), parametresRgba(bg, bg.alpha()))
                            .arg(fontSize));
    return chip;
}

QColor conflictAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

QWidget* conflictInfoRow(std::string_view icon, const QString& label, const QString& value, const char* name) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    auto* glyph = new QLabel(AppTheme::iconText(icon));
    parametresIconFont(glyph, 13);
    parametresIconFont(glyph, 13, QStringLiteral("color: %1;").arg(QColor::fromRgb(palette::grey).name()));
    auto* text = new QLabel(QStringLiteral("<b>%1: </b>%2").arg(label.toHtmlEscaped(), value.toHtmlEscaped()));
    text->setObjectName("value");
    text->setTextFormat(Qt::RichText);
    h->addWidget(glyph);
    h->addWidget(text, 1);
    return row;
}

// One version of the document: its sequence number, time, device and fields.
QWidget* conflictVersionPanel(const QString& title, QColor titleColor, QColor background, const Json& version,
                              bool withDevice, const char* name) {
    const Json v = version.is_object() ? version : Json::object();
    auto* box = new QFrame;
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                           .arg(name, background.name(), parametresRgba(titleColor, 40)));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(10, 8, 10, 8);
    col->setSpacing(3);
    auto* t = new QLabel(title);
    t->setFont(AppTheme::textFont(11, QFont::Bold));
    t->setStyleSheet(QStringLiteral("color: %1;").arg(titleColor.name()));
    col->addWidget(t);
    const auto seq = v.find("seqId");
    col->addWidget(conflictInfoRow("tag", "seqId",
                                   seq == v.end() || seq->is_null() ? QStringLiteral("—") : SyncConflictsScreen::textOf(*seq),
                                   "seqId"));
    if (auto at = v.find("updatedAt"); at != v.end())
        if (auto d = SyncConflictsScreen::tryParseDate(*at))
            col->addWidget(conflictInfoRow("schedule", "updatedAt", d->toLocalTime().toString(kConflictDateFmt), "updatedAt"));
    if (withDevice)
        if (auto dev = v.find("deviceId"); dev != v.end() && !dev->is_null()) {
            const QString text = SyncConflictsScreen::textOf(*dev);
            if (!text.isEmpty())
                col->addWidget(conflictInfoRow("devices", "device", SyncConflictsScreen::deviceShown(text), "device"));
        }
    const auto payload = v.find("payload");
    const auto [fields, more] = SyncConflictsScreen::shownFields(payload == v.end() ? Json() : *payload);
    if (!fields.empty()) {
        auto* label = new QLabel("Champs");
        label->setStyleSheet(QStringLiteral("color: %1; margin-top: 4px;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
        col->addWidget(label);
        for (const auto& [key, value] : fields) {
            auto* line = new QLabel(QStringLiteral("<b>%1: </b>%2").arg(key.toHtmlEscaped(), value.toHtmlEscaped()));
            line->setObjectName("field");
            line->setFont(QFont("monospace", 9));
            col->addWidget(line);
        }
        if (more > 0) {
            auto* rest = new QLabel(QStringLiteral("+ %1 champ(s)…").arg(more));
            rest->setObjectName("moreFields");
            rest->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
            col->addWidget(rest);
        }
    }
    col->addStretch();
    return box;
}

// One conflict: a header that opens or closes the two versions.
class ConflictTile : public QFrame {
public:
    explicit ConflictTile(const Json& record, QWidget* parent = nullptr) : QFrame(parent) {
        setObjectName("conflictTile");
        setStyleSheet(QStringLiteral("QFrame#conflictTile { background: %1; border: 1px solid %2; border-radius: 10px; }")
                          .arg(QColor::fromRgb(AppTheme::surface).name(), QColor::fromRgb(AppTheme::cardBorder).name()));
        auto text = [&](const char* key, const QString& missing) {
            const auto it = record.find(key);
            return it == record.end() || it->is_null() ? missing : SyncConflictsScreen::textOf(*it);
        };
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(12, 10, 12, 10);
        header_ = new QWidget;
        header_->setObjectName("tileHeader");
        header_->setCursor(Qt::PointingHandCursor);
        header_->installEventFilter(this);
        auto* h = new QHBoxLayout(header_);
        h->setContentsMargins(0, 0, 0, 0);
        const QColor orange = QColor::fromRgb(palette::orange);
        auto* merge = new QLabel(AppTheme::iconText("merge_type"));
        merge->setFixedSize(36, 36);
        merge->setAlignment(Qt::AlignCenter);
        parametresIconFont(merge, 20);
        parametresIconFont(merge, 20, QStringLiteral("color: %1; background: %2; border-radius: 8px;").arg(orange.name(), parametresRgba(orange, 30)));
        h->addWidget(merge);
        auto* mid = new QVBoxLayout;
        auto* chips = new QHBoxLayout;
        const QString op = text("operation", "?");
        const QColor opColor = SyncConflictsScreen::operationColor(op);
        chips->addWidget(conflictChip(SyncConflictsScreen::collectionLabel(text("collection", "?")),
                                      QColor::fromRgb(AppTheme::mutedText), QColor::fromRgb(palette::lightGrey), 11,
                                      "collectionChip"));
        chips->addWidget(conflictChip(op, opColor, conflictAlpha(opColor, 20), 11, "operationChip"));
        chips->addStretch();
        mid->addLayout(chips);
        auto* id = new QLabel("ID : " + text("documentId", "?"));
        id->setObjectName("documentId");
        id->setFont(QFont("monospace", 9));
        mid->addWidget(id);
        QString detected = QStringLiteral("—");
        if (auto it = record.find("detectedAt"); it != record.end())
            if (auto d = SyncConflictsScreen::tryParseDate(*it)) detected = d->toLocalTime().toString(kConflictDateFmt);
        auto* when = new QHBoxLayout;
        when->setSpacing(4);
        auto glyph = [](std::string_view name) {
            auto* g = new QLabel(AppTheme::iconText(name));
            parametresIconFont(g, 13);
            parametresIconFont(g, 13, QStringLiteral("color: %1;").arg(QColor::fromRgb(palette::grey).name()));
            return g;
        };
        auto* at = new QLabel(detected);
        at->setObjectName("detectedAt");
        when->addWidget(glyph("schedule"));
        when->addWidget(at);
        const QString user = text("detectedByUserName", "");
        if (!user.isEmpty() && user != "Système") {
            auto* by = new QLabel(user);
            by->setObjectName("detectedBy");
            when->addSpacing(10);
            when->addWidget(glyph("person"));
            when->addWidget(by);
        }
        when->addStretch();
        mid->addLayout(when);
        h->addLayout(mid, 1);
        auto* right = new QVBoxLayout;
        const auto [resText, resColor] =
            SyncConflictsScreen::resolutionChip(record.contains("resolution") ? record["resolution"] : Json());
        right->addWidget(conflictChip(resText, resColor, conflictAlpha(resColor, 15), 10, "resolutionChip"), 0, Qt::AlignRight);
        arrow_ = new QLabel(AppTheme::iconText("expand_more"));
        parametresIconFont(arrow_, 20);
        right->addWidget(arrow_, 0, Qt::AlignRight);
        h->addLayout(right);
        col->addWidget(header_);

        body_ = new QWidget;
        body_->setObjectName("tileBody");
        auto* b = new QVBoxLayout(body_);
        b->setContentsMargins(0, 6, 0, 0);
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setProperty("divider", true);
        b->addWidget(divider);
        auto* panels = new QHBoxLayout;
        panels->setAlignment(Qt::AlignTop);
        const Json winner = record.contains("winner") ? record["winner"] : Json();
        const Json loser = record.contains("loser") ? record["loser"] : Json();
        panels->addWidget(conflictVersionPanel("Gagnant (conservé)", QColor::fromRgb(palette::green),
                                               QColor::fromRgb(palette::lightGreen), winner, false, "winnerPanel"),
                          1, Qt::AlignTop);
        panels->addWidget(conflictVersionPanel("Perdant (écarté)", QColor::fromRgb(palette::red),
                                               QColor::fromRgb(palette::lightRed), loser, true, "loserPanel"),
                          1, Qt::AlignTop);
        b->addLayout(panels);
        body_->hide();
        col->addWidget(body_);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == header_ && event->type() == QEvent::MouseButtonRelease) {
            expanded_ = !expanded_;
            body_->setVisible(expanded_);
            arrow_->setText(AppTheme::iconText(expanded_ ? "expand_less" : "expand_more"));
            return true;
        }
        return QFrame::eventFilter(watched, event);
    }

private:
    QWidget* header_;
    QWidget* body_;
    QLabel* arrow_;
    bool expanded_ = false;
};

}  // namespace

QString SyncConflictsScreen::textOf(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return {};
    return QString::fromStdString(value.dump());
}

std::optional<QDateTime> SyncConflictsScreen::tryParseDate(const Json& value) {
    if (value.is_null()) return std::nullopt;
    const QString text = textOf(value);
    QDateTime d = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(text, Qt::ISODate);
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString SyncConflictsScreen::collectionLabel(const QString& collection) {
    static const std::pair<const char*, const char*> labels[] = {
        {"articles", "Articles"}, {"contacts", "Contacts"},     {"clients", "Clients"},   {"fournisseurs", "Fournisseurs"},
        {"ventes", "Ventes"},     {"factures", "Factures"},     {"commandes", "Commandes"}, {"stocks", "Stocks"},
        {"familles", "Familles"}, {"categories", "Catégories"},
    };
    for (const auto& [name, label] : labels)
        if (collection == QLatin1String(name)) return QString::fromUtf8(label);
    return collection;
}

std::pair<QString, QColor> SyncConflictsScreen::resolutionChip(const Json& resolution) {
    const QColor purple = QColor::fromRgb(palette::purple);
    if (resolution.is_null()) return {"Automatique", purple};
    const QString code = textOf(resolution);
    if (code == "updatedAt_older") return {"Date modif. plus ancienne", QColor::fromRgb(palette::blue)};
    if (code == "updatedAt_missing_incoming") return {"Entrant sans date", QColor::fromRgb(palette::teal)};
    if (code == "seq_older") return {"Dates trop proches → ordre arrivée", purple};
    return {code, purple};
}

QColor SyncConflictsScreen::operationColor(const QString& operation) {
    if (operation == "insert") return QColor::fromRgb(palette::green);
    if (operation == "update") return QColor::fromRgb(palette::blue);
    if (operation == "delete") return QColor::fromRgb(palette::red);
    return QColor::fromRgb(palette::grey);
}

QString SyncConflictsScreen::deviceShown(const QString& deviceId) {
    return deviceId.size() <= 12 ? deviceId : deviceId.left(8) + "…";
}

std::pair<std::vector<std::pair<QString, QString>>, int> SyncConflictsScreen::shownFields(const Json& payload) {
    std::vector<std::pair<QString, QString>> all;
    if (payload.is_object())
        for (const auto& [key, value] : payload.items()) {
            if (key.starts_with('_') || value.is_null()) continue;
            QString text;
            if (value.is_object() || value.is_array()) {
                text = "{…}";
            } else {
                text = textOf(value);
                if (text.size() > 60) text = text.left(57) + "…";
            }
            all.emplace_back(QString::fromStdString(key), text);
        }
    const int more = all.size() > 8 ? static_cast<int>(all.size()) - 8 : 0;
    if (all.size() > 8) all.resize(8);
    return {all, more};
}

SyncConflictsScreen::SyncConflictsScreen(PageReader reader, QWidget* parent) : QWidget(parent), reader_(std::move(reader)) {
    if (!reader_) reader_ = [](std::int64_t offset) { return MongoSyncService::instance().getConflicts(offset); };
    setObjectName("syncConflictsScreen");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#syncConflictsScreen { background: %1; }").arg(QColor::fromRgb(AppTheme::pageBackground).name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget;
    bar->setProperty("appBar", true);
    bar->setFixedHeight(56);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 12, 0);
    back_ = new QToolButton;
    back_->setObjectName("backButton");
    back_->setToolTip("Retour");
    back_->setIcon(AppTheme::icon("arrow_back", QColor::fromRgb(AppTheme::onSurface), 22));
    back_->setAutoRaise(true);
    back_->hide();
    connect(back_, &QToolButton::clicked, this, [this] {
        if (backAction_) backAction_();
    });
    barLayout->addWidget(back_);
    auto* title = new QLabel("Conflits de synchronisation");
    title->setProperty("appBarTitle", true);
    title->setFont(AppTheme::textFont(20, QFont::Bold));
    barLayout->addWidget(title, 1);
    auto* refresh = new QToolButton;
    refresh->setObjectName("refreshButton");
    refresh->setToolTip("Rafraîchir");
    refresh->setIcon(AppTheme::icon("refresh", QColor::fromRgb(AppTheme::onSurface), 22));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [this] { load(); });
    barLayout->addWidget(refresh);
    layout->addWidget(bar);

    auto* stateHost = new QWidget;
    states_ = new QStackedLayout(stateHost);
    auto centred = [](QWidget* w) {
        auto* v = new QVBoxLayout(w);
        v->addStretch();
        return v;
    };
    // 0: loading
    auto* loadingView = new QWidget;
    auto* lv = centred(loadingView);
    auto* ring = new QProgressBar;
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedWidth(160);
    lv->addWidget(ring, 0, Qt::AlignHCenter);
    lv->addStretch();
    states_->addWidget(loadingView);
    // 1: error
    auto* errorView = new QWidget;
    errorView->setObjectName("errorState");
    auto* ev = centred(errorView);
    auto* errIcon = new QLabel(AppTheme::iconText("error_outline"));
    parametresIconFont(errIcon, 48);
    parametresIconFont(errIcon, 48, QStringLiteral("color: %1;").arg(QColor::fromRgb(palette::red).name()));
    ev->addWidget(errIcon, 0, Qt::AlignHCenter);
    auto* errTitle = new QLabel("Erreur de chargement");
    errTitle->setFont(AppTheme::textFont(15, QFont::Bold));
    errTitle->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(palette::red).name()));
    ev->addWidget(errTitle, 0, Qt::AlignHCenter);
    errorText_ = new QLabel;
    errorText_->setObjectName("errorText");
    errorText_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    ev->addWidget(errorText_, 0, Qt::AlignHCenter);
    auto* retry = new QPushButton("Réessayer");
    retry->setObjectName("retryButton");
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    ev->addWidget(retry, 0, Qt::AlignHCenter);
    ev->addStretch();
    states_->addWidget(errorView);
    // 2: empty
    auto* emptyView = new QWidget;
    emptyView->setObjectName("emptyState");
    auto* mv = centred(emptyView);
    auto* ok = new QLabel(AppTheme::iconText("check_circle_outline"));
    parametresIconFont(ok, 48);
    parametresIconFont(ok, 48, QStringLiteral("color: %1;").arg(QColor::fromRgb(palette::green).name()));
    mv->addWidget(ok, 0, Qt::AlignHCenter);
    auto* none = new QLabel("Aucun conflit détecté");
    none->setObjectName("emptyTitle");
    none->setFont(AppTheme::textFont(15, QFont::DemiBold));
    mv->addWidget(none, 0, Qt::AlignHCenter);
    auto* lines = new QLabel("Les conflits apparaissent ici quand deux machines\nmodifient le même document en parallèle.");
    lines->setAlignment(Qt::AlignCenter);
    lines->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    mv->addWidget(lines, 0, Qt::AlignHCenter);
    mv->addStretch();
    states_->addWidget(emptyView);
    // 3: records
    auto* recordsView = new QWidget;
    auto* rv = new QVBoxLayout(recordsView);
    rv->setContentsMargins(16, 12, 16, 0);
    auto* header = new QFrame;
    header->setObjectName("conflictsHeader");
    const QColor orange = QColor::fromRgb(palette::orange);
    header->setStyleSheet(QStringLiteral("QFrame#conflictsHeader { background: %1; border: 1px solid %2; border-radius: 8px; }")
                              .arg(parametresRgba(orange, 25), parametresRgba(orange, 80)));
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(10, 8, 10, 8);
    auto* infoIcon = new QLabel(AppTheme::iconText("info_outline"));
    parametresIconFont(infoIcon, 18);
    parametresIconFont(infoIcon, 18, QStringLiteral("color: %1;").arg(orange.name()));
    auto* infoText = new QLabel("Résolution automatique : updatedAt le plus récent gagne, puis seqId en cas d'égalité. "
                                "Le perdant est conservé ici pour audit.");
    infoText->setWordWrap(true);
    infoText->setStyleSheet(QStringLiteral("color: %1;").arg(orange.darker(150).name()));
    hh->addWidget(infoIcon, 0, Qt::AlignTop);
    hh->addWidget(infoText, 1);
    rv->addWidget(header);
    scroll_ = new QScrollArea;
    scroll_->setObjectName("conflictsList");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    list_ = new QVBoxLayout(inner);
    list_->setContentsMargins(0, 8, 0, 8);
    list_->setSpacing(8);
    list_->setAlignment(Qt::AlignTop);
    moreSpinner_ = new QProgressBar;
    static_cast<QProgressBar*>(moreSpinner_)->setRange(0, 0);
    static_cast<QProgressBar*>(moreSpinner_)->setTextVisible(false);
    moreSpinner_->setFixedWidth(80);
    moreSpinner_->hide();
    list_->addWidget(moreSpinner_, 0, Qt::AlignHCenter);
    scroll_->setWidget(inner);
    rv->addWidget(scroll_, 1);
    states_->addWidget(recordsView);
    layout->addWidget(stateHost, 1);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    load();
}

SyncConflictsScreen::~SyncConflictsScreen() = default;

void SyncConflictsScreen::setBackAction(std::function<void()> action) {
    backAction_ = std::move(action);
    back_->setVisible(static_cast<bool>(backAction_));
}

void SyncConflictsScreen::showState() {
    if (loading_) states_->setCurrentIndex(0);
    else if (error_) states_->setCurrentIndex(1);
    else if (records_.empty()) states_->setCurrentIndex(2);
    else states_->setCurrentIndex(3);
    if (error_) errorText_->setText(*error_);
    moreSpinner_->setVisible(loadingMore_);
}

void SyncConflictsScreen::appendTiles(std::size_t from) {
    for (std::size_t i = from; i < records_.size(); ++i)
        list_->insertWidget(list_->count() - 1, new ConflictTile(records_[i].is_object() ? records_[i] : Json::object()));
}

void SyncConflictsScreen::load() {
    loading_ = true;
    error_.reset();
    const std::uint64_t generation = ++generation_;
    showState();
    auto page = std::make_shared<std::vector<Json>>();
    QPointer<SyncConflictsScreen> self(this);
    runParametresWork(
        this, [reader = reader_, page] { *page = reader(0); },
        [self, page, generation](bool ok, const QString& error) {
            if (!self || generation != self->generation_) return;
            // Whatever was listed goes: the first page replaces it.
            while (self->list_->count() > 1) delete self->list_->takeAt(0)->widget();
            self->records_.clear();
            if (ok) {
                self->records_ = *page;
                self->hasMore_ = static_cast<int>(page->size()) == kPageSize;
                self->appendTiles(0);
            } else {
                self->error_ = error;
            }
            self->loading_ = false;
            self->showState();
        });
}

void SyncConflictsScreen::loadMore() {
    if (loadingMore_ || !hasMore_ || loading_) return;
    loadingMore_ = true;
    showState();
    const auto offset = static_cast<std::int64_t>(records_.size());
    const std::uint64_t generation = generation_;
    auto page = std::make_shared<std::vector<Json>>();
    QPointer<SyncConflictsScreen> self(this);
    runParametresWork(
        this, [reader = reader_, page, offset] { *page = reader(offset); },
        [self, page, generation](bool ok, const QString&) {
            if (!self) return;
            self->loadingMore_ = false;
            if (generation == self->generation_ && ok) {  // a failed further page is silent
                const std::size_t from = self->records_.size();
                self->records_.insert(self->records_.end(), page->begin(), page->end());
                self->hasMore_ = static_cast<int>(page->size()) == kPageSize;
                self->appendTiles(from);
            }
            self->showState();
        });
}

void SyncConflictsScreen::onScroll() {
    auto* bar = scroll_->verticalScrollBar();
    if (bar->maximum() - bar->value() <= 200 && hasMore_ && !loadingMore_) loadMore();
}

}  // namespace tavrin::parametres
