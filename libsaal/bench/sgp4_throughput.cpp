// Propagations per second of the SGP4 core on one thread: every element set of a TLE file at a
// common grid of UTC times. Usage: sgp4_throughput <tle file> <start ds50> <times> <step minutes> <repeats>
// Prints: sets, times, best seconds, propagations per second, and a checksum of the positions.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "saal/DllMain.h"
#include "saal/Sgp4Prop.h"
#include "saal/Tle.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <tle file> <start ds50> <times> <step minutes> <repeats>\n", argv[0]);
    return 2;
  }
  const double start_ds50 = std::atof(argv[2]);
  const int times = std::atoi(argv[3]);
  const double step_days = std::atof(argv[4]) / 1440.0;
  const int repeats = std::atoi(argv[5]);
  SetAllKeyMode(1);

  std::ifstream in(argv[1]);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.back() == '\r') line.pop_back(), lines.push_back(line);
    else lines.push_back(line);

  std::vector<int64_t> keys;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("1 ", 0) != 0 || lines[i + 1].rfind("2 ", 0) != 0) continue;
    double xa[64] = {};
    char xs[513] = {};
    if (TleLinesToArray(lines[i].c_str(), lines[i + 1].c_str(), xa, xs) != 0) continue;
    const int64_t key = TleAddSatFrArray(xa, xs);
    if (key <= 0 || Sgp4InitSat(key) != 0) continue;
    keys.push_back(key);
    ++i;
  }

  double best = 1e300, checksum = 0.0;
  for (int r = 0; r < repeats; ++r) {
    double sum = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t s = 0; s < keys.size(); ++s) {
      for (int t = 0; t < times; ++t) {
        double pos[3], vel[3];
        if (Sgp4PropDs50UtcPosVel(keys[s], start_ds50 + t * step_days, pos, vel) == 0) sum += pos[0];
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < best) best = seconds;
    checksum = sum;
  }
  const double count = static_cast<double>(keys.size()) * times;
  std::printf("%zu %d %.9f %.1f %.6f\n", keys.size(), times, best, count / best, checksum);
  return 0;
}
