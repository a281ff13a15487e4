/*
 * Writes and reads owner records and judges them. A record is a key line, then an optional
 * "identity " line and an optional "saving " line, each holding the device, file id and size in
 * decimal and a table digest in hex. The digest is 64-bit FNV-1a over the entry count and each
 * (offset, size) pair, stored as little-endian u32. ArchivePathKey turns a path into the key, and
 * JudgeOwner compares a parsed record with an asker's key and identity.
 */
#include "archive/ArchiveIdentity.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <system_error>

#include "archive/DurableFile.h"

namespace tavrel {

namespace {

constexpr std::string_view kIdentityWord = "identity ";
constexpr std::string_view kSavingWord = "saving ";

// The four bytes of `value`, little-endian, after `text`.
void AppendU32(std::string& text, std::uint32_t value) {
    // For example, 0x01020304 appends the bytes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) text.push_back(static_cast<char>(value >> shift));
}

std::string_view NextLine(std::string_view& text) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line with no newline leaves `text` empty, which ends the caller's loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // A trailing CR is dropped, so a CRLF record reads the same as an LF one.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool ReadNumber(std::string_view& text, std::uint64_t& value, int base) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Fails on no digits or on a value too large for 64 bits.
    if (error != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

std::optional<ArchiveIdentity> ParseIdentity(std::string_view text) {
    ArchiveIdentity id;
    // Exactly four numbers with nothing left over. "1 2 3 ff" gives device 1, file 2, size 3 and
    // digest 0xff, while a trailing space fails.
    if (!ReadNumber(text, id.device, 10) || !ReadNumber(text, id.file_id, 10) ||
        !ReadNumber(text, id.size, 10) || !ReadNumber(text, id.table_digest, 16) || !text.empty()) {
        return std::nullopt;
    }
    return id;
}

// Reads "<word><identity>" into `out` when the line starts with `word`; false for a line of
// that word whose identity does not parse.
bool ParseLine(std::string_view line, std::string_view word, std::optional<ArchiveIdentity>& out,
               bool& taken) {
    // A line of the other word passes untouched. A second line of the same word is ignored, so the
    // first one wins.
    if (taken || line.substr(0, word.size()) != word) return true;
    taken = true;
    out = ParseIdentity(line.substr(word.size()));
    return out.has_value();
}

std::string IdentityLine(std::string_view word, const std::optional<ArchiveIdentity>& identity) {
    // An unknown identity writes no line at all.
    if (!identity || !identity->known()) return "";
    const ArchiveIdentity& id = *identity;
    char line[128];
    // The digest is padded to 16 hex digits. Three 20-digit decimals plus 16 hex digits, spaces
    // and a newline come to well under 128 bytes.
    std::snprintf(line, sizeof line, "%" PRIu64 " %" PRIu64 " %" PRIu64 " %016" PRIx64 "\n",
                  id.device, id.file_id, id.size, id.table_digest);
    return std::string(word) + line;
}

bool SameContent(const std::optional<ArchiveIdentity>& recorded, const ArchiveIdentity& identity) {
    return recorded && recorded->SameContent(identity);
}

bool SameArchive(const std::optional<ArchiveIdentity>& recorded, const ArchiveIdentity& identity) {
    // Unlike SameContent, this also requires the same file, which is what a record reached under
    // another key must prove.
    return recorded && recorded->SameFile(identity) && recorded->SameContent(identity);
}

}  // namespace

std::string ArchivePathKey(const std::filesystem::path& archive_path) {
    std::error_code ec;
    // Resolving the existing part of the path lets two spellings of one file share a key. On an
    // error, the lexically normalised absolute path is used instead.
    auto key = std::filesystem::weakly_canonical(std::filesystem::absolute(archive_path, ec), ec);
    if (ec) key = std::filesystem::absolute(archive_path, ec).lexically_normal();
    return PathIdentity(key);
}

std::uint64_t Fnv1a64(std::string_view bytes) {
    // The standard FNV-1a 64 offset basis and prime.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::uint64_t EntryTableDigest(const std::vector<std::uint32_t>& offsets,
                               const std::vector<std::uint32_t>& sizes) {
    std::string table;
    // The count comes from `offsets`, and pairs stop at the shorter vector. Empty tables still
    // hash the four-byte count 0.
    AppendU32(table, static_cast<std::uint32_t>(offsets.size()));
    for (std::size_t i = 0; i < offsets.size() && i < sizes.size(); ++i) {
        AppendU32(table, offsets[i]);
        AppendU32(table, sizes[i]);
    }
    return Fnv1a64(table);
}

std::string FormatOwnerRecord(const OwnerRecord& record) {
    return record.key + "\n" + IdentityLine(kIdentityWord, record.identity) +
           IdentityLine(kSavingWord, record.saving);
}

std::optional<OwnerRecord> ParseOwnerRecord(std::string_view text) {
    // Any NUL byte rejects the whole record.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    OwnerRecord record;
    record.key = std::string(NextLine(text));
    if (record.key.empty()) return std::nullopt;
    bool identity_taken = false;
    bool saving_taken = false;
    while (!text.empty()) {
        const std::string_view line = NextLine(text);
        // Blank lines are skipped.
        if (line.empty()) continue;
        // A line that is not a well-formed identity is damage: the record proves nothing.
        const bool known = line.substr(0, kIdentityWord.size()) == kIdentityWord ||
                           line.substr(0, kSavingWord.size()) == kSavingWord;
        // Both ParseLine calls run, and the one whose word does not match passes.
        if (!known || !ParseLine(line, kIdentityWord, record.identity, identity_taken) ||
            !ParseLine(line, kSavingWord, record.saving, saving_taken)) {
            return std::nullopt;
        }
    }
    return record;
}

Ownership JudgeOwner(const std::optional<OwnerRecord>& record, std::string_view key,
                     const ArchiveIdentity& identity, bool owner_exists) {
    // No record means nothing is proven.
    if (!record) return Ownership::Unproven;
    if (record->key == key) {
        // An asker that does not know its identity (a look at an archive not opened) goes by
        // the path alone; it never takes over another path's folder.
        if (!record->identity || !identity.known() || SameContent(record->identity, identity) ||
            SameContent(record->saving, identity)) {
            return Ownership::Mine;
        }
        return Ownership::Changed;
    }
    // Under another key, only the same file with the same content counts as a move.
    if (SameArchive(record->identity, identity) || SameArchive(record->saving, identity))
        return Ownership::Moved;
    // A different key counts as Foreign only when the owner is known to exist.
    return owner_exists ? Ownership::Foreign : Ownership::Unproven;
}

}  // namespace tavrel
