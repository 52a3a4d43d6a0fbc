#include "features/analytiques/screens/parts/analytiques_export_mixin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"

namespace tavrin::analytiques {

const std::array<ExportSection, kExportSectionCount>& exportSections() {
    static const std::array<ExportSection, kExportSectionCount> sections{{
        {"resume", "Résumé & KPIs globaux", "dashboard"},
        {"ventes", "Ventes & CA", "point_of_sale"},
        {"agents", "Performance agents", "badge"},
        {"clients", "Top clients", "groups"},
        {"articles", "Top articles vendus", "inventory_2"},
        {"caisse", "Caisse & sessions", "account_balance_wallet"},
        {"stock", "Stock & mouvements", "warehouse"},
        {"fournisseurs", "Fournisseurs", "local_shipping"},
        {"devis", "Devis & conversions", "request_quote"},
        {"crm", "CRM & prospects", "leaderboard"},
        {"tickets", "Support & tickets", "support_agent"},
    }};
    return sections;
}

bool mayExport(const std::optional<users::User>& user) {
    return user && user->hasFeaturePermission("analytiques", "exporter");
}

QString exportSuggestedName(const QString& periodLabel, std::int64_t nowMs, const QString& extension) {
    QString p = periodLabel;
    p.replace(QChar(' '), QChar('_'));
    p.replace(QChar('/'), QChar('-'));  // a custom range's "dd/MM" would name folders
    return QStringLiteral("analytiques_") + p + QStringLiteral("_") + QString::number(nowMs) + extension;
}

ExportSectionsDialog::ExportSectionsDialog(const QString& format, const QString& periodLabel, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("exportSectionsDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("Exporter"));
    setStyleSheet(QStringLiteral("#exportSectionsDialog { background: white; }"));
    ticked_.fill(true);
    const bool excel = format == QStringLiteral("excel");
    const QColor accent = excel ? colors::green : colors::sky;

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 20, 20, 16);
    v->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* tile = new QLabel(AppTheme::iconText(excel ? "table_chart" : "description"));
    tile->setFont(AppTheme::iconFont(20));
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                            .arg(colors::css(accent), colors::css(colors::alpha(accent, 0.12))));
    head->addWidget(tile);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = styledLabel(QStringLiteral("Exporter en ") + (excel ? QStringLiteral("Excel (.xlsx)") : QStringLiteral("CSV")),
                              TS::h2());
    title->setObjectName(QStringLiteral("exportTitle"));
    titles->addWidget(title);
    titles->addWidget(styledLabel(QStringLiteral("Période : ") + periodLabel, TS::caption()));
    head->addLayout(titles, 1);
    v->addLayout(head);

    auto* content = new QWidget;
    content->setFixedWidth(380);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(4);
    auto* allRow = new QFrame;
    allRow->setObjectName(QStringLiteral("exportAllRow"));
    allRow->setStyleSheet(QStringLiteral("#exportAllRow { background: #F0F4FF; border: 1px solid #E2E8F0; border-radius: 10px; }"));
    auto* ah = new QHBoxLayout(allRow);
    ah->setContentsMargins(8, 4, 10, 4);
    selectAll_ = new QToolButton;
    selectAll_->setObjectName(QStringLiteral("exportSelectAll"));
    selectAll_->setAutoRaise(true);
    selectAll_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    selectAll_->setCursor(Qt::PointingHandCursor);
    connect(selectAll_, &QToolButton::clicked, this, &ExportSectionsDialog::toggleAll);
    ah->addWidget(selectAll_, 1, Qt::AlignLeft);
    counter_ = new QLabel;
    counter_->setObjectName(QStringLiteral("exportCounter"));
    counter_->setFont(TS::inter(11, 700));
    counter_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px; border: none;")
                                .arg(colors::css(colors::indigo), colors::css(colors::alpha(colors::indigo, 0.10))));
    ah->addWidget(counter_);
    col->addWidget(allRow);
    col->addSpacing(8);
    for (int i = 0; i < kExportSectionCount; ++i) {
        auto* row = new QToolButton;
        row->setObjectName(QStringLiteral("exportSection_") + QString::fromUtf8(exportSections()[i].key));
        row->setAutoRaise(true);
        row->setToolButtonStyle(Qt::ToolButtonTextOnly);
        row->setCursor(Qt::PointingHandCursor);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(row, &QToolButton::clicked, this, [this, i] { toggle(i); });
        rows_[static_cast<std::size_t>(i)] = row;
        col->addWidget(row);
    }
    v->addWidget(content);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Annuler"));
    cancel->setObjectName(QStringLiteral("exportCancel"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    export_ = new QPushButton;
    export_->setObjectName(QStringLiteral("exportConfirm"));
    connect(export_, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(export_);
    v->addLayout(actions);
    refresh();
}

int ExportSectionsDialog::tickedCount() const {
    int n = 0;
    for (bool t : ticked_) n += t ? 1 : 0;
    return n;
}

std::vector<std::string> ExportSectionsDialog::chosenKeys() const {
    std::vector<std::string> keys;
    for (int i = 0; i < kExportSectionCount; ++i)
        if (ticked_[static_cast<std::size_t>(i)]) keys.emplace_back(exportSections()[i].key);
    return keys;
}

void ExportSectionsDialog::toggle(int index) {
    ticked_[static_cast<std::size_t>(index)] = !ticked_[static_cast<std::size_t>(index)];
    refresh();
}

void ExportSectionsDialog::toggleAll() {
    const bool all = tickedCount() == kExportSectionCount;
    ticked_.fill(!all);
    refresh();
}

void ExportSectionsDialog::refresh() {
    const int n = tickedCount();
    const bool all = n == kExportSectionCount;
    selectAll_->setText(all ? QStringLiteral("Tout désélectionner") : QStringLiteral("Tout sélectionner"));
    selectAll_->setStyleSheet(QStringLiteral("color: %1; border: none; font-weight: 600;")
                                  .arg(colors::css(all ? colors::indigo : colors::mutedSlate)));
    counter_->setText(QStringLiteral("%1 / %2").arg(n).arg(kExportSectionCount));
    for (int i = 0; i < kExportSectionCount; ++i) {
        const bool t = ticked_[static_cast<std::size_t>(i)];
        auto* row = rows_[static_cast<std::size_t>(i)];
        row->setText(QString::fromUtf8(t ? "☑  " : "☐  ") + QString::fromUtf8(exportSections()[i].label));
        row->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 12pt; text-align: left; border: none;"
                                          " padding: 6px 8px; border-radius: 8px; }"
                                          "QToolButton:hover { background: #F8FAFC; }")
                               .arg(t ? QStringLiteral("#0F172A") : QStringLiteral("#94A3B8")));
    }
    export_->setText(QStringLiteral("Exporter (%1)").arg(n));
    export_->setEnabled(n > 0);
    export_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                          " padding: 8px 16px; font-weight: 600; }")
                               .arg(n > 0 ? QStringLiteral("#10B981") : QStringLiteral("#94A3B8")));
}

}  // namespace tavrin::analytiques
