/*
 * Builds exactfit's self-description as one JSON object text, its fields in a fixed order. Option
 * names come from option_rows and fittable programs from form_rows, each quoted by json_string and
 * joined with ", "; the default code table's name fills both the setting and the first entry of
 * the files read.
 */
#include "exact/describe.h"

#include "core/json_text.h"
#include "exact/forms.h"
#include "exact/options.h"

namespace exact {

std::string describe() {
  // A default-constructed Options gives the code table named in the setting and in "reads", so the
  // description shows the defaults, not a command line.
  const Options defaults;
  std::string options;
  for (const command_line::Option& o : option_rows())
    options += (options.empty() ? "" : ", ") + json_text::json_string(o.name);
  std::string forms;
  for (const FormRow& row : form_rows()) forms += (forms.empty() ? "" : ", ") + json_text::json_string(row.program);
  std::string s = "{\n";
  s += "  \"name\": \"exactfit\",\n";
  s += "  \"version\": " + json_text::json_string(SUITE_VERSION) + ",\n";
  s += "  \"summary\": \"the proven minimum of a program's cost form over all real weight vectors\",\n";
  s += "  \"family\": \"Exact optimum\",\n";
  s += "  \"usage\": " + json_text::json_string(usage_line()) + ",\n";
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
