#include "src/foundation/thread_limits.hpp"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace vb::pool {
namespace {

// What a new thread maps beside its stack: the guard page, its thread-local blocks and the
// allocator's first pages. A lower bound: the start itself is tried before the pool is built.
constexpr uint64_t kBytesBesideStack = 64u << 10;

std::optional<uint64_t> read_number(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  if (!(file >> text)) return std::nullopt;
  if (text == "max") return kUnlimited;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str()) return std::nullopt;
  return value;
}

uint64_t limit_of(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  return limit.rlim_cur;
}

// Threads of the whole machine: the kernel's count, the fourth field of /proc/loadavg ("1/345").
uint64_t machine_task_count() {
  std::ifstream file("/proc/loadavg");
  std::string a, b, c, tasks;
  if (!(file >> a >> b >> c >> tasks)) return 0;
  const auto slash = tasks.find('/');
  return slash == std::string::npos ? 0 : std::strtoull(tasks.c_str() + slash + 1, nullptr, 10);
}

// The "Key:" line of a /proc status file, its first number.
std::optional<uint64_t> status_field(std::string_view status, std::string_view key) {
  const std::size_t at = status.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  return std::strtoull(status.data() + at + key.size(), nullptr, 10);
}

std::string read_text(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Threads of every process whose real user is `uid`: what RLIMIT_NPROC counts.
uint64_t user_task_count(uid_t uid) {
  uint64_t count = 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string status = read_text(std::string("/proc/") + entry->d_name + "/status");
    const auto real_uid = status_field(status, "\nUid:");
    if (real_uid && *real_uid == uid) count += status_field(status, "\nThreads:").value_or(1);
  }
  closedir(proc);
  return count;
}

// The pids controller of this process's control group (version 2 or version 1), if it has one.
void read_group_limits(LimitInputs& inputs) {
  std::ifstream groups("/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    std::string dir;
    if (line.rfind("0::", 0) == 0)
      dir = "/sys/fs/cgroup" + line.substr(3);
    else if (const auto at = line.find(":pids:"); at != std::string::npos)
      dir = "/sys/fs/cgroup/pids" + line.substr(at + 6);
    else
      continue;
    const auto limit = read_number(dir + "/pids.max");
    const auto current = read_number(dir + "/pids.current");
    if (limit && current && *limit != kUnlimited && *limit < inputs.group_pid_limit) {
      inputs.group_pid_limit = *limit;
      inputs.group_tasks = *current;
    }
  }
}

struct Room {
  uint64_t threads;
  int error;  // what a start beyond it fails with
  std::string words;
  bool shared = true;  // taken from other processes too, not only from this one
};

uint64_t left(uint64_t limit, uint64_t used) { return limit > used ? limit - used : 0; }

std::string counted(const char* limit, uint64_t value, uint64_t used, const char* what) {
  return std::string(limit) + " is " + std::to_string(value) + " and " + std::to_string(used) + " " + what +
         " already run";
}

}  // namespace

LimitInputs read_limit_inputs(std::size_t stack_bytes) {
  LimitInputs inputs;
  inputs.threads_max = read_number("/proc/sys/kernel/threads-max").value_or(kUnlimited);
  inputs.pid_max = read_number("/proc/sys/kernel/pid_max").value_or(kUnlimited);
  inputs.machine_tasks = machine_task_count();
  inputs.user_process_limit = limit_of(RLIMIT_NPROC);
  if (inputs.user_process_limit != kUnlimited) inputs.user_tasks = user_task_count(getuid());
  read_group_limits(inputs);
  inputs.address_space_limit = limit_of(RLIMIT_AS);
  if (inputs.address_space_limit != kUnlimited)
    inputs.address_space_used = status_field(read_text("/proc/self/status"), "\nVmSize:").value_or(0) * 1024;
  inputs.bytes_per_thread = stack_bytes + kBytesBesideStack;
  return inputs;
}

std::optional<std::string> refuse_beyond_limits(uint64_t workers, const LimitInputs& in) {
  std::vector<Room> rooms;
  const auto machine = [&](uint64_t limit, const char* name) {
    if (limit != kUnlimited)
      rooms.push_back({left(limit, in.machine_tasks), EAGAIN, counted(name, limit, in.machine_tasks, "threads")});
  };
  machine(in.threads_max, "the machine's thread limit (threads-max)");
  machine(in.pid_max, "the machine's process-id limit (pid_max)");
  if (in.user_process_limit != kUnlimited)
    rooms.push_back({left(in.user_process_limit, in.user_tasks), EAGAIN,
                     counted("the user's process limit (RLIMIT_NPROC)", in.user_process_limit, in.user_tasks,
                             "threads of the user")});
  if (in.group_pid_limit != kUnlimited)
    rooms.push_back({left(in.group_pid_limit, in.group_tasks), EAGAIN,
                     counted("the control group's process limit (pids.max)", in.group_pid_limit, in.group_tasks,
                             "threads of the group")});
  if (in.address_space_limit != kUnlimited && in.bytes_per_thread > 0)
    rooms.push_back({left(in.address_space_limit, in.address_space_used) / in.bytes_per_thread, ENOMEM,
                     "the address-space limit (RLIMIT_AS) leaves room for " +
                         std::to_string(left(in.address_space_limit, in.address_space_used) / in.bytes_per_thread) +
                         " thread stacks",
                     false});
  for (const Room& room : rooms) {
    // A share of what is left stays free, so that the pool never takes the ids other processes
    // (and this one's later threads) need.
    const uint64_t margin = std::max<uint64_t>(room.shared ? 32 : 0, room.threads / 16);
    if (workers + margin <= room.threads) continue;
    return "could not start " + std::to_string(workers) + " worker threads: " + std::strerror(room.error) + " (" +
           room.words + ")";
  }
  return std::nullopt;
}

}  // namespace vb::pool
