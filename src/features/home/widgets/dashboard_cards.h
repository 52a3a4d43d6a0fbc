#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/home/screens/home_figures.h"

namespace tavrin::home {

// "Lundi 14 décembre 2026", from the machine's local clock.
QString frenchLongDate(const DateTime& d);

struct HeroStatValue {
    std::string icon;
    QColor color;
    QString label, value;
};

// The greeting banner: date pill, "Bonjour, <name> 👋", the sub-title and,
// for a loaded administrator, the figure tiles at the right.
QWidget* heroBanner(const QString& firstName, const std::vector<HeroStatValue>& stats, QWidget* parent);

// A white figure card: gradient icon square, optional badge, value, label
// and sub-label.
QWidget* kpiCard(std::string_view icon, QColor from, QColor to, const QString& label, const QString& value,
                 const QString& subLabel, const std::optional<QString>& badge, QWidget* parent);
QWidget* dashModuleKpiRow(const KpiSection& s, QWidget* parent);

QWidget* dashCaChart(const std::vector<double>& values, const std::vector<std::string>& labels,
                     const QString& title, const QString& legend, std::function<QString(double)> formatter,
                     QWidget* parent);
QWidget* topArticlesCard(const std::vector<TopArticle>& top, QWidget* parent);
QWidget* topClientsCard(const std::vector<TopClient>& top, QWidget* parent);
QWidget* dashDonutCard(const std::map<PaymentMode, double>& payments, QWidget* parent,
                       const std::optional<TresorerieDuJour>& tresorerie = std::nullopt);
QWidget* alerteStockCard(const std::vector<catalogue::Article>& articles, QWidget* parent);

}  // namespace tavrin::home
