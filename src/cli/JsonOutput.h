#pragma once

#include <nlohmann/json_fwd.hpp>

// The commands' --json output.
namespace tavrel::cli {

// Writes `document` to stdout on one line. Each byte of a string that is not part of valid
// UTF-8 (a file name need not be UTF-8) becomes U+FFFD, so the output is always valid JSON.
void PrintJson(const nlohmann::ordered_json& document);

}  // namespace tavrel::cli
