#pragma once
// The analytics pages' seven text styles and the colours that carry a
// meaning on them.

#include <QColor>
#include <QFont>
#include <QString>

#include <QLabel>

namespace tavrin::analytiques {

// A label that paints its text in its own colour. The application's style
// sheet gives every widget one text colour and overrides any palette, and a
// style sheet per label makes Qt parse it and build a style for each one,
// which was most of a page's build with a hundred labels on it.
class ToneLabel : public QLabel {
public:
    explicit ToneLabel(const QString& text, QWidget* parent = nullptr);
    void setTone(QColor c);
    QColor tone() const { return tone_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor tone_;
};

struct TextStyle {
    QFont font;
    QColor color;
    // The same style in another colour, size or weight.
    TextStyle withColor(QColor c) const;
    TextStyle withSize(int px) const;
    TextStyle withWeight(int weight) const;
    // Applies the style to a label.
    void applyTo(QLabel* label) const;
};

// The styles, made once on first use and shared by every page.
struct TS {
    static const TextStyle& h1();
    static const TextStyle& h2();
    static const TextStyle& body();
    static const TextStyle& kpiValue();
    static const TextStyle& caption();
    static const TextStyle& label();
    static const TextStyle& value();
    // Inter at a size and weight, for the texts that use the face directly.
    static QFont inter(int px, int weight = 400, double letterSpacing = 0);
    static QString family();
};

// A label in a style.
QLabel* styledLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr);

namespace colors {
inline const QColor indigo{0x63, 0x66, 0xF1};
inline const QColor lightIndigo{0x81, 0x8C, 0xF8};
inline const QColor green{0x10, 0xB9, 0x81};
inline const QColor red{0xF4, 0x3F, 0x5E};
inline const QColor amber{0xF5, 0x9E, 0x0B};
inline const QColor sky{0x0E, 0xA5, 0xE9};
inline const QColor teal{0x14, 0xB8, 0xA6};
inline const QColor violet{0x8B, 0x5C, 0xF6};
inline const QColor orange{0xF9, 0x73, 0x16};
inline const QColor slate{0xE2, 0xE8, 0xF0};
inline const QColor tooltipSlate{0xF1, 0xF5, 0xF9};
inline const QColor mutedSlate{0x94, 0xA3, 0xB8};
inline const QColor ink{0x0F, 0x17, 0x2A};
inline const QColor greyText{0x64, 0x74, 0x8B};
inline const QColor page{0xF8, 0xFA, 0xFC};
// The colour at an opacity from 0 to 1.
QColor alpha(QColor c, double opacity);
QString css(const QColor& c);  // "rgba(r,g,b,a)"
}  // namespace colors

}  // namespace tavrin::analytiques
