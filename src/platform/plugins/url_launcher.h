#pragma once

#include <string>

namespace tavrin {

// Opens web addresses, mail and phone links and local files with the
// desktop's default application. Only http, https, mailto, tel and file
// addresses are opened: anything else (javascript:, custom handlers...) is refused.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual bool canLaunch(const std::string& url) const;
    // False when the address is refused or no application took it.
    virtual bool launch(const std::string& url) = 0;
};

class QtUrlLauncher : public UrlLauncher {
public:
    bool launch(const std::string& url) override;
};

}  // namespace tavrin
