#include "features/audit/screens/audit_log_screen.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "features/users/services/user_service.h"
#include "platform/text.h"

namespace tavrin::audit {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
QString esc(const std::string& s) { return qs(s).toHtmlEscaped(); }

struct ModuleLook {
    const char* code;
    const char* label;  // null: the code itself
    QRgb color;         // 0: the default grey-blue
};
constexpr QRgb kDefaultModuleColor = 0xFF64748B;
constexpr ModuleLook kModules[] = {
    {"auth", "Authentification", 0xFFD97706},
    {"pos", "Point de Vente", 0xFF059669},
    {"catalogue", "Catalogue", 0xFF7C3AED},
    {"stocks", "Stocks", 0xFF0891B2},
    {"stock", nullptr, 0},
    {"fournisseurs", "Fournisseurs", 0xFF0891B2},
    {"entrepot_emplacement", "Entrepôts & Emplacements", 0},
    {"facturation", "Facturation & Devis", 0xFF16A34A},
    {"facturation_devis", "Facturation & Devis", 0xFF16A34A},
    {"comptabilite", "Comptabilité", 0xFF6366F1},
    {"caisse", "Caisse", 0xFF059669},
    {"achat", "Achats", 0xFFEA580C},
    {"expression_besoin", "Expression de besoin", 0},
    {"tresorerie", "Trésorerie", 0xFF0F766E},
    {"crm_clients", "CRM – Clients", 0},
    {"tiers_payants", "CRM – Tiers payants", 0},
    {"crm_prospects", "CRM – Prospects", 0},
    {"crm_calendrier", "CRM – Calendrier", 0},
    {"crm_leads", "CRM – Opportunités", 0},
    {"crm_campagnes", "CRM – Campagnes", 0},
    {"crm_tickets", "CRM – Tickets support", 0},
    {"crm_dashboard", "CRM – Tableau de bord", 0},
    {"plan_salle", "Plan de salle", 0},
    {"personnel", "Ressources Humaines", 0xFFDB2777},
    {"rh", "Ressources Humaines", 0xFFDB2777},
    {"pointage", "Pointage", 0xFF059669},
    {"planning", "Planning", 0},
    {"messagerie", "Messagerie", 0},
    {"chat_interne", "Chat interne", 0},
    {"tpe", "TavrinTPE", 0xFF0EA5E9},
};

const ModuleLook* lookFor(const std::string& code) {
    for (const auto& m : kModules)
        if (code == m.code) return &m;
    return nullptr;
}

QColor colorForModule(const std::string& code) {
    const auto* m = lookFor(code);
    return QColor(m && m->color ? m->color : kDefaultModuleColor);
}

QString dayText(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QString("%1/%2/%3").arg(l.day(), 2, 10, QChar('0')).arg(l.month(), 2, 10, QChar('0')).arg(l.year());
}
QString timeText(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QString("%1:%2").arg(l.hour(), 2, 10, QChar('0')).arg(l.minute(), 2, 10, QChar('0'));
}
QString dateTimeText(const DateTime& t) {
    const DateTime l = t.toLocal();
    return dayText(t) + QString(" %1:%2:%3")
                            .arg(l.hour(), 2, 10, QChar('0'))
                            .arg(l.minute(), 2, 10, QChar('0'))
                            .arg(l.second(), 2, 10, QChar('0'));
}

std::string valueText(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

QLabel* statLabel(const char* name) {
    auto* l = new QLabel("0");
    l->setObjectName(name);
    l->setStyleSheet("color: white; font-size: 20px; font-weight: bold;");
    return l;
}

}  // namespace

AuditLogScreen::AuditLogScreen(QWidget* parent) : AuditLogScreen(Options{}, parent) {}

AuditLogScreen::AuditLogScreen(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName("AuditLogScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* header = new QWidget;
    header->setObjectName("header");
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QString("#header { background: %1; } #header QLabel { color: white; }").arg(QColor(AppTheme::primary).name()));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(24, 16, 24, 16);
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("history", Qt::white, 28).pixmap(28, 28));
    h->addWidget(icon);
    auto* title = new QLabel("JOURNAL D'AUDIT");
    title->setStyleSheet("font-size: 18px; font-weight: bold; letter-spacing: 1px;");
    h->addWidget(title);
    h->addSpacing(24);
    statEntries_ = statLabel("statEntries");
    statToday_ = statLabel("statToday");
    statUsers_ = statLabel("statUsers");
    for (auto [label, text] : {std::pair{statEntries_, "Entrées"}, std::pair{statToday_, "Aujourd'hui"}, std::pair{statUsers_, "Utilisateurs"}}) {
        auto* box = new QVBoxLayout;
        box->addWidget(label);
        box->addWidget(new QLabel(text));
        h->addLayout(box);
        h->addSpacing(16);
    }
    h->addStretch();
    auto* refresh = new QPushButton("Actualiser");
    refresh->setObjectName("refreshButton");
    refresh->setProperty("variant", "outlined");
    refresh->setStyleSheet("color: white; border-color: white;");
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });
    h->addWidget(refresh);
    root->addWidget(header);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 4);
    search_ = new QLineEdit;
    search_->setObjectName("searchController");
    search_->setPlaceholderText("Rechercher…");
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, [this] { load(); });
    bar->addWidget(search_, 2);
    reference_ = new QLineEdit;
    reference_->setObjectName("referenceController");
    reference_->setPlaceholderText("Référence ou nom d'article…");
    reference_->setClearButtonEnabled(true);
    reference_->setFont(QFont("monospace"));
    connect(reference_, &QLineEdit::textChanged, this, [this](const QString& t) {
        referenceFilter_ = text::trim(t.toStdString());
        load();
    });
    bar->addWidget(reference_, 2);
    module_ = new QComboBox;
    module_->setObjectName("moduleFilter");
    connect(module_, &QComboBox::activated, this, [this](int i) { setModuleFilter(module_->itemData(i).toString().toStdString()); });
    bar->addWidget(module_, 1);
    user_ = new QComboBox;
    user_->setObjectName("userFilter");
    connect(user_, &QComboBox::activated, this, [this](int i) { setUserFilter(user_->itemData(i).toString().toStdString()); });
    bar->addWidget(user_, 1);
    period_combo_ = new QComboBox;
    period_combo_->setObjectName("periodFilter");
    connect(period_combo_, &QComboBox::activated, this, [this](int i) {
        if (i == 3) pickCustomRange();
        else setPeriod(static_cast<Period>(i));
    });
    bar->addWidget(period_combo_, 1);
    reset_ = new QPushButton("Réinitialiser");
    reset_->setObjectName("resetFilters");
    reset_->setProperty("variant", "text");
    connect(reset_, &QPushButton::clicked, this, [this] { resetFilters(); });
    bar->addWidget(reset_);
    root->addLayout(bar);

    content_ = new QStackedWidget;
    auto* loading = new QLabel("…");
    loading->setAlignment(Qt::AlignCenter);
    content_->addWidget(loading);
    auto* empty = new QLabel("<b>Aucune entrée d'audit</b><br>Aucune action ne correspond aux filtres sélectionnés.");
    empty->setObjectName("emptyState");
    empty->setAlignment(Qt::AlignCenter);
    content_->addWidget(empty);
    auto* panes = new QWidget;
    auto* p = new QHBoxLayout(panes);
    p->setContentsMargins(16, 8, 16, 16);
    list_ = new QTreeWidget;
    list_->setObjectName("entryList");
    list_->setFixedWidth(480);
    list_->setColumnCount(2);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QString id = item->data(0, Qt::UserRole).toString();
        if (!id.isEmpty()) selectEntry(id.toStdString());
    });
    // The record id as the reference filter: the entity's whole history.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString id = item->data(0, Qt::UserRole).toString();
        for (const auto& e : entries_)
            if (qs(e.id) == id && !e.recordId.empty()) {
                setReference(qs(e.recordId));
                return;
            }
    });
    p->addWidget(list_);
    detailStack_ = new QStackedWidget;
    auto* prompt = new QLabel("Sélectionnez une entrée\npour voir les détails");
    prompt->setObjectName("selectPrompt");
    prompt->setAlignment(Qt::AlignCenter);
    detailStack_->addWidget(prompt);
    detail_ = new QTextBrowser;
    detail_->setObjectName("detail");
    detailStack_->addWidget(detail_);
    p->addWidget(detailStack_, 1);
    content_->addWidget(panes);
    root->addWidget(content_, 1);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("#AuditLogScreen { background: %1; }").arg(QColor(AppTheme::shellPageBackground).name()));
    loadUsers();
    load();
}

IsarDatabaseService& AuditLogScreen::database() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}
users::UserService& AuditLogScreen::users() const {
    return options_.users ? *options_.users : users::UserService::instance();
}

void AuditLogScreen::loadUsers() {
    try {
        users().initialize();
    } catch (const std::exception&) {
    }
    userNames_.clear();
    for (const auto& u : users().users()) userNames_[u.id] = u.username;
}

std::pair<DateTime, DateTime> AuditLogScreen::resolveDateRange(const DateTime& now) const {
    const DateTime local = now.toLocal();
    switch (period_) {
        case Period::today:
            return {DateTime::local(local.year(), local.month(), local.day()), local};
        case Period::last7days:
            return {local.subtract(std::chrono::hours(24 * 7)), local};
        case Period::last30days:
            return {local.subtract(std::chrono::hours(24 * 30)), local};
        case Period::custom:
            if (custom_) return *custom_;
            return {local.subtract(std::chrono::hours(24 * 7)), local};
    }
    return {local, local};
}

void AuditLogScreen::load() {
    const auto [start, end] = resolveDateRange(DateTime::now());
    const std::string search = text::trim(search_->text().toStdString());
    AuditLogFilters filters{.dateDebut = start, .dateFin = end};
    if (!moduleFilter_.empty()) filters.module = moduleFilter_;
    if (!userFilter_.empty()) filters.userId = userFilter_;
    if (!search.empty()) filters.search = search;
    std::vector<AuditEntry> loaded;
    try {
        loaded = database().getAuditLogs(1000, filters);
    } catch (const std::exception&) {
        return;  // what is shown stays until a load succeeds
    }
    if (!referenceFilter_.empty()) {
        const std::string ref = text::toLower(referenceFilter_);
        std::erase_if(loaded, [&](const AuditEntry& e) {
            return text::toLower(e.recordId).find(ref) == std::string::npos &&
                   text::toLower(extractEntityName(e)).find(ref) == std::string::npos;
        });
    }
    entries_ = std::move(loaded);
    if (selected_ && std::none_of(entries_.begin(), entries_.end(), [&](const AuditEntry& e) { return e.id == selected_->id; }))
        selected_.reset();
    const QString today = dayText(DateTime::now());
    std::set<std::string> userIds;
    int todays = 0;
    for (const auto& e : entries_) {
        userIds.insert(e.userId);
        todays += dayText(e.timestamp) == today;
    }
    statEntries_->setText(QString::number(entries_.size()));
    statToday_->setText(QString::number(todays));
    statUsers_->setText(QString::number(userIds.size()));
    refreshFilters();
    refreshList();
    refreshDetail();
}

void AuditLogScreen::refreshFilters() {
    updatingFilters_ = true;
    module_->clear();
    module_->addItem("Tous les modules", QString());
    std::set<std::string> modules;
    for (const auto& e : entries_) modules.insert(e.module);
    for (const auto& m : modules) {
        QPixmap dot(10, 10);
        dot.fill(colorForModule(m));
        module_->addItem(QIcon(dot), labelForModule(m), qs(m));
    }
    module_->setCurrentIndex(std::max(0, module_->findData(qs(moduleFilter_))));
    user_->clear();
    user_->addItem("Tous les utilisateurs", QString());
    std::vector<std::string> seen;
    for (const auto& e : entries_) {
        if (std::find(seen.begin(), seen.end(), e.userId) != seen.end()) continue;
        seen.push_back(e.userId);
        user_->addItem(displayName(e.userId, e.userName), qs(e.userId));
    }
    user_->setCurrentIndex(std::max(0, user_->findData(qs(userFilter_))));
    period_combo_->clear();
    period_combo_->addItems({"Aujourd'hui", "7 derniers jours", "30 derniers jours"});
    period_combo_->addItem(period_ == Period::custom && custom_
                               ? dayText(custom_->first) + " – " + dayText(custom_->second)
                               : QString("Période personnalisée…"));
    period_combo_->setCurrentIndex(static_cast<int>(period_));
    const QString accent = QString("border: 1px solid %1;").arg(QColor(AppTheme::primary).name());
    module_->setStyleSheet(moduleFilter_.empty() ? QString() : accent);
    user_->setStyleSheet(userFilter_.empty() ? QString() : accent);
    reference_->setStyleSheet(referenceFilter_.empty() ? QString() : accent);
    reset_->setVisible(filtersDiffer());
    updatingFilters_ = false;
}

bool AuditLogScreen::filtersDiffer() const {
    return !moduleFilter_.empty() || !userFilter_.empty() || !referenceFilter_.empty() || period_ != Period::last7days ||
           !search_->text().isEmpty();
}

void AuditLogScreen::refreshList() {
    list_->clear();
    content_->setCurrentIndex(entries_.empty() ? 1 : 2);
    QTreeWidgetItem* band = nullptr;
    QString bandDay;
    int count = 0;
    const auto closeBand = [&] {
        if (band) band->setText(0, bandDay + "   " + QString::number(count) + " action" + (count >= 2 ? "s" : ""));
    };
    for (const auto& e : entries_) {
        const QString day = dayText(e.timestamp);
        if (!band || day != bandDay) {
            closeBand();
            band = new QTreeWidgetItem(list_);
            band->setFirstColumnSpanned(true);
            band->setFlags(Qt::ItemIsEnabled);
            band->setBackground(0, QColor(AppTheme::divider));
            bandDay = day;
            count = 0;
        }
        ++count;
        auto* item = new QTreeWidgetItem(list_);
        QString text = qs(e.actionLabel) + "\n" + labelForModule(e.module) + " · " + displayName(e.userId, e.userName);
        if (!e.recordId.empty()) text += " · " + qs(e.recordId);
        item->setText(0, text);
        item->setText(1, timeText(e.timestamp));
        item->setData(0, Qt::UserRole, qs(e.id));
        item->setForeground(0, e.isSystemAction() ? QColor(AppTheme::mutedText) : QColor(AppTheme::onSurface));
        if (e.isSystemAction()) {
            QFont f = item->font(0);
            f.setItalic(true);
            item->setFont(0, f);
        }
        item->setIcon(0, AppTheme::icon("history", colorForModule(e.module), 20));
        if (!e.recordId.empty()) item->setToolTip(0, "Filtrer par cette référence");
        if (selected_ && selected_->id == e.id) item->setSelected(true);
    }
    closeBand();
}

void AuditLogScreen::selectEntry(const std::string& id) {
    selected_.reset();
    for (const auto& e : entries_)
        if (e.id == id) selected_ = e;
    refreshDetail();
}

QString AuditLogScreen::displayName(const std::string& userId, const std::string& recordedName) const {
    if (recordedName == AuditEntry::kSystemUserName) return qs(recordedName);
    const auto it = userNames_.find(userId);
    if (it != userNames_.end() && !it->second.empty()) return qs(recordedName + " (" + it->second + ")");
    return qs(recordedName);
}

QString AuditLogScreen::labelForModule(const std::string& code) {
    const auto* m = lookFor(code);
    return m && m->label ? QString::fromUtf8(m->label) : qs(code);
}

QString AuditLogScreen::formatValue(const Json& value) {
    if (value.is_null()) return "(vide)";
    if (value.is_boolean()) return value.get<bool>() ? "vrai" : "faux";
    if (value.is_object() || value.is_array()) {
        const QString text = qs(value.dump());
        return text.size() > 80 ? text.left(80) + "…" : text;
    }
    return qs(valueText(value));
}

std::string AuditLogScreen::extractEntityName(const AuditEntry& entry) {
    if (!entry.payload) return {};
    const Json& map = entry.payload->after.empty() ? entry.payload->before : entry.payload->after;
    for (const char* key : {"nom", "name", "designation", "libelle", "titre", "reference", "code"}) {
        const auto it = map.find(key);
        if (it == map.end() || it->is_null()) continue;
        const std::string t = text::trim(valueText(*it));
        if (!t.empty()) return t;
    }
    return {};
}

QString AuditLogScreen::diffHtml(const Json& before, const Json& after) {
    std::set<std::string> keys;
    for (auto it = before.begin(); it != before.end(); ++it) keys.insert(it.key());
    for (auto it = after.begin(); it != after.end(); ++it) keys.insert(it.key());
    std::vector<std::string> modified;
    int added = 0, removed = 0;
    for (const auto& k : keys) {
        const bool inBefore = before.contains(k), inAfter = after.contains(k);
        if (inBefore && inAfter && valueText(before[k]) != valueText(after[k])) modified.push_back(k);
        if (!inBefore && inAfter) ++added;
        if (inBefore && !inAfter) ++removed;
    }
    const auto badge = [](int n, const char* word, const char* color) {
        if (n < 1) return QString();
        return QString(" <span style='background:%1;color:white'>&nbsp;%2 %3%4&nbsp;</span>")
            .arg(color)
            .arg(n)
            .arg(word)
            .arg(n >= 2 ? "s" : "");
    };
    QString out = "<p><b>MODIFICATIONS</b>" + badge(static_cast<int>(modified.size()), "modifié", "#0078D4") +
                  badge(added, "ajouté", "#059669") + badge(removed, "supprimé", "#C42B1C") + "</p>";
    const auto fullState = [](const Json& map, const char* title, const char* color) {
        QString box = QString("<div style='border:1px solid %1'><p style='color:%1'><b>%2</b></p><table>").arg(color, title);
        for (auto it = map.begin(); it != map.end(); ++it)
            box += "<tr><td><code>" + esc(it.key()) + "</code></td><td>" + formatValue(*it).toHtmlEscaped() + "</td></tr>";
        return box + "</table></div>";
    };
    if (before.empty() && !after.empty()) return out + fullState(after, "CRÉÉ AVEC", "#059669");
    if (after.empty() && !before.empty()) return out + fullState(before, "SUPPRIMÉ", "#C42B1C");
    out += "<table width='100%'><tr><td></td><td><b>AVANT</b></td><td></td><td><b>APRÈS</b></td></tr>";
    if (modified.empty())
        out += "<tr><td colspan=4><i style='color:#8A8A8A'>Aucun champ modifié détecté</i></td></tr>";
    for (const auto& k : modified)
        out += "<tr><td><code>" + esc(k) + "</code></td><td style='background:#FDECEA;color:#8B1A1A'><s>" +
               formatValue(before[k]).toHtmlEscaped() + "</s></td><td>→</td><td style='background:#E6F4EA;color:#1B5E20'>" +
               formatValue(after[k]).toHtmlEscaped() + "</td></tr>";
    return out + "</table>";
}

void AuditLogScreen::refreshDetail() {
    if (!selected_) {
        detailStack_->setCurrentIndex(0);
        return;
    }
    detailStack_->setCurrentIndex(1);
    const AuditEntry& e = *selected_;
    const QString color = colorForModule(e.module).name();
    QString out = "<p><span style='font-size:17px'><b>" + esc(e.actionLabel) + "</b></span> &nbsp;<span style='background:" +
                  color + ";color:white'>&nbsp;" + labelForModule(e.module).toHtmlEscaped() + "&nbsp;</span><br>" +
                  dateTimeText(e.timestamp) + "</p><p><b>INFORMATIONS</b></p><table>";
    const auto row = [](const QString& label, const QString& value) {
        return "<tr><td width=130 style='color:#8A8A8A'>" + label + "</td><td>" + value + "</td></tr>";
    };
    out += row("Utilisateur", e.isSystemAction() ? "<i style='color:#8A8A8A'>Système / Non authentifié</i>"
                                                 : displayName(e.userId, e.userName).toHtmlEscaped());
    out += row("Entité concernée", "<code>" + esc(e.recordId) + "</code>");
    out += row("Collection", "<code>" + esc(e.collection) + "</code>");
    if (e.machineName && !e.machineName->empty()) out += row("Machine", esc(*e.machineName));
    if (e.sessionId && !e.sessionId->empty()) out += row("Session", "<code>" + esc(*e.sessionId) + "</code>");
    out += "</table>";
    if (e.payload && (!e.payload->before.empty() || !e.payload->after.empty()))
        out += diffHtml(e.payload->before, e.payload->after);
    detail_->setHtml(out);
}

void AuditLogScreen::setPeriod(Period period) {
    period_ = period;
    load();
}

void AuditLogScreen::setCustomRange(const DateTime& start, const DateTime& end) {
    period_ = Period::custom;
    custom_ = {start, end};
    load();
}

void AuditLogScreen::pickCustomRange() {
    std::optional<std::pair<DateTime, DateTime>> picked;
    if (options_.pickRange) {
        picked = options_.pickRange(custom_);
    } else {
        QDialog dialog(this);
        dialog.setWindowTitle("Période personnalisée");
        auto* form = new QFormLayout(&dialog);
        const QDate today = QDate::currentDate();
        auto* from = new QDateEdit(custom_ ? QDate(custom_->first.year(), custom_->first.month(), custom_->first.day())
                                           : today.addDays(-30));
        auto* to = new QDateEdit(custom_ ? QDate(custom_->second.year(), custom_->second.month(), custom_->second.day()) : today);
        for (auto* edit : {from, to}) {
            edit->setCalendarPopup(true);
            edit->setLocale(QLocale(QLocale::French, QLocale::France));
            edit->setDisplayFormat("dd/MM/yyyy");
            edit->setDateRange(QDate(2020, 1, 1), today);
        }
        form->addRow("Du", from);
        form->addRow("Au", to);
        auto* buttons = new QDialogButtonBox;
        buttons->addButton("Annuler", QDialogButtonBox::RejectRole);
        buttons->addButton("Valider", QDialogButtonBox::AcceptRole);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        form->addRow(buttons);
        if (dialog.exec() == QDialog::Accepted) {
            const QDate a = from->date(), b = to->date();
            picked = std::pair{DateTime::local(a.year(), a.month(), a.day()), DateTime::local(b.year(), b.month(), b.day())};
        }
    }
    if (picked) {
        setCustomRange(picked->first, picked->second);
    } else {
        refreshFilters();  // the drop-down shows the period that still holds
    }
}

void AuditLogScreen::setModuleFilter(const std::string& module) {
    moduleFilter_ = module;
    load();
}

void AuditLogScreen::setUserFilter(const std::string& userId) {
    userFilter_ = userId;
    load();
}

void AuditLogScreen::setReference(const QString& text) { reference_->setText(text); }

void AuditLogScreen::resetFilters() {
    moduleFilter_.clear();
    userFilter_.clear();
    referenceFilter_.clear();
    period_ = Period::last7days;
    custom_.reset();
    const QSignalBlocker a(search_), b(reference_);
    search_->clear();
    reference_->clear();
    load();
}

}  // namespace tavrin::audit
