#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tavrin {

// A group of file types offered by a dialog: "Fichiers Excel" with xlsx, xls.
struct FileTypeGroup {
    std::string label;
    std::vector<std::string> extensions;  // without the dot; empty = every file
};

struct FileDialogOptions {
    std::string title;
    std::vector<FileTypeGroup> acceptedTypes;
    std::filesystem::path initialDirectory;
    std::string suggestedName;  // save dialogs
};

// Choosing files to import. Empty when the user cancels.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    virtual std::vector<std::filesystem::path> pickFiles(const FileDialogOptions& options, bool allowMultiple) = 0;
};

// Open, save and folder dialogs. None (or empty) when the user cancels.
class FileSelector {
public:
    virtual ~FileSelector() = default;
    virtual std::optional<std::filesystem::path> openFile(const FileDialogOptions& options) = 0;
    virtual std::vector<std::filesystem::path> openFiles(const FileDialogOptions& options) = 0;
    virtual std::optional<std::filesystem::path> saveFile(const FileDialogOptions& options) = 0;
    virtual std::optional<std::filesystem::path> directory(const FileDialogOptions& options) = 0;
};

// The Qt dialogs behind both.
class QtFilePicker : public FilePicker {
public:
    std::vector<std::filesystem::path> pickFiles(const FileDialogOptions& options, bool allowMultiple) override;
};

class QtFileSelector : public FileSelector {
public:
    std::optional<std::filesystem::path> openFile(const FileDialogOptions& options) override;
    std::vector<std::filesystem::path> openFiles(const FileDialogOptions& options) override;
    std::optional<std::filesystem::path> saveFile(const FileDialogOptions& options) override;
    std::optional<std::filesystem::path> directory(const FileDialogOptions& options) override;
};

// "Fichiers Excel (*.xlsx *.xls);;Tous les fichiers (*)": the filter text of a dialog.
std::string fileDialogNameFilter(const std::vector<FileTypeGroup>& groups);

}  // namespace tavrin
