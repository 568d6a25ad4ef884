// Helpers shared by the observation tests: cards built column by column, and the calls' results.
#pragma once

#include <array>
#include <string>

#include "saal/DllMain.h"
#include "saal/Obs.h"
#include "saal_last_error.hpp"

namespace obs_test {

using saal_test::last_error;

// An 80-column card, blank but for the texts placed at their first columns.
class CardText {
 public:
  CardText& at(int first_column, const std::string& text) {
    card_.replace(static_cast<std::size_t>(first_column - 1), text.size(), text);
    return *this;
  }
  operator std::string() const { return card_; }
  const char* c_str() const { return card_.c_str(); }

 private:
  std::string card_ = std::string(80, ' ');
};

// Columns 1-23 of the worked examples: U, satellite 25544, sensor 211, 2023 day 45 12:34:56.789.
inline CardText worked_header(const std::string& sensor = "211") {
  return CardText().at(1, "U25544").at(7, sensor).at(10, "23045123456789");
}

inline constexpr const char* kWorkedType3 =
    "U2554421123045123456789451234 1234567 12345672 -123456                    3";
inline constexpr const char* kWorkedType5 =
    "U255443172304512345678912345O 1234567                                     52";

struct Csv {
  int status;
  std::string text;   // the CSV line, or the last-error text on failure
};

inline Csv csv_of(const std::string& card) {
  char out[513];
  out[0] = 'x';
  const int status = ObsB3ToCsv(card.c_str(), out);
  return {status, status == 0 ? std::string(out) : last_error()};
}

// Loads a card and reads its array back; the key is removed again.
inline std::array<double, 64> slots_of(const std::string& card) {
  std::array<double, 64> slots{};
  const int64_t key = ObsAddFrB3Card(card.c_str());
  if (key < 1) {
    slots.fill(-999.0);
    return slots;
  }
  ObsDataToArray(key, slots.data());
  ObsRemove(key);
  return slots;
}

}  // namespace obs_test
