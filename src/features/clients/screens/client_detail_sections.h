#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include "core/responsive/device_type.h"

class QWidget;

namespace tavrin::clients {

// The titled card of every tab of the client file: the icon on an accent
// tile and the bold title, the action buttons in one row (under the title on
// a phone, at the right end of the header otherwise), a divider, then the
// children one under the other.
QWidget* clientDetailBuildSection(const QList<QWidget*>& children, const char* icon, const QString& title,
                                  const QList<QWidget*>& actionButtons = {},
                                  DeviceType device = DeviceType::desktop);

// One line of a tab: the label small and grey at the left, the value dark
// and bold at the right.
QWidget* clientDetailBuildStatRow(const QString& label, const QString& value);

// An icon beside a text (above it when `stacked`), each in its own font so
// that the icon font never turns the words into pictures. The text label
// carries `name`; `color` tints both.
QWidget* clientDetailIconText(const char* icon, const QString& text, const QString& name, const QColor& color,
                              bool stacked = false, int iconPx = 18);

}  // namespace tavrin::clients
