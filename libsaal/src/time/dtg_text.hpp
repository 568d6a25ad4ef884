// Month abbreviations and fixed-width digit writing shared by the date-time-group writer and reader.
#pragma once

#include <cstdint>
#include <string_view>

namespace saal::dtg {

inline constexpr std::string_view kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A bounded text builder: the layouts are at most 20 characters.
class FixedText {
 public:
  // Writes value (>= 0) in exactly `width` digits, zero-padded on the left.
  FixedText& digits(int64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
      buffer_[size_ + i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    size_ += width;
    return *this;
  }
  FixedText& text(std::string_view s) {
    for (char c : s) buffer_[size_++] = c;
    return *this;
  }
  std::string_view view() const { return {buffer_, static_cast<std::size_t>(size_)}; }

 private:
  char buffer_[32] = {};
  int size_ = 0;
};

}  // namespace saal::dtg
