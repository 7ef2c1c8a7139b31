/*
 * Gathers system readings in parallel: one thread per requested area calls the platform's readers
 * and writes into one shared results record. Each area reads first without holding the mutex, so
 * slow platform calls overlap, and then stores every field it owns in one locked step. A failed
 * platform call leaves its field empty rather than stopping the run. The record is returned only
 * after every thread has been joined.
 */
#include "tovrin/core/probe_runner.hpp"

#include <mutex>
#include <system_error>
#include <thread>

#include "tovrin/base/fatal.hpp"

namespace tovrin::core {
namespace {

// Drops the error and keeps only a successful value, so a failed read reaches the results as an
// absent field.
template <class T>
std::optional<T> ok_or_absent(PlatformResult<T>&& result) {
  if (!result) return std::nullopt;
  return std::move(*result);
}

// Reads one area without the lock, then stores all its parts under one hold of the lock.
void probe_area(const Platform& platform, ProbeArea area, std::mutex& lock, ProbeResults& results) {
  switch (area) {
    case ProbeArea::disk: {
      auto drives = ok_or_absent(platform.drives());
      auto disks = ok_or_absent(platform.physical_disks());
      std::vector<std::pair<CleanArea, AreaSize>> cleanable;
      // Only cleanable areas whose size could be read are listed; a failed size read just leaves
      // that area out.
      for (auto clean : {CleanArea::user_temp, CleanArea::browser_cache, CleanArea::crash_dumps}) {
        if (auto size = platform.area_size(clean)) cleanable.emplace_back(clean, *size);
      }
      std::lock_guard guard(lock);
      results.drives = std::move(drives);
      results.physical_disks = std::move(disks);
      results.cleanable = std::move(cleanable);
      break;
    }
    case ProbeArea::startup: {
      auto entries = ok_or_absent(platform.startup_entries());
      bool helper = platform.helper_available();
      std::lock_guard guard(lock);
      results.startup = std::move(entries);
      results.helper_available = helper;
      break;
    }
    case ProbeArea::updates: {
      auto updates = ok_or_absent(platform.update_status());
      std::lock_guard guard(lock);
      results.updates = std::move(updates);
      break;
    }
    case ProbeArea::security: {
      auto security = ok_or_absent(platform.security_status());
      auto apps = ok_or_absent(platform.installed_apps());
      std::lock_guard guard(lock);
      results.security = std::move(security);
      results.installed_apps = std::move(apps);
      break;
    }
    case ProbeArea::uptime: {
      auto uptime = ok_or_absent(platform.uptime_secs());
      std::lock_guard guard(lock);
      results.uptime_secs = uptime;
      break;
    }
    case ProbeArea::browsers: {
      auto browsers = ok_or_absent(platform.browser_profiles());
      std::lock_guard guard(lock);
      results.browsers = std::move(browsers);
      break;
    }
  }
}

}  // namespace

ProbeResults run_probes(const Platform& platform, const std::vector<ProbeArea>& areas,
                        const ProbeProgress& progress) {
  std::mutex lock;
  ProbeResults results;

  std::vector<std::thread> threads;
  threads.reserve(areas.size());
  for (ProbeArea area : areas) {
    try {
      // The mutex, results and callback are captured by reference; they outlive the threads
      // because every thread is joined before returning. An area listed twice gets two threads,
      // and the later store wins.
      threads.emplace_back([&platform, area, &lock, &results, &progress] {
        probe_area(platform, area, lock, results);
        // The callback runs on the worker thread, after the area is stored and outside the lock,
        // so calls for different areas may overlap.
        if (progress) progress(area);
      });
    } catch (const std::system_error& ex) {
      base::fatal(std::string("cannot start a probe thread: ") + ex.what());
    }
  }
  for (auto& thread : threads) thread.join();

  // Every thread has been joined: nothing else touches the record now.
  return results;
}

}  // namespace tovrin::core
