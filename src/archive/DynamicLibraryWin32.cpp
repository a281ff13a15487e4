#include <windows.h>

#include "DynamicLibrary.h"

namespace tavrel {

const char* const kLwPluginFileName = "VESKLW.dll";

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::filesystem::path& path) {
    // The library's own folder is searched for the DLLs it needs, not the current folder;
    // a missing file shows no error box.
    const UINT old_mode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module =
        ::LoadLibraryExW(path.wstring().c_str(), nullptr,
                         LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    ::SetErrorMode(old_mode);
    if (!module) return nullptr;
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(module));
}

DynamicLibrary::~DynamicLibrary() { ::FreeLibrary(static_cast<HMODULE>(handle_)); }

void* DynamicLibrary::Find(const char* name) const {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

bool OnlyOwnerCanChange(const std::filesystem::path&) { return true; }

}  // namespace tavrel
