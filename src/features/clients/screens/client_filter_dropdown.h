#pragma once

#include <QFrame>
#include <QPointer>

class QHBoxLayout;

namespace tavrin::clients {

class ClientScreen;

// The filter drop-down that floats under the directory's search field: the
// columns "Filtres", "Regrouper par" and "Favoris". It reads the directory's
// filter state and is rebuilt at each change; every tap goes through the
// directory.
class ClientFilterDropdown : public QFrame {
    Q_OBJECT
public:
    ClientFilterDropdown(ClientScreen* screen, QWidget* host);
    void rebuild();
    // Under the anchor, as wide as the window less 40 and at most 450 high.
    void place(QWidget* anchor);

private:
    QWidget* column(const char* icon, const QString& title, QWidget* body);
    QWidget* filtresColumn();
    QWidget* groupesColumn();
    QWidget* favorisColumn();

    QPointer<ClientScreen> screen_;
    QHBoxLayout* columns_;
};

}  // namespace tavrin::clients
