#pragma once

// The staff services' saves of an edit form: the fields the form changed
// from the record it opened, applied to the record as stored.

#include <string>

#include "core/database/record_patch.h"

namespace tavrin::personnel {

// The record as written once the patch from base to edited went through
// (the server's keyed operation on a client machine): another machine's
// change of a field the form left alone stays, the same field changed on
// both sides throws RecordPatchConflict, a record removed meanwhile
// RecordPatchRefused. Nothing changed answers the record as stored.
template <class R>
R patcherFiche(IsarDatabaseService& db, const char* collection, const R& base, const R& edite) {
    const RecordPatch patch = RecordPatch::entre(collection, std::to_string(base.id), base.toJson(), edite.toJson(),
                                                 RecordPatchKinds::instance().spec(collection));
    const auto ecrits = appliquerModifications(db, {patch});
    return R::fromJson(ecrits.at(0));
}

}  // namespace tavrin::personnel
