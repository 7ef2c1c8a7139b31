#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tovrin/testing/simulated_pc.hpp"
#include "tovrin/testing/test_env.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.hpp"
#include "tovrin/actions/recipe_catalog.hpp"
#include "tovrin/base/json.hpp"

namespace tovrin::shell::testing {

using base::Json;
using test_support::Op;
using test_support::ScriptedPc;

using test_support::from_text;
using test_support::pc_from;
using test_support::sample_pc_with;

// The call log as "op args" texts ("op" alone when the call has no arguments).
inline std::vector<std::string> call_texts(const std::vector<test_support::Call>& calls) {
  std::vector<std::string> out;
  for (const auto& call : calls) {
    std::string text(base::enum_name(call.op));
    if (!call.args.empty()) text += " " + call.args;
    out.push_back(std::move(text));
  }
  return out;
}

// Collects the events a job emits, from any thread, as (name, compact payload).
class EventLog {
 public:
  Emit emit() {
    return [this](std::string_view name, base::OrderedJson payload) {
      std::lock_guard lock(mutex_);
      events_.emplace_back(std::string(name), base::to_compact_text(payload));
    };
  }
  std::vector<std::pair<std::string, std::string>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> events_;
};

inline std::string compact(const CommandResult& result) {
  if (!result) {
    ADD_FAILURE() << "rejected: " << result.error();
    return {};
  }
  return base::to_compact_text(*result);
}

// A command's answer as JSON; a rejected command fails the test and answers null.
inline Json answer(const CommandResult& result) {
  if (!result) {
    ADD_FAILURE() << "rejected: " << result.error();
    return Json();
  }
  return from_text(base::to_compact_text(*result));
}

using TempFolder = test_support::TempDir;

// SQL on the journal in `folder`, on a second connection of our own, as a test of the database
// file itself.
inline void journal_sql(const std::filesystem::path& folder, const std::string& text) {
  sqlite3* db = nullptr;
  const auto name = (folder / "journal.db").u8string();
  ASSERT_EQ(sqlite3_open(reinterpret_cast<const char*>(name.c_str()), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "") << " in " << text;
  sqlite3_free(error);
  sqlite3_close(db);
}

// A catalog of recipes that the embedded one lacks; a recipe it refuses fails the test.
inline actions::RecipeCatalog catalog_of(std::span<const actions::RecipeFile> files) {
  std::ostringstream errors;
  auto built = actions::catalog_init(files, errors);
  if (!errors.str().empty()) ADD_FAILURE() << errors.str();
  return built;
}

// Two-step recipes, which the embedded catalog lacks, to see a fix fail half-way.
inline const actions::RecipeCatalog& two_step_catalog() {
  static constexpr actions::RecipeFile kFiles[] = {
      {"proxy_then_adapter",
       "id: proxy_then_adapter\ntitle_key: t\nrisk: low\nrequires_admin: true\nparams: {}\n"
       "steps:\n  - action: network.clear_proxy\n  - action: network.enable_adapters\n"},
      {"proxy_then_dns",
       "id: proxy_then_dns\ntitle_key: t\nrisk: low\nrequires_admin: true\nparams: {}\n"
       "steps:\n  - action: network.clear_proxy\n  - action: network.use_public_dns\n"},
      {"dns_then_adapter",
       "id: dns_then_adapter\ntitle_key: t\nrisk: low\nrequires_admin: true\nparams: {}\n"
       "steps:\n  - action: network.use_public_dns\n  - action: network.enable_adapters\n"},
  };
  static const actions::RecipeCatalog catalog = catalog_of(kFiles);
  return catalog;
}

}  // namespace tovrin::shell::testing
