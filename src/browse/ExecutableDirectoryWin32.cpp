/*
 * Finds the running program's folder from its module path, doubling the buffer until the path
 * fits, and returns the current folder when the call fails.
 */
#include <windows.h>

#include <filesystem>
#include <string>

#include "browse/SettingsFile.h"

namespace tavrel {

std::filesystem::path ExecutableDirectory() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) {
            std::error_code ec;
            return std::filesystem::current_path(ec);
        }
        // A count equal to the buffer size means the path was cut short; only a smaller count is
        // the whole path.
        if (n < name.size()) {
            name.resize(n);
            return std::filesystem::path(name).parent_path();
        }
        name.resize(name.size() * 2);  // a long path: ask again with room for it
    }
}

}  // namespace tavrel
