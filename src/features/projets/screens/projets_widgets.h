#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>
#include <optional>

#include "platform/date_time.h"

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tavrin::projets {

// The module's delete confirmation, opened without waiting: "Annuler" (or
// closing it) answers no; "Supprimer", in red, runs onYes.
QDialog* projetsConfirmDelete(QWidget* parent, const QString& title, const QString& text, std::function<void()> onYes);

// A small disc of a status colour, for the drop-downs.
QIcon projetsDisc(QColor colour, int px = 12);

// "05/03/2025", in the date's own zone.
QString projetsDayText(const DateTime& d);

// The forms' outlined field (8 px corners, dense), as a style sheet body.
const char* projetsFieldStyle();

// A form section's small bold grey title.
QLabel* projetsSection(const QString& text);

// The forms' date picker, open from 1 January 2020 to 1 January 2100, on the
// field's date or today; none when dismissed.
std::optional<DateTime> projetsPickDate(QWidget* parent, const char* objectName, const QString& title,
                                        const std::optional<DateTime>& current);

// A full page's top: the page named and on its grey, its root column without
// margins, and the blue band with the back arrow (running onBack) and the
// title (named titleName when given). The band's row is returned for the
// buttons at its right; the root through root.
QHBoxLayout* projetsPageBand(QWidget* page, const char* objectName, const char* barName, const QString& title,
                             const char* titleName, std::function<void()> onBack, QVBoxLayout** root);

// A band's white button with the blue "add" glyph.
QPushButton* projetsBandAddButton(const char* objectName, const QString& text);

// The page shown while loading: an endless bar without text, centred.
QWidget* projetsLoadingPage(const char* ringName = "");

}  // namespace tavrin::projets
