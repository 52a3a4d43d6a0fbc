#include "features/personnel/services/personnel_service.h"

#include "core/database/isar_database_service_native.h"

namespace tavrin::personnel {

std::vector<Personnel> PersonnelService::loadPersonnel() {
    auto fresh = db_.getPersonnels();
    std::lock_guard lock(mutex_);
    personnel_ = fresh;
    return fresh;
}

std::vector<Personnel> PersonnelService::personnel() const {
    std::lock_guard lock(mutex_);
    return personnel_;
}

}  // namespace tavrin::personnel
