#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "features/projets/models/tache.h"

namespace tavrin::projets {

// Staff as the module shows them: id and "prénom nom".
using ProjetsStaffChoices = std::vector<std::pair<std::int64_t, QString>>;

// What the outline views draw: the visible tasks in display order with their
// depth, the parents' children, the expanded parents and the selection.
struct ProjetOutlineView {
    std::vector<Tache> tasks;
    std::map<std::string, int> levels;
    std::map<std::string, std::vector<Tache>> subTasks;
    std::set<std::string> expanded;
    std::string selected;
    ProjetsStaffChoices staff;

    int depthOf(const std::string& id) const;
    bool hasSubTasks(const std::string& id) const;
};

inline constexpr QColor kProjetsAccent{0x00, 0x66, 0x99};

// The sheet's short number of a task: a stable hash of its id, 0 to 999.
int projetsShortId(const std::string& id);
// "05/03/25".
QString projetsSheetDate(const DateTime& d);
// The assignees' names joined by ", ", "#12" for one no longer among the staff.
QString projetsResources(const Tache& t, const ProjetsStaffChoices& staff);
// The fraction times 100, truncated: 0.755 gives 75.
long long projetsPercent(double fraction);

}  // namespace tavrin::projets
