// A page's persistent string storage (the browser's local storage), behind an
// interface so the settings logic on top runs in native tests too.
//
// Use: implement it over a real store (web/Browser.h: LocalStorage) or a map in
// a test, and hand it to BrowserSettingsStore. Get tells a missing key
// (nothing, no error) from a failing store (nothing, with the error). Not here:
// what the values mean.
#pragma once

#include <optional>
#include <string>

namespace Platform {

class IKeyValueStorage {
public:
    virtual ~IKeyValueStorage();
    // The stored text, or nothing when the key is absent. When the storage
    // itself cannot be read (turned off, a private window) it also gives
    // nothing and says why in *error; *error is left alone otherwise.
    virtual std::optional<std::string> Get(const std::string& key, std::string* error) = 0;
    // False, with the reason in *error, when the storage refuses the write
    // (full, or turned off).
    virtual bool Set(const std::string& key, const std::string& value, std::string* error) = 0;
    virtual void Remove(const std::string& key) = 0;
};

}  // namespace Platform
