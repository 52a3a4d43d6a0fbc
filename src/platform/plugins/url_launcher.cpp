/*
 * Opens an address with the desktop's application once its scheme and content pass a fixed check.
 * canLaunch() and launch() share the parsing and the check, so they accept the same addresses.
 */
#include "platform/plugins/url_launcher.h"

#include <QDesktopServices>
#include <QUrl>

namespace tavrin {

namespace {

QUrl urlLauncherParse(const std::string& text) {
    // Surrounding spaces are dropped first; StrictMode then makes malformed text invalid instead
    // of repairing it.
    return QUrl(QString::fromStdString(text).trimmed(), QUrl::StrictMode);
}

bool urlLauncherAllowed(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // These schemes have no host, their content is the path: a bare "mailto:" is refused.
    if (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel")) return !url.path().isEmpty();
    if (scheme == QLatin1String("file")) return !url.path().isEmpty();
    return false;
}

}  // namespace

bool UrlLauncher::canLaunch(const std::string& url) const { return urlLauncherAllowed(urlLauncherParse(url)); }

bool QtUrlLauncher::launch(const std::string& url) {
    const QUrl parsed = urlLauncherParse(url);
    if (!urlLauncherAllowed(parsed)) return false;
    return QDesktopServices::openUrl(parsed);
}

}  // namespace tavrin
