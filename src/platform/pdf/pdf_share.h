#pragma once

#include <memory>
#include <string>

class QWidget;

// Sharing a document: with no system share sheet on this desktop, the user
// saves the bytes where he chooses, from a save dialog proposing the name.
namespace tavrin::pdf {

class ShareSink {
public:
    virtual ~ShareSink() = default;
    // False when the user gave up; throws when the bytes cannot be written.
    virtual bool share(QWidget* context, const std::string& bytes, const std::string& fileName) = 0;
};

// The save dialog, in the user's documents folder; the bytes are written
// whole or not at all.
class SaveDialogShareSink final : public ShareSink {
public:
    bool share(QWidget* context, const std::string& bytes, const std::string& fileName) override;
};

// A proposed name reduced to a base name: separators and characters that
// file systems refuse become "_", leading dots go; never empty.
std::string safeShareFileName(const std::string& proposed);

// Shares through the installed sink (the save dialog unless a test put its
// own); the file name is made safe first.
bool sharePdf(QWidget* context, const std::string& bytes, const std::string& fileName);
void setShareSink(std::shared_ptr<ShareSink> sink);

}  // namespace tavrin::pdf
