// What every fuzz target shares: a working directory of its own, input files
// written from the fuzzer's bytes, and a guarded run in which the record
// layer's end of a run on faulty input (the fatal record diagnostic or the
// suite's own rejection, both status 2) ends the input instead of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace fuzz {

// Once per process: a fresh temporary working directory, console output to
// /dev/null (the readers' prompts).
void start();

// Replaces the file `name` of the working directory with the bytes.
void put_file(const char* name, const std::uint8_t* data, std::size_t size);

// Runs `body`. A body that returns, or that the record layer ends with status
// 2, is a normal end; any other exit status is a finding (abort, which the
// fuzzer reports with the input).
void run_guarded(const std::function<void()>& body);

}  // namespace fuzz
