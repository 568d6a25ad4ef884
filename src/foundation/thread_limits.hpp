// How many more threads this process can start beside every task already running, by the limits
// the system keeps: the machine's thread and process-id tables, the user's process limit, the
// control group's and the address space. A pool size beyond them is refused before any thread
// is started, so that a refused size never takes the last free ids of the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vb::pool {

inline constexpr uint64_t kUnlimited = UINT64_MAX;

// What the limits are and how much of each is taken, as read from the system.
struct LimitInputs {
  uint64_t threads_max = kUnlimited;    // /proc/sys/kernel/threads-max
  uint64_t pid_max = kUnlimited;        // /proc/sys/kernel/pid_max
  uint64_t machine_tasks = 0;           // threads running on the whole machine
  uint64_t user_process_limit = kUnlimited;  // RLIMIT_NPROC
  uint64_t user_tasks = 0;              // threads of this process's real user
  uint64_t group_pid_limit = kUnlimited;  // the control group's pids.max
  uint64_t group_tasks = 0;             // its pids.current
  uint64_t address_space_limit = kUnlimited;  // RLIMIT_AS, bytes
  uint64_t address_space_used = 0;      // the process's VmSize, bytes
  uint64_t bytes_per_thread = 0;        // a new thread's stack and the rest it maps
};
LimitInputs read_limit_inputs(std::size_t stack_bytes);

// None when `workers` new threads fit beside what runs with room to spare for the rest of the
// machine; else the refusal, in the words of a failed thread start followed by the limit's.
std::optional<std::string> refuse_beyond_limits(uint64_t workers, const LimitInputs& inputs);

}  // namespace vb::pool
