/*
 * Hands a PDF held in memory to command-line tools and turns what they print into text, sizes and
 * decoded codes that a test can compare. A function that needs a tool makes its own temporary
 * directory, writes the document there with writeTemp, starts the tool through run and, where it
 * returns something, parses the output; the directory goes when the function returns.
 * pdfMappedCharacters starts no process and scans the PDF bytes itself with zlib.
 */
#include "pdf_read_back.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <zlib.h>

#include <stdexcept>

namespace tavrin::testing {

namespace pdf_read_back_detail {

// The file is closed, and so flushed, when f goes out of scope, before a tool opens the returned
// path. That path holds only while dir lives, and the fixed name makes a second call on the same
// dir overwrite the first document.
QString writeTemp(const QTemporaryDir& dir, const std::string& pdf) {
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the test PDF");
    f.write(pdf.data(), static_cast<qint64>(pdf.size()));
    return path;
}

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // The wait is at most 60 seconds. It also answers false when the program could not be started,
    // so a tool that is not installed ends in this same exception. The exit code plays no part: a
    // tool that ends with an error hands back whatever it printed.
    if (!p.waitForFinished(60000)) throw std::runtime_error(program.toStdString() + " did not finish");
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::string collapse(const QString& text) {
    QString t = text;
    t.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    // Relies on the step above having left at most one space on each side of a line end; run
    // first, it would leave the rest of a longer run behind.
    t.replace(QRegularExpression(QStringLiteral(" ?\n ?")), QStringLiteral("\n"));
    return t.toStdString();
}

}  // namespace pdf_read_back_detail

using namespace pdf_read_back_detail;

std::string pdfText(const std::string& pdf) {
    QTemporaryDir dir;
    // The closing dash makes pdftotext write to standard output, where run picks the text up,
    // instead of to a file.
    return collapse(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), writeTemp(dir, pdf), QStringLiteral("-")}));
}

std::string pdfPageText(const std::string& pdf, int page) {
    QTemporaryDir dir;
    const QString n = QString::number(page);
    return collapse(run(QStringLiteral("pdftotext"),
                        {QStringLiteral("-layout"), QStringLiteral("-f"), n, QStringLiteral("-l"), n, writeTemp(dir, pdf),
                         QStringLiteral("-")}));
}

std::vector<PdfImageSize> pdfImageSizes(const std::string& pdf) {
    QTemporaryDir dir;
    // After two heading lines, one line per image: page, num, type, width, height, ...
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), writeTemp(dir, pdf)})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::vector<PdfImageSize> out;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A row starting "1 0 image 640 480" splits into f[2] = image, f[3] = 640 and f[4] = 480.
        // Rows of another type, such as smask, are passed over, as are rows too short to hold a
        // height.
        if (f.size() > 4 && f[2] == QLatin1String("image")) out.push_back({f[3].toInt(), f[4].toInt()});
    }
    return out;
}

std::string pdfMappedCharacters(const std::string& pdf) {
    std::string out;
    std::size_t pos = 0;
    while ((pos = pdf.find("stream", pos)) != std::string::npos) {
        std::size_t start = pos + 6;
        if (start < pdf.size() && pdf[start] == '\r') ++start;
        if (start < pdf.size() && pdf[start] == '\n') ++start;
        const std::size_t end = pdf.find("endstream", start);
        if (end == std::string::npos) break;
        // Jumps past the nine letters of "endstream", which itself contains "stream" and would
        // otherwise be found as the next opening.
        pos = end + 9;
        std::string data(pdf, start, end - start);
        std::string inflated(1 << 20, '\0');
        uLongf len = static_cast<uLongf>(inflated.size());
        // The output buffer holds 1 MiB. When zlib refuses the bytes, because they are not
        // deflated or need more room, data keeps its raw form, so an uncompressed map is still
        // searched below.
        if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &len, reinterpret_cast<const Bytef*>(data.data()),
                       static_cast<uLong>(data.size())) == Z_OK) {
            inflated.resize(len);
            data = inflated;
        }
        if (data.find("beginbfrange") == std::string::npos && data.find("beginbfchar") == std::string::npos) continue;
        static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]{4})>"));
        auto it = hex.globalMatch(QString::fromLatin1(data.data(), static_cast<qsizetype>(data.size())));
        // Each four-digit token of the map is taken, glyph codes and range bounds as well as
        // targets, so the result suits a search for one character. For example <202F> gives code
        // point 0x202F, three bytes in UTF-8.
        while (it.hasNext()) {
            const char32_t cp = it.next().captured(1).toUInt(nullptr, 16);
            out += QString::fromUcs4(&cp, 1).toStdString();
        }
    }
    return out;
}

std::vector<PdfPageSize> pdfPageSizes(const std::string& pdf) {
    QTemporaryDir dir;
    // Giving a page range makes pdfinfo print a numbered size line for each page, which is the
    // form the pattern needs: "Page 1 size: 595.28 x 841.89 pts" gives {595.28, 841.89}.
    const QString out = run(QStringLiteral("pdfinfo"),
                            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("9999"),
                             writeTemp(dir, pdf)});
    std::vector<PdfPageSize> sizes;
    static const QRegularExpression re(QStringLiteral("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    auto it = re.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        sizes.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return sizes;
}

std::vector<std::string> pdfDecodedCodes(const std::string& pdf, int dpi) {
    QTemporaryDir dir;
    const QString file = writeTemp(dir, pdf);
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                     QStringLiteral("-gray"), file, dir.filePath(QStringLiteral("page"))});
    QStringList pngs;
    // pdftoppm pads page numbers to equal width, so sorting by name keeps the pages in document
    // order.
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name))
        pngs << dir.filePath(name);
    std::vector<std::string> codes;
    if (pngs.isEmpty()) return codes;
    // The XML form keeps a code's line breaks inside its data.
    QStringList args{QStringLiteral("--quiet"), QStringLiteral("--xml")};
    args << pngs;
    const QString out = run(QStringLiteral("zbarimg"), args);
    // The lazy groups stop at the first closing mark, which keeps neighbouring symbols apart, and
    // the dot must match line ends for data of several lines. Type QR-Code with data ABC becomes
    // "QR-Code:ABC".
    static const QRegularExpression symbol(
        QStringLiteral("<symbol type='([^']+)'[^>]*>.*?<data><!\\[CDATA\\[(.*?)\\]\\]></data>"),
        QRegularExpression::DotMatchesEverythingOption);
    auto it = symbol.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        codes.push_back((m.captured(1) + QLatin1Char(':') + m.captured(2)).toStdString());
    }
    return codes;
}

void pdfRenderPng(const std::string& pdf, const std::string& pngPath, int dpi) {
    QTemporaryDir dir;
    const QString file = writeTemp(dir, pdf);
    QString base = QString::fromStdString(pngPath);
    // pdftoppm adds the ending itself, so "out/a.png" is passed as "out/a" and comes back as
    // "out/a.png". A path without the ending gains one.
    if (base.endsWith(QStringLiteral(".png"))) base.chop(4);
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
                                     QStringLiteral("-l"), QStringLiteral("1"), file, base});
}

}  // namespace tavrin::testing
