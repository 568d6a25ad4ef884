// A test-only extension built from the binding layer: toy functions for every conversion and toy
// classes for borrows, slots, lifetimes and aborts. Never installed.
#include <atomic>
#include <chrono>
#include <thread>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "binding/vb/gil_release.hpp"
#include "binding/vb/module_builder.hpp"
#include "src/foundation/thread_limits.hpp"
#include "src/foundation/thread_pool.hpp"
#include "tests/testext/event_record_makers.hpp"

namespace toy {

// Every Counter constructor adds one and the destructor takes one away, so live_records() reads
// how many Counter objects exist at that moment, copies held inside other records included; tests
// compare it before and after a call to see that each copy was destroyed once.
std::atomic<int64_t> g_live{0};

// A record that counts its live copies, so tests can see that each is destroyed exactly once.
struct Counter {
  int64_t value = 0;
  explicit Counter(int64_t v) : value(v) { ++g_live; }
  Counter(const Counter& other) : value(other.value) { ++g_live; }
  // A move still counts as a new object, because the moved-from Counter is destroyed later and
  // will subtract one; without this increment the count would fall below zero.
  Counter(Counter&& other) noexcept : value(other.value) { ++g_live; }
  // Assignment makes no new object, so the count is left alone.
  Counter& operator=(const Counter&) = default;
  ~Counter() { --g_live; }
};

// A record whose release aborts when asked to, like a propagator whose removal fails.
struct Fragile {
  // Set from the constructor argument; when false, release() does nothing.
  bool abort_on_release = false;
  // Makes each live Fragile show up in g_live, so a test can check whether a record whose release
  // aborted was still destroyed.
  Counter counter{0};
  void release() {
    if (abort_on_release) vb::abort("release failed on purpose");
  }
};

// A record whose release throws a plain C++ exception instead of aborting.
struct ThrowingRelease {
  Counter counter{0};
  // Throws on every call, whatever the record holds.
  void release() { throw std::runtime_error("release threw on purpose"); }
};

// Bound further down as subclassable but with no constructor.
struct NoConstructor {};

// Classes whose type objects cannot be set up, one per way that can fail: a member that cannot be
// made (for a given number of requests), a member that aborts once, members that the type
// refuses to take, and a type that CPython refuses to create.
struct RefusedMember {};
struct AbortingMember {};
struct RefusedDict {};
struct RefusedType {};

}  // namespace toy

// Each class named here has its vb::class_def specialisation defined further down in this file.
VB_BIND_CLASS(toy::Counter)
VB_BIND_CLASS(toy::Fragile)
VB_BIND_CLASS(toy::ThrowingRelease)
VB_BIND_CLASS(toy::NoConstructor)
VB_BIND_CLASS(toy::RefusedMember)
VB_BIND_CLASS(toy::AbortingMember)
VB_BIND_CLASS(toy::RefusedDict)
VB_BIND_CLASS(toy::RefusedType)

namespace toy {
namespace {

// The echo functions return their argument unchanged, so a round trip through Python exercises
// only the conversion in each direction for that type.
double echo_float(double v) { return v; }
int32_t echo_int32(int32_t v) { return v; }
int64_t echo_int64(int64_t v) { return v; }
uint64_t echo_uint64(uint64_t v) { return v; }
bool echo_bool(bool v) { return v; }
std::string echo_text(std::string v) { return v; }
std::tuple<double, double, double> echo_three(std::array<double, 3> v) { return {v[0], v[1], v[2]}; }
std::optional<double> echo_optional(std::optional<double> v) { return v; }
double add_floats(double a, double b) { return a + b; }
// Takes three arguments and ignores them, so only the argument parsing runs.
void three_params(double, double, double) {}
// Takes the list by value, so each element becomes a Counter copy for the call and raises g_live
// until the call returns.
int64_t sum_counters(std::vector<Counter> counters) {
  int64_t total = 0;
  for (const Counter& c : counters) total += c.value;
  return total;
}
// Takes a const reference, so the Python object is borrowed rather than copied.
int64_t read_borrowed(const Counter& counter) { return counter.value; }
Counter copy_counter(Counter counter) { return counter; }
// True gives Counter(7) and false gives None, covering both sides of an optional class result.
std::optional<Counter> maybe_counter(bool present) {
  if (present) return Counter(7);
  return std::nullopt;
}
// std::map keeps keys in order, so the dictionary built from it lists "a" before "b".
std::map<std::string, int64_t> small_map() { return {{"a", 1}, {"b", 2}}; }
// Results large enough that turning them into Python objects takes a second or more.
std::vector<Counter> many_counters(int64_t n) {
  std::vector<Counter> counters;
  // Reserving up front keeps the vector from reallocating, so each Counter is built once in place
  // instead of also being moved on growth.
  counters.reserve(static_cast<std::size_t>(n));
  for (int64_t k = 0; k < n; ++k) counters.emplace_back(k);
  return counters;
}
std::map<int64_t, Counter> numbered_counters(int64_t n) {
  std::map<int64_t, Counter> counters;
  // Keys arrive in ascending order, so hinting at end() makes each insertion constant time; the
  // temporary Counter(k) is moved in, briefly adding one to g_live.
  for (int64_t k = 0; k < n; ++k) counters.emplace_hint(counters.end(), k, Counter(k));
  return counters;
}
void abort_now(std::string message) { vb::abort(message); }
// Any kind other than "value", "runtime" or "key" falls through to a type error; "key" gives a key
// error.
vb::Result<double> fail_with(std::string kind, std::string message) {
  if (kind == "value") return vb::value_error(message);
  if (kind == "runtime") return vb::runtime_error(message);
  if (kind == "key") return vb::key_error(message);
  return vb::type_error(message);
}
int64_t live_records() { return g_live.load(); }
uint64_t resolve_pool_size(uint64_t requested, std::optional<std::string> threads, std::optional<std::string> cpus,
                           uint64_t processors) {
  // An absent text is passed as nullptr, which keeps "not given" apart from any text the test
  // supplies.
  return vb::pool::resolve_size(requested, {threads ? threads->c_str() : nullptr, cpus ? cpus->c_str() : nullptr,
                                            processors});
}
int64_t parallel_sum(int64_t n) {
  std::vector<int64_t> squares(static_cast<std::size_t>(n));
  // Each index writes only its own slot, so the bodies share no writes; the square is computed in
  // size_t before the cast. For n = 4 the sum is 0 + 1 + 4 + 9 = 14.
  vb::pool::parallel_for(squares.size(), [&](std::size_t i) { squares[i] = static_cast<int64_t>(i * i); });
  int64_t total = 0;
  for (int64_t s : squares) total += s;
  return total;
}
std::optional<std::string> build_pool(uint64_t count) { return vb::pool::build(count); }
// The up-front refusal of a pool size, over the limits named (the rest unlimited).
std::optional<std::string> pool_limit_refusal(uint64_t workers, std::vector<std::string> names,
                                              std::vector<uint64_t> values) {
  // Fields not named below keep LimitInputs' defaults, which the comment above takes as unlimited.
  vb::pool::LimitInputs in;
  // Names and values are paired by position, so the two lists must have the same length.
  vb::expect(names.size() == values.size(), "a value for every limit named");
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const uint64_t value = values[i];
    // A name outside this list aborts instead of being silently ignored.
    if (name == "threads_max") in.threads_max = value;
    else if (name == "pid_max") in.pid_max = value;
    else if (name == "machine_tasks") in.machine_tasks = value;
    else if (name == "user_process_limit") in.user_process_limit = value;
    else if (name == "user_tasks") in.user_tasks = value;
    else if (name == "group_pid_limit") in.group_pid_limit = value;
    else if (name == "group_tasks") in.group_tasks = value;
    else if (name == "address_space_limit") in.address_space_limit = value;
    else if (name == "address_space_used") in.address_space_used = value;
    else if (name == "bytes_per_thread") in.bytes_per_thread = value;
    else vb::abort("unknown limit " + name);
  }
  return vb::pool::refuse_beyond_limits(workers, in);
}
uint64_t pool_size() { return vb::pool::size(); }
void parallel_abort(int64_t n, int64_t at) {
  vb::pool::parallel_for(static_cast<std::size_t>(n), [&](std::size_t i) {
    // Only the body for index `at` aborts; an `at` outside 0..n-1 (for example n = 10, at = 10)
    // lets every body finish.
    if (static_cast<int64_t>(i) == at) vb::abort("worker " + std::to_string(i) + " failed");
  });
}

// Memory that runs out in one body, as an allocation there would report it.
void parallel_out_of_memory(int64_t n, int64_t at) {
  vb::pool::parallel_for(static_cast<std::size_t>(n), [&](std::size_t i) {
    // Throws from one body only, as an allocation there would.
    if (static_cast<int64_t>(i) == at) throw std::bad_alloc();
  });
}

// Meetings of threads inside bodies that run without the interpreter lock: each waits (up to ten
// seconds) until `parties` callers are inside, which they can only be at once if the lock is out.
std::atomic<int64_t> g_inside{0};
// Raised by let_go() to release the threads held by the hold_*_without_gil methods.
std::atomic<bool> g_let_go{false};
bool wait_until(const std::function<bool()>& done) {
  // The deadline bounds each wait, so a meeting that can never complete returns false instead of
  // hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // done() is checked before the deadline, so a condition that is already true returns true at
  // once.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}
// Each caller adds itself and waits until `parties` callers have arrived; with parties = 2 the
// first caller spins until the second increments. g_inside is never decremented here, so
// reset_meetings() must run before each new meeting.
bool meet_without_gil(int64_t parties) {
  return vb::without_gil([&] {
    ++g_inside;
    return wait_until([&] { return g_inside.load() >= parties; });
  });
}
void reset_meetings() {
  // Both counters carry over from earlier calls, so a test that skips this would see earlier
  // callers still counted.
  g_inside = 0;
  g_let_go = false;
}
int64_t inside_without_gil() { return g_inside.load(); }
void let_go() { g_let_go = true; }
// Hold `self` borrowed outside the lock until let_go() is called.
bool counter_hold_exclusive_without_gil(Counter& self) {
  return vb::without_gil([&] {
    ++g_inside;
    const bool released = wait_until([] { return g_let_go.load(); });
    // Runs after the wait whether or not it timed out, while the borrow is still held outside the
    // lock.
    ++self.value;
    return released;
  });
}
// Same as the exclusive version, but it takes a shared borrow and leaves the value untouched.
bool counter_hold_shared_without_gil(const Counter&) {
  return vb::without_gil([] {
    ++g_inside;
    return wait_until([] { return g_let_go.load(); });
  });
}
void abort_without_gil(std::string message) {
  // The abort is raised inside the body that runs without the interpreter lock.
  vb::without_gil([&] { vb::abort(message); });
}

Counter counter_new(int64_t value) { return Counter(value); }
int64_t counter_get(const Counter& self) { return self.value; }
void counter_set(Counter& self, int64_t value) { self.value = value; }
void counter_bump(Counter& self) { ++self.value; }
// Calls back into Python while `self` is borrowed, so tests can try a second borrow.
PyObject* counter_with_shared(const Counter&, PyObject* callback) {
  // vb::checked turns a null result from the callback into an error; release() hands the new
  // reference to the caller.
  return vb::checked(PyObject_CallNoArgs(callback)).release();
}
PyObject* counter_with_exclusive(Counter&, PyObject* callback) {
  return vb::checked(PyObject_CallNoArgs(callback)).release();
}
void counter_abort_while_exclusive(Counter&) { vb::abort("abort while exclusively borrowed"); }
vb::Result<void> counter_error_while_exclusive(Counter&) { return vb::value_error("error while borrowed"); }
std::string counter_repr(const Counter& self) { return "Counter(" + std::to_string(self.value) + ")"; }
int64_t counter_int(const Counter& self) { return self.value; }
PyObject* counter_add(const Counter& self, PyObject* other) {
  // When `other` is not a Counter this returns NotImplemented, so Python can try the other
  // operand's method. Counter(2) + Counter(3) gives a new Counter(5).
  auto right = vb::try_borrow<Counter>(other);
  if (!right) return vb::not_implemented();
  return vb::new_object(Counter(self.value + right->get().value));
}
PyObject* counter_compare(const Counter& self, PyObject* other, int op) {
  auto right = vb::try_borrow<Counter>(other);
  if (!right) return vb::not_implemented();
  const int64_t a = self.value, b = right->get().value;
  bool result = false;
  // Only == and != are answered; any ordering comparison returns NotImplemented.
  switch (op) {
    case Py_EQ: result = a == b; break;
    case Py_NE: result = a != b; break;
    default: return vb::not_implemented();
  }
  return vb::to_py(result);
}
// c[4] on a Counter holding 3 gives 12.
int64_t counter_item(const Counter& self, int64_t index) { return self.value * index; }
// The value becomes index plus value, so c[2] = 5 sets it to 7.
void counter_set_item(Counter& self, int64_t index, int64_t value) { self.value = index + value; }
std::string counter_from_lines(std::string line_1, std::string line_2, std::optional<std::string> line_3) {
  // With no third line the text "None" is appended, so ("a", "b") gives "a|b|None".
  return line_1 + "|" + line_2 + "|" + (line_3 ? *line_3 : "None");
}

Fragile fragile_new(bool abort_on_release) { return Fragile{abort_on_release}; }
ThrowingRelease throwing_release_new() { return ThrowingRelease{}; }

// The number of upcoming make_refused_member() calls that fail; refuse_members() sets it and each
// failure uses one up.
int64_t g_member_refusals = 0;
// Starts true, so only the first make_aborting_member() call aborts; std::exchange clears the flag
// in the same step.
bool g_member_aborts = true;
void refuse_members(int64_t count) { g_member_refusals = count; }
PyObject* make_refused_member() {
  if (g_member_refusals > 0) {
    --g_member_refusals;
    // Sets a Python exception and returns null, the usual CPython failure signal.
    PyErr_SetString(PyExc_ValueError, "member refused on purpose");
    return nullptr;
  }
  return vb::new_object(RefusedMember{});
}
PyObject* make_aborting_member() {
  if (std::exchange(g_member_aborts, false)) vb::abort("member aborted on purpose");
  return vb::new_object(AbortingMember{});
}
// A type takes only a text as its `__name__`, so setting this member fails.
PyObject* make_number() { return vb::to_py(int64_t{5}); }

vb::ClassDef& broken_class(const std::string& name) {
  if (name == "RefusedMember") return vb::class_def<RefusedMember>();
  if (name == "AbortingMember") return vb::class_def<AbortingMember>();
  if (name == "RefusedDict") return vb::class_def<RefusedDict>();
  // Any name other than the three above gives RefusedType.
  return vb::class_def<RefusedType>();
}
// What a registrar does with a class, on any module.
void add_class_to(PyObject* module, std::string name) { vb::add_class_to_module(module, broken_class(name)); }
// What object creation does: it needs the type object and cannot fail softly.
void make_object_of(std::string name) {
  // Only these three names make anything; Ref::steal takes the new reference, so the object is
  // released at the end of the statement. Any other name, AbortingMember included, does nothing.
  if (name == "RefusedMember") vb::Ref::steal(vb::new_object(RefusedMember{}));
  if (name == "RefusedDict") vb::Ref::steal(vb::new_object(RefusedDict{}));
  if (name == "RefusedType") vb::Ref::steal(vb::new_object(RefusedType{}));
}

}  // namespace
}  // namespace toy

template <>
vb::ClassDef& vb::class_def<toy::Counter>() {
  using namespace toy;
  // Being a function-local static, the class definition is built once, on the first call, and the
  // same one is returned after that.
  static vb::ClassDef& def = vb::ClassBuilder<Counter>("Counter")
                                 .constructor<&counter_new>({{"value"}})
                                 .property<&counter_get, &counter_set>("value")
                                 .method<&counter_get>("get")
                                 .method<&counter_bump>("bump")
                                 .method<&counter_with_shared>("with_shared", {{"callback"}})
                                 .method<&counter_with_exclusive>("with_exclusive", {{"callback"}})
                                 .method<&counter_abort_while_exclusive>("abort_while_exclusive")
                                 .method<&counter_hold_exclusive_without_gil>("hold_exclusive_without_gil")
                                 .method<&counter_hold_shared_without_gil>("hold_shared_without_gil")
                                 .method<&counter_error_while_exclusive>("error_while_exclusive")
                                 .static_method<&counter_from_lines>(
                                     "from_lines", {{"line_1"}, {"line_2"}, {"line_3", "None"}}, 2)
                                 .repr<&counter_repr>()
                                 .int_slot<&counter_int>()
                                 .add<&counter_add>()
                                 .richcompare<&counter_compare>()
                                 .item_get<&counter_item>("index")
                                 .item_set<&counter_set_item>("index", "value")
                                 .done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<toy::Fragile>() {
  // Fragile is subclassable and needs abort_on_release at construction.
  static vb::ClassDef& def =
      vb::ClassBuilder<toy::Fragile>("Fragile").subclassable().constructor<&toy::fragile_new>({{"abort_on_release"}}).done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<toy::ThrowingRelease>() {
  static vb::ClassDef& def =
      vb::ClassBuilder<toy::ThrowingRelease>("ThrowingRelease").constructor<&toy::throwing_release_new>({}).done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<toy::NoConstructor>() {
  // Subclassable with no constructor, so Python cannot create it directly.
  static vb::ClassDef& def = vb::ClassBuilder<toy::NoConstructor>("NoConstructor").subclassable().done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<toy::RefusedMember>() {
  // The class attribute "Member" comes from make_refused_member, so refuse_members() decides
  // whether setting up this type fails.
  static vb::ClassDef& def =
      vb::ClassBuilder<toy::RefusedMember>("RefusedMember").class_attribute("Member", &toy::make_refused_member).done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<toy::AbortingMember>() {
  static vb::ClassDef& def =
      vb::ClassBuilder<toy::AbortingMember>("AbortingMember").class_attribute("Member", &toy::make_aborting_member).done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<toy::RefusedDict>() {
  // "First" is set before "__name__", so one member is already in place when the second is
  // refused.
  static vb::ClassDef& def = vb::ClassBuilder<toy::RefusedDict>("RefusedDict")
                                 .class_attribute("First", &toy::make_number)
                                 .class_attribute("__name__", &toy::make_number)
                                 .done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<toy::RefusedType>() {
  // The lambda runs once, when the static is first initialised, so the bad slot is appended only
  // once however often class_def is called.
  static vb::ClassDef& def = [] () -> vb::ClassDef& {
    vb::ClassDef& made = vb::ClassBuilder<toy::RefusedType>("RefusedType").done();
    made.slots.push_back({12345, nullptr});  // CPython knows no such slot and refuses the type
    return made;
  }();
  return def;
}

namespace {
// The definition lists no methods and no per-module state (size 0); every function and class is
// added in PyInit below.
PyModuleDef g_definition = {PyModuleDef_HEAD_INIT, "_vorantis_testext", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr};
}

PyMODINIT_FUNC PyInit__vorantis_testext(void) {
  // The whole initialiser runs inside vb::call_boundary, the binding layer's boundary around calls
  // from Python.
  return vb::call_boundary([]() -> PyObject* {
    using namespace toy;
    // vb::checked turns a null from PyModule_Create into an error; until release() below, the Ref
    // owns the module and drops it if any later step fails.
    vb::Ref module = vb::checked(PyModule_Create(&g_definition));
    vb::ModuleBuilder::wrap(module.get())
        .function<&echo_float>("echo_float", {{"value"}})
        .function<&echo_int32>("echo_int32", {{"value"}})
        .function<&echo_int64>("echo_int64", {{"value"}})
        .function<&echo_uint64>("echo_uint64", {{"value"}})
        .function<&echo_bool>("echo_bool", {{"value"}})
        .function<&echo_text>("echo_text", {{"value"}})
        .function<&echo_three>("echo_three", {{"value"}})
        .function<&echo_optional>("echo_optional", {{"value"}})
        .function<&add_floats>("add_floats", {{"a"}, {"b"}})
        .function<&three_params>("three_params", {{"a"}, {"b"}, {"c"}})
        .function<&sum_counters>("sum_counters", {{"counters"}})
        .function<&read_borrowed>("read_borrowed", {{"counter"}})
        .function<&copy_counter>("copy_counter", {{"counter"}})
        .function<&maybe_counter>("maybe_counter", {{"present"}})
        .function<&small_map>("small_map")
        .function<&many_counters>("many_counters", {{"n"}})
        .function<&numbered_counters>("numbered_counters", {{"n"}})
        .function<&abort_now>("abort_now", {{"message"}})
        .function<&fail_with>("fail_with", {{"kind"}, {"message"}})
        .function<&meet_without_gil>("meet_without_gil", {{"parties"}})
        .function<&reset_meetings>("reset_meetings")
        .function<&inside_without_gil>("inside_without_gil")
        .function<&let_go>("let_go")
        .function<&abort_without_gil>("abort_without_gil", {{"message"}})
        .function<&live_records>("live_records")
        .function<&resolve_pool_size>("resolve_pool_size", {{"requested"}, {"threads"}, {"cpus"}, {"processors"}})
        .function<&parallel_sum>("parallel_sum", {{"n"}})
        .function<&parallel_abort>("parallel_abort", {{"n"}, {"at"}})
        .function<&parallel_out_of_memory>("parallel_out_of_memory", {{"n"}, {"at"}})
        .function<&build_pool>("build_pool", {{"count"}})
        .function<&pool_limit_refusal>("pool_limit_refusal", {{"workers"}, {"names"}, {"values"}})
        .function<&pool_size>("pool_size")
        .function<&refuse_members>("refuse_members", {{"count"}})
        .function<&add_class_to>("add_class_to", {{"module"}, {"name"}})
        .function<&make_object_of>("make_object_of", {{"name"}})
        .add_class<Counter>()
        .add_class<Fragile>()
        .add_class<ThrowingRelease>()
        .add_class<NoConstructor>();
    // The makers are added to the same module object, so they sit beside the toy functions.
    vb::ModuleBuilder makers = vb::ModuleBuilder::wrap(module.get());
    add_event_record_makers(makers);
    // release() passes ownership of the finished module to the import machinery.
    return module.release();
  });
}
