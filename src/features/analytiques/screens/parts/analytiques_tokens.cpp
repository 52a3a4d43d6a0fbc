/*
 * Builds the fonts, text styles and colour strings the analytics pages draw with, and the label
 * class that paints them. A style is made once, on first use, and handed out by reference; the
 * with-functions return changed copies, so the shared one stays as it was. Applying a style sets
 * font and palette, then gives a ToneLabel its colour directly and any other label a style sheet.
 */
#include "features/analytiques/screens/parts/analytiques_tokens.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>

#include "core/theme/app_theme.h"

namespace tavrin::analytiques {
namespace {

// Qt 6 takes the weight as an enum whose values are the usual 1 to 1000 scale, so 700 converts
// straight to bold.
QFont::Weight tokWeight(int w) { return static_cast<QFont::Weight>(w); }

TextStyle tokMake(int px, int weight, double spacing, QColor color) {
    return TextStyle{TS::inter(px, weight, spacing), color};
}

}  // namespace

TextStyle TextStyle::withColor(QColor c) const { return {font, c}; }
TextStyle TextStyle::withSize(int px) const {
    TextStyle s = *this;
    s.font.setPixelSize(px);
    return s;
}
TextStyle TextStyle::withWeight(int weight) const {
    TextStyle s = *this;
    s.font.setWeight(tokWeight(weight));
    return s;
}
// The palette alone would not be enough where an application style sheet sets the text colour, so
// the colour is also given in a form that wins over it.
void TextStyle::applyTo(QLabel* label) const {
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    // ToneLabel has no Q_OBJECT macro, so qobject_cast cannot tell it apart and dynamic_cast is
    // used.
    if (auto* toned = dynamic_cast<ToneLabel*>(label))
        toned->setTone(color);
    else
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors::css(color)));
}

ToneLabel::ToneLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

// Setting the same colour again returns early and costs no repaint.
void ToneLabel::setTone(QColor c) {
    if (tone_ == c) return;
    tone_ = c;
    update();
}

void ToneLabel::paintEvent(QPaintEvent* e) {
    // A label given a sheet of its own later (a badge's background), or rich
    // text, is painted as any label is.
    const bool rich = textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()));
    // A label whose tone was never set holds an invalid colour and is left to QLabel as well.
    if (!tone_.isValid() || rich || !styleSheet().isEmpty()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(tone_);
    const int m = margin();
    const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    painter.drawText(contentsRect().adjusted(m, m, -m, -m), flags, text());
}

// The family is looked up once and kept. Qt's font database needs the application object, so the
// first call, direct or through a style, must come after that object exists.
QString TS::family() {
    // Inter when the system has it (Debian's fonts-inter), else the bundled text face.
    static const QString f = [] {
        for (const QString& name : {QStringLiteral("Inter"), QStringLiteral("Inter Variable")})
            if (QFontDatabase::hasFamily(name)) return name;
        return AppTheme::textFontFamily();
    }();
    return f;
}

QFont TS::inter(int px, int weight, double letterSpacing) {
    QFont f(family());
    f.setPixelSize(px);
    f.setWeight(tokWeight(weight));
    // Zero leaves the font's own spacing untouched.
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// These are local statics rather than globals because their fonts cannot be made before the
// application exists.
const TextStyle& TS::h1() { static const TextStyle s = tokMake(20, 700, -0.5, colors::ink); return s; }
const TextStyle& TS::h2() { static const TextStyle s = tokMake(14, 700, -0.2, colors::ink); return s; }
const TextStyle& TS::body() { static const TextStyle s = tokMake(13, 500, 0, colors::ink); return s; }
const TextStyle& TS::kpiValue() { static const TextStyle s = tokMake(22, 800, -0.5, colors::ink); return s; }
const TextStyle& TS::caption() { static const TextStyle s = tokMake(11, 500, 0, colors::greyText); return s; }
const TextStyle& TS::label() { static const TextStyle s = tokMake(11, 600, 0.5, colors::greyText); return s; }
const TextStyle& TS::value() { static const TextStyle s = tokMake(14, 700, 0, colors::ink); return s; }

// Without a parent the caller owns the label until a layout or another widget takes it.
QLabel* styledLabel(const QString& text, const TextStyle& style, QWidget* parent) {
    auto* l = new ToneLabel(text, parent);
    style.applyTo(l);
    return l;
}

namespace colors {
// The colour is taken by value, so the shared constants are not altered.
QColor alpha(QColor c, double opacity) {
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}
// The opacity is written with three decimals: indigo at 0.12 becomes "rgba(99,102,241,0.120)".
QString css(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}
}  // namespace colors

}  // namespace tavrin::analytiques
