#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "core/models/commentaire.h"

namespace tavrin {

// The stored comment ("commentaires").
struct CommentaireIsar {
    static constexpr const char* kCollectionName = "commentaires";

    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string targetId;
    std::string targetType;
    std::string userId;
    std::string userName;
    std::string content;
    DateTime createdAt;
    std::optional<DateTime> updatedAt;
    std::optional<bool> deleted;  // absent reads as not deleted

    static const store::CollectionSchema<CommentaireIsar>& schema();
    // A new row. Throws EmptyBusinessIdError (logged) for a comment without
    // id: such rows would replace each other.
    static CommentaireIsar fromDomain(const Commentaire& c);
    Commentaire toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
    static store::Filter targetIdEqualTo(const std::string& value) { return store::Filter::equalTo("targetId", value); }
    static store::Filter targetTypeEqualTo(const std::string& value) {
        return store::Filter::equalTo("targetType", value);
    }
};

}  // namespace tavrin
