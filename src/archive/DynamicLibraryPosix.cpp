#include <dlfcn.h>

#include "DynamicLibrary.h"

namespace tavrel {

const char* const kLwPluginFileName = "VESKLW.so";

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::filesystem::path& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { ::dlclose(handle_); }

void* DynamicLibrary::Find(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace tavrel
