/*
 * Shows Qt's standard file and folder dialogs and turns their answers into filesystem paths.
 * Shared helpers supply the parent window, the starting point and, for the file dialogs, a filter
 * text built from the accepted types. The picker has no dialog code of its own and forwards to a
 * selector. Calls block until the user answers, and a cancelled dialog gives an empty Qt result
 * that becomes nullopt or an empty list.
 */
#include "platform/plugins/file_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include "platform/plugins/plugin_registry.h"

namespace tavrin {

namespace {

QWidget* fileDialogParent() {
    // The host's window comes first. Without one, as in tests, the active window is used; that may
    // be null, and the dialog then has no parent.
    if (QWidget* w = PluginRegistry::global().window()) return w;
    return QApplication::activeWindow();
}

QString fileDialogQString(const std::string& s) { return QString::fromStdString(s); }

std::filesystem::path fileDialogPath(const QString& s) { return std::filesystem::path(s.toStdString()); }

QString fileDialogStart(const FileDialogOptions& o) {
    QString dir = QString::fromStdString(o.initialDirectory.string());
    if (!o.suggestedName.empty()) {
        // Qt reads the last part of the start text as the file name, so "/home/a" and "x.csv" must
        // give "/home/a/x.csv" and not "/home/ax.csv". With no folder the name stands alone.
        if (!dir.isEmpty() && !dir.endsWith('/')) dir += '/';
        dir += fileDialogQString(o.suggestedName);
    }
    return dir;
}

}  // namespace

std::string fileDialogNameFilter(const std::vector<FileTypeGroup>& groups) {
    std::string out;
    for (const auto& g : groups) {
        if (!out.empty()) out += ";;";
        std::string patterns;
        for (std::string ext : g.extensions) {
            // The loop variable is a copy, so dropping the leading dot leaves the caller's options
            // as they were.
            if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
            // Skips "" and ".", which would otherwise give a bare "*." pattern. A group left with
            // no pattern falls back to "*".
            if (ext.empty()) continue;
            if (!patterns.empty()) patterns += ' ';
            patterns += "*." + ext;
        }
        if (patterns.empty()) patterns = "*";
        out += (g.label.empty() ? std::string("Fichiers") : g.label) + " (" + patterns + ")";
    }
    return out;
}

std::vector<std::filesystem::path> QtFilePicker::pickFiles(const FileDialogOptions& options, bool allowMultiple) {
    QtFileSelector selector;
    if (allowMultiple) return selector.openFiles(options);
    std::vector<std::filesystem::path> out;
    if (auto one = selector.openFile(options)) out.push_back(*one);
    return out;
}

std::optional<std::filesystem::path> QtFileSelector::openFile(const FileDialogOptions& options) {
    const QString chosen = QFileDialog::getOpenFileName(fileDialogParent(), fileDialogQString(options.title),
                                                        fileDialogStart(options),
                                                        fileDialogQString(fileDialogNameFilter(options.acceptedTypes)));
    if (chosen.isEmpty()) return std::nullopt;
    return fileDialogPath(chosen);
}

std::vector<std::filesystem::path> QtFileSelector::openFiles(const FileDialogOptions& options) {
    const QStringList chosen = QFileDialog::getOpenFileNames(
        fileDialogParent(), fileDialogQString(options.title), fileDialogStart(options),
        fileDialogQString(fileDialogNameFilter(options.acceptedTypes)));
    std::vector<std::filesystem::path> out;
    for (const QString& c : chosen) out.push_back(fileDialogPath(c));
    return out;
}

std::optional<std::filesystem::path> QtFileSelector::saveFile(const FileDialogOptions& options) {
    const QString chosen = QFileDialog::getSaveFileName(fileDialogParent(), fileDialogQString(options.title),
                                                        fileDialogStart(options),
                                                        fileDialogQString(fileDialogNameFilter(options.acceptedTypes)));
    if (chosen.isEmpty()) return std::nullopt;
    return fileDialogPath(chosen);
}

std::optional<std::filesystem::path> QtFileSelector::directory(const FileDialogOptions& options) {
    // Passes the folder alone: a suggested file name has no place in a folder choice.
    const QString chosen = QFileDialog::getExistingDirectory(fileDialogParent(), fileDialogQString(options.title),
                                                             QString::fromStdString(options.initialDirectory.string()));
    if (chosen.isEmpty()) return std::nullopt;
    return fileDialogPath(chosen);
}

}  // namespace tavrin
