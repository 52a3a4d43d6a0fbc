#pragma once

#include <QFrame>

class QVBoxLayout;
class QVariantAnimation;

namespace tavrin::fournisseurs {

class FournisseursScreen;

// The directory's left column on tablet and desktop: the status entries
// with the statistics' counts, and, while open, the category entries with
// the number of loaded suppliers each (search and status ignored), their
// menus and the add button. 240 wide open, 58 collapsed.
class FournisseursSidebar : public QFrame {
public:
    explicit FournisseursSidebar(FournisseursScreen* screen, QWidget* parent = nullptr);
    // Redraws the entries from the screen's state.
    void refresh();
    void animateTo(bool collapsed);

private:
    FournisseursScreen* screen_;
    QWidget* body_ = nullptr;
    QVariantAnimation* width_;
};

}  // namespace tavrin::fournisseurs
