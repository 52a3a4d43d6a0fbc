#pragma once

#include <string_view>

namespace tavrin {

// What the mirrored collections' documents are like, by collection name (as
// IsarSyncDocumentsOperations names them; "sessions_caisse" too).
// Whether getDocumentAsMap reads one document of the collection (some are
// mirrored whole only): a check that names a record needs it.
bool syncReadsSingleDocument(std::string_view collectionName);
// Whether the collection numbers its documents (an integer id) rather than
// naming them with a text.
bool syncNumbersDocuments(std::string_view collectionName);

}  // namespace tavrin
