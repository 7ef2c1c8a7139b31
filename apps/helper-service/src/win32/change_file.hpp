#pragma once

#include <filesystem>

#include "change_record.hpp"

namespace tovrin::service {

// The record of changes in a file of the service's folder, which only LocalSystem and the
// administrators may read or write: its access list says so itself, whatever the folder allows.
// Saved whole through a new file that then replaces the old one, so a crash leaves one or the
// other.
class ChangeFile : public ChangeStore {
 public:
  explicit ChangeFile(std::filesystem::path path) : path_(std::move(path)) {}
  std::expected<std::optional<std::string>, std::string> load() override;
  std::expected<void, std::string> save(std::string_view text) override;

 private:
  std::filesystem::path path_;
};

// The access list the file is given: SY and BA full access, nothing for anyone else.
inline constexpr wchar_t kChangeFileSddl[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";

}  // namespace tovrin::service
