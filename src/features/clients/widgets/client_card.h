#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "features/clients/models/client.h"

class QPainter;
class QPixmap;

namespace tavrin::clients {

// One detail line of a card: the field's title and its text.
struct ClientCardField {
    QString label;
    QString value;
};

// The grid card of one client. The grid shows thousands of them, so the card
// is painted by the grid's delegate rather than made of widgets: this class
// holds the card's inputs, paints it into a box, tells which of its parts a
// point falls on and runs the matching action. It changes no data itself.
class ClientCard {
public:
    using Action = std::function<void()>;
    enum class Part { none, body, menu, fidelity };

    const Client* client = nullptr;
    Action onTap;                 // a tap on the card, and "Détails"
    Action onEdit;                // "Modifier", shown only when given
    Action onDelete;              // "Supprimer", shown only when given
    Action onFidelity;            // the "Fidélité" button
    Action onLongPress;           // none in selection mode
    QColor accent;
    bool selected = false;
    bool selectionMode = false;
    std::vector<ClientCardField> fields;

    // Band, avatar and badge, then the body lines and the bottom row.
    void paint(QPainter& p, const QRectF& box, bool hovered, const QPixmap* photo = nullptr) const;
    static Part partAt(const QRectF& box, const QPointF& point);
    static QRectF menuButtonRect(const QRectF& box);
    static QRectF fidelityButtonRect(const QRectF& box);

    // "Détails", then "Modifier" and "Supprimer" for the actions given.
    QStringList menuEntries() const;
    void runMenuEntry(const QString& entry) const;
    // A tap or long press at a point of the card.
    void tap(const QRectF& box, const QPointF& point, const std::function<void(const QPoint&)>& openMenu) const;
    void longPress() const;

    // What the body reads: one text per detail line (the value, or "Pas de "
    // and the title in lower case), or the first phone, or "Pas de téléphone".
    QStringList bodyLines() const;
    // Shown only while bodyLines' line stands for an empty value.
    std::vector<bool> emptyLines() const;
    static bool showsBadge(const Client& c);
    // "Remise: " and the discount, or "" without both its kind and value.
    static QString remiseText(const Client& c);
};

}  // namespace tavrin::clients
