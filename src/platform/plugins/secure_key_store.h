#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tavrin {

// Secrets (the passwords of the LAN and cloud connections) in the system
// keychain. When no keychain answers, the secrets are kept in memory for the
// session only: persistent() is false and statusMessage() says so. A secret
// never goes to the preferences, the log or a plain file.
class SecureKeyStore {
public:
    virtual ~SecureKeyStore() = default;
    virtual void write(const std::string& key, const std::string& value) = 0;
    virtual std::optional<std::string> read(const std::string& key) = 0;
    virtual void remove(const std::string& key) = 0;
    virtual bool persistent() const = 0;
    // Empty while the secrets are kept by the keychain.
    virtual std::string statusMessage() const = 0;
};

// The secrets of this session only; also the stand-in of tests.
class InMemorySecureKeyStore : public SecureKeyStore {
public:
    void write(const std::string& key, const std::string& value) override;
    std::optional<std::string> read(const std::string& key) override;
    void remove(const std::string& key) override;
    bool persistent() const override { return false; }
    std::string statusMessage() const override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> secrets_;
};

// The system keychain through QtKeychain (the Secret Service on Linux). Call
// from the main thread: each operation waits for its job in a local loop.
class KeychainSecureKeyStore : public SecureKeyStore {
public:
    explicit KeychainSecureKeyStore(std::string service = "TavrinERP");
    void write(const std::string& key, const std::string& value) override;
    std::optional<std::string> read(const std::string& key) override;
    void remove(const std::string& key) override;
    bool persistent() const override;
    std::string statusMessage() const override;

private:
    void fallBack(const std::string& reason);

    std::string service_;
    mutable std::mutex mutex_;
    bool unavailable_ = false;  // once the keychain failed, the session stays in memory
    std::string reason_;
    InMemorySecureKeyStore memory_;
};

// The message shown when secrets cannot be remembered.
extern const char* const kSecureKeyStoreNotRemembered;

}  // namespace tavrin
