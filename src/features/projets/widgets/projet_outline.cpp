/*
 * Lookups on the outline and the text formatting shared by the views, so that a date, a name or a
 * percentage reads the same wherever it is drawn.
 */
#include "features/projets/widgets/projet_outline.h"

#include <cmath>

#include "core/repository/stable_hash.h"

namespace tavrin::projets {

// A task missing from levels is drawn at the outermost level.
int ProjetOutlineView::depthOf(const std::string& id) const {
    const auto it = levels.find(id);
    return it == levels.end() ? 0 : it->second;
}

bool ProjetOutlineView::hasSubTasks(const std::string& id) const {
    const auto it = subTasks.find(id);
    return it != subTasks.end() && !it->second.empty();
}

int projetsShortId(const std::string& id) { return static_cast<int>(stableHash64(id) % 1000); }

QString projetsSheetDate(const DateTime& d) {
    const DateTime l = d.toLocal();
    return QStringLiteral("%1/%2/%3")
        .arg(l.day(), 2, 10, QLatin1Char('0'))
        .arg(l.month(), 2, 10, QLatin1Char('0'))
        .arg(QString::number(l.year()).mid(2));
}

QString projetsResources(const Tache& t, const ProjetsStaffChoices& staff) {
    QStringList names;
    for (std::int64_t id : t.assigneIds) {
        QString name = QStringLiteral("#") + QString::number(id);
        for (const auto& [sid, n] : staff)
            if (sid == id) {
                name = n;
                break;
            }
        names << name;
    }
    return names.join(QStringLiteral(", "));
}

// The small addition makes up for binary fractions: 0.29 * 100 comes out just under 29 and would
// otherwise be cut to 28.
long long projetsPercent(double fraction) { return static_cast<long long>(std::floor(fraction * 100 + 1e-9)); }

}  // namespace tavrin::projets
