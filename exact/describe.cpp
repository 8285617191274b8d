#include "exact/describe.h"

#include <sstream>
#include <vector>

#include "core/json_text.h"
#include "exact/forms.h"
#include "exact/options.h"

namespace exact {

namespace {

// The options as the help lists them: each option line's first word.
std::vector<std::string> help_options(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  --")) continue;
    const std::string name = line.substr(4, line.find_first_of(" ,", 4) - 4);
    if (name != "help" && name != "version" && name != "dir") names.push_back(name);
  }
  return names;
}

}  // namespace

std::string describe() {
  const Options defaults;
  const std::string help = help_text();
  const std::string usage = help.substr(7, help.find('\n') - 7);  // after "Usage: "
  std::string options;
  for (const std::string& name : help_options(help)) options += (options.empty() ? "" : ", ") + json_text::json_string(name);
  std::string forms;
  for (const FormRow& row : form_rows()) forms += (forms.empty() ? "" : ", ") + json_text::json_string(row.program);
  std::string s = "{\n";
  s += "  \"name\": \"exactfit\",\n";
  s += "  \"version\": " + json_text::json_string(SUITE_VERSION) + ",\n";
  s += "  \"summary\": \"the proven minimum of a program's cost form over all real weight vectors\",\n";
  s += "  \"family\": \"Exact optimum\",\n";
  s += "  \"usage\": " + json_text::json_string(usage) + ",\n";
  s += "  \"dialogue\": [],\n";
  s += "  \"options\": [" + options + "],\n";
  s += "  \"settings\": [{\"name\": \"code\", \"value\": " + json_text::json_string(defaults.code) +
       ", \"meaning\": \"the genetic code table\", \"option\": \"code\"}],\n";
  s += "  \"reads\": [" + json_text::json_string(defaults.code) + ", \"the form's matrix file\"],\n";
  s += "  \"writes\": [\"the form's report files (with --report)\"],\n";
  s += "  \"pauses\": false,\n";
  s += "  \"results\": null,\n";
  s += "  \"example\": \"--form annealfit6a\",\n";
  s += "  \"forms\": [" + forms + "],\n";
  s += "  \"cost\": null\n";
  return s + "}\n";
}

}  // namespace exact
