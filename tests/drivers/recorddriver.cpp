// Test driver of the record layer: runs the commands of the file "script" in
// its working directory, one per line, through the layer. Console input is
// the real unit 5, so a test scripts the answers as for any program.
//
//   open U NAME | append U NAME | close U | rewind U
//   read U KIND...        free-form read; KIND is r, i or cN (characters of
//                         length N); echoes the count and every target on unit 6
//   readf U FORMAT N      formatted read of N characters; echoes them in brackets
//   write U ITEM...       free-form write; ITEM is r=DECIMAL, x=HEXBITS (a real
//                         by its bits), i=INTEGER or s"TEXT"
//   writef U FORMAT ITEM...
//   records U N           N free-form records "record k" on unit U
//   block                 a message on unit 6, then a read of unit 5 (holds the
//                         program at a terminal until a signal comes)
//   load U NAME           load_matrix, then echoes matrix_max and the first and last values
//   pause | stop | reject TEXT | end (returns from main)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/record.h"

namespace {

std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> t;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t j = i;
    if (line.compare(i, 2, "s\"") == 0) {
      j = line.find('"', i + 2);
      if (j == std::string::npos) j = line.size() - 1;
      ++j;
    } else {
      while (j < line.size() && line[j] != ' ') ++j;
    }
    t.push_back(line.substr(i, j - i));
    i = j;
  }
  return t;
}

std::string bits_text(float v) {
  std::uint32_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  char s[16];
  std::snprintf(s, sizeof s, "%08x", b);
  return s;
}

// Items of a write command, kept alive while the write runs.
struct Items {
  std::vector<std::string> texts;
  std::vector<rec::Item> items;
  explicit Items(const std::vector<std::string>& t, std::size_t from) {
    texts.reserve(t.size());
    for (std::size_t k = from; k < t.size(); ++k) {
      const std::string& s = t[k];
      if (s.rfind("s\"", 0) == 0) {
        texts.push_back(s.substr(2, s.size() - 3));
        items.emplace_back(std::string_view(texts.back()));
      } else if (s.rfind("r=", 0) == 0) {
        items.emplace_back(std::strtof(s.c_str() + 2, nullptr));
      } else if (s.rfind("x=", 0) == 0) {
        const std::uint32_t b = static_cast<std::uint32_t>(std::strtoul(s.c_str() + 2, nullptr, 16));
        float v = 0.0f;
        std::memcpy(&v, &b, sizeof v);
        items.emplace_back(v);
      } else if (s.rfind("i=", 0) == 0) {
        items.emplace_back(static_cast<std::int32_t>(std::strtol(s.c_str() + 2, nullptr, 10)));
      }
    }
  }
};

void read_command(const std::vector<std::string>& t) {
  const int unit = std::atoi(t[1].c_str());
  std::vector<float> reals(t.size(), 0.0f);
  std::vector<std::int32_t> ints(t.size(), 0);
  std::vector<std::string> strs(t.size());
  std::vector<rec::Target> targets;
  for (std::size_t k = 2; k < t.size(); ++k) {
    if (t[k] == "r") {
      targets.emplace_back(reals[k]);
    } else if (t[k] == "i") {
      targets.emplace_back(ints[k]);
    } else {
      targets.emplace_back(rec::chars(strs[k], static_cast<std::size_t>(std::atoi(t[k].c_str() + 1))));
    }
  }
  const int n = rec::read_targets(unit, targets);
  rec::write(rec::kOutUnit, "count", n);
  for (std::size_t k = 2; k < t.size(); ++k) {
    if (t[k] == "r") {
      rec::write(rec::kOutUnit, "r " + bits_text(reals[k]), reals[k]);
    } else if (t[k] == "i") {
      rec::write(rec::kOutUnit, "i", ints[k]);
    } else {
      rec::write(rec::kOutUnit, "c [" + strs[k] + "]");
    }
  }
}

}  // namespace

int main() {
  rec::init();
  std::ifstream script("script");
  std::string line;
  while (std::getline(script, line)) {
    const std::vector<std::string> t = tokens(line);
    if (t.empty()) continue;
    const std::string& op = t[0];
    const int unit = t.size() > 1 ? std::atoi(t[1].c_str()) : 0;
    if (op == "open") {
      rec::open(unit, t.size() > 2 ? t[2] : std::string("   "));
    } else if (op == "append") {
      rec::open_append(unit, t[2]);
    } else if (op == "close") {
      rec::close(unit);
    } else if (op == "rewind") {
      rec::rewind(unit);
    } else if (op == "read") {
      read_command(t);
    } else if (op == "readf") {
      std::string s;
      rec::readf_chars(unit, t[2], s, static_cast<std::size_t>(std::atoi(t[3].c_str())));
      rec::write(rec::kOutUnit, "[" + s + "]");
    } else if (op == "write") {
      Items items(t, 2);
      rec::write_items(unit, items.items);
    } else if (op == "writef") {
      Items items(t, 3);
      rec::writef_items(unit, t[2], items.items);
    } else if (op == "records") {
      const int n = std::atoi(t[2].c_str());
      for (int k = 1; k <= n; ++k) rec::write(unit, "record", k);
    } else if (op == "block") {
      rec::write(rec::kOutUnit, "waiting");
      float v = 0.0f;
      rec::read(rec::kInUnit, v);
    } else if (op == "load") {
      mat::DistanceMatrix m{};
      mat::load_matrix(m, t[2], unit);
      rec::write(rec::kOutUnit, "max", mat::matrix_max(m), "first", m[0], "last", m[399]);
    } else if (op == "pause") {
      rec::pause();
    } else if (op == "stop") {
      rec::stop();
    } else if (op == "reject") {
      rec::reject(line.substr(7));
    } else if (op == "end") {
      return 0;
    }
  }
  return 0;
}
