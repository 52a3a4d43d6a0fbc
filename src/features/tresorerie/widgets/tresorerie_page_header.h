#pragma once

#include <QList>
#include <QString>

#include <string_view>

class QWidget;

namespace tavrin::tresorerie {

// The band heading the full-page treasury screens: a white back arrow
// ("backButton") that closes `context` (the page on top of the shell's page
// stack, else its own window), the white icon, the title ("headerTitle") over
// its subtitle ("headerSubtitle"), then the actions at the right end. The
// band is in the module blue with a soft shadow painted under it; the caller
// adds it at the top of its page.
QWidget* buildTresoreriePageHeader(QWidget* context, std::string_view icon, const QString& subtitle,
                                   const QString& title, const QList<QWidget*>& actions = {});

// Closes a treasury page: pops it from the page stack when it is on top,
// else closes it. Nothing is handed back to the page below.
void fermerPageTresorerie(QWidget* page);

}  // namespace tavrin::tresorerie
