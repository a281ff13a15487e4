/*
 * Writes a JSON document compactly on one stdout line, replacing invalid UTF-8 bytes instead of
 * failing.
 */
#include "JsonOutput.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace tavrel::cli {

void PrintJson(const nlohmann::ordered_json& document) {
    const std::string text =
        document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::printf("%s\n", text.c_str());
}

}  // namespace tavrel::cli
