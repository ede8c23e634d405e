#pragma once

// The platform's encrypted key-value store, where phones keep the account so that the app signs
// in again at start. Desktops keep no credentials: there the store is absent.

#include <QString>

#include <memory>
#include <optional>

class SecureStore {
public:
    virtual ~SecureStore() = default;

    virtual void write(const QString &key, const QString &value) = 0;
    [[nodiscard]] virtual std::optional<QString> read(const QString &key) = 0;

protected:
    SecureStore() = default;
    SecureStore(const SecureStore &) = default;
    SecureStore &operator=(const SecureStore &) = default;
};

// The installed store; on phones without an installed one, an encrypted file in the app folder
// (bound to the device like the other protected files); on desktops none.
std::shared_ptr<SecureStore> secureStore();

// Installs the platform's store; an empty pointer brings back the default.
void installSecureStore(std::shared_ptr<SecureStore> store);
