/*
 * Keeps a tree of nodes keyed by full backslash paths, plus a list of child names for each parent
 * folder, and answers the FileSystem calls from it. Each call first runs its path through resolve,
 * which swaps each link along the path for its target. list, leads_to_folder, read_file and
 * final_path also follow a link in the last part, while entry_info and delete_file act on the link
 * itself. Tests build the tree with folder, file and link, mark paths with refuse_delete, then
 * check exists and deleted.
 */
#pragma once

// An in-memory tree behind FileSystem, with links (junctions and symbolic links, which Wine
// cannot make), files held open, and files that vanish between the walk and the delete.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "file_system.hpp"

namespace tovrin::platform_windows::testing {

class MemoryFs final : public FileSystem {
 public:
  // One entry of the tree. A link to a folder keeps folder set, so entry_info gives it both the
  // directory and the reparse point bits.
  struct Node {
    bool folder = false;
    std::string link;  // non-empty: a reparse point leading there
    // Added as given to the bits that entry_info derives from folder and link.
    std::uint32_t extra_attributes = 0;
    // Reported unchanged in EntryInfo; nothing in the tree alters it.
    std::int64_t last_write = 0;
    // Its size is the size entry_info reports, and read_file returns it whole.
    std::string content;
  };

  void folder(const std::string& path) { add(path, Node{true}); }
  void file(const std::string& path, std::string content, std::int64_t last_write = 0,
            std::uint32_t extra = 0) {
    add(path, Node{false, {}, extra, last_write, std::move(content)});
  }
  // A link to a folder (folder attribute set, as junctions are) or to a file.
  void link(const std::string& path, const std::string& target, bool to_folder = true) {
    // The target is stored as text and need not exist; a link that leads nowhere gives nothing
    // from list, read_file or final_path.
    add(path, Node{to_folder, target});
  }
  bool exists(const std::string& path) const { return nodes_.count(path) > 0; }
  // Deleting this path fails (another program holds it, or removed it first).
  void refuse_delete(const std::string& path) { refused_.insert(path); }
  // Paths in the order delete_file removed them, spelled as the caller passed them.
  const std::vector<std::string>& deleted() const { return deleted_; }

  std::optional<std::vector<std::string>> list(const std::string& folder) const override {
    auto real = resolve(folder, true);
    auto it = nodes_.find(real);
    // A node that is still a link after resolve is a loop that used up resolve's rounds, so it is
    // not listed.
    if (it == nodes_.end() || !it->second.folder || !it->second.link.empty()) return std::nullopt;
    auto kids = children_.find(real);
    // A folder that was never given children has no entry in children_, and that reads as an empty
    // listing.
    if (kids == children_.end()) return std::vector<std::string>{};
    // Bare names in the order add first saw them, not full paths.
    return kids->second;
  }
  std::optional<EntryInfo> entry_info(const std::string& path) const override {
    // The last part is not followed, so a link reports its own node with the reparse point bit.
    auto it = nodes_.find(resolve(path, false));
    if (it == nodes_.end()) return std::nullopt;
    const Node& n = it->second;
    std::uint32_t attrs = n.extra_attributes;
    if (n.folder) attrs |= kAttrDirectory;
    if (!n.link.empty()) attrs |= kAttrReparsePoint;
    return EntryInfo{attrs, n.last_write, n.content.size()};
  }
  bool leads_to_folder(const std::string& path) const override {
    auto it = nodes_.find(resolve(path, true));
    return it != nodes_.end() && it->second.folder;
  }
  std::optional<std::string> read_file(const std::string& path,
                                       std::uint64_t max_bytes) const override {
    auto it = nodes_.find(resolve(path, true));
    // A folder, or a file larger than max_bytes, yields nothing rather than a cut text.
    if (it == nodes_.end() || it->second.folder || it->second.content.size() > max_bytes) {
      return std::nullopt;
    }
    return it->second.content;
  }
  std::optional<std::string> final_path(const std::string& path) const override {
    auto real = resolve(path, true);
    if (!nodes_.count(real)) return std::nullopt;
    // The path after all links, with the "\\?\" prefix in front.
    return "\\\\?\\" + real;
  }
  bool delete_file(const std::string& path) const override {
    auto real = resolve(path, false);
    // The refusal is looked up by the path as given, not by where its links lead. A link in the
    // last part is deleted itself, not its target.
    if (refused_.count(path) || !nodes_.count(real)) return false;
    nodes_.erase(real);
    auto slash = real.find_last_of('\\');
    // Takes the name out of its parent's child list, so list stops showing it.
    auto& kids = children_[real.substr(0, slash)];
    std::erase(kids, real.substr(slash + 1));
    deleted_.push_back(path);
    return true;
  }

 private:
  // Creates a missing parent as a folder, walking upward by recursion. It stops at a parent with
  // no backslash, so a drive such as "C:" never becomes a node.
  void add(const std::string& path, Node node) {
    auto slash = path.find_last_of('\\');
    if (slash != std::string::npos) {
      std::string parent = path.substr(0, slash);
      if (!nodes_.count(parent) && parent.find('\\') != std::string::npos) folder(parent);
      // Adding a path again replaces its node but does not list its name twice.
      if (!nodes_.count(path)) children_[parent].push_back(path.substr(slash + 1));
    }
    nodes_[path] = std::move(node);
  }

  // The path with every link along it replaced by its target (the last part only when
  // follow_last).
  std::string resolve(std::string path, bool follow_last) const {
    // Each round checks prefixes from the left, rewrites the path at the first link found, then
    // starts over on the new path; 40 rounds bound a loop of links. With a link C:\j leading to
    // D:\t, C:\j\f becomes D:\t\f in round one, and round two finds no link and returns it.
    for (int round = 0; round < 40; ++round) {
      bool changed = false;
      std::size_t pos = 0;
      while (true) {
        std::size_t sep = path.find('\\', pos);
        std::string prefix = path.substr(0, sep);
        bool last = sep == std::string::npos;
        auto it = nodes_.find(prefix);
        // A link in the last part is left alone unless follow_last is set.
        if (it != nodes_.end() && !it->second.link.empty() && (!last || follow_last)) {
          path = it->second.link + (last ? "" : path.substr(sep));
          changed = true;
          break;
        }
        if (last) break;
        pos = sep + 1;
      }
      if (!changed) return path;
    }
    // After 40 rounds the path is returned as it then stands, and it may still be a link.
    return path;
  }

  // Mutable because delete_file is a const override that must still remove entries.
  mutable std::map<std::string, Node> nodes_;
  mutable std::map<std::string, std::vector<std::string>> children_;
  // Not mutable: only refuse_delete, which is not const, fills it.
  std::set<std::string> refused_;
  mutable std::vector<std::string> deleted_;
};

}  // namespace tovrin::platform_windows::testing
