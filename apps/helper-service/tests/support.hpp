#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "change_record.hpp"
#include "operations.hpp"
#include "tools.hpp"
#include "tovrin/base/ipv4.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::service::test {

// An address the test writes out, known to be well formed.
inline base::Ipv4 ip(const char* text) {
  return *base::parse_ipv4(text);
}

// The script by which the fake runner knows the physical adapters' list.
inline constexpr char kAdapterList[] =
    "Get-NetAdapter -Physical -ErrorAction SilentlyContinue | ForEach-Object";

// A scripted tool runner: the first rule whose text occurs in the command's last argument (the
// script) or, without arguments, in the program name decides the outcome. Records every command.
class FakeToolRunner : public base::ToolRunner {
 public:
  static constexpr char kPowerShell[] =
      "C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe";
  static constexpr char kIpconfig[] = "C:\\Windows\\system32\\ipconfig.exe";

  FakeToolRunner() = default;
  FakeToolRunner(const FakeToolRunner&) = delete;
  FakeToolRunner& operator=(const FakeToolRunner&) = delete;

  // The tools as the operations see them, on a clock that each run moves on by `cost`.
  Tools& tools() { return tools_; }
  std::chrono::seconds cost{0};
  Clock::time_point now{};

  struct Rule {
    std::string match;
    base::ToolOutput output;
    std::string adapter;             // not empty: only for this QVR_ADAPTER
    std::string start_error;         // not empty: the start fails with this text
    std::optional<std::string> dns;  // only for this QVR_DNS
  };
  std::vector<Rule> rules;
  std::vector<base::ToolCommand> calls;

  void on(std::string match, std::string out, std::uint32_t exit_code = 0, std::string err = {},
          std::string adapter = {}) {
    rules.push_back({std::move(match),
                     {exit_code, std::move(out), std::move(err)},
                     std::move(adapter),
                     {},
                     std::nullopt});
  }
  // A script for one adapter that fails, given `dns` as its QVR_DNS.
  void fail_for(std::string match, std::string adapter, std::string dns, std::string err) {
    rules.insert(
        rules.begin(),
        {std::move(match), {1, "", std::move(err)}, std::move(adapter), {}, std::move(dns)});
  }
  std::expected<base::ToolOutput, std::string> run(const base::ToolCommand& command) override {
    calls.push_back(command);
    now += std::min(cost, command.deadline);
    std::string subject = command.args.empty() ? command.program : command.args.back();
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (subject.find(rules[i].match) == std::string::npos) continue;
      if (!rules[i].adapter.empty() && env_of(command, "QVR_ADAPTER") != rules[i].adapter) continue;
      if (rules[i].dns && env_of(command, "QVR_DNS") != *rules[i].dns) continue;
      const auto& rule = rules[i];
      if (!rule.start_error.empty()) return std::unexpected(rule.start_error);
      return rule.output;
    }
    return base::ToolOutput{1, "", "no rule"};
  }

  static std::string env_of(const base::ToolCommand& command, std::string_view name) {
    for (const auto& [key, value] : command.env) {
      if (key == name) return value;
    }
    return {};
  }

  // The QVR_ADAPTER value of every call whose script contains `match`.
  std::vector<std::string> adapters_of(const std::string& match) const {
    std::vector<std::string> out;
    for (const auto& call : calls) {
      if (call.args.empty() || call.args.back().find(match) == std::string::npos) continue;
      for (const auto& [name, value] : call.env) {
        if (name == "QVR_ADAPTER") out.push_back(value);
      }
    }
    return out;
  }

 private:
  Tools tools_{*this, kPowerShell, kIpconfig, [this] { return now; }};
};

// A record kept in memory; `fail_saves` makes every save fail.
class MemoryChangeStore : public ChangeStore {
 public:
  std::optional<std::string> text;
  bool fail_saves = false;
  int saves = 0;
  std::expected<std::optional<std::string>, std::string> load() override { return text; }
  std::expected<void, std::string> save(std::string_view saved) override {
    if (fail_saves)
      return std::unexpected(std::string("There is not enough space on the disk. (os error 112)"));
    ++saves;
    text = std::string(saved);
    return {};
  }
};

// Operations that answer what a test set and record what they were asked.
class FakeOps : public Operations {
 public:
  std::vector<std::string> calls;
  PlatformResult<void> result = {};
  std::vector<std::string> enabled;
  std::vector<DnsSetting> previous;

  PlatformResult<void> set_machine_startup(const std::string& name, bool enabled_) override {
    calls.push_back("set_machine_startup " + name + (enabled_ ? " on" : " off"));
    return result;
  }
  PlatformResult<void> create_restore_point() override {
    calls.push_back("create_restore_point");
    return result;
  }
  PlatformResult<std::vector<std::string>> enable_adapters() override {
    calls.push_back("enable_adapters");
    TOVRIN_TRY_VOID(result);
    return enabled;
  }
  PlatformResult<void> disable_adapters(const std::vector<std::string>& names) override {
    calls.push_back("disable_adapters " + std::to_string(names.size()));
    return result;
  }
  PlatformResult<void> renew_ip() override {
    calls.push_back("renew_ip");
    return result;
  }
  PlatformResult<std::vector<DnsSetting>> use_public_dns() override {
    calls.push_back("use_public_dns");
    TOVRIN_TRY_VOID(result);
    return previous;
  }
  PlatformResult<void> restore_dns(const std::vector<DnsSetting>& settings) override {
    calls.push_back("restore_dns " + std::to_string(settings.size()));
    return result;
  }
};

}  // namespace tovrin::service::test
