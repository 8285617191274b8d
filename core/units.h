// The file units the fitting programs connect, by what they carry. The
// console units (error stream 0, input 5, output 6) are in core/record.h.
#pragma once

namespace units {

inline constexpr int kGeneticCode = 11;  // the genetic code table, read at start
inline constexpr int kResult = 12;       // the fit report's result file; the bit-code list while it is read
inline constexpr int kMatrix = 13;       // the distance matrix, read at start
inline constexpr int kAllScores = 14;    // the fit report's all-scores file
inline constexpr int kParameters = 15;   // the tuner's parameter records, the list programs' result records
inline constexpr int kList = 16;         // exactfit's bit-code list
inline constexpr int kRandomCode = 17;   // exactfit's random codes, one table file each

}  // namespace units
