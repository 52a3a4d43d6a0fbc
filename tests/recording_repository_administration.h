#pragma once

#include "core/repository/data_repository_administration.h"
#include "recording_log.h"

namespace tavrin::testing {

// Recording stand-in for the data repository's part of this family: every
// call is logged with its arguments; reads answer what the test put in.
class RecordingRepositoryAdministration : public virtual DataRepositoryAdministration, public virtual RecordingLog {
public:
};

}  // namespace tavrin::testing
