/*
 * Finds the {{...}} tokens of a text with one shared pattern, used both to colour them in the
 * document and to split a string into plain and token runs.
 */
#include "features/messagerie/widgets/colored_text_editing_controller.h"

#include <QRegularExpression>
#include <QTextCharFormat>

namespace tavrin::messagerie {

namespace {
const QRegularExpression& coloredTokenPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(\{\{([^}]+)\}\})"));
    return pattern;
}
}  // namespace

ColoredTextEditingController::ColoredTextEditingController(std::vector<MessageParameter> parameters,
                                                           QTextDocument* document)
    : QSyntaxHighlighter(document), parameters_(std::move(parameters)) {}

// For "Hi {{nom}}!" the match spans 3 to 10, giving "Hi " plain, "{{nom}}" highlighted and "!"
// plain.
std::vector<ColoredTextEditingController::Run> ColoredTextEditingController::runs(const QString& text) {
    std::vector<Run> out;
    qsizetype at = 0;
    auto it = coloredTokenPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Skips the empty plain run that a leading token or two adjoining tokens would otherwise
        // produce.
        if (m.capturedStart() > at) out.push_back({text.mid(at, m.capturedStart() - at), false});
        out.push_back({m.captured(0), true});
        at = m.capturedEnd();
    }
    // The out.empty() test matters only for an empty text, which still yields one run.
    if (at < text.size() || out.empty()) out.push_back({text.mid(at), false});
    return out;
}

void ColoredTextEditingController::highlightBlock(const QString& text) {
    QTextCharFormat token;
    token.setForeground(QColor::fromRgba(kTokenColor));
    token.setFontWeight(QFont::Bold);
    token.setBackground(QColor::fromRgba(kTokenBackground));
    auto it = coloredTokenPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), token);
    }
}

}  // namespace tavrin::messagerie
