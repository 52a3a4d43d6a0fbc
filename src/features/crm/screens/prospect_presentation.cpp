/*
 * Turns the fields of a prospect into the texts, colours and icon names that the directory shows,
 * and decides whether a prospect passes the filters. The functions keep no state and depend on
 * their arguments alone, apart from the local time zone in prospectRelativeDate. The status labels
 * serve twice, as text on screen and as the key that prospectMatches compares with the chosen
 * chip.
 */
#include "features/crm/screens/prospect_presentation.h"

#include <charconv>
#include <cmath>

namespace tavrin::crm {

// A label changed here must change in the screen's chip list too, or that chip finds nobody.
QString prospectStatutLabel(ProspectStatut s) {
    switch (s) {
        case ProspectStatut::chaud: return QStringLiteral("Chaud");
        case ProspectStatut::tiede: return QStringLiteral("Tiède");
        case ProspectStatut::froid: return QStringLiteral("Froid");
        case ProspectStatut::qualifie: return QStringLiteral("Qualifié");
    }
    // Reached only by a value outside the four enumerators, which is then shown as cold; the icon
    // and the colour fall back the same way.
    return QStringLiteral("Froid");
}

const char* prospectStatutIcon(ProspectStatut s) {
    switch (s) {
        case ProspectStatut::chaud: return "local_fire_department";
        case ProspectStatut::tiede: return "thermostat";
        case ProspectStatut::froid: return "ac_unit";
        case ProspectStatut::qualifie: return "verified";
    }
    return "ac_unit";
}

QColor prospectStatutColor(ProspectStatut s) {
    switch (s) {
        case ProspectStatut::chaud: return QColor(0xF5, 0x9E, 0x0B);
        case ProspectStatut::tiede: return QColor(0x06, 0xB6, 0xD4);
        case ProspectStatut::froid: return QColor(0x64, 0x74, 0x8B);
        case ProspectStatut::qualifie: return QColor(0x10, 0xB9, 0x81);
    }
    return QColor(0x64, 0x74, 0x8B);
}

QString prospectInitials(const Prospect& p) {
    const QString prenom = QString::fromStdString(p.prenom).trimmed(), nom = QString::fromStdString(p.nom).trimmed();
    QString out;
    if (!prenom.isEmpty()) out += prenom.left(1);
    if (!nom.isEmpty()) out += nom.left(1);
    return out.isEmpty() ? QStringLiteral("?") : out;
}

QString prospectValueText(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    // A whole number comes out of to_chars without a point, so 150000 becomes "150000.0" while 0.5
    // stays as it is. The n keeps "nan" and "inf" from getting a decimal.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return QString::fromStdString(s);
}

QString prospectTotalText(double sum) {
    // Infinity and NaN have no integer value, so they must leave before the cast.
    if (!std::isfinite(sum)) return QStringLiteral("—");
    return QString::number(static_cast<long long>(std::trunc(sum)));
}

// The bands include their lower bound: 80 is green, 79 cyan, 60 cyan, 59 amber, 40 amber and 39
// red.
QColor prospectScoreColor(std::int64_t score) {
    if (score >= 80) return QColor(0x10, 0xB9, 0x81);
    if (score >= 60) return QColor(0x06, 0xB6, 0xD4);
    if (score >= 40) return QColor(0xF5, 0x9E, 0x0B);
    return QColor(0xEF, 0x44, 0x44);
}

QString prospectRelativeDate(const DateTime& d, const DateTime& now) {
    // The difference is in microseconds, and each unit is the whole span cut down, not a
    // remainder: 90 minutes give "1h" and 47 hours give "1j". From seven full days on, the
    // calendar date is shown.
    const auto us = (now - d).count();
    const long long minutes = us / 60000000LL;
    const long long heures = us / 3600000000LL;
    const long long jours = us / 86400000000LL;
    if (minutes < 60) return QStringLiteral("Il y a ") + QString::number(minutes) + "min";
    if (heures < 24) return QStringLiteral("Il y a ") + QString::number(heures) + "h";
    if (jours < 7) return QStringLiteral("Il y a ") + QString::number(jours) + "j";
    const DateTime l = d.toLocal();
    return QString::number(l.day()) + "/" + QString::number(l.month()) + "/" + QString::number(l.year());
}

QString prospectFullDate(const DateTime& d) {
    return QString::number(d.day()) + "/" + QString::number(d.month()) + "/" + QString::number(d.year()) +
           QStringLiteral(" à ") + QString::number(d.hour()).rightJustified(2, '0') + ":" +
           QString::number(d.minute()).rightJustified(2, '0');
}

// The three criteria must all hold. "Tous" and "Toutes" switch theirs off, as does an empty
// search.
bool prospectMatches(const Prospect& p, const QString& search, const QString& statusFilter,
                     const QString& sourceFilter) {
    if (!search.isEmpty()) {
        const QString q = search.toLower();
        bool ok = false;
        // The text must lie within a single field: "awa diallo" does not find Awa Diallo, because
        // the two names are tested apart.
        for (const std::string* f : {&p.nom, &p.prenom, &p.entreprise, &p.email})
            ok = ok || QString::fromStdString(*f).toLower().contains(q);
        if (!ok) return false;
    }
    if (statusFilter != QStringLiteral("Tous") && statusFilter != prospectStatutLabel(p.statut)) return false;
    if (sourceFilter != QStringLiteral("Toutes") && sourceFilter != QString::fromStdString(p.source)) return false;
    return true;
}

}  // namespace tavrin::crm
