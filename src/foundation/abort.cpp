/*
 * Reports an internal abort on standard error and then throws vb::Abort. report builds one text
 * naming the thread, the source location and the message, and writes it with a single fwrite. It
 * then adds a symbolised backtrace when VORANTIS_BACKTRACE is set, or otherwise a note on how to
 * get one. abort_on_error puts the error's message in escaped double quotes after the must-succeed
 * lead, then goes through abort.
 */
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "src/foundation/outcome.hpp"

namespace vb {
namespace {

bool backtrace_enabled() {
  const char* setting = std::getenv("VORANTIS_BACKTRACE");
  // An empty value or exactly "0" counts as unset, so VORANTIS_BACKTRACE=0 gives only the note.
  return setting != nullptr && *setting != '\0' && std::string_view(setting) != "0";
}

std::string thread_mark() {
  char name[64] = {};
  // A thread that has no name, or whose name cannot be read, is shown as <unnamed>.
  if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0] != '\0') return name;
  return "<unnamed>";
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

void report(std::string_view message, const std::source_location& where) {
  std::string text = "thread '" + thread_mark() + "' aborted the call at " + where.file_name() + ":" +
                     std::to_string(where.line()) + ":" + std::to_string(where.column()) + ":\n";
  text += message;
  text += '\n';
  if (!backtrace_enabled())
    text += "note: set the environment variable VORANTIS_BACKTRACE=1 to display a backtrace\n";
  // The message is written and flushed around the backtrace, so the frames always follow the text
  // they belong to.
  std::fwrite(text.data(), 1, text.size(), stderr);
  if (backtrace_enabled()) {
    void* frames[64];
    int n = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, n, STDERR_FILENO);
  }
  std::fflush(stderr);
}

}  // namespace

void abort(std::string_view message, std::source_location where) {
  report(message, where);
  throw Abort{std::string(message)};
}

void abort_on_error(const Error& error, std::source_location where) {
  abort(std::string(kMustSucceedLead) + ": " + debug_quoted(error.message), where);
}

}  // namespace vb
