// The forced portrait import: the current frame takes over a picture of any (power-of-two)
// size, with the portrait dump file when LOGOUT is on.
#include <algorithm>
#include <fstream>
#include <system_error>

#include "archive/BlockWriter.h"
#include "archive/DurableFile.h"
#include "browse/Browsing.h"
#include "browse/FrameAccess.h"
#include "browse/ImportIntoFrame.h"
#include "browse/Messages.h"
#include "format/LinkHeader.h"

namespace tavrel {

namespace {

// The one-entry texture pack of the dump: the header of the pack that holds the frame, cut to
// one entry (entry count 1, the frame's own per-entry word, one offset slot) so the file reads
// back as the pack it claims to be, and a copy of the frame's new entry.
bool BuildDumpPack(Session& s, const FramePath& frame_path, const ResourceNode& leaf,
                   ResourceNode& pack) {
    if (frame_path.depth == 0) return false;
    FramePath pack_path = frame_path;
    pack_path.depth -= 1;
    const ResourceNode* holder = FindFrameNode(s.state.tree, pack_path);
    if (!holder || holder->kind != NodeKind::TexturePack) return false;
    constexpr std::size_t kFixed = 28;
    const std::size_t word = kFixed + 4 * std::size_t{frame_path.index[frame_path.depth]};
    if (holder->header.size() < kFixed || holder->header.size() < word + 4) return false;
    pack.kind = NodeKind::TexturePack;
    pack.header.assign(holder->header.begin(), holder->header.begin() + kFixed);
    pack.header.insert(pack.header.end(), holder->header.begin() + word,
                       holder->header.begin() + word + 4);
    pack.header.resize(kFixed + 8, 0);
    StoreU32(pack.header.data() + 16, 1);
    pack.header_size = kFixed + 8;
    pack.was_compressed = holder->was_compressed;
    pack.depth = 0;
    ResourceNode entry;
    entry.kind = NodeKind::FrameLeaf;
    const ByteView bytes = LeafEntry(leaf);
    entry.data.assign(bytes.begin(), bytes.end());
    entry.size = static_cast<std::uint32_t>(bytes.size());
    entry.was_compressed = leaf.was_compressed;
    entry.depth = 1;
    entry.modified = true;
    pack.children.push_back(std::move(entry));
    return SerializeNode(pack, s.codec.get()).ok();
}

// facetemp/ and facetemp/<block>/ must be real folders: a link there is never followed out
// of the program directory.
bool MakeRealFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directory(dir, ec);
    return KindOf(dir) == PathKind::Directory;
}

bool WritePortraitDump(Session& s, const FramePath& frame_path, const ResourceNode& leaf) {
    ResourceNode pack;
    if (!BuildDumpPack(s, frame_path, leaf, pack)) return false;
    const auto path = PortraitDumpPath(s.program_dir, s.state.current_block, s.state.current_frame);
    if (!MakeRealFolder(path.parent_path().parent_path()) || !MakeRealFolder(path.parent_path()))
        return false;
    const std::size_t n = std::min<std::size_t>(pack.size, pack.data.size());
    // Written under a temporary name and renamed: a link at the dump's name is replaced, not
    // written through.
    return WriteFileAtomically(path, ByteView(pack.data.data(), n)).ok();
}

}  // namespace

std::filesystem::path PortraitDumpPath(const std::filesystem::path& program_dir,
                                       std::uint32_t block, std::uint32_t frame) {
    return program_dir / "facetemp" / Number5(block) / DataFileName(frame);
}

void DumpReplacedPortrait(Session& s) {
    if (!s.logout) return;
    BrowseState& st = s.state;
    const FramePath path = st.tree.frames[st.current_frame - 1];
    ResourceNode* replaced = FindFrameNode(st.tree, path);
    if (!replaced || !WritePortraitDump(s, path, *replaced))
        s.ui->ShowMessage(text::kPortraitDumpFailed);
}

}  // namespace tavrel
