#pragma once

#include <QString>
#include <string>

namespace tavrin::users {

// Record texts (UTF-8) as shown by the screens, plain or inside rich text.
inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline QString html(const std::string& s) { return qs(s).toHtmlEscaped(); }

}  // namespace tavrin::users
