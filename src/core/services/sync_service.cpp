/*
 * Provides the one process-wide instance, built on the first call.
 */
#include "core/services/sync_service.h"

namespace tavrin {

SyncService& SyncService::instance() {
    static SyncService service;
    return service;
}

}  // namespace tavrin
