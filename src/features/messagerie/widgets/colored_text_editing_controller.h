#pragma once

#include <QColor>
#include <QString>
#include <QSyntaxHighlighter>

#include <string>
#include <vector>

class QTextDocument;

namespace tavrin::messagerie {

// A placeholder the campaign form offers: the key goes between "{{" and
// "}}" in the message, the label is what its chip shows.
struct MessageParameter {
    QString key;
    QString label;
};

// Shows the placeholder tokens of a message field highlighted while the user
// types ("{{", one or more characters other than "}", "}}"), whether or not
// the key is one of the offered placeholders. It only changes how the text
// looks: the characters, and so the caret positions, stay the text's own.
class ColoredTextEditingController : public QSyntaxHighlighter {
    Q_OBJECT
public:
    static constexpr QRgb kTokenColor = 0xFF006699;
    static constexpr QRgb kTokenBackground = 0xFFE3F2FD;

    ColoredTextEditingController(std::vector<MessageParameter> parameters, QTextDocument* document);
    const std::vector<MessageParameter>& parameters() const { return parameters_; }

    // One run of the displayed text: its characters and whether it is a token.
    struct Run {
        QString text;
        bool highlighted = false;
        bool operator==(const Run&) const = default;
    };
    // The runs of a text, in order; an empty text is one empty plain run.
    static std::vector<Run> runs(const QString& text);

protected:
    void highlightBlock(const QString& text) override;

private:
    std::vector<MessageParameter> parameters_;
};

}  // namespace tavrin::messagerie
