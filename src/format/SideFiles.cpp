#include "format/SideFiles.h"

#include <mutex>
#include <set>
#include <system_error>

namespace tavrel {
namespace {

struct Registry {
    std::mutex mutex;
    std::set<std::filesystem::path> paths;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // never destroyed: used up to the last exit
    return *registry;
}

}  // namespace

void RegisterSideFile(const std::filesystem::path& path) {
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    r.paths.insert(path);
}

void ForgetSideFile(const std::filesystem::path& path) {
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    r.paths.erase(path);
}

void RemoveRegisteredSideFiles() {
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    for (const auto& path : r.paths) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    r.paths.clear();
}

}  // namespace tavrel
