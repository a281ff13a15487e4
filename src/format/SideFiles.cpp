#include "format/SideFiles.h"

#include <chrono>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace tavrel {
namespace {

struct Registry {
    std::mutex mutex;
    std::set<std::filesystem::path> paths;
    bool stopping = false;  // RemoveRegisteredSideFiles ran: the process is about to end
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // never destroyed: used up to the last exit
    return *registry;
}

}  // namespace

void RegisterSideFile(const std::filesystem::path& path) {
    Registry& r = TheRegistry();
    {
        const std::lock_guard lock(r.mutex);
        if (!r.stopping) {
            r.paths.insert(path);
            return;
        }
    }
    // Another thread is ending the process: this side file goes too, and nothing more is
    // written until the end comes.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void ForgetSideFile(const std::filesystem::path& path) {
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    r.paths.erase(path);
}

void RemoveRegisteredSideFiles() {
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    r.stopping = true;
    for (const auto& path : r.paths) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    r.paths.clear();
}

}  // namespace tavrel
