#include "base/not_built.h"

#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace {

// Longer names are cut; they stay distinct enough to be reported once each.
constexpr size_t kNameSize = 128;

std::mutex gReportedLock;
std::set<std::string, std::less<>> gReported;

} // namespace

int ReportNotBuilt(const char* function, const char* part) {
    char name[kNameSize];
    if (part != nullptr) {
        snprintf(name, sizeof name, "%s (%s)", function, part);
    } else {
        snprintf(name, sizeof name, "%s", function);
    }
    std::lock_guard<std::mutex> lock(gReportedLock);
    // The lookup by view makes no copy: stand-ins called every frame find
    // their name without allocating.
    if (gReported.find(std::string_view(name)) != gReported.end()) {
        return 0;
    }
    gReported.emplace(name);
    fprintf(stderr, "tessivon: not built yet: %s\n", name);
    return 1;
}
