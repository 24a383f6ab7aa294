#pragma once
// Shared by the options tests: a fresh, empty options store for each test.
#include <filesystem>
#include <string>

#include "platform/RegistryStore.h"
#include "platform/UserFolders.h"

namespace optionstest {

inline std::string storeFolder() { return *platform::configFolder() + "/Tallowfen"; }

inline void clearStore() {
    std::error_code error;
    std::filesystem::remove_all(storeFolder(), error);
    platform::reloadRegistryFiles(); // the store keeps what it parsed
}

// After a test wrote a store file itself.
inline void reloadStore() { platform::reloadRegistryFiles(); }

inline std::string optionsFile() { return platform::RegistryKey("Software\\Tallowfen").filePath(); }
inline std::string keysFile() { return platform::RegistryKey("Software\\Tallowfen\\keys").filePath(); }

} // namespace optionstest
