#pragma once

#include <map>
#include <string>

#include "platform/value_notifier.h"

namespace tavrin {

class IsarDatabaseService;

// The names users gave to the modules and to their records, per module code,
// with the caller's fallback when nothing was chosen. Loaded by the shell at
// start and on each return home; screens listen to the change counter to
// rebuild their titles. Main thread only.
class AppTerminologyService {
public:
    static AppTerminologyService& instance();

    // Reads the labels from the local database (none on a client machine or
    // when they cannot be read), then raises the change counter, even when
    // nothing changed.
    void initialize();
    void initialize(IsarDatabaseService& database);
    // Takes labels read elsewhere (a client machine asks its server for them
    // away from the main thread), then raises the change counter.
    void apply(std::map<std::string, std::map<std::string, std::string>> labels);

    std::string singular(const std::string& moduleCode, const std::string& fallback) const;
    std::string plural(const std::string& moduleCode, const std::string& fallback) const;
    std::string singularLower(const std::string& moduleCode, const std::string& fallback) const;
    std::string pluralLower(const std::string& moduleCode, const std::string& fallback) const;

    ValueNotifier<int>& changeCounter() { return changeCounter_; }

private:
    AppTerminologyService() = default;
    std::string label(const std::string& moduleCode, const std::string& key, const std::string& fallback) const;

    std::map<std::string, std::map<std::string, std::string>> labels_;
    ValueNotifier<int> changeCounter_{0};
};

}  // namespace tavrin
