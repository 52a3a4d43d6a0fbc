#pragma once
// The texts a screen shows cut: a one-line label whose text is wider than
// the label, a wrapping one whose lines need more height than it has, or a
// label reaching past the visible part of its parent. Labels that elide on
// purpose (their own "…"), rich text and icon glyphs are left out.

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace tavrin::testing {

inline QStringList cutTexts(const QWidget* root) {
    QStringList out;
    for (const QLabel* l : root->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(root) || l->text().isEmpty() || l->textFormat() == Qt::RichText) continue;
        if (Qt::mightBeRichText(l->text()) && l->textFormat() != Qt::PlainText) continue;
        if (l->text().contains(QChar(0x2026)) || l->inherits("tavrin::ElidedLabel")) continue;
        if (l->text().size() <= 2) continue;  // an icon glyph or a one-figure chip
        const QRect inner = l->contentsRect();
        const QFontMetrics fm(l->font());
        bool cut = false;
        if (l->wordWrap()) {
            cut = l->heightForWidth(l->width()) > l->height() + 1;
        } else {
            int widest = 0;
            for (const QString& line : l->text().split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
            cut = widest > inner.width() + 1;
        }
        // Reaching past an ancestor that shows only part of it, up to the
        // root or to a scroll area, whose user can reach the rest.
        for (const QWidget* p = l->parentWidget(); !cut && p; p = p->parentWidget()) {
            if (p->parentWidget() && p->parentWidget()->inherits("QAbstractScrollArea")) break;
            const QRect inP(l->mapTo(p, QPoint(0, 0)), l->size());
            cut = !p->rect().contains(inP.adjusted(1, 1, -1, -1));
            if (p == root) break;
        }
        if (cut) out << l->objectName() + ": " + l->text();
    }
    return out;
}

}  // namespace tavrin::testing
